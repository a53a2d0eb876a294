#include "ui/recovery_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUuid>

#include "identity/app_identity.h"
#include "look/message_box.h"
#include "resources/appearance.h"

namespace kelvora::ui {
namespace {

QString Extension() {
  return QString::fromUtf8(quotation::kExtension.data(),
                           static_cast<qsizetype>(quotation::kExtension.size()));
}

bool AskToRecover(QWidget* parent) {
  return look::Ask(parent, QStringLiteral("上次的报价单没有保存，程序就意外退出了。要恢复它吗？"),
                   {QStringLiteral("恢复"), QStringLiteral("放弃")}, 0, 1) == 0;
}

// A lock that a window holds for as long as it runs; one left by a window
// that has ended counts as free however old it is.
std::unique_ptr<QLockFile> LockOf(const QString& copy) {
  auto lock =
      std::make_unique<QLockFile>(QFileInfo(copy).path() + QChar('/') +
                                  QFileInfo(copy).completeBaseName() + QStringLiteral(".lock"));
  lock->setStaleLockTime(0);
  return lock;
}

}  // namespace

RecoveryCopy::RecoveryCopy(Sheet sheet, QWidget* dialogParent, QString folder)
    : QObject(dialogParent),
      sheet_(std::move(sheet)),
      dialogParent_(dialogParent),
      folder_(std::move(folder)),
      id_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      ask_([dialogParent] { return AskToRecover(dialogParent); }) {
  due_.setSingleShot(true);
  due_.setInterval(kDelay);
  connect(&due_, &QTimer::timeout, this, &RecoveryCopy::WriteNow);
}

// A window that ends without being closed keeps its copy: the next start
// offers it.
RecoveryCopy::~RecoveryCopy() {
  WaitForWrites();
}

void RecoveryCopy::WaitForWrites() {
  if (!writer_) return;
  writer_->wait();
  writer_.reset();
}

const QString& RecoveryCopy::Folder() {
  if (folder_.isEmpty()) {
    folder_ = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
              QStringLiteral("/recovery");
  }
  return folder_;
}

QString RecoveryCopy::CopyPath() {
  return Folder() + QChar('/') + id_ + Extension();
}

void RecoveryCopy::Edited() {
  // Not restarted by later edits: a copy is never older than kDelay while
  // the user goes on typing.
  if (!off_ && !due_.isActive()) due_.start();
}

void RecoveryCopy::WriteNow() {
  if (!sheet_.unsaved()) {
    Discard();
    return;
  }
  if (!lock_) {
    if (!QDir().mkpath(Folder())) {
      SayOffOnce(QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(Folder())));
      return;
    }
    lock_ = LockOf(CopyPath());
    if (!lock_->tryLock(0)) {
      lock_.reset();
      SayOffOnce(QStringLiteral("无法在文件夹 %1 中写入").arg(QDir::toNativeSeparators(Folder())));
      return;
    }
  }
  // The document is made here (the clock and the texts are read on the
  // window's thread); only the disk is waited for on the writer's.
  auto write = [this, path = CopyPath().toStdString(),
                document = quotation::SerializeRecoveryCopy(
                    sheet_.quotation(), quotation::SavedStampNow(), sheet_.file().toStdString())] {
    std::string error;
    if (quotation::WriteRecoveryCopy(path, document, error)) return;
    QMetaObject::invokeMethod(
        this, [this, error] { SayOffOnce(QString::fromStdString(error)); }, Qt::QueuedConnection);
  };
#ifdef _WIN32
  // Under Wine, a window program whose second thread has written a file
  // through Qt does not end; on Windows the copy is written here, at most
  // once in kDelay.
  write();
#else
  WaitForWrites();  // the one before, long done: copies are two seconds apart
  writer_.reset(QThread::create(std::move(write)));
  writer_->start();
#endif
}

void RecoveryCopy::Discard() {
  due_.stop();
  WaitForWrites();
  if (!lock_) return;
  QFile::remove(CopyPath());
  lock_.reset();  // unlocks, which removes the lock file
}

QStringList RecoveryCopy::LeftCopies() {
  QStringList left;
  const QFileInfoList copies = QDir(Folder()).entryInfoList({QChar('*') + Extension()}, QDir::Files,
                                                            QDir::Time);  // newest first
  for (const QFileInfo& copy : copies) {
    if (copy.completeBaseName() == id_) continue;
    const std::unique_ptr<QLockFile> lock = LockOf(copy.filePath());
    if (lock->tryLock(0)) left << copy.filePath();  // its window is gone
  }
  return left;
}

void RecoveryCopy::OfferLeftCopies(const Recover& recover) {
  if (!QDir().mkpath(Folder()) || !QFileInfo(Folder()).isWritable()) {
    SayOffOnce(QStringLiteral("无法在文件夹 %1 中写入").arg(QDir::toNativeSeparators(Folder())));
    return;
  }
  QStringList unreadable;
  for (const QString& copy : LeftCopies()) {
    quotation::Quotation read{quotation::StartUpTexts(), std::nullopt};
    std::string file;
    std::string error;
    if (!quotation::ReadRecoveryCopy(copy.toStdString(), read, file, error)) {
      QFile::remove(copy + QStringLiteral(".bad"));
      QFile::rename(copy, copy + QStringLiteral(".bad"));
      unreadable << QString::fromStdString(error);
      continue;
    }
    if (ask_()) recover(read, QString::fromStdString(file));
    QFile::remove(copy);
  }
  if (!unreadable.isEmpty()) {
    look::ShowMessage(
        dialogParent_, QMessageBox::Warning,
        QStringLiteral("有恢复副本无法读取，已移到一旁：\n") + unreadable.join(QChar('\n')));
  }
}

void RecoveryCopy::SayOffOnce(const QString& why) {
  if (off_) return;
  off_ = true;
  due_.stop();
  look::ShowMessage(
      dialogParent_, QMessageBox::Warning,
      QStringLiteral("恢复副本已关闭（%1）：程序意外退出时，未保存的修改将会丢失。").arg(why));
}

}  // namespace kelvora::ui
