#include "ui/window_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QStatusBar>
#include <climits>
#include <optional>

#include "look/twips.h"
#include "resources/appearance.h"

namespace kelvora::ui {

using look::Px;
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

// A field's widget at `box` (pixels), with its default text.
QWidget* MakeField(ClientArea& area, Field f, const QRect& box, unsigned background) {
  QWidget* widget;
  FieldEdit* edit;
  if (f == Field::Combo1) {
    area.combo = new FieldCombo(area.client);
    area.combo->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view entry : kComboEntries) area.combo->addItem(QString::fromUtf8(entry));
    edit = area.combo->editor();
    widget = area.combo;
  } else {
    edit = new FieldEdit(area.client);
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
  area.fields[Index(f)] = {widget, edit, ErrorMark(widget)};
  return widget;
}

void BuildCostRows(ClientArea& area) {
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const CostLine& line = kCostLines[r];
    const int top = kRowTop + kRowStep * static_cast<int>(r);
    QLabel* caption = MakeLabel(area.client, kRowLabels[r], 240, top, line.caption, 0);
    for (const Column& column : kColumns) {
      QWidget* field =
          MakeField(area, line.*column.field,
                    TwipRect{column.left, top, kRowFieldWidth, kFieldHeight}.ToPixels(), 0);
      field->setAccessibleName(Spoken(QString::fromUtf8(line.caption)) + QChar(' ') +
                               QString::fromUtf8(column.heading));
    }
    // The caption names the row's type, where its mnemonic leads.
    caption->setBuddy(area.fields[Index(line.type)].box);
  }
}

void BuildSummaryFields(ClientArea& area) {
  for (const SummaryField& item : kSummaryFields) {
    MakeField(area, item.field, item.box.ToPixels(), item.background);
  }
}

void BuildStatusBar(ClientArea& area) {
  auto* statusBar = new QStatusBar(area.client);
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
    area.panels[i] = panel;
  }
  area.statusBar = statusBar;
}

}  // namespace

ClientArea BuildClientArea(QWidget* window) {
  ClientArea area;
  area.client = new QWidget(window);
  area.client->setObjectName(QStringLiteral("client"));
  area.client->setFixedSize(kClientArea.ToPixels().size());
  QPalette white = area.client->palette();
  white.setColor(QPalette::Window, Qt::white);
  area.client->setPalette(white);
  area.client->setAutoFillBackground(true);

  const std::array<QLabel*, std::size(kLabels)> labels = BuildLabels(area.client);
  area.date = labels[kDateLabel];
  BuildCostRows(area);
  BuildSummaryFields(area);
  BindCaptions(labels, area.fields);
  BuildRules(area.client);
  BuildStatusBar(area);
  return area;
}

}  // namespace kelvora::ui
