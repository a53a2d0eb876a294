/*
 * Makes, places and tracks the program's main windows, and picks the window that takes a named
 * file, a stored revision or a recovered sheet. Add does the making; the other paths reuse a
 * window that holds nothing before they call it. The list windows_ is what they share: a window
 * enters it in Add and leaves it through its destroyed signal, whose handler also ends the run
 * after the last one. OpenFiles queues its lists, so a call that arrives during another waits its
 * turn. UseRegister lends the register link to the windows as a plain pointer, so the link has to
 * outlive them.
 */
#include "ui/main_windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "about/frm_about.h"
#include "quotation/qt_text.h"
#include "quotation/quotation_file.h"
#include "ui/frm_cost_list.h"
#include "ui/price_filler.h"
#include "ui/price_window.h"
#include "ui/quotation_keeper.h"
#include "ui/recovery_copy.h"
#include "ui/register_link.h"
#include "ui/register_window.h"

namespace kelvora::ui {

MainWindows::MainWindows() : delay_(RecoveryCopy::kDelay) {}

MainWindows::~MainWindows() {
  // Deleting a window fires its destroyed signal, and the handler set in Add erases it from
  // windows_, so the loop runs over a copy. The windows go here in the body because link_, to
  // which they hold plain pointers, is destroyed only after it.
  for (FrmCostList* window : std::vector<FrmCostList*>(windows_)) delete window;
  delete priceWindow_;
  delete registerWindow_;
}

void MainWindows::UseRegister(std::unique_ptr<RegisterLink> link, std::chrono::milliseconds delay) {
  link_ = std::move(link);
  for (FrmCostList* window : windows_) {
    window->setRegisterLink(link_.get());
    UsePriceList(*window);
  }
  // The windows above have the link at once; it is started only when the timer fires. The timer is
  // tied to this object, so nothing runs if that is gone first.
  QTimer::singleShot(delay, this, [this] {
    if (!link_) return;
    link_->Start();
    TellExpiring();
  });
}

void MainWindows::TellExpiring() {
  const QDate today = QDate::currentDate();
  // The first function only counts; the one it returns touches the windows. An empty return shows
  // nothing: there is no register, the count failed (which also sets failed), or it was 0.
  link_->Ask(this,
             [this, today](ledger::Register* reg, const std::string&,
                           bool& failed) -> std::function<void()> {
               if (!reg) return {};
               std::string error;
               const std::optional<int> count = reg->ExpiringCount(kExpiringDays, today, error);
               failed = !count;
               if (!count || *count == 0) return {};
               return [this, n = *count] {
                 // The last window may have closed since the question was asked.
                 if (windows_.empty()) return;
                 windows_.front()->ShowNote(
                     QStringLiteral("%1 份报价 %2 天内到期").arg(n).arg(kExpiringDays));
               };
             });
}

RegisterWindow* MainWindows::ShowRegister() {
  if (!link_) return nullptr;
  // Made and connected once, then reused. Connecting again at each call would open a requested
  // revision several times.
  if (!registerWindow_) {
    registerWindow_ = new RegisterWindow(*link_);
    connect(registerWindow_, &RegisterWindow::openRequested, this,
            [this](const ledger::Record& revision) { OpenRevision(revision); });
    connect(registerWindow_, &RegisterWindow::pricesRequested, this, [this] { ShowPrices(); });
  }
  registerWindow_->Reload();
  registerWindow_->show();
  registerWindow_->raise();
  registerWindow_->activateWindow();
  return registerWindow_;
}

void MainWindows::UsePriceList(FrmCostList& window) {
  if (!link_) return;
  // A function rather than a fixed day: each call gives the day set in the price window if that
  // has been made, else the current date.
  window.priceFiller().setRegister(link_.get(), [this] {
    return priceWindow_ ? priceWindow_->priceDay() : QDate::currentDate();
  });
}

PriceWindow* MainWindows::ShowPrices() {
  if (!link_) return nullptr;
  if (!priceWindow_) priceWindow_ = new PriceWindow(*link_);
  priceWindow_->Reload();
  priceWindow_->show();
  priceWindow_->raise();
  priceWindow_->activateWindow();
  return priceWindow_;
}

FrmCostList* MainWindows::OpenRevision(const ledger::Record& revision) {
  const QString path = quotation::QtText(revision.path);
  // The file holds the revision while it holds the same quotation, whenever
  // it was saved: a save that changed nothing gives it only a new stamp.
  bool fileHoldsIt = false;
  if (!path.isEmpty()) {
    QByteArray bytes;
    std::string unreadable;
    // A file that cannot be read counts as not holding the revision, so the stored text is used
    // instead and the read error is not shown.
    fileHoldsIt = quotation::ReadFileBytes(revision.path, bytes, unreadable) &&
                  ledger::SameQuotation(
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      revision.fileText);
  }
  if (fileHoldsIt) {
    for (FrmCostList* window : windows_) {
      if (window->model().file() == revision.path) {
        window->Open();
        return window;
      }
    }
    // Only a lone window that holds nothing is taken over. With two or more open a new one is
    // made, even if one of them is empty.
    FrmCostList& window =
        windows_.size() == 1 && windows_.front()->HoldsNothing() ? *windows_.front() : Add();
    window.quotationKeeper().Open(path);
    return &window;
  }
  quotation::Quotation stored;
  std::string reason;
  // Parsed before a window is chosen, so that text which cannot be read returns null and leaves no
  // new empty window behind.
  if (!quotation::Parse(revision.fileText, stored, reason)) return nullptr;
  FrmCostList& window =
      windows_.size() == 1 && windows_.front()->HoldsNothing() ? *windows_.front() : Add();
  // An unsaved sheet of its own, belonging to no file.
  window.quotationKeeper().Recovered(stored, QString());
  window.Open();
  return &window;
}

about::AboutBox& MainWindows::aboutBox() {
  if (!aboutBox_) aboutBox_ = std::make_unique<about::AboutBox>();
  return *aboutBox_;
}

// The order counts: the delay is set and Load runs while the window is hidden, the place is worked
// out before it joins windows_, and setUp_ runs last before Open shows it.
FrmCostList& MainWindows::Add() {
  auto* window = new FrmCostList;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setAboutBoxSource([this]() -> about::AboutBox& { return aboutBox(); });
  window->recoveryCopy().setDelay(delay_);
  window->Load();
  if (!windows_.empty()) {
    const QScreen* screen = window->screen();
    // The new window is not in windows_ yet, so back() is the one opened before it: from (100,
    // 100) this gives (130, 130).
    const QPoint next = windows_.back()->pos() + QPoint(kOffset, kOffset);
    window->move(screen ? KeptOnScreen(next, screen->availableGeometry()) : next);
  }
  // When this signal comes, the FrmCostList part of the object is already destroyed, so the
  // pointer may be compared but not followed.
  connect(window, &QObject::destroyed, this, [this, window] {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    // The program ends with its last window (or the about box, if that is
    // still open, as the toolkit would end it), whatever else is up: the
    // register window, a note under a menu bar, a thread of the register's.
    if (!windows_.empty() || !quitWithLastWindow_) return;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
      if (other != window && other->isVisible() && other->testAttribute(Qt::WA_QuitOnClose)) {
        return;
      }
    }
    QCoreApplication::quit();
  });
  windows_.push_back(window);
  // Null until UseRegister has run, which then hands the link to the windows already open.
  window->setRegisterLink(link_.get());
  connect(window, &FrmCostList::registerRequested, this, [this] { ShowRegister(); });
  connect(window, &FrmCostList::pricesRequested, this, [this] { ShowPrices(); });
  if (setUp_) setUp_(*window);
  window->Open();
  return *window;
}

