#include "ui/frm_cost_list.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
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
#include <climits>
#include <optional>

#include "about/frm_about.h"
#include "identity/app_identity.h"
#include "look/message_box.h"
#include "look/twips.h"
#include "resources/appearance.h"
#include "ui/entry_flow.h"
#include "ui/field_edit.h"
#include "ui/offer_dialog.h"
#include "ui/printing.h"
#include "ui/quotation_keeper.h"
#include "ui/recovery_copy.h"

namespace kelvora::ui {

using look::kTwipsPerPixel;
using look::Px;
using look::PxRounded;
using look::TwipRect;

namespace {

constexpr TwipRect kClientArea{0, 0, 5415, 7575};

QColor FromBgr(unsigned bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The four columns of a cost row, with the words of the column header.
struct Column {
  Field CostLine::*field;
  int left;
  std::string_view heading;
};
constexpr Column kColumns[] = {
    {&CostLine::type, 1080, kColumnHeadings.type},
    {&CostLine::usage, 2160, kColumnHeadings.usage},
    {&CostLine::price, 3240, kColumnHeadings.price},
    {&CostLine::cost, 4320, kColumnHeadings.cost},
};
constexpr int kRowTop = 1440;
constexpr int kRowStep = 360;
constexpr int kRowFieldWidth = 855;
constexpr int kFieldHeight = 270;

// The caption label of each row, in row order.
constexpr const char* kRowLabels[kRowCount] = {"Label1", "Label2", "Label3", "Label4",
                                               "Label5", "Label6", "Label9", "Label10"};

struct SummaryField {
  Field field;
  TwipRect box;
  unsigned background;  // &H00BBGGRR&, or 0 for the default
};

constexpr SummaryField kSummaryFields[] = {
    {Field::TxtCost, {3960, 4440, 1215, 270}, 0x00C0C0FF},
    {Field::TxtMlv, {4320, 4920, 855, 270}, 0},
    {Field::TxtSLv, {4320, 5280, 855, 270}, 0},
    {Field::TxtRMBCost, {3960, 5760, 1215, 270}, 0x0080FF80},
    {Field::Combo1, {4320, 6120, 855, 300}, 0},
    {Field::TxthLv, {4320, 6480, 855, 270}, 0},
    {Field::TxtWhj, {3960, 6840, 1215, 270}, 0x00FFFF00},
};

enum class Face { kDefault, kTitle };

struct LabelLayout {
  const char* name;
  int left, top;
  std::string_view caption;
  unsigned background;  // &H00BBGGRR&, or 0 for the window's
  Face face = Face::kDefault;
  int width = 0, height = 0;                  // a fixed size in twips; 0 sizes it to its caption
  std::optional<Field> buddy = std::nullopt;  // the field it names
};

constexpr LabelLayout kLabels[] = {
    {"Label15", 1440, 120, "产品成本预算及报价单", 0, Face::kTitle},
    // Sized once its date is written (Load).
    {"LbDate", 1560, 600, "", 0x00FFC0FF, Face::kDefault, 90, 180},
    {"Label7", 240, 1080, "项目        规格        用量   ×  单价    =   成本   ", 0x00E0E0E0},
    {"Label8", 240, 4440, SummaryCaptionOf(Field::TxtCost), 0, Face::kDefault, 0, 0,
     Field::TxtCost},
    {"Label16", 3720, 4440, "￥", 0},
    {"Label11", 240, 4920, SummaryCaptionOf(Field::TxtMlv), 0, Face::kDefault, 0, 0, Field::TxtMlv},
    {"Label12", 240, 5280, SummaryCaptionOf(Field::TxtSLv), 0, Face::kDefault, 0, 0, Field::TxtSLv},
    {"Label13", 240, 5760, SummaryCaptionOf(Field::TxtRMBCost), 0, Face::kDefault, 0, 0,
     Field::TxtRMBCost},
    {"Label17", 3720, 5760, "￥", 0},
    {"Label34", 240, 6120, SummaryCaptionOf(Field::Combo1), 0, Face::kDefault, 0, 0, Field::Combo1},
    {"Label14", 240, 6480, SummaryCaptionOf(Field::TxthLv), 0, Face::kDefault, 0, 0, Field::TxthLv},
    {"Label36", 240, 6840, SummaryCaptionOf(Field::TxtWhj), 0, Face::kDefault, 0, 0, Field::TxtWhj},
};

// The date label, which Load writes.
constexpr std::size_t kDateLabel = 1;
static_assert(std::string_view(kLabels[kDateLabel].name) == "LbDate");

struct RuleLayout {
  const char* name;
  int x1, y1, x2;
};
constexpr RuleLayout kRules[] = {
    {"Line5", 1440, 480, 3960}, {"Line1", 120, 1320, 5280}, {"Line2", 120, 4320, 5280},
    {"Line3", 120, 4800, 5280}, {"Line4", 120, 5640, 5280}, {"Line6", 120, 7200, 5280},
};

constexpr TwipRect kStatusBar{0, 7320, 5415, 255};
constexpr std::array<int, kPanelCount> kPanelWidths{900, 600, 600, 900, 1200, 1200, 1440};

// The caption without its spacing blanks, for screen readers.
QString Spoken(QString caption) {
  return caption.remove(QChar(' '));
}

QLabel* MakeLabel(QWidget* client, const char* name, int left, int top, std::string_view caption,
                  unsigned background, Face face = Face::kDefault) {
  auto* label = new QLabel(QString::fromUtf8(caption), client);
  label->setObjectName(QString::fromLatin1(name));
  // The face before the size: the label is measured once, in its own face.
  if (face == Face::kTitle) label->setFont(look::TitleFont());
  label->move(Px(left), Px(top));
  label->setAutoFillBackground(true);
  if (background != 0) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, FromBgr(background));
    label->setPalette(pal);
  }
  label->adjustSize();
  return label;
}

std::array<QLabel*, std::size(kLabels)> BuildLabels(QWidget* client) {
  std::array<QLabel*, std::size(kLabels)> labels{};
  for (std::size_t i = 0; i < std::size(kLabels); ++i) {
    const LabelLayout& item = kLabels[i];
    QLabel* label =
        MakeLabel(client, item.name, item.left, item.top, item.caption, item.background, item.face);
    if (item.width != 0) label->resize(Px(item.width), Px(item.height));
    labels[i] = label;
  }
  return labels;
}

// Each caption names its field, which screen readers call by the caption.
void BindCaptions(const std::array<QLabel*, std::size(kLabels)>& labels, const FieldTable& fields) {
  for (std::size_t i = 0; i < std::size(kLabels); ++i) {
    if (!kLabels[i].buddy) continue;
    QWidget* field = fields[Index(*kLabels[i].buddy)].box;
    labels[i]->setBuddy(field);
    field->setAccessibleName(Spoken(labels[i]->text()));
  }
}

void BuildRules(QWidget* client) {
  for (const RuleLayout& item : kRules) {
    // One pixel in the window-text colour; a frame takes no input.
    auto* line = new QFrame(client);
    line->setObjectName(QString::fromLatin1(item.name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setGeometry(Px(item.x1), Px(item.y1), Px(item.x2) - Px(item.x1) + 1, 1);
  }
}

}  // namespace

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
      marks_(sheet_, [this](std::optional<Field> target) -> ErrorMark& { return MarkOf(target); }) {
  setObjectName(QStringLiteral("FrmCostList"));
  // A parentless tool window does not keep the program running unless it
  // says so; the program ends when the last of its windows closes.
  setAttribute(Qt::WA_QuitOnClose);
  setWindowTitle(AppTitle());
  setWindowIcon(look::AppIcon());
  setFont(look::DefaultFont());
  BuildMenuBar();
  BuildClient();
  BuildStatusBar();
  BindFields();
  ApplyEntryFlow(fields_);
  BuildFileActions();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  sheet_.SetObserver(this);
}

FrmCostList::~FrmCostList() {
  sheet_.SetObserver(nullptr);
}

about::AboutBox& FrmCostList::aboutBox() {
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
  keeper_ = new QuotationKeeper(
      sheet_, [this](const quotation::FieldTexts& texts) { RestoreQuotation(texts); }, this);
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

  recovery_ =
      new RecoveryCopy({[this] {
                          return quotation::Quotation{quotation::TextsOf(sheet_), keeper_->offer()};
                        },
                        [this] { return keeper_->file(); }, [this] { return keeper_->Unsaved(); }},
                       this);
  connect(keeper_, &QuotationKeeper::saved, recovery_, &RecoveryCopy::Discard);
  connect(keeper_, &QuotationKeeper::fileChanged, this, &FrmCostList::ShowFileInTitle);
  // An open dialog of the offer shows the quotation's, whatever file is
  // opened or recovered.
  connect(keeper_, &QuotationKeeper::fileChanged, this, [this] {
    if (offerDialog_ && offerDialog_->isVisible()) offerDialog_->Prefill();
  });
  // An edit of the offer is an edit of the quotation.
  connect(keeper_, &QuotationKeeper::offerChanged, this, [this] {
    ShowUnsavedMark();
    recovery_->Edited();
  });

  // Drops land on the field under the pointer first: every field passes a
  // quotation file on to the keeper instead of taking its path as text.
  setAcceptDrops(true);
  installEventFilter(keeper_);
  for (const FieldWidgets& field : fields_) field.edit->installEventFilter(keeper_);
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

void FrmCostList::OfferRecovery() {
  recovery_->OfferLeftCopies([this](const quotation::Quotation& recovered, const QString& file) {
    keeper_->Recovered(recovered, file);
  });
}

void FrmCostList::BuildClient() {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  client_->setFixedSize(kClientArea.ToPixels().size());
  QPalette white = client_->palette();
  white.setColor(QPalette::Window, Qt::white);
  client_->setPalette(white);
  client_->setAutoFillBackground(true);
  setCentralWidget(client_);

  const std::array<QLabel*, std::size(kLabels)> labels = BuildLabels(client_);
  date_ = labels[kDateLabel];
  BuildCostRows();
  BuildSummaryFields();
  BindCaptions(labels, fields_);
  BuildRules(client_);
}

QWidget* FrmCostList::MakeField(Field f, const QRect& box, unsigned background) {
  QWidget* widget;
  FieldEdit* edit;
  if (f == Field::Combo1) {
    combo_ = new FieldCombo(client_);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view entry : kComboEntries) combo_->addItem(QString::fromUtf8(entry));
    combo_->setCompleter(nullptr);  // every keystroke stays the user's own
    edit = combo_->editor();
    widget = combo_;
  } else {
    edit = new FieldEdit(client_);
    edit->setAlignment(Qt::AlignCenter);
    widget = edit;
  }
  // The user's edits are held to kMaxFieldLength by FieldEdit itself; a
  // text the program sets (a kept quotation) is shown whole, never cut.
  edit->setMaxLength(INT_MAX);
  edit->setText(QString::fromUtf8(kFields[Index(f)].defaultText));
  widget->setObjectName(QString::fromUtf8(FieldName(f)));
  widget->setGeometry(box);
  // Opaque on the white client area: a new text repaints the box alone.
  widget->setAutoFillBackground(true);
  if (background != 0) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, FromBgr(background));
    edit->setPalette(pal);
  }
  fields_[Index(f)] = {widget, edit, ErrorMark(widget)};
  return widget;
}

