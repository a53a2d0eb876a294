#pragma once

// The program's main windows. Each FrmCostList has its own sheet, keeper
// and recovery copy; they share the one about box of the run. The window
// that starts is centred, each further one is put down and to the right of
// the last one opened, so that none hides another exactly. What windows
// that ended without closing left unsaved comes back one copy at a time,
// each recovered sheet in a window of its own: the first in the window that
// started while its sheet holds nothing, every other in a new window; a
// restore never replaces a sheet that holds anything.
//
// The windows are tool windows, which the toolkit counts toward its last
// window only because each says so (Qt::WA_QuitOnClose, as the about box
// does): the program ends when the last of them closes, whichever it is.

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kelvora::about {
class AboutBox;
}

namespace kelvora::ui {

class FrmCostList;

class MainWindows : public QObject {
  Q_OBJECT

 public:
  MainWindows();
  ~MainWindows() override;

  // A new window, after its Load step, shown and active.
  FrmCostList& Add();
  // The open windows, in the order they were opened.
  const std::vector<FrmCostList*>& windows() const { return windows_; }

  // Proposes what windows that ended without closing left unsaved, through
  // the first window's recovery copy.
  void ProposeRecovery();

  // The delay of each window's recovery copy (the program keeps
  // RecoveryCopy::kDelay).
  void setRecoveryDelay(std::chrono::milliseconds delay);
  // Runs on each window that Add makes, before it is shown (tests set their
  // questions there).
  void setWindowSetUp(std::function<void(FrmCostList&)> setUp) { setUp_ = std::move(setUp); }

  // The one about box of the run, made at its first use.
  about::AboutBox& aboutBox();

  // How far a new window lies from the last one opened.
  static constexpr int kOffset = 30;

 private:
  std::unique_ptr<about::AboutBox> aboutBox_;
  std::vector<FrmCostList*> windows_;  // each deletes itself when closed
  std::chrono::milliseconds delay_;
  std::function<void(FrmCostList&)> setUp_;
};

}  // namespace kelvora::ui
