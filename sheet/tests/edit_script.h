#pragma once

// Random edit scripts for the sheet, from a seed or from fuzzer bytes: the
// user types a piece at the end of a field, deletes its last character,
// replaces its whole text, or chooses an entry of the currency list.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sheet_checker.h"

namespace kelvora::testing {

// Pieces that matter to the number grammar, and some that do not.
inline constexpr std::string_view kPieces[] = {
    "0",
    "1",
    "2",
    "5",
    "9",
    "7",
    ".",
    "-",
    "+",
    "e",
    "E",
    "e+",
    "e-",
    "&H",
    "&O",
    "F",
    "7",
    " ",
    "\t",
    "kg",
    "abc",
    ",",
    "100",
    "35",
    "17",
    "6.9",
    "99.999999",
    "1e308",
    "1E+308",
    "1e39",
    "3.4028236e38",
    "-1e400",
    "1e-400",
    "0.005",
    "2.675",
    "\xEF\xBC\x91",
    "\xEF\xBC\x8E",
    "\xEF\xBC\x8D",
    "\xE3\x80\x80",
    "\xE7\xBE\x8E\xE5\x85\x83",
    "\xFF",
    "\x01",
};

// Turns a source of numbers into edits; `next(n)` gives a number below n.
template <class Next>
SheetEdit MakeEdit(const CostSheet& sheet, Next&& next) {
  SheetEdit edit{SheetEdit::Kind::kSetText, Field::TxtWireWg, {}, 0};
  const auto action = next(10);
  if (action == 0) {
    edit.kind = SheetEdit::Kind::kChooseEntry;
    edit.entry = next(kComboEntries.size() + 1);  // one past the list too
    return edit;
  }
  edit.field = static_cast<Field>(next(kFieldCount));
  std::string text = sheet.Text(edit.field);
  const std::string_view piece = kPieces[next(std::size(kPieces))];
  if (action <= 6) {
    text.append(piece);  // typing
  } else if (action <= 8) {
    if (!text.empty()) text.pop_back();  // Backspace, byte-wise: also cuts UTF-8
  } else {
    text.assign(piece);  // select all and type or paste
    if (next(4) == 0) text.append(kPieces[next(std::size(kPieces))]);
  }
  edit.text = std::move(text);
  return edit;
}

}  // namespace kelvora::testing