void FrmCostList::BuildCostRows() {
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const CostLine& line = kCostLines[r];
    const int top = kRowTop + kRowStep * static_cast<int>(r);
    QLabel* caption = MakeLabel(client_, kRowLabels[r], 240, top, line.caption, 0);
    for (const Column& column : kColumns) {
      QWidget* field =
          MakeField(line.*column.field,
                    TwipRect{column.left, top, kRowFieldWidth, kFieldHeight}.ToPixels(), 0);
      field->setAccessibleName(Spoken(QString::fromUtf8(line.caption)) + QChar(' ') +
                               QString::fromUtf8(column.heading));
    }
    // The caption names the row's type, where its mnemonic leads.
    caption->setBuddy(fieldWidget(line.type));
  }
}

void FrmCostList::BuildSummaryFields() {
  for (const SummaryField& item : kSummaryFields) {
    MakeField(item.field, item.box.ToPixels(), item.background);
  }
}

void FrmCostList::BuildStatusBar() {
  auto* statusBar = new QStatusBar(client_);
  statusBar->setObjectName(QStringLiteral("St1"));
  statusBar->setSizeGripEnabled(false);
  statusBar->setGeometry(kStatusBar.ToPixels());
  statusBar->setAccessibleName(QStringLiteral("状态栏"));
  // Fixed panels placed by hand: a status bar layout would add spacing
  // between them and hide them behind temporary messages.
  int left = 0;
  for (std::size_t i = 0; i < kPanelCount; ++i) {
    auto* panel = new QLabel(statusBar);
    panel->setObjectName(QStringLiteral("St1Panel%1").arg(i + 1));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);  // opaque: the bar beneath need not repaint
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A fixed size also keeps a new text from asking the bar for a new
    // layout, so only the panel itself repaints.
    panel->setFixedSize(Px(kPanelWidths[i]), Px(kStatusBar.height));
    panel->move(left, 0);
    left += Px(kPanelWidths[i]);
    panels_[i] = panel;
  }
  statusMark_ = ErrorMark(statusBar);
}