namespace {

// The window on top and active, as it was left (its focus, its size).
void BringToFront(FrmCostList& window) {
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
}

// Windows' file names are alike in any case.
constexpr Qt::CaseSensitivity kFileNameCase =
#ifdef _WIN32
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

}  // namespace

FrmCostList* MainWindows::WindowOf(const QString& file) const {
  // The canonical path resolves links and relative parts, so two spellings of one file match. It
  // is empty for a file that does not exist, which therefore belongs to no window.
  const QString canonical = QFileInfo(file).canonicalFilePath();
  if (canonical.isEmpty()) return nullptr;
  for (FrmCostList* window : windows_) {
    if (window->model().HasFile() && QFileInfo(QString::fromStdString(window->model().file()))
                                             .canonicalFilePath()
                                             .compare(canonical, kFileNameCase) == 0) {
      return window;
    }
  }
  return nullptr;
}

void MainWindows::OpenFiles(const QStringList& files) {
  toOpen_.push_back(files);
  // A message box of an earlier file is up: its loop is inside the call
  // below, which opens these after it.
  if (opening_) return;
  opening_ = true;
  while (!toOpen_.empty()) {
    // Copied and removed before any file is opened, since a nested call may append to toOpen_
    // meanwhile.
    const QStringList next = toOpen_.front();
    toOpen_.pop_front();
    if (next.isEmpty()) Add();
    for (const QString& file : next) {
      if (FrmCostList* having = WindowOf(file)) {
        BringToFront(*having);
        continue;
      }
      const auto empty = std::find_if(windows_.begin(), windows_.end(),
                                      [](FrmCostList* window) { return window->HoldsNothing(); });
      // Decided before Add, whose push_back can invalidate the iterator. With one empty window and
      // two readable files, the first goes into that window and the second gets a new one.
      const bool made = empty == windows_.end();
      QPointer<FrmCostList> window = made ? &Add() : *empty;
      if (!made) BringToFront(*window);
      // The window may be closed while its refusal is shown.
      if (!window->quotationKeeper().Open(file) && made && window && windows_.size() > 1) {
        window->close();
      }
    }
  }
  opening_ = false;
}

void MainWindows::ProposeRecovery() {
  if (windows_.empty()) return;
  FrmCostList* first = windows_.front();
  bool firstTaken = false;
  first->recoveryCopy().ProposeLeftCopies(
      [&](const quotation::Quotation& recovered, const QString& file) -> RecoveryCopy& {
        // The flag lets the starting window take the first recovered sheet at most, and only while
        // it holds nothing. The caller gets back the recovery copy of the window that took the
        // sheet.
        FrmCostList& window = !firstTaken && first->HoldsNothing() ? *first : Add();
        firstTaken = true;
        window.quotationKeeper().Recovered(recovered, file);
        return window.recoveryCopy();
      });
}

void MainWindows::setRecoveryDelay(std::chrono::milliseconds delay) {
  // Kept for the windows that Add makes later; the loop reaches those already open.
  delay_ = delay;
  for (FrmCostList* window : windows_) window->recoveryCopy().setDelay(delay);
}

}  // namespace kelvora::ui
