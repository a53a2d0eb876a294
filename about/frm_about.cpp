#include "about/frm_about.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "about/qt_process_layer.h"
#include "resources/app_identity.h"
#include "resources/appearance.h"
#include "resources/message_box.h"
#include "resources/twips.h"

namespace kelvora::about {
namespace {

using look::Px;
using look::TwipRect;

QString Title() {
  return look::ToQString(identity::kTitle);
}

constexpr TwipRect kClientArea{0, 0, 5730, 3555};

// A label that reports a click of the left button.
class ClickLabel : public QLabel {
 public:
  ClickLabel(QWidget* parent, std::function<void()> onClick)
      : QLabel(parent), onClick_(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      onClick_();
    }
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onClick_;
};

// The etched rule: a grey line with a white one below it.
class EtchedRule : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, width(), 1, QColor(0x80, 0x80, 0x80));
    p.fillRect(1, 1, width() - 1, 2, Qt::white);
  }
};

void SetBlackText(QLabel* label) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
}

}  // namespace

QString WebUrl() {
  return QStringLiteral("https://") + look::ToQString(identity::kWebAddress);
}

void OpenWebAddress() {
  QDesktopServices::openUrl(QUrl(WebUrl()));
}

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

  auto* pic = new ClickLabel(this, &OpenWebAddress);
  pic->setObjectName(QStringLiteral("picIcon"));
  pic->setGeometry(TwipRect{240, 240, 540, 540}.ToPixels());
  pic->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pic->setLineWidth(2);
  pic->setAlignment(Qt::AlignCenter);
  pic->setPixmap(look::AppIconPixmap());
  pic->setFocusPolicy(Qt::TabFocus);
  pic->setAccessibleName(QStringLiteral("网址"));

  title_ = new ClickLabel(this, &OpenWebAddress);
  title_->setObjectName(QStringLiteral("lblTitle"));
  title_->setGeometry(TwipRect{1050, 240, 1980, 180}.ToPixels());
  SetBlackText(title_);

  version_ = new QLabel(this);
  version_->setObjectName(QStringLiteral("lblVersion"));
  version_->setGeometry(TwipRect{1200, 780, 3885, 225}.ToPixels());

  auto* description =
      new QLabel(QStringLiteral("为变压器制造商计算一台产品的成本与报价。报价单用 Ctrl+S 保存，"
                                "Ctrl+Shift+S 另存为，Ctrl+O 打开。"),
                 this);
  description->setObjectName(QStringLiteral("lblDescription"));
  description->setGeometry(TwipRect{1080, 1080, 3885, 930}.ToPixels());
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetBlackText(description);

  auto* link = new ClickLabel(this, &OpenWebAddress);
  link->setObjectName(QStringLiteral("Label1"));
  link->setText(QStringLiteral("需要更多详尽的软件服务请登录") +
                look::ToQString(identity::kWebAddress));
  link->setGeometry(TwipRect{480, 2160, 5055, 255}.ToPixels());

  auto* rule = new EtchedRule(this);
  rule->setObjectName(QStringLiteral("Line1"));
  rule->setGeometry(Px(90), Px(2445), Px(5654) - Px(90) + 1, 3);

  auto* disclaimer = new ClickLabel(this, &OpenWebAddress);
  disclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
  disclaimer->setGeometry(TwipRect{240, 2625, 3630, 825}.ToPixels());
  SetBlackText(disclaimer);

  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setGeometry(TwipRect{4125, 2640, 1500, 345}.ToPixels());
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* sysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
  sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
  sysInfo->setGeometry(TwipRect{4140, 3075, 1485, 345}.ToPixels());
  connect(sysInfo, &QPushButton::clicked, this, &FrmAbout::StartSysInfo);

  setTabOrder(ok, pic);
  setTabOrder(pic, sysInfo);
  ok->setFocus();
}

void FrmAbout::Load() {
  setWindowTitle(QStringLiteral("关于 ") + Title());
  version_->setText(QStringLiteral("版本 %1.%2.%3")
                        .arg(identity::kVersionMajor)
                        .arg(identity::kVersionMinor)
                        .arg(identity::kVersionRevision));
  title_->setText(Title());
  title_->adjustSize();
}

void FrmAbout::StartSysInfo() {
  sysinfo::StartSysInfo(registry_, processes_, sysinfo::kPlatformHasRegistry, [this] {
    look::ShowMessage(this, QMessageBox::NoIcon, look::ToQString(sysinfo::kSysInfoUnavailable));
  });
}

bool FrmAbout::GetKeyValue(std::uint32_t keyRoot, const std::string& keyName,
                           const std::string& subKeyRef, std::string& keyVal) {
  return sysinfo::GetKeyValue(registry_, keyRoot, keyName, subKeyRef, keyVal);
}

AboutBox::AboutBox()
    : registry_(sysinfo::MakeSystemRegistry()), processes_(std::make_unique<QtProcessLayer>()) {}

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
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace kelvora::about
