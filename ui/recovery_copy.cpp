#include "ui/recovery_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUuid>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "identity/app_identity.h"
#include "look/message_box.h"
#include "quotation/qt_text.h"
#include "resources/appearance.h"

namespace kelvora::ui {
namespace {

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

// What `path` itself is (a link is not followed), when it is not what the
// program would have made there: a folder (or a regular file) of the user's
// own. Empty when it is, or when nothing is there.
enum class Kind { kFolder, kFile };
QString NotOwn(const QString& path, Kind kind) {
#ifdef _WIN32
  const DWORD attributes =
      GetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return QStringLiteral("是符号链接或连接点");
  if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != (kind == Kind::kFolder)) {
    return kind == Kind::kFolder ? QStringLiteral("不是文件夹") : QStringLiteral("不是普通文件");
  }
#else
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return QStringLiteral("是符号链接");
  if (kind == Kind::kFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
    return kind == Kind::kFolder ? QStringLiteral("不是文件夹") : QStringLiteral("不是普通文件");
  }
  if (st.st_uid != ::geteuid()) return QStringLiteral("属于其他用户");
#endif
  return {};
}

}  // namespace

RecoveryCopy::RecoveryCopy(Sheet sheet, QWidget* dialogParent, QString folder,
                           std::chrono::milliseconds delay)
    : QObject(dialogParent),
      sheet_(std::move(sheet)),
      dialogParent_(dialogParent),
      folder_(std::move(folder)),
      id_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      delay_(delay),
      ask_([dialogParent] { return AskToRecover(dialogParent); }) {
  due_.setSingleShot(true);
  // Half the delay after the first edit the copy lacks: the other half is
  // for a timer that runs late on a busy machine and for the write itself,
  // so the copy on disk is never older than the delay. A coarse timer may
  // be 5 % late by design.
  due_.setTimerType(Qt::PreciseTimer);
  setDelay(delay);
  connect(&due_, &QTimer::timeout, this, &RecoveryCopy::WriteNow);
}

// A window that ends without being closed keeps its copy: the next start
// proposes it.
RecoveryCopy::~RecoveryCopy() {
  WaitForWrites();
}

void RecoveryCopy::setDelay(std::chrono::milliseconds delay) {
  delay_ = delay;
  due_.setInterval(delay / 2);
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
  return Folder() + QChar('/') + id_ + quotation::QtText(quotation::kExtension);
}

void RecoveryCopy::Edited() {
  // Not restarted by later edits: a copy is never older than the delay
  // while the user goes on typing.
  if (!off_ && !due_.isActive()) due_.start();
}

bool RecoveryCopy::FolderReady() {
  if (off_) return false;
  const QString shown = QDir::toNativeSeparators(Folder());
  // Looked at before it is made, so that a link is not made through, and
  // after, in case it was made by someone else meanwhile.
  QString why = NotOwn(Folder(), Kind::kFolder);
  if (why.isEmpty() && !QDir().mkpath(Folder())) {
    SayOffOnce(QStringLiteral("无法建立文件夹 %1").arg(shown));
    return false;
  }
  if (why.isEmpty()) why = NotOwn(Folder(), Kind::kFolder);
  if (!why.isEmpty()) {
    SayOffOnce(QStringLiteral("文件夹 %1 %2").arg(shown, why));
    return false;
  }
  return true;
}

void RecoveryCopy::WriteNow() {
  if (!sheet_.unsaved()) {
    Discard();
    return;
  }
  if (!lock_) {
    if (!FolderReady()) return;
    lock_ = LockOf(CopyPath());
    if (!lock_->tryLock(0)) {
      lock_.reset();
      SayOffOnce(QStringLiteral("无法在文件夹 %1 中写入").arg(QDir::toNativeSeparators(Folder())));
      return;
    }
  }
  // The clock and the texts are read on the window's thread, a copy of the
  // texts and no more, into the room of the copy before (which its writer
  // is done with): the file text, megabytes where every field is at its
  // longest, is made on the writer's, which alone waits for the disk.
  WaitForWrites();  // the one before, long done: copies are half the delay apart
  sheet_.copy(snapshot_);
  auto write = [this, path = CopyPath().toStdString(), saved = quotation::SavedStampNow(),
                file = sheet_.file().toStdString()] {
    std::string error;
    if (quotation::WriteRecoveryCopy(path, quotation::SerializeRecoveryCopy(snapshot_, saved, file),
                                     error)) {
      return;
    }
    QMetaObject::invokeMethod(
        this, [this, error] { SayOffOnce(QString::fromStdString(error)); }, Qt::QueuedConnection);
  };
  writer_.reset(QThread::create(std::move(write)));
  writer_->start();
}

