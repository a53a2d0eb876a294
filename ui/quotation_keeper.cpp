#include "ui/quotation_keeper.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include "identity/app_identity.h"
#include "identity/toolkit_language.h"
#include "look/message_box.h"
#include "resources/appearance.h"

namespace kelvora::ui {
namespace {

QString Utf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// "Kelvora 报价单 (*.kvq)"
QString NameFilter() {
  return Utf8(identity::kTitle) + QStringLiteral(" 报价单 (*") + Utf8(quotation::kExtension) +
         QChar(')');
}

// The one local quotation file a drag carries, or empty.
QString DroppedQuotation(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return path.endsWith(Utf8(quotation::kExtension), Qt::CaseInsensitive) ? path : QString();
}

QString ChooseWithDialog(QWidget* parent, QuotationKeeper::Choice choice,
                         const QString& suggested) {
  identity::EnsureToolkitTranslations();  // the dialog in Chinese
  const bool save = choice == QuotationKeeper::Choice::kSave;
  QFileDialog dialog(parent, save ? QStringLiteral("保存报价单") : QStringLiteral("打开报价单"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(NameFilter());
  dialog.setDefaultSuffix(Utf8(quotation::kExtension.substr(1)));
  const QFileInfo info(suggested);
  dialog.setDirectory(info.isDir() ? suggested : info.absolutePath());
  if (save) dialog.selectFile(info.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QuotationKeeper::Changed AskAboutChangedFile(QWidget* parent, const QString& file) {
  // In the order of QuotationKeeper::Changed; Enter saves elsewhere.
  return static_cast<QuotationKeeper::Changed>(
      look::Ask(parent,
                QStringLiteral("报价单“%1”在打开之后已被其他程序修改。要覆盖它吗？")
                    .arg(QDir::toNativeSeparators(file)),
                {QStringLiteral("覆盖"), QStringLiteral("另存为…"), QStringLiteral("取消")}, 1, 2));
}

QMessageBox::StandardButton AskToSave(QWidget* parent) {
  identity::EnsureToolkitTranslations();  // 保存, 放弃, 取消
  QMessageBox box(QMessageBox::Question, Utf8(identity::kTitle),
                  QStringLiteral("保存对报价单的修改吗？"),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
  box.setWindowModality(Qt::ApplicationModal);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QuotationKeeper::QuotationKeeper(const CostSheet& sheet, Restorer restore, QWidget* dialogParent)
    : QObject(dialogParent),
      sheet_(sheet),
      restore_(std::move(restore)),
      dialogParent_(dialogParent),
      kept_(quotation::StartUpTexts()),
      chooseFile_([dialogParent](Choice c, const QString& s) {
        return ChooseWithDialog(dialogParent, c, s);
      }),
      ask_([dialogParent] { return AskToSave(dialogParent); }),
      askChanged_([this] { return AskAboutChangedFile(dialogParent_, file_); }) {}

bool QuotationKeeper::HasUnsavedChanges() const {
  return !file_.isEmpty() && Unsaved();
}

bool QuotationKeeper::MayLeaveSheet() {
  if (!HasUnsavedChanges()) return true;
  switch (ask_()) {
    case QMessageBox::Save:
      return Save();
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

bool QuotationKeeper::Open(const QString& path) {
  if (!MayLeaveSheet()) return false;
  quotation::Quotation read;
  std::string error;
  if (!quotation::ReadFile(QDir::toNativeSeparators(path).toStdString(), read, error)) {
    Report(error);
    return false;
  }
  restore_(read.texts);
  file_ = QFileInfo(path).absoluteFilePath();
  kept_ = quotation::TextsOf(sheet_);
  offer_ = keptOffer_ = read.offer;
  onDisk_ = FingerprintOf(file_);
  lastFolder_ = QFileInfo(file_).absolutePath();
  emit fileChanged();
  return true;
}

void QuotationKeeper::Recovered(const quotation::Quotation& recovered, const QString& file) {
  restore_(recovered.texts);
  file_ = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
  quotation::Quotation onFile{quotation::StartUpTexts(), std::nullopt};
  onDisk_ = {};
  if (!file_.isEmpty()) {
    // What the file holds now, as far as it can be read: the recovered texts
    // are unsaved changes to it. Its offer is the sheet's.
    std::string error;
    quotation::ReadFile(QDir::toNativeSeparators(file_).toStdString(), onFile, error);
    onDisk_ = FingerprintOf(file_);
    lastFolder_ = QFileInfo(file_).absolutePath();
  }
  kept_ = onFile.texts;
  keptOffer_ = onFile.offer;
  offer_ = recovered.offer;
  emit fileChanged();
}

void QuotationKeeper::SetOffer(const quotation::Offer& offer) {
  if (offer_ == offer) return;
  offer_ = offer;
  emit offerChanged();
}

// Field by field, without a copy: asked after every edit.
bool QuotationKeeper::Unsaved() const {
  if (offer_ != keptOffer_) return true;
  for (const FieldInfo& info : kFields) {
    if (sheet_.Text(info.field) != kept_[Index(info.field)]) return true;
  }
  return false;
}

bool QuotationKeeper::OpenChosen() {
  const QString path = chooseFile_(Choice::kOpen, file_.isEmpty() ? LastFolder() : file_);
  return !path.isEmpty() && Open(path);
}

bool QuotationKeeper::Save() {
  if (file_.isEmpty()) return SaveAs();
  // Someone else changed the file since the sheet last read or wrote it: it
  // is not overwritten unasked. A file that was deleted is written again.
  const Fingerprint now = FingerprintOf(file_);
  if (now.exists && now != onDisk_) {
    switch (askChanged_()) {
      case Changed::kOverwrite:
        break;
      case Changed::kSaveAs:
        return SaveAs();
      case Changed::kCancel:
        return false;
    }
  }
  return SaveTo(file_);
}

bool QuotationKeeper::SaveAs() {
  const QString path = chooseFile_(Choice::kSave, SuggestedPath());
  return !path.isEmpty() && SaveTo(path);
}

bool QuotationKeeper::SaveTo(const QString& path) {
  const quotation::Quotation quotation{quotation::TextsOf(sheet_), offer_};
  std::string error;
  if (!quotation::WriteFile(QDir::toNativeSeparators(path).toStdString(), quotation, error)) {
    Report(error);
    return false;
  }
  file_ = QFileInfo(path).absoluteFilePath();
  kept_ = quotation.texts;
  keptOffer_ = offer_;
  onDisk_ = FingerprintOf(file_);
  lastFolder_ = QFileInfo(file_).absolutePath();
  emit saved();
  emit fileChanged();
  return true;
}

QuotationKeeper::Fingerprint QuotationKeeper::FingerprintOf(const QString& path) {
  Fingerprint print;
  const QFileInfo info(path);
  if (!info.isFile()) return print;
  print.exists = true;
  print.size = info.size();
  print.modified = info.lastModified();
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    print.hash = hash.result();
  }
  return print;
}

// The sheet's own file, or a name from today's date in the last folder.
QString QuotationKeeper::SuggestedPath() const {
  if (!file_.isEmpty()) return file_;
  const QString name = QStringLiteral("报价单-") +
                       QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                       Utf8(quotation::kExtension);
  return QDir(LastFolder()).filePath(name);
}

// Looked up when first needed, not at start-up.
QString QuotationKeeper::LastFolder() const {
  return lastFolder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : lastFolder_;
}

void QuotationKeeper::Report(const std::string& error) {
  look::ShowMessage(dialogParent_, QMessageBox::Warning, QString::fromUtf8(error));
}

bool QuotationKeeper::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!DroppedQuotation(drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = DroppedQuotation(drop->mimeData());
      if (!path.isEmpty()) {
        drop->acceptProposedAction();
        // After the drag has ended: opening may ask a question.
        QMetaObject::invokeMethod(
            this, [this, path] { Open(path); }, Qt::QueuedConnection);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvora::ui
