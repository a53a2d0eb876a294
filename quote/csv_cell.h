#pragma once

#include <string>
#include <string_view>

namespace kelvora::quote {

// A cell a spreadsheet would evaluate as a formula: one that begins with
// =, +, -, @, a tab or a carriage return, unless it is a number as the
// sheet reads one whole ("-5", "+3", "-.5").
bool LooksLikeAFormula(std::string_view cell);

// Appends one CSV cell (RFC 4180), a would-be formula behind an apostrophe.
void AppendCsvCell(std::string& row, std::string_view cell);

}  // namespace kelvora::quote
