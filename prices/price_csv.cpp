/*
 * Turns a price list file into rows and back. ReadPriceCsv splits the text with csv::ReadRecords,
 * finds the columns by the names in the first record, then checks each later record by itself: a
 * bad header fails the whole file, a bad record is only refused with its line and a reason.
 * WritePriceCsv writes the same columns under their Chinese names, which the reader knows again.
 * RefusalsText words the refused lines for display. Reading and writing both rest on kColumns.
 */
#include "prices/price_csv.h"

#include <algorithm>
#include <array>
#include <optional>

#include "prices/csv.h"

namespace kelvora::prices {
namespace {

// The values index kColumns and the reader's table of column positions, so they run from 0 without
// gaps and kColumnCount must match them.
enum class Column : std::uint8_t { kItem, kType, kUnit, kPrice, kFrom, kSource };
inline constexpr std::size_t kColumnCount = 6;

struct ColumnNames {
  Column column;
  std::string_view chinese;  // the name an export writes
  std::array<std::string_view, 3> english;
  bool required;
};

// Kept in the order of Column, which is also the order of an export's cells. English names are in
// lower case because a header is lowered before it is compared; slots not used stay empty.
constexpr std::array<ColumnNames, kColumnCount> kColumns{{
    {Column::kItem, "项目", {"item"}, true},
    {Column::kType, "规格", {"type"}, true},
    {Column::kUnit, "单位", {"unit"}, false},
    {Column::kPrice, "单价", {"price", "unit price"}, true},
    {Column::kFrom, "生效日期", {"from", "effective from", "effective"}, true},
    {Column::kSource, "来源", {"source"}, false},
}};

std::string_view Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Changes A to Z alone, so the bytes of a Chinese name pass through untouched.
std::string Lowered(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<Column> ColumnNamed(std::string_view name) {
  const std::string lower = Lowered(Trimmed(name));
  for (const ColumnNames& names : kColumns) {
    if (lower == names.chinese) return names.column;
    for (const std::string_view english : names.english) {
      // Without the check for empty, a blank header cell would match an unused English slot.
      if (!english.empty() && lower == english) return names.column;
    }
  }
  return std::nullopt;
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {
      n = 1;
      min = 0x80;
      cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2;
      min = 0x800;
      cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3;
      min = 0x10000;
      cp = b & 0x07u;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte form
    // must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Characters as the window counts them: UTF-16 code units.
std::size_t Utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Continuation bytes count nothing; a lead byte from F0 up begins a character beyond U+FFFF,
    // which is a surrogate pair in UTF-16.
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string Quoted(std::string_view text) {
  return "“" + std::string(text) + "”";
}

std::string RowName(const PriceRow& row) {
  return ItemName(row.item) + " " + TypeKey(row.type) + " 自 " + DayText(row.from);
}

}  // namespace

PriceImport ReadPriceCsv(std::string_view text) {
  PriceImport result;
  const csv::Table table = csv::ReadRecords(text);
  // Also the case when the quote left open is in the first record, as that record is not kept.
  if (table.records.empty()) {
    result.failure = "没有列名：第一行须是 项目、规格、单价、生效日期 等列名";
    return result;
  }
  // Where each column stands; a column named twice makes the file no list.
  std::array<std::optional<std::size_t>, kColumnCount> at{};
  const csv::Record& header = table.records.front();
  for (std::size_t c = 0; c < header.cells.size(); ++c) {
    const auto column = ColumnNamed(header.cells[c]);
    // Columns of other names are passed over, so a file may carry extra ones.
    if (!column) continue;
    auto& slot = at[static_cast<std::size_t>(*column)];
    if (slot) {
      result.failure = "第 " + std::to_string(header.line) + " 行：列 " +
                       Quoted(Trimmed(header.cells[c])) + " 出现两次";
      return result;
    }
    slot = c;
  }
  std::string missing;
  for (const ColumnNames& names : kColumns) {
    if (names.required && !at[static_cast<std::size_t>(names.column)]) {
      if (!missing.empty()) missing += "、";
      missing += std::string(names.chinese) + "（" + std::string(names.english.front()) + "）";
    }
  }
  if (!missing.empty()) {
    result.failure = "第 " + std::to_string(header.line) + " 行缺少列 " + missing;
    return result;
  }

  // The line of each row taken, to name it when a later row repeats it.
  std::vector<std::size_t> lines;
  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const csv::Record& record = table.records[r];
    auto cell = [&](Column column) -> std::string_view {
      const auto index = at[static_cast<std::size_t>(column)];
      // A column the header lacks, or a record too short to reach it, reads as an empty cell.
      if (!index || *index >= record.cells.size()) return {};
      return record.cells[*index];
    };
    auto refuse = [&](std::string reason) {
      result.refused.push_back({record.line, std::move(reason)});
    };

    // Checked before the fields are read, since Utf16Length counts on well-formed text and later
    // refusals quote the cells.
    bool texts = true;
    for (const ColumnNames& names : kColumns) {
      const std::string_view value = cell(names.column);
      if (!IsUtf8(value)) {
        refuse(std::string(names.chinese) + "不是 UTF-8 文本");
        texts = false;
        break;
      }
      if (Utf16Length(value) > static_cast<std::size_t>(kMaxFieldLength)) {
        refuse(std::string(names.chinese) + "长于 " + std::to_string(kMaxFieldLength) + " 个字符");
        texts = false;
        break;
      }
    }
    if (!texts) continue;
    PriceRow row;
    const std::string_view item = Trimmed(cell(Column::kItem));
    const auto named = ItemNamed(item);
    if (item.empty()) {
      refuse("没有项目");
      continue;
    }
    if (!named) {
      refuse("项目" + Quoted(item) + "不是八项成本之一");
      continue;
    }
    row.item = *named;
    row.type = std::string(Trimmed(cell(Column::kType)));
    if (TypeKey(row.type).empty()) {
      refuse("没有规格");
      continue;
    }
    const std::string_view price = cell(Column::kPrice);
    if (const std::string why = PriceRefusal(price); !why.empty()) {
      refuse(why + (Trimmed(price).empty() ? std::string() : "：" + Quoted(Trimmed(price))));
      continue;
    }
    row.price = std::string(Trimmed(price));
    const std::string_view from = cell(Column::kFrom);
    const auto day = ReadDay(from);
    if (!day) {
      refuse(Trimmed(from).empty()
                 ? std::string("没有生效日期")
                 : "生效日期" + Quoted(Trimmed(from)) + "不是 2026-12-24 这样的日期");
      continue;
    }
    row.from = *day;
    row.unit = std::string(Trimmed(cell(Column::kUnit)));
    row.source = std::string(Trimmed(cell(Column::kSource)));
    // One item, type and start date takes one price, and the first line to give it wins. The
    // earlier row's position in rows() finds its line in `lines`, which needs both to grow
    // together in the same order.
    if (const PriceRow* earlier = result.list.RowFrom(row.item, row.type, row.from)) {
      const auto index = static_cast<std::size_t>(earlier - result.list.rows().data());
      refuse("第 " + std::to_string(lines[index]) + " 行已给出 " + RowName(row) + " 的单价");
      continue;
    }
    result.list.Add(std::move(row));
    lines.push_back(record.line);
  }
  // The open quote runs to the end of the text, so its record is the last one and adding it after
  // the loop keeps the refusals in line order.
  if (table.unclosed) result.refused.push_back({*table.unclosed, "引号没有闭合，直到文件末尾"});
  result.lines = std::move(lines);
  return result;
}

std::string WritePriceCsv(const PriceList& list, Day day) {
  std::string text(csv::kByteOrderMark);
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (c > 0) text += ',';
    text += kColumns[c].chinese;
  }
  text += "\r\n";
  for (const PriceRow* row : list.On(day)) {
    // The order must be that of kColumns, as the header line is written from it.
    const std::array<std::string, kColumnCount> cells{
        ItemName(row->item), row->type, row->unit, row->price, DayText(row->from), row->source};
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (c > 0) text += ',';
      csv::AppendCell(text, cells[c]);
    }
    text += "\r\n";
  }
  return text;
}

std::string RefusalsText(const std::vector<Refusal>& refused, std::size_t most) {
  std::string text;
  for (std::size_t i = 0; i < refused.size() && i < most; ++i) {
    if (i > 0) text += '\n';
    text += "第 " + std::to_string(refused[i].line) + " 行：" + refused[i].reason;
  }
  // With 5 refused and `most` at 3, three lines are followed by a note of 2 more.
  if (refused.size() > most) {
    text += "\n另有 " + std::to_string(refused.size() - most) + " 行未导入";
  }
  return text;
}

}  // namespace kelvora::prices
