#pragma once

// The error marks of the main window: a red frame over a field (or the
// status bar) whose step failed, its error as the widget's tooltip and
// accessible description; and the note that an edit of a field was refused
// as too long, which a field's mark shows until the next edit of any field.
//
// A mark makes its frame at the first text it shows: a window without an
// error needs none.

#include <QString>
#include <functional>
#include <optional>

#include "sheet/cost_sheet.h"

class QWidget;

namespace kelvora::ui {

class ErrorMark {
 public:
  ErrorMark() = default;
  // A mark over `target`, drawn on the target's parent widget.
  explicit ErrorMark(QWidget* target) : target_(target) {}

  // Shows the frame with `text` as the target's tooltip, or hides it when
  // the text is empty.
  void Show(const QString& text);

 private:
  QWidget* target_ = nullptr;
  QWidget* frame_ = nullptr;  // owned by the target's parent
};

// Keeps the marks of one sheet in step with its errors and the length note.
class MarkBoard {
 public:
  // The mark of a field, or of the status bar for none.
  using MarkOf = std::function<ErrorMark&(std::optional<Field>)>;
  MarkBoard(const CostSheet& sheet, MarkOf markOf) : sheet_(sheet), markOf_(std::move(markOf)) {}

  // "文本过长：每个字段最多 65535 个字符"
  static QString LengthNote();

  // An edit of `f` was refused as too long: its mark says so, and the note
  // is shown at once beside `box`, the field's widget.
  void ShowLengthNote(Field f, QWidget* box);
  // The next edit of any field takes the note away.
  void ClearLengthNote();

  // Shows on the mark of `target` (none: the status bar) its length note,
  // else the error the sheet shows there, else nothing.
  void Refresh(std::optional<Field> target);

 private:
  const CostSheet& sheet_;
  MarkOf markOf_;
  std::optional<Field> lengthNoteOn_;
};

}  // namespace kelvora::ui
