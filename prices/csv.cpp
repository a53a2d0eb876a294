#include "prices/csv.h"

#include "calc/numeric_text.h"

namespace kelvora::csv {

bool LooksLikeAFormula(std::string_view cell) {
  return !cell.empty() &&
         std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos &&
         !ReadWholeNumber(cell);
}

namespace {

// A cell written behind an apostrophe: one that looks like a formula, or
// apostrophes before what looks like one, so that the reader, taking one
// apostrophe off, gives back every cell as it was.
bool Guarded(std::string_view cell) {
  while (cell.starts_with('\'')) cell.remove_prefix(1);
  return LooksLikeAFormula(cell);
}

}  // namespace

void AppendCell(std::string& row, std::string_view cell, char separator) {
  const char quoteWorthy[] = {separator, '"', '\r', '\n', '\0'};
  const bool quoted = cell.find_first_of(quoteWorthy) != std::string_view::npos;
  if (quoted) row += '"';
  if (Guarded(cell)) row += '\'';
  for (const char c : cell) {
    if (quoted && c == '"') row += '"';
    row += c;
  }
  if (quoted) row += '"';
}

namespace {

// The separator of the first record: commas or semicolons outside quotes,
// whichever are more.
char SeparatorOf(std::string_view text) {
  std::size_t commas = 0;
  std::size_t semicolons = 0;
  bool inQuotes = false;
  for (const char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      if (c == '\n') break;
      if (c == ',') ++commas;
      if (c == ';') ++semicolons;
    }
  }
  return semicolons > commas ? ';' : ',';
}

bool IsBlank(const std::string& cell) {
  return cell.find_first_not_of(" \t") == std::string::npos;
}

std::string Unguarded(std::string cell) {
  if (cell.starts_with('\'') && Guarded(std::string_view(cell).substr(1))) cell.erase(0, 1);
  return cell;
}

}  // namespace

Table ReadRecords(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Table table;
  table.separator = SeparatorOf(text);
  std::size_t line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    Record record;
    record.line = line;
    std::string cell;
    bool ended = false;
    while (!ended) {
      // One cell.
      cell.clear();
      if (i < text.size() && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= text.size()) {
            table.unclosed = record.line;
            return table;
          }
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              cell += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          cell += c;
        }
      }
      // Unquoted text, or what stands after a closing quote, up to the end
      // of the cell.
      while (i < text.size() && text[i] != table.separator && text[i] != '\n') cell += text[i++];
      if (!cell.empty() && cell.back() == '\r' && (i >= text.size() || text[i] == '\n'))
        cell.pop_back();
      record.cells.push_back(Unguarded(cell));
      if (i >= text.size()) {
        ended = true;
      } else if (text[i] == '\n') {
        ++i;
        ++line;
        ended = true;
      } else {
        ++i;  // the separator
      }
    }
    bool blank = true;
    for (const std::string& c : record.cells) blank = blank && IsBlank(c);
    if (!blank) table.records.push_back(std::move(record));
  }
  return table;
}

}  // namespace kelvora::csv
