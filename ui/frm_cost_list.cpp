#include "ui/frm_cost_list.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QToolTip>
#include <algorithm>
#include <optional>

#include "about/frm_about.h"
#include "identity/app_identity.h"
#include "look/message_box.h"
#include "look/twips.h"
#include "resources/appearance.h"
#include "ui/entry_flow.h"
#include "ui/field_edit.h"
#include "ui/offer_dialog.h"
#include "ui/price_filler.h"
#include "ui/printing.h"
#include "ui/quotation_keeper.h"
#include "ui/recovery_copy.h"
#include "ui/register_link.h"

namespace kelvora::ui {

using look::kTwipsPerPixel;
using look::PxRounded;

QPointF CentredOrigin(QSizeF screenTwips, QSizeF clientTwips) {
  const float h = static_cast<float>(clientTwips.height());
  const float top = (static_cast<float>(screenTwips.height()) - h) / 2.0F;
  const float w = static_cast<float>(clientTwips.width());
  const float left = (static_cast<float>(screenTwips.width()) - w) / 2.0F;
  return {left, top};
}

QPoint KeptOnScreen(QPoint origin, const QRect& available) {
  return {std::clamp(origin.x(), available.left(), available.right()),
          std::clamp(origin.y(), available.top(), available.bottom())};
}

FrmCostList::FrmCostList(QWidget* parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      marks_(model_.sheet(),
             [this](std::optional<Field> target) -> ErrorMark& { return MarkOf(target); }) {
  setObjectName(QStringLiteral("FrmCostList"));
  // A parentless tool window does not keep the program running unless it
  // says so; the program ends when the last of its windows closes (each
  // main window and the about box say so).
  setAttribute(Qt::WA_QuitOnClose);
  setWindowTitle(AppTitle());
  setWindowIcon(look::AppIcon());
  setFont(look::DefaultFont());
  BuildMenuBar();
  area_ = BuildClientArea(this);
  setCentralWidget(area_.client);
  statusMark_ = ErrorMark(area_.statusBar);
  BindFields();
  ApplyEntryFlow(area_.fields);
  BuildFileActions();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  model_.SetSheetObserver(this);
}

FrmCostList::~FrmCostList() {
  model_.SetSheetObserver(nullptr);
}

about::AboutBox& FrmCostList::aboutBox() {
  if (aboutBoxSource_) return aboutBoxSource_();
  if (!aboutBox_) aboutBox_ = std::make_unique<about::AboutBox>();
  return *aboutBox_;
}

void FrmCostList::BuildMenuBar() {
  QMenuBar* bar = menuBar();
  print_ = bar->addAction(QStringLiteral("打印"));
  print_->setObjectName(QStringLiteral("P"));
  close_ = bar->addAction(QStringLiteral("关闭"));
  close_->setObjectName(QStringLiteral("cl"));
  about_ = bar->addAction(QStringLiteral("关于"));
  about_->setObjectName(QStringLiteral("Ab"));
  connect(print_, &QAction::triggered, this, &FrmCostList::Print);
  // "关闭" closes the main window, as its close box does.
  connect(close_, &QAction::triggered, this, &QWidget::close);
  connect(about_, &QAction::triggered, this, [this] { aboutBox().Show(); });
}

void FrmCostList::BuildFileActions() {
  keeper_ = new QuotationKeeper(model_, this);
  // Actions of the window, not of the menu bar, which keeps its three
  // commands. Ctrl+Shift+S spelled out: QKeySequence::SaveAs has no
  // binding on Windows.
  struct FileCommand {
    const char* name;
    QKeyCombination key;
    bool (QuotationKeeper::*run)();
  };
  static constexpr FileCommand kCommands[] = {
      {"save", Qt::CTRL | Qt::Key_S, &QuotationKeeper::Save},
      {"saveAs", Qt::CTRL | Qt::SHIFT | Qt::Key_S, &QuotationKeeper::SaveAs},
      {"open", Qt::CTRL | Qt::Key_O, &QuotationKeeper::OpenChosen},
  };
  for (const FileCommand& command : kCommands) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(command.name));
    action->setShortcut(command.key);
    connect(action, &QAction::triggered, keeper_, command.run);
    addAction(action);
  }
  auto* offer = new QAction(QStringLiteral("客户报价单…"), this);
  offer->setObjectName(QStringLiteral("offer"));
  offer->setShortcut(Qt::CTRL | Qt::Key_E);
  connect(offer, &QAction::triggered, this, &FrmCostList::ShowOfferDialog);
  addAction(offer);
  auto* ledgerWindow = new QAction(QStringLiteral("报价台账…"), this);
  ledgerWindow->setObjectName(QStringLiteral("register"));
  ledgerWindow->setShortcut(Qt::CTRL | Qt::Key_L);
  connect(ledgerWindow, &QAction::triggered, this, &FrmCostList::registerRequested);
  addAction(ledgerWindow);
  auto* priceList = new QAction(QStringLiteral("价格表…"), this);
  priceList->setObjectName(QStringLiteral("priceList"));
  priceList->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  connect(priceList, &QAction::triggered, this, &FrmCostList::pricesRequested);
  addAction(priceList);
  connect(&model_, &quotation::QuotationModel::saved, this, [this] { Record(false); });
  priceFiller_ = new PriceFiller(model_, this, [this](const QString& note) { ShowNote(note); });
  auto* fillPrices = new QAction(QStringLiteral("按价格表填单价"), this);
  fillPrices->setObjectName(QStringLiteral("fillPrices"));
  fillPrices->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
  connect(fillPrices, &QAction::triggered, priceFiller_, &PriceFiller::Fill);
  addAction(fillPrices);

