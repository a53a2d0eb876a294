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
// A start of the program names files, each opened in a window of its own;
// a file that a window already has (whatever path names it) brings that
// window to the front instead.
//
// The windows are tool windows, which the toolkit counts toward its last
// window only because each says so (Qt::WA_QuitOnClose, as the about box
// does): the program ends when the last of them closes, whichever it is.

#include <QObject>
#include <QStringList>
#include <chrono>
#include <deque>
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
class PriceWindow;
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

  // Opens each of `files` in a window of its own, as a start of the
  // program names them: a file that a window already has (the same file by
  // its canonical path) brings that window to the front; another opens in
  // the first window that holds nothing yet, else in a new window. A file
  // that cannot be opened is reported, and a window made for it closes
  // again unless it is the only one. No file at all: a new window, a new
  // sheet. Files named while a file's message is still up are opened after
  // it, in order.
  void OpenFiles(const QStringList& files);
  // The window whose sheet belongs to `file`, or none.
  FrmCostList* WindowOf(const QString& file) const;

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
  // The one price list window of the run (价格表…), shown and its list read.
  PriceWindow* ShowPrices();
  PriceWindow* priceWindow() { return priceWindow_; }

  // Opens a stored revision: its file when that still holds what was
  // recorded, else its stored text as an unsaved sheet, in a window of its
  // own (or the one that already has the file).
  FrmCostList* OpenRevision(const ledger::Record& revision);
  // How many days ahead the start-up note looks.
  static constexpr int kExpiringDays = 7;

  // The program's own windows end the run with the last of them: quit()
  // once it is gone, whatever else is still up (the register window, a note
  // under a menu bar, the register's threads). Off for tests.
  void setQuitWithLastWindow(bool quit) { quitWithLastWindow_ = quit; }

  // How far a new window lies from the last one opened.
  static constexpr int kOffset = 30;

 private:
  // 按价格表填单价 of `window` fills from the register's list when it has rows.
  void UsePriceList(FrmCostList& window);
  void TellExpiring();

  std::unique_ptr<about::AboutBox> aboutBox_;
  std::unique_ptr<RegisterLink> link_;
  RegisterWindow* registerWindow_ = nullptr;
  bool quitWithLastWindow_ = false;
  PriceWindow* priceWindow_ = nullptr;
  std::vector<FrmCostList*> windows_;  // each deletes itself when closed
  std::chrono::milliseconds delay_;
  std::function<void(FrmCostList&)> setUp_;
  std::deque<QStringList> toOpen_;
  bool opening_ = false;
};

}  // namespace kelvora::ui
