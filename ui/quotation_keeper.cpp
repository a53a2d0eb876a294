/*
 * Runs the user's side of loading and storing a sheet: the model does the file work, and this code
 * decides which path it gets, what must be asked first and what is shown on failure. Opening,
 * whether by call, dialog or drop, ends in Open, which passes MayLeaveSheet before it touches the
 * model. Saving ends in SaveTo, after a check for outside changes when the sheet's own file is the
 * target. The questions are replaceable functions, so the flow depends only on their answers.
 */
#include "ui/quotation_keeper.h"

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
#include "quotation/qt_text.h"
#include "resources/appearance.h"

namespace kelvora::ui {
namespace {

using quotation::QtText;

// "Kelvora 报价单 (*.kvq)"
QString NameFilter() {
  return QtText(identity::kTitle) + QStringLiteral(" 报价单 (*") + QtText(quotation::kExtension) +
         QChar(')');
}

// The one local quotation file a drag carries, or empty.
QString DroppedQuotation(const QMimeData* mime) {
  // Two files in one drag, or a web link, give an empty path, and the event filter then leaves the
  // drag to the widget. The ending is compared without case, so "A.KVQ" is taken too.
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return path.endsWith(QtText(quotation::kExtension), Qt::CaseInsensitive) ? path : QString();
}

QString ChooseWithDialog(QWidget* parent, QuotationKeeper::Choice choice,
                         const QString& suggested) {
  identity::EnsureToolkitTranslations();  // the dialog in Chinese
  const bool save = choice == QuotationKeeper::Choice::kSave;
  QFileDialog dialog(parent, save ? QStringLiteral("保存报价单") : QStringLiteral("打开报价单"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(NameFilter());
  // The suffix goes in without its dot, ".kvq" as "kvq"; the dialog adds it to a typed name that
  // has none.
  dialog.setDefaultSuffix(QtText(quotation::kExtension.substr(1)));
  // `suggested` may be a folder or a file: a folder is opened itself, for a file the one that
  // holds it.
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

// Escape or closing the box counts as Cancel, so a dismissed question keeps the sheet.
QMessageBox::StandardButton AskToSave(QWidget* parent) {
  identity::EnsureToolkitTranslations();  // 保存, 放弃, 取消
  QMessageBox box(QMessageBox::Question, QtText(identity::kTitle),
                  QStringLiteral("保存对报价单的修改吗？"),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
  box.setWindowModality(Qt::ApplicationModal);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

// The model is held by reference and must outlive the keeper. The changed-file question captures
// `this` rather than a name, because the sheet's file must be read when the question is asked, not
// when the keeper is built.
QuotationKeeper::QuotationKeeper(quotation::QuotationModel& model, QWidget* dialogParent)
    : QObject(dialogParent),
      model_(model),
      dialogParent_(dialogParent),
      chooseFile_([dialogParent](Choice c, const QString& s) {
        return ChooseWithDialog(dialogParent, c, s);
      }),
      ask_([dialogParent] { return AskToSave(dialogParent); }),
      askChanged_([this] { return AskAboutChangedFile(dialogParent_, File()); }) {}

QString QuotationKeeper::File() const {
  return QString::fromStdString(model_.file());
}

// A sheet that never had a file is left without asking, as it always was.
bool QuotationKeeper::MayLeaveSheet() {
  if (!model_.HasFile() || !model_.Modified()) return true;
  switch (ask_()) {
    case QMessageBox::Save:
      // The save's own result decides: a cancelled file dialog or a failed write keeps the sheet.
      return Save();
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

bool QuotationKeeper::Open(const QString& path) {
  if (!MayLeaveSheet()) return false;
  std::string error;
  if (!model_.Open(QDir::toNativeSeparators(path).toStdString(), error)) {
    Report(error);
    return false;
  }
  // Set only after success, so a refused file does not move the folder where the next dialog
  // starts.
  lastFolder_ = QFileInfo(path).absolutePath();
  return true;
}

// Unlike Open, this asks nothing about unsaved changes. An empty `file` reaches the model as an
// empty path and leaves the last folder alone.
void QuotationKeeper::Recovered(const quotation::Quotation& recovered, const QString& file) {
  model_.Recover(recovered,
                 file.isEmpty() ? std::string() : QDir::toNativeSeparators(file).toStdString());
  if (!file.isEmpty()) lastFolder_ = QFileInfo(file).absolutePath();
}

// The file is chosen before Open asks about unsaved changes, so cancelling the dialog costs the
// user no further question.
bool QuotationKeeper::OpenChosen() {
  const QString path = chooseFile_(Choice::kOpen, model_.HasFile() ? File() : LastFolder());
  return !path.isEmpty() && Open(path);
}

bool QuotationKeeper::Save() {
  if (!model_.HasFile()) return SaveAs();
  // Someone else changed the file since the sheet last read or wrote it: it
  // is not overwritten unasked. A file that was deleted is written again.
  if (model_.FileChangedElsewhere()) {
    switch (askChanged_()) {
      // Overwriting leaves the switch and goes on to SaveTo; the other answers return from here.
      case Changed::kOverwrite:
        break;
      case Changed::kSaveAs:
        return SaveAs();
      case Changed::kCancel:
        return false;
    }
  }
  return SaveTo(File());
}

bool QuotationKeeper::SaveAs() {
  const QString path = chooseFile_(Choice::kSave, SuggestedPath());
  return !path.isEmpty() && SaveTo(path);
}

bool QuotationKeeper::SaveTo(const QString& path) {
  std::string error;
  if (!model_.SaveTo(QDir::toNativeSeparators(path).toStdString(), error)) {
    Report(error);
    return false;
  }
  lastFolder_ = QFileInfo(path).absolutePath();
  return true;
}

// The sheet's own file, or a name from today's date in the last folder.
QString QuotationKeeper::SuggestedPath() const {
  if (model_.HasFile()) return File();
  const QString name = QStringLiteral("报价单-") +
                       QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                       QtText(quotation::kExtension);
  // A second new sheet on the same day gets the same suggestion; the file dialog asks before it
  // replaces an existing file.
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
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!DroppedQuotation(drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // Taken out as a string now, since the drag's data may be gone when the queued call runs. If
      // the keeper is destroyed before then, Qt drops the call.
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
