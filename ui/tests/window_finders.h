#pragma once

// The widgets of the main window as a test or a benchmark finds them: by
// their control names, as a screen reader or a script would.

#include <QAction>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "sheet/fields.h"
#include "ui/field_edit.h"

namespace kelvora::ui::testing {

// The widget that stands for the field: its text box, or Combo1.
inline QWidget* FieldBox(const QWidget* window, Field f) {
  return window->findChild<QWidget*>(QString::fromUtf8(FieldName(f)));
}

inline FieldCombo* Combo(const QWidget* window) {
  return window->findChild<FieldCombo*>(QString::fromUtf8(FieldName(Field::Combo1)));
}

// Where the field's text is typed: its text box, or Combo1's editor.
inline FieldEdit* EditOf(const QWidget* window, Field f) {
  if (f == Field::Combo1) return Combo(window)->editor();
  return window->findChild<FieldEdit*>(QString::fromUtf8(FieldName(f)));
}

// Panel 1..7 of the status bar St1.
inline QLabel* Panel(const QWidget* window, int n) {
  return window->findChild<QLabel*>(QStringLiteral("St1Panel%1").arg(n));
}

inline QLabel* DateLabel(const QWidget* window) {
  return window->findChild<QLabel*>(QStringLiteral("LbDate"));
}

// Everything below the menu bar.
inline QWidget* Client(const QWidget* window) {
  return window->findChild<QWidget*>(QStringLiteral("client"));
}

// One of the window's commands: P, cl, Ab on the menu bar; save, saveAs,
// open, offer.
inline QAction* Command(const QWidget* window, const char* name) {
  return window->findChild<QAction*>(QString::fromLatin1(name));
}

}  // namespace kelvora::ui::testing
