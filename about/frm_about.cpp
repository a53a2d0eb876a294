/*
 * Builds a fixed-size dialog from a table of rectangles in twips and opens it on demand.
 * AboutBox::Show creates FrmAbout, whose constructor makes the widgets, and then calls Load, which
 * writes the identity texts into two labels the constructor kept. Clicks on the linked labels go
 * to OpenWebAddress; the system information button goes through StartSysInfo to the registry and
 * process layer, which AboutBox owns and the dialog only refers to. Closing the dialog deletes it
 * and so clears the QPointer in AboutBox, which is how the next Show knows to build a new one.
 */
#include "about/frm_about.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "about/qt_process_layer.h"
#include "identity/app_identity.h"
#include "look/message_box.h"
#include "look/twips.h"
#include "resources/appearance.h"

namespace kelvora::about {
namespace {

using look::Px;
using look::TwipRect;

QString Title() {
  return QString::fromUtf8(identity::kTitle);
}

// At 15 twips to the pixel this is 382 by 237 pixels: 5730 / 15 and 3555 / 15.
constexpr TwipRect kClientArea{0, 0, 5730, 3555};

// A label that reports a click of the left button.
class ClickLabel : public QLabel {
 public:
  ClickLabel(QWidget* parent, std::function<void()> onClick)
      : QLabel(parent), onClick_(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the label that took the press even when the pointer has left it, so
    // the rectangle test drops a press that was dragged off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      onClick_();
    }
    // The label is still used after the callback, so a callback must not delete it.
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onClick_;
};

// Where each part of the box stands, in twips, and its control name.
enum Part { kPicture, kTitle, kVersion, kDescription, kWebLine, kDisclaimer, kOk, kSysInfo };
struct Placement {
  Part part;
  const char* name;
  TwipRect box;
};
// Placed indexes this table with the Part value itself, so a new part needs its row at the same
// position as in the enum: kOk is 6 and picks the seventh row.
constexpr Placement kLayout[] = {
    {kPicture, "picIcon", {240, 240, 540, 540}},
    {kTitle, "lblTitle", {1050, 240, 1980, 180}},
    {kVersion, "lblVersion", {1200, 780, 3885, 225}},
    {kDescription, "lblDescription", {1080, 1080, 3885, 930}},
    {kWebLine, "Label1", {480, 2160, 5055, 255}},
    {kDisclaimer, "lblDisclaimer", {240, 2625, 3630, 825}},
    {kOk, "cmdOK", {4125, 2640, 1500, 345}},
    {kSysInfo, "cmdSysInfo", {4140, 3075, 1485, 345}},
};
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        if (kLayout[i].part != static_cast<Part>(i)) return false;
      }
      return true;
    }(),
    "kLayout follows the order of Part");

// The etched rule across the box, from (90, 2445) to 5654: a grey line and
// a white one of two pixels below it, one pixel further in (pixels within
// the rule).
constexpr int kRuleLeft = 90, kRuleTop = 2445, kRuleRight = 5654;
struct RuleElement {
  const char* name;
  QRgb colour;
  int indent, top, width;
};
// Together the rows fill a frame three pixels high: grey in row 0, white in rows 1 and 2.
constexpr RuleElement kRuleElements[] = {
    {"Line1(1)", 0xFF808080, 0, 0, 1},
    {"Line1(0)", 0xFFFFFFFF, 1, 1, 2},
};

// Gives a widget the control name and the pixel rectangle of its row, and returns it with its own
// type so that creation and placement fit in one expression.
template <typename Widget>
Widget* Placed(Widget* widget, Part part) {
  widget->setObjectName(QString::fromLatin1(kLayout[part].name));
  widget->setGeometry(kLayout[part].box.ToPixels());
  return widget;
}

void SetBlackText(QLabel* label) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
}

}  // namespace

QString WebUrl() {
  return QStringLiteral("https://") + QString::fromUtf8(identity::kWebAddress);
}

void OpenWebAddress() {
  QDesktopServices::openUrl(QUrl(WebUrl()));
}

