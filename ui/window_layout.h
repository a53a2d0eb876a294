#pragma once

// The main window's client area, built from its layout tables: the labels
// and their captions, the eight cost rows, the summary fields, the ruling
// lines and the status bar with its seven panels, every widget named by its
// control name and placed in twips as the window was drawn. What is built
// is handed back by type, for the window to bind to its quotation.

#include <QString>
#include <array>

#include "sheet/cost_sheet.h"
#include "ui/field_edit.h"
#include "ui/field_widgets.h"

class QLabel;
class QStatusBar;
class QWidget;

namespace kelvora::ui {

struct ClientArea {
  QWidget* client = nullptr;  // everything below the menu bar, 361 x 505 pixels
  FieldTable fields{};
  FieldCombo* combo = nullptr;
  std::array<QLabel*, kPanelCount> panels{};  // of the status bar, panel 1 first
  QLabel* date = nullptr;                     // LbDate, written by the window's Load
  QStatusBar* statusBar = nullptr;            // St1
};

// Builds the client area as a child of `window`, every field at its default
// text.
ClientArea BuildClientArea(QWidget* window);

}  // namespace kelvora::ui
