#include "ui/main_windows.h"

#include <QScreen>
#include <algorithm>

#include "about/frm_about.h"
#include "ui/frm_cost_list.h"
#include "ui/quotation_keeper.h"
#include "ui/recovery_copy.h"

namespace kelvora::ui {

MainWindows::MainWindows() : delay_(RecoveryCopy::kDelay) {}

MainWindows::~MainWindows() {
  for (FrmCostList* window : std::vector<FrmCostList*>(windows_)) delete window;
}

about::AboutBox& MainWindows::aboutBox() {
  if (!aboutBox_) aboutBox_ = std::make_unique<about::AboutBox>();
  return *aboutBox_;
}

FrmCostList& MainWindows::Add() {
  auto* window = new FrmCostList;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setAboutBoxSource([this]() -> about::AboutBox& { return aboutBox(); });
  window->recoveryCopy().setDelay(delay_);
  window->Load();
  if (!windows_.empty()) {
    const QScreen* screen = window->screen();
    const QPoint next = windows_.back()->pos() + QPoint(kOffset, kOffset);
    window->move(screen ? KeptOnScreen(next, screen->availableGeometry()) : next);
  }
  connect(window, &QObject::destroyed, this, [this, window] {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  });
  windows_.push_back(window);
  if (setUp_) setUp_(*window);
  window->Open();
  return *window;
}

void MainWindows::ProposeRecovery() {
  if (windows_.empty()) return;
  FrmCostList* first = windows_.front();
  bool firstTaken = false;
  first->recoveryCopy().ProposeLeftCopies(
      [&](const quotation::Quotation& recovered, const QString& file) -> RecoveryCopy& {
        FrmCostList& window = !firstTaken && first->HoldsNothing() ? *first : Add();
        firstTaken = true;
        window.quotationKeeper().Recovered(recovered, file);
        return window.recoveryCopy();
      });
}

void MainWindows::setRecoveryDelay(std::chrono::milliseconds delay) {
  delay_ = delay;
  for (FrmCostList* window : windows_) window->recoveryCopy().setDelay(delay);
}

}  // namespace kelvora::ui
