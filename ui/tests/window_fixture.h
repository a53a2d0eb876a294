#pragma once

// What the window tests share: the main window as the program opens it, and
// text typed the way an input method delivers it.

#include <QString>
#include <QtTest>
#include <memory>
#include <string_view>

#include "ui/frm_cost_list.h"

namespace kelvora::ui::testing {

// The main window after its Load step, shown and activated as at start-up.
inline std::unique_ptr<FrmCostList> OpenedWindow() {
  auto window = std::make_unique<FrmCostList>();
  window->Load();
  window->Open();
  return window;
}

// One key event per character, with no key code of its own.
inline void TypeText(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}


}  // namespace kelvora::ui::testing
