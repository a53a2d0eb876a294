#pragma once

// What the window tests share: the main window as the program opens it, and
// text typed the way an input method delivers it.

#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <memory>
#include <string_view>

#include "look/tests/modal_watch.h"
#include "ui/frm_cost_list.h"
#include "ui/tests/window_finders.h"

namespace kelvora::ui::testing {

// How long a test waits for a window to become active.
inline constexpr int kActivation = 30000;

// The user's settings in `folder`, which the suite keeps for its run; on
// Windows, where they are the registry's wherever the folder is, the
// program's key emptied first, since the suites that ran before kept theirs
// there (a sender's logo in a folder long gone).
inline void FreshUserSettings(const QString& folder) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
#ifdef _WIN32
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvora"),
            QStringLiteral("Kelvora"))
      .clear();
#endif
}

// The main window after its Load step, shown and activated as at start-up.
inline std::unique_ptr<FrmCostList> OpenedWindow() {
  auto window = std::make_unique<FrmCostList>();
  window->Load();
  window->Open();
  return window;
}

// The main window of one test: opened as the program opens it, under a
// fresh watch over modal dialogs (from init()), and closed again (from
// cleanup()).
class WindowUnderTest {
 public:
  // False if the window did not become active.
  bool Open() {
    // The program's data folder (recovery copies) is the test's own.
    QStandardPaths::setTestModeEnabled(true);
    modals_ = std::make_unique<kelvora::testing::ModalWatch>();
    window_ = OpenedWindow();
    // Returns as soon as the window is active; under Wine on a busy machine
    // that may take longer than the toolkit's five seconds.
    return QTest::qWaitForWindowActive(window_.get(), kActivation);
  }
  // False if a dialog came up that the test did not take from the watch.
  bool Close() {
    window_.reset();
    const bool quiet = !modals_ || modals_->shown().isEmpty();
    modals_.reset();
    return quiet;
  }

  // Moves the focus into the field's widget; false if it did not arrive.
  bool Focus(Field f, Qt::FocusReason reason = Qt::OtherFocusReason) const {
    QWidget* widget = FieldBox(&*window_, f);
    widget->setFocus(reason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); });
  }

  FrmCostList* get() const { return window_.get(); }
  FrmCostList* operator->() const { return window_.get(); }
  FrmCostList& operator*() const { return *window_; }
  kelvora::testing::ModalWatch& modals() const { return *modals_; }

 private:
  std::unique_ptr<kelvora::testing::ModalWatch> modals_;
  std::unique_ptr<FrmCostList> window_;
};

// The texts of the status bar panels, from the first to the `count`th.
inline QStringList PanelTexts(const FrmCostList& window, int count = kelvora::kPanelCount) {
  QStringList texts;
  for (int p = 1; p <= count; ++p) texts << Panel(&window, p)->text();
  return texts;
}

// One key event per character, with no key code of its own.
inline void TypeText(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// Types `text` over the whole text of a line edit, as a user who selects it
// all first.
inline void TypeOver(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  TypeText(edit, text);
}
inline void TypeOver(const QWidget* window, Field f, const QString& text) {
  TypeOver(EditOf(window, f), text);
}

}  // namespace kelvora::ui::testing