void FrmCostList::BindFields() {
  // The sheet hears the user's edits alone: textEdited, unlike textChanged,
  // is not raised by the texts the sheet itself writes back (FieldTextChanged),
  // so an assignment never runs the cascade a second time.
  for (const FieldInfo& info : kFields) {
    const Field f = info.field;
    FieldEdit* edit = fields_[Index(f)].edit;
    connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& text) {
      marks_.ClearLengthNote();
      sheet_.SetText(f, text.toStdString());
      ShowUnsavedMark();
    });
    connect(edit, &FieldEdit::refused, this,
            [this, f] { marks_.ShowLengthNote(f, fieldWidget(f)); });
  }
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    marks_.ClearLengthNote();
    sheet_.ChooseComboEntry(static_cast<std::size_t>(index));
    ShowUnsavedMark();
  });
}

// Once an edit has run its whole cascade; the title is set again only when
// the mark changes.
void FrmCostList::ShowUnsavedMark() {
  const bool modified = keeper_->HasUnsavedChanges();
  if (modified != isWindowModified()) setWindowModified(modified);
}

QString FrmCostList::AppTitle() {
  return QString::fromUtf8(identity::kWindowTitle);
}

void FrmCostList::ShowFileInTitle() {
  const QString& file = keeper_->file();
  setWindowFilePath(file);
  // [*] is where the platform shows the mark of unsaved changes.
  setWindowTitle(file.isEmpty()
                     ? AppTitle()
                     : QFileInfo(file).fileName() + QStringLiteral("[*] - ") + AppTitle());
  setWindowModified(keeper_->HasUnsavedChanges());
}