  recovery_ = new RecoveryCopy({[this](quotation::Quotation& into) { model_.CopyInto(into); },
                                [this] { return QString::fromStdString(model_.file()); },
                                [this] { return model_.Modified(); }},
                               this);
  // Every edit, of a field or of the offer, is copied; once nothing is
  // unsaved (a save, an opened file, an edit undone) the copy goes.
  connect(&model_, &quotation::QuotationModel::edited, recovery_, &RecoveryCopy::Edited);
  connect(&model_, &quotation::QuotationModel::modifiedChanged, recovery_, [this](bool modified) {
    if (!modified) recovery_->Discard();
  });
  connect(&model_, &quotation::QuotationModel::modifiedChanged, this,
          &FrmCostList::ShowUnsavedMark);
  connect(&model_, &quotation::QuotationModel::fileChanged, this, [this] {
    ShowFileInTitle();
    recovery_->Edited();  // a recovered sheet is copied again
    // An open dialog of the offer shows the quotation's, whatever file is
    // opened or recovered.
    if (offerDialog_ && offerDialog_->isVisible()) offerDialog_->Prefill();
  });
  connect(&model_, &quotation::QuotationModel::replaced, this,
          [this] { area_.fields[Index(Field::TxtWireType)].box->setFocus(Qt::OtherFocusReason); });

  // A field leaves the keys of the window's commands to the window.
  for (const FieldWidgets& field : area_.fields) {
    field.edit->setCommandKeys([this](const QKeySequence& pressed) {
      const QList<QAction*> commands = actions();
      return std::any_of(commands.begin(), commands.end(), [&](const QAction* action) {
        return action->isEnabled() && action->shortcut() == pressed;
      });
    });
  }

  // Drops land on the field under the pointer first: every field passes a
  // quotation file on to the keeper instead of taking its path as text.
  setAcceptDrops(true);
  installEventFilter(keeper_);
  for (const FieldWidgets& field : area_.fields) field.edit->installEventFilter(keeper_);
}

