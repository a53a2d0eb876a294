#pragma once

// CSV as the program writes and reads it: RFC 4180 records, UTF-8 behind
// a byte-order mark (spreadsheets then read UTF-8), records ending in CRLF.
// kelvora-quote writes its sheets with it and the price list is exported
// and imported with it.
//
// What is written may be opened in a spreadsheet by someone else, so a
// cell that a spreadsheet would evaluate as a formula is written behind an
// apostrophe, which spreadsheets show as text; the reader takes that
// apostrophe off again (where apostrophes stand before what looks like a
// formula, one more is written, so every cell reads back as it was).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::csv {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A cell a spreadsheet would evaluate as a formula: one that begins with
// =, +, -, @, a tab or a carriage return, unless it is a number as the
// sheet reads one whole ("-5", "+3", "-.5").
bool LooksLikeAFormula(std::string_view cell);

// Appends one cell: quoted when it holds the separator, a quote or a line
// break, its quotes doubled; behind an apostrophe when it looks like a
// formula, or apostrophes and then what looks like one. Examples:
// "a,b" -> "\"a,b\"", "=1+2" -> "'=1+2", "-5" -> "-5", "'=1" -> "''=1".
void AppendCell(std::string& row, std::string_view cell, char separator = ',');

// One record as it was read: its cells and the line of the file it begins
// on (the first line is 1).
struct Record {
  std::size_t line = 0;
  std::vector<std::string> cells;
};

// The records of a CSV text, read as RFC 4180 with what spreadsheets write
// besides:
//  - a byte-order mark at the start is dropped;
//  - the separator is a comma or a semicolon, whichever the first record
//    (outside quotes) holds more of; a comma when it holds neither;
//  - a record ends in CRLF, LF or the end of the text; a quoted cell may
//    hold separators, line breaks and doubled quotes;
//  - a cell's apostrophe is taken off where what follows it looks like a
//    formula (AppendCell put it there);
//  - a record that holds nothing but blanks is skipped.
// A quote that is never closed ends the text: `unclosed` gives the line
// its record began on, and that record is not among the records.
struct Table {
  char separator = ',';
  std::vector<Record> records;
  std::optional<std::size_t> unclosed;
};
Table ReadRecords(std::string_view text);

}  // namespace kelvora::csv