void FrmCostList::FieldTextChanged(Field f) {
  recovery_->Edited();
  // Called from within a field's own textEdited when the cascade assigns a
  // text to the very field being typed in: the line edit has finished its
  // edit before it emits the signal, so setting its text there is safe, and
  // the caret is put back where the user was typing.
  QLineEdit* edit = lineEdit(f);
  const std::string& text = sheet_.Text(f);
  const QString shown = QString::fromUtf8(text);
  if (edit->text() == shown) return;  // the user's own edit, already shown
  const bool focused = edit->hasFocus();
  const int caret = edit->cursorPosition();
  edit->setText(shown);
  if (focused) edit->setCursorPosition(std::min(caret, static_cast<int>(shown.size())));
}

void FrmCostList::PanelTextChanged(int n) {
  const std::string& text = sheet_.PanelText(n);
  panel(n)->setText(QString::fromUtf8(text));
}

void FrmCostList::StepErrorChanged(Step s) {
  marks_.Refresh(MarkTargetOf(s));
}

ErrorMark& FrmCostList::MarkOf(std::optional<Field> target) {
  return target ? fields_[Index(*target)].mark : statusMark_;
}

void FrmCostList::RestoreQuotation(const std::array<std::string, kFieldCount>& texts) {
  sheet_.Restore(texts);
  fieldWidget(Field::TxtWireType)->setFocus(Qt::OtherFocusReason);
}

void FrmCostList::Open() {
  fieldWidget(Field::TxtWireType)->setFocus();
  show();
  raise();
  activateWindow();
}

void FrmCostList::Load() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QSize screenPx = screen->geometry().size();
  const QSizeF clientTwips(client_->width() * kTwipsPerPixel, client_->height() * kTwipsPerPixel);
  const QPointF origin = CentredOrigin(
      QSizeF(screenPx.width() * kTwipsPerPixel, screenPx.height() * kTwipsPerPixel), clientTwips);
  move(
      KeptOnScreen(screen->geometry().topLeft() + QPoint(PxRounded(static_cast<float>(origin.x())),
                                                         PxRounded(static_cast<float>(origin.y()))),
                   screen->availableGeometry()));

  const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  date_->setText(today);
  date_->adjustSize();
}

void FrmCostList::setPrintService(std::unique_ptr<PrintService> service) {
  printService_ = std::move(service);
}

QString FrmCostList::PrintUnderWayNote() {
  return QStringLiteral("正在打印：上一份送出之前，不能再打印。");
}

void FrmCostList::Print() {
  PrintPage([this](QPainter& painter, const QRectF& page) { DrawPage(*client_, painter, page); });
}

void FrmCostList::PrintPage(const std::function<void(QPainter&, const QRectF&)>& draw) {
  // The window answers its events while the print service is asked, so a
  // print can be asked for again before the first has ended: it is
  // refused, with a note under the menu bar, not queued.
  if (printing_) {
    QToolTip::showText(menuBar()->mapToGlobal(QPoint(0, menuBar()->height())), PrintUnderWayNote(),
                       menuBar());
    return;
  }
  const QScopedValueRollback busy(printing_, true);
  if (!printService_) printService_ = SystemPrintService();
  const PrintResult result = printService_->Print(JobName(), draw);
  const QString why = Explain(result);
  if (why.isEmpty()) return;
  look::ShowMessage(this, QMessageBox::Warning, why);
}

OfferDialog& FrmCostList::offerDialog() {
  if (!offerDialog_) {
    offerDialog_ = new OfferDialog(
        sheet_, *keeper_, [this](const PageDrawer& draw) { PrintPage(draw); }, this);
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
