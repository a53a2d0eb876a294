#pragma once

// The widgets of one field of the main window, kept by their types: the
// window holds one of these for each field, at the field's Index.

#include <array>

#include "sheet/fields.h"
#include "ui/error_mark.h"

class QWidget;

namespace kelvora::ui {

class FieldEdit;

struct FieldWidgets {
  QWidget* box = nullptr;     // what stands in the window: the text box, or Combo1
  FieldEdit* edit = nullptr;  // where the text is typed: the box itself, or Combo1's editor
  ErrorMark mark;             // over the box
};

using FieldTable = std::array<FieldWidgets, kFieldCount>;

}  // namespace kelvora::ui