void RecoveryCopy::Discard() {
  due_.stop();
  WaitForWrites();
  if (!lock_) return;
  QFile::remove(CopyPath());
  lock_.reset();  // unlocks, which removes the lock file
}

void RecoveryCopy::Adopt(const QString& path, std::unique_ptr<QLockFile> lock) {
  // A copy of its own was of a sheet that held nothing. An edit's timer
  // runs on and writes the next copy in place of the one taken over.
  WaitForWrites();
  if (lock_) {
    QFile::remove(CopyPath());
    lock_.reset();
  }
  id_ = QFileInfo(path).completeBaseName();
  lock_ = std::move(lock);
}

RecoveryCopy::Survey RecoveryCopy::Look() {
  Survey survey;
  // Links are listed too, to be named, never followed. The ending is
  // compared here, in any case as a name filter would: a filter is a
  // pattern that the toolkit compiles at each start.
  const QString ending = quotation::QtText(quotation::kExtension);
  const QFileInfoList entries = QDir(Folder()).entryInfoList(
      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
      QDir::Time);  // newest first
  for (const QFileInfo& entry : entries) {
    if (!entry.fileName().endsWith(ending, Qt::CaseInsensitive)) continue;
    if (entry.completeBaseName() == id_) continue;
    const QString why = NotOwn(entry.filePath(), Kind::kFile);
    if (!why.isEmpty()) {
      survey.strangers << entry.fileName() + QStringLiteral("（") + why + QStringLiteral("）");
      continue;
    }
    const std::unique_ptr<QLockFile> lock = LockOf(entry.filePath());
    if (lock->tryLock(0)) survey.left << entry.filePath();  // its window is gone
  }
  return survey;
}

QStringList RecoveryCopy::LeftCopies() {
  return Look().left;
}

void RecoveryCopy::ProposeLeftCopies(const Recover& recover) {
  if (!FolderReady()) return;
  if (!QFileInfo(Folder()).isWritable()) {
    SayOffOnce(QStringLiteral("无法在文件夹 %1 中写入").arg(QDir::toNativeSeparators(Folder())));
    return;
  }
  const Survey survey = Look();
  QStringList unreadable;
  for (const QString& copy : survey.left) {
    // Held from here on: a window started meanwhile cannot take it too.
    std::unique_ptr<QLockFile> lock = LockOf(copy);
    if (!lock->tryLock(0)) continue;
    quotation::Quotation read{quotation::StartUpTexts(), std::nullopt};
    std::string file;
    std::string error;
    // Read without following a link: one put there since the look is
    // refused, and moved aside within the folder.
    if (!quotation::ReadRecoveryCopy(copy.toStdString(), read, file, error)) {
      QFile::remove(copy + QStringLiteral(".bad"));
      QFile::rename(copy, copy + QStringLiteral(".bad"));
      unreadable << QString::fromStdString(error);
      continue;
    }
    if (ask_()) {
      // Nothing between the two runs the event loop: the window's copy is
      // written only once it has taken this one over.
      recover(read, QString::fromStdString(file)).Adopt(copy, std::move(lock));
    } else {
      QFile::remove(copy);
    }
  }
  if (!unreadable.isEmpty()) {
    look::ShowMessage(
        dialogParent_, QMessageBox::Warning,
        QStringLiteral("有恢复副本无法读取，已移到一旁：\n") + unreadable.join(QChar('\n')));
  }
  if (!survey.strangers.isEmpty() && !strangersSaid_) {
    strangersSaid_ = true;
    look::ShowMessage(dialogParent_, QMessageBox::Warning,
                      QStringLiteral("恢复副本文件夹 %1 中有不是本程序留下的文件，"
                                     "没有打开，也没有删除：\n")
                              .arg(QDir::toNativeSeparators(Folder())) +
                          survey.strangers.join(QChar('\n')));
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