// The dialog keeps references only, so the registry and the process layer must outlive it.
// CustomizeWindowHint switches off the default window decorations, which leaves the title and the
// close button named beside it.
FrmAbout::FrmAbout(sysinfo::Registry& registry, sysinfo::ProcessLayer& processes)
    : QDialog(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      registry_(registry),
      processes_(processes) {
  setObjectName(QStringLiteral("frmAbout"));
  // A parentless tool window does not keep the program running unless it
  // says so; this one does, so the program ends when its last window closes.
  setAttribute(Qt::WA_QuitOnClose);
  setFont(look::DefaultFont());
  setWindowIcon(look::AppIcon());
  setFixedSize(kClientArea.ToPixels().size());

  auto* pic = Placed(new ClickLabel(this, &OpenWebAddress), kPicture);
  pic->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pic->setLineWidth(2);
  pic->setAlignment(Qt::AlignCenter);
  pic->setPixmap(look::AppIconPixmap());
  // A QLabel takes no focus by default; this lets the picture be reached with Tab, though not by a
  // click.
  pic->setFocusPolicy(Qt::TabFocus);
  // The picture has no text of its own that a screen reader could speak.
  pic->setAccessibleName(QStringLiteral("网址"));

  title_ = Placed(new ClickLabel(this, &OpenWebAddress), kTitle);
  SetBlackText(title_);

  version_ = Placed(new QLabel(this), kVersion);

  auto* description = Placed(new QLabel(this), kDescription);
  description->setText(
      QStringLiteral("为变压器制造商计算一台产品的成本与报价。报价单用 Ctrl+S 保存，"
                     "Ctrl+Shift+S 另存为，Ctrl+O 打开；Ctrl+E 制作给客户的报价单。"));
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetBlackText(description);

  auto* link = Placed(new ClickLabel(this, &OpenWebAddress), kWebLine);
  link->setText(QStringLiteral("需要更多详尽的软件服务请登录") +
                QString::fromUtf8(identity::kWebAddress));

  // The etched rule: its two lines, the grey one and the white one of two
  // pixels below it, one pixel further in, as plain lines in one frame.
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("Line1"));
  // The 1 counts both end pixels: from 6 to 376 is 376 - 6 + 1 = 371 pixels.
  rule->setGeometry(Px(kRuleLeft), Px(kRuleTop), Px(kRuleRight) - Px(kRuleLeft) + 1, 3);
  for (const RuleElement& element : kRuleElements) {
    auto* line = new QFrame(rule);
    line->setObjectName(QString::fromLatin1(element.name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(element.width);
    QPalette ink = line->palette();
    // A plain frame line is drawn in the WindowText colour, so the palette decides the colour of
    // the rule.
    ink.setColor(QPalette::WindowText, element.colour);
    line->setPalette(ink);
    // Taking the indent off the width keeps the right ends level: the white line starts at 1 and
    // is 370 pixels wide.
    line->setGeometry(element.indent, element.top, rule->width() - element.indent, element.width);
  }

  // This label gets no text, yet its whole rectangle takes clicks.
  auto* disclaimer = Placed(new ClickLabel(this, &OpenWebAddress), kDisclaimer);
  SetBlackText(disclaimer);

  auto* ok = Placed(new QPushButton(QStringLiteral("确定"), this), kOk);
  // As the default button it also answers Enter while the picture has the focus.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* sysInfo = Placed(new QPushButton(QStringLiteral("系统信息(&S)..."), this), kSysInfo);
  connect(sysInfo, &QPushButton::clicked, this, &FrmAbout::StartSysInfo);

  // The picture is created before the buttons, so without these calls it would come first in the
  // tab order instead of second.
  setTabOrder(ok, pic);
  setTabOrder(pic, sysInfo);
  ok->setFocus();
}

void FrmAbout::Load() {
  setWindowTitle(QStringLiteral("关于 ") + Title());
  version_->setText(QStringLiteral("版本 ") + QString::fromUtf8(identity::kVersion));
  title_->setText(Title());
  // The table supplies only the position that lasts; the size now follows the text, and with it
  // the area that takes clicks.
  title_->adjustSize();
}

void FrmAbout::StartSysInfo() {
  // The qualified name matters: a bare StartSysInfo here would find this method, not the function
  // that does the lookup.
  sysinfo::StartSysInfo(registry_, processes_, sysinfo::kPlatformHasRegistry, [this] {
    look::ShowMessage(this, QMessageBox::NoIcon, QString::fromUtf8(sysinfo::kSysInfoUnavailable));
  });
}

AboutBox::AboutBox()
    : registry_(sysinfo::MakeSystemRegistry()), processes_(std::make_unique<QtProcessLayer>()) {}

// The window goes before the members it refers to, as those are destroyed after this body. If it
// has already deleted itself, the QPointer is null and the delete does nothing.
AboutBox::~AboutBox() {
  delete window_;
}

void AboutBox::Show() {
  if (!window_) {
    window_ = new FrmAbout(*registry_, *processes_);
    // Closing unloads the window; the next Show loads a new one.
    QObject::connect(window_, &QDialog::finished, window_, &QObject::deleteLater);
    window_->Load();
  }
  // On a window that is already open show changes nothing, so the two calls after it bring the box
  // forward.
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace kelvora::about