void FrmCostList::closeEvent(QCloseEvent* event) {
  if (!keeper_->MayLeaveSheet()) {
    event->ignore();
    return;
  }
  // A normal close: nothing is left to recover (an unsaved new sheet is
  // discarded, as it always was).
  recovery_->Discard();
  QMainWindow::closeEvent(event);
}

bool FrmCostList::HoldsNothing() const {
  return !model_.HasFile() && !model_.Modified();
}

void FrmCostList::BindFields() {
  // The sheet hears the user's edits alone: textEdited, unlike textChanged,
  // is not raised by the texts the sheet itself writes back (FieldTextChanged),
  // so an assignment never runs the cascade a second time.
  for (const FieldInfo& info : kFields) {
    const Field f = info.field;
    FieldEdit* edit = area_.fields[Index(f)].edit;
    connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& text) {
      marks_.ClearLengthNote();
      model_.SetText(f, text.toStdString());
    });
    connect(edit, &FieldEdit::refused, this,
            [this, f] { marks_.ShowLengthNote(f, area_.fields[Index(f)].box); });
  }
  connect(area_.combo, &QComboBox::activated, this, [this](int index) {
    marks_.ClearLengthNote();
    model_.ChooseComboEntry(static_cast<std::size_t>(index));
  });
}

// Once an edit has run its whole cascade, and only when the mark changes:
// the mark is shown for a quotation that belongs to a file.
void FrmCostList::ShowUnsavedMark() {
  const bool modified = model_.HasFile() && model_.Modified();
  if (modified != isWindowModified()) setWindowModified(modified);
}

QString FrmCostList::AppTitle() {
  return QString::fromUtf8(identity::kWindowTitle);
}

void FrmCostList::ShowFileInTitle() {
  const QString file = QString::fromStdString(model_.file());
  setWindowFilePath(file);
  // [*] is where the platform shows the mark of unsaved changes.
  setWindowTitle(file.isEmpty()
                     ? AppTitle()
                     : QFileInfo(file).fileName() + QStringLiteral("[*] - ") + AppTitle());
  ShowUnsavedMark();
}

void FrmCostList::FieldTextChanged(Field f) {
  // Called from within a field's own textEdited when the cascade assigns a
  // text to the very field being typed in: the line edit has finished its
  // edit before it emits the signal, so setting its text there is safe, and
  // the caret is put back where the user was typing.
  QLineEdit* edit = area_.fields[Index(f)].edit;
  const std::string& text = sheet().Text(f);
  const QString shown = QString::fromUtf8(text);
  if (edit->text() == shown) return;  // the user's own edit, already shown
  const bool focused = edit->hasFocus();
  const int caret = edit->cursorPosition();
  edit->setText(shown);
  if (focused) edit->setCursorPosition(std::min(caret, static_cast<int>(shown.size())));
}

void FrmCostList::PanelTextChanged(int n) {
  const std::string& text = sheet().PanelText(n);
  area_.panels[static_cast<std::size_t>(n - 1)]->setText(QString::fromUtf8(text));
}

void FrmCostList::StepErrorChanged(Step s) {
  marks_.Refresh(MarkTargetOf(s));
}

ErrorMark& FrmCostList::MarkOf(std::optional<Field> target) {
  return target ? area_.fields[Index(*target)].mark : statusMark_;
}

void FrmCostList::Open() {
  area_.fields[Index(Field::TxtWireType)].box->setFocus();
  show();
  raise();
  activateWindow();
}

void FrmCostList::Load() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QSize screenPx = screen->geometry().size();
  const QSizeF clientTwips(area_.client->width() * kTwipsPerPixel,
                           area_.client->height() * kTwipsPerPixel);
  const QPointF origin = CentredOrigin(
      QSizeF(screenPx.width() * kTwipsPerPixel, screenPx.height() * kTwipsPerPixel), clientTwips);
  move(
      KeptOnScreen(screen->geometry().topLeft() + QPoint(PxRounded(static_cast<float>(origin.x())),
                                                         PxRounded(static_cast<float>(origin.y()))),
                   screen->availableGeometry()));

  const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  area_.date->setText(today);
  area_.date->adjustSize();
}

