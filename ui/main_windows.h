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

namespace kelvora::ledger {
struct Record;
}

namespace kelvora::ui {

class FrmCostList;
class RegisterLink;
class RegisterWindow;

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

  // The quotation register of the run, which every window records to; none
  // until UseRegister. Started `delay` later (once the first window is up):
  // it then sends what waits, and the first window says how many offers
  // expire within the week ("3 份报价 7 天内到期").
  void UseRegister(std::unique_ptr<RegisterLink> link, std::chrono::milliseconds delay);
  RegisterLink* registerLink() { return link_.get(); }
  // The one register window of the run (报价台账…), shown and its rows read.
  RegisterWindow* ShowRegister();
  // Opens a stored revision: its file when that still holds what was
  // recorded, else its stored text as an unsaved sheet, in a window of its
  // own (or the one that already has the file).
  FrmCostList* OpenRevision(const ledger::Record& revision);
  // How many days ahead the start-up note looks.
  static constexpr int kExpiringDays = 7;

  // How far a new window lies from the last one opened.
  static constexpr int kOffset = 30;

 private:
  void TellExpiring();

  std::unique_ptr<about::AboutBox> aboutBox_;
  std::unique_ptr<RegisterLink> link_;
  RegisterWindow* registerWindow_ = nullptr;
  std::vector<FrmCostList*> windows_;  // each deletes itself when closed
  std::chrono::milliseconds delay_;
  std::function<void(FrmCostList&)> setUp_;
};

}  // namespace kelvora::ui
