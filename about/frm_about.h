#pragma once

// frmAbout: the about box. It shows the application's title and version,
// a description and the maker's web address; four of its parts open that
// address, "确定" closes it and "系统信息(&S)..." starts the system
// information viewer.
//
// There is one shared box per run (AboutBox): created on the first "关于",
// its window is loaded (Load runs) each time it opens and unloaded when it
// closes. It is modeless and has no owner, so the main window goes on
// working and the program runs on while it is open.

#include <QDialog>
#include <QPointer>
#include <memory>

#include "sysinfo/sys_info.h"

class QLabel;
class QPushButton;

namespace kelvora::about {

// The maker's web address as a URL: https:// put in front of the setting.
QString WebUrl();
// Opens the maker's web page with the desktop's handler; a failure leaves
// no trace.
void OpenWebAddress();

class FrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit FrmAbout(sysinfo::Registry& registry, sysinfo::ProcessLayer& processes);

  // Caption, version line and title from the application identity.
  void Load();

  void StartSysInfo();

 private:
  sysinfo::Registry& registry_;
  sysinfo::ProcessLayer& processes_;
  QLabel* title_ = nullptr;
  QLabel* version_ = nullptr;
};

// The one about box of the run.
class AboutBox {
 public:
  AboutBox();
  ~AboutBox();

  // Loads the box if it is not open (running Load), shows it and brings it
  // to the front. Called again while it is open, it only activates it.
  void Show();

  FrmAbout* window() const { return window_; }

 private:
  std::unique_ptr<sysinfo::Registry> registry_;
  std::unique_ptr<sysinfo::ProcessLayer> processes_;
  QPointer<FrmAbout> window_;
};

}  // namespace kelvora::about
