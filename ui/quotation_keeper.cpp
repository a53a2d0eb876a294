#include "ui/quotation_keeper.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>

#include "resources/appearance.h"
#include "resources/message_box.h"
#include "ui/frm_cost_list.h"

namespace kelvora::ui {
namespace {

const QString kFilter = QStringLiteral("Kelvora 报价单 (*.kvq)");

// The one local .kvq file a drag carries, or empty.
QString DroppedQuotation(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return path.endsWith(QStringLiteral(".kvq"), Qt::CaseInsensitive) ? path : QString();
}

QString ChooseWithDialog(QWidget* parent, QuotationKeeper::Choice choice,
                         const QString& suggested) {
  look::EnsureToolkitTranslations();  // the dialog in Chinese
  const bool save = choice == QuotationKeeper::Choice::kSave;
  QFileDialog dialog(parent, save ? QStringLiteral("保存报价单") : QStringLiteral("打开报价单"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(kFilter);
  dialog.setDefaultSuffix(QStringLiteral("kvq"));
  const QFileInfo info(suggested);
  dialog.setDirectory(info.isDir() ? suggested : info.absolutePath());
  if (save) dialog.selectFile(info.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QMessageBox::StandardButton AskToSave(QWidget* parent) {
  look::EnsureToolkitTranslations();  // 保存, 放弃, 取消
  QMessageBox box(QMessageBox::Question, QStringLiteral("Kelvora"),
                  QStringLiteral("保存对报价单的修改吗？"),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
  box.setWindowModality(Qt::ApplicationModal);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QuotationKeeper::QuotationKeeper(FrmCostList* window)
    : QObject(window),
      window_(window),
      chooseFile_([window](Choice c, const QString& s) { return ChooseWithDialog(window, c, s); }),
      ask_([window] { return AskToSave(window); }) {
  auto bind = [this](const QKeySequence& key, auto action) {
    auto* shortcut = new QShortcut(key, window_);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save(); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveAs(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
    const QString path = chooseFile_(Choice::kOpen, file_.isEmpty() ? LastFolder() : file_);
    if (!path.isEmpty()) Open(path);
  });

  // Drops land on the field under the pointer first: every field passes a
  // quotation file on to the window instead of taking its path as text.
  window_->setAcceptDrops(true);
  window_->installEventFilter(this);
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    window_->lineEdit(static_cast<Field>(i))->installEventFilter(this);
  }
}

bool QuotationKeeper::HasUnsavedChanges() const {
  return !file_.isEmpty() && quotation::TextsOf(window_->sheet()) != kept_;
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
  quotation::FieldTexts texts;
  std::string error;
  if (!quotation::ReadFile(QDir::toNativeSeparators(path).toStdString(), texts, error)) {
    Report(error);
    return false;
  }
  window_->RestoreQuotation(texts);
  file_ = QFileInfo(path).absoluteFilePath();
  kept_ = quotation::TextsOf(window_->sheet());
  lastFolder_ = QFileInfo(file_).absolutePath();
  return true;
}

bool QuotationKeeper::Save() {
  return file_.isEmpty() ? SaveAs() : SaveTo(file_);
}

bool QuotationKeeper::SaveAs() {
  const QString path = chooseFile_(Choice::kSave, SuggestedPath());
  return !path.isEmpty() && SaveTo(path);
}

bool QuotationKeeper::SaveTo(const QString& path) {
  const quotation::FieldTexts texts = quotation::TextsOf(window_->sheet());
  std::string error;
  if (!quotation::WriteFile(QDir::toNativeSeparators(path).toStdString(), texts, error)) {
    Report(error);
    return false;
  }
  file_ = QFileInfo(path).absoluteFilePath();
  kept_ = texts;
  lastFolder_ = QFileInfo(file_).absolutePath();
  return true;
}

// The sheet's own file, or a name from today's date in the last folder.
QString QuotationKeeper::SuggestedPath() const {
  if (!file_.isEmpty()) return file_;
  const QString name = QStringLiteral("报价单-%1.kvq")
                           .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
  return QDir(LastFolder()).filePath(name);
}

// Looked up when first needed, not at start-up.
QString QuotationKeeper::LastFolder() const {
  return lastFolder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : lastFolder_;
}

void QuotationKeeper::Report(const std::string& error) {
  look::ShowMessage(window_, QMessageBox::Warning, QString::fromUtf8(error));
}

bool QuotationKeeper::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Close:
      if (watched == window_ && !MayLeaveSheet()) {
        event->ignore();
        return true;
      }
      break;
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