void FrmCostList::setPrintService(std::unique_ptr<PrintService> service) {
  printService_ = std::move(service);
}

void FrmCostList::setRegisterLink(RegisterLink* link) {
  if (register_) disconnect(register_, nullptr, this, nullptr);
  register_ = link;
  if (!link) {
    ShowWaiting(0);
    return;
  }
  connect(link, &RegisterLink::waitingChanged, this, &FrmCostList::ShowWaiting);
  connect(link, &RegisterLink::recorded, this,
          [this](const QString& number, int, const QString& note) {
            if (note.isEmpty() || !model_.offer()) return;
            if (QString::fromStdString(model_.offer()->number) == number) ShowNote(note);
          });
  if (link->started()) ShowWaiting(link->Waiting());
}

void FrmCostList::Record(bool sent) {
  if (!register_ || !model_.offer()) return;
  std::string error;
  const auto kind = sent ? ledger::Entry::Kind::kSent : ledger::Entry::Kind::kSave;
  if (!register_->Record(model_, kind, QDate::currentDate(), error)) {
    // The file is saved all the same; only its record in the register is
    // lost, and the user is told.
    ShowNote(QStringLiteral("未能记入报价台账：") + QString::fromStdString(error));
  }
}

void FrmCostList::ShowNote(const QString& text) {
  note_ = text;
  QToolTip::showText(menuBar()->mapToGlobal(QPoint(0, menuBar()->height())), text, menuBar(), {},
                     kNoteMilliseconds);
}

void FrmCostList::ShowWaiting(int waiting) {
  const QString note = QString::fromStdString(ledger::Outbox::WaitingNote(waiting));
  if (note.isEmpty()) {
    if (waiting_) waiting_->hide();
    return;
  }
  if (!waiting_) {
    waiting_ = new QLabel(menuBar());
    waiting_->setObjectName(QStringLiteral("registerWaiting"));
    menuBar()->setCornerWidget(waiting_, Qt::TopRightCorner);
  }
  // Beside the menu bar as long as records wait; the whole text in its tip.
  waiting_->setToolTip(note);
  waiting_->setText(QStringLiteral("报价台账：%1 份待登记").arg(waiting));
  waiting_->show();
  if (note != note_) ShowNote(note);
}

QString FrmCostList::PrintUnderWayNote() {
  return QStringLiteral("正在打印：上一份送出之前，不能再打印。");
}

void FrmCostList::Print() {
  (void)PrintPage(
      [this](QPainter& painter, const QRectF& page) { DrawPage(*area_.client, painter, page); });
}

bool FrmCostList::PrintPage(const std::function<void(QPainter&, const QRectF&)>& draw) {
  // The window answers its events while the print service is asked, so a
  // print can be asked for again before the first has ended: it is
  // refused, with a note under the menu bar, not queued.
  if (printing_) {
    ShowNote(PrintUnderWayNote());
    return false;
  }
  const QScopedValueRollback busy(printing_, true);
  if (!printService_) printService_ = SystemPrintService();
  const PrintResult result = printService_->Print(JobName(), draw);
  const QString why = Explain(result);
  if (why.isEmpty()) return true;
  look::ShowMessage(this, QMessageBox::Warning, why);
  return false;
}

OfferDialog& FrmCostList::offerDialog() {
  if (!offerDialog_) {
    offerDialog_ = new OfferDialog(
        model_, [this](const PageDrawer& draw) { return PrintPage(draw); }, this);
    connect(offerDialog_, &OfferDialog::documentMade, this, [this] { Record(true); });
  }
  return *offerDialog_;
}

void FrmCostList::ShowOfferDialog() {
  OfferDialog& dialog = offerDialog();
  dialog.Prefill();
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
}

}  // namespace kelvora::ui
