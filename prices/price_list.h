#pragma once

// The price list (价格表): the unit price of each type of material, kept
// once with the day it holds from, and filled into the sheets by their
// types.
//
//   rows (item, type, unit, unit price, effective from, source)
//     --PriceList::Add--> the list, indexed by item and type key
//     --PriceOn(item, type, day)--> the row in force on that day
//
// A price is never overwritten: a new price is a new row from its day, and
// the price of a type on a day is the row with the latest day that is not
// after it. The list is held in memory; whatever keeps it (a CSV file, the
// register's database) hands it its rows. Standard library only.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/fields.h"

namespace kelvora::prices {

using Day = std::chrono::year_month_day;

// A day as a price list gives it: year-month-day with "-" or "/" between
// them, month and day of one or two digits ("2026-12-24", "2026/1/5", as
// spreadsheets write dates), the year of four; none for any other text or
// a day that does not exist ("2026-02-30"). Blanks around it are dropped.
std::optional<Day> ReadDay(std::string_view text);
// "2026-12-24".
std::string DayText(Day day);

// What a type is compared by: the text of the 规格 field with the
// full-width number forms folded as the sheet folds them
// (FoldNumberForms) and the blanks (and tabs) around it trimmed.
// Examples: "  QZ-2 1.0 " -> "QZ-2 1.0", "３０Q１３０" -> "30Q130".
std::string TypeKey(std::string_view type);

// The item of a price: one of the eight cost lines, named by its caption
// without the blanks that space it out (导线, 铁芯, 撑条, 支架, 螺杆/帽,
// 绝缘材料, 杂项, 人工) or by its key in any case (Wire, Core, CT, Bs, Nm,
// Ins, Other, RG); blanks around the name are dropped.
std::optional<Row> ItemNamed(std::string_view name);
// Its caption without blanks: "导线", "杂项".
std::string ItemName(Row item);

struct PriceRow {
  Row item = Row::Wire;
  std::string type;    // as given; compared by its TypeKey
  std::string unit;    // 元/kg, 元/台 …: free text
  std::string price;   // a number as the unit price fields take it, as written
  Day from{};          // effective from this day on
  std::string source;  // 上期所结算价 2026-12-24, 供应商报价 …: free text
};

// Why `text` cannot be a unit price of the list, or empty when it can: a
// whole number (calc's ReadWholeNumber: blanks around it, full-width forms
// as the sheet reads them), finite and not below zero.
std::string PriceRefusal(std::string_view text);

class PriceList {
 public:
  // Adds a row; false, and nothing added, when the list holds a price of
  // the same item and type from the same day already (a price is never
  // replaced).
  bool Add(PriceRow row);

  // The row of the item and type in force on `day`: the one with the
  // latest effective day not after it; none before the first. `type` is
  // compared by its TypeKey.
  const PriceRow* PriceOn(Row item, std::string_view type, Day day) const;
  // The same for a type already made a key.
  const PriceRow* PriceOnKey(Row item, const std::string& key, Day day) const;
  // The row of the item and type from exactly `day`, if there is one.
  const PriceRow* RowFrom(Row item, std::string_view type, Day day) const;

  // The price in force on `day` of every item and type that has one, by
  // item in the sheet's order, then by type key.
  std::vector<const PriceRow*> On(Day day) const;

  // Every row, in the order added.
  const std::vector<PriceRow>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }

 private:
  // Each item's types by key, each with its rows' indexes by day.
  using Dated = std::vector<std::size_t>;
  std::array<std::unordered_map<std::string, Dated>, kRowCount> index_;
  std::vector<PriceRow> rows_;
};

}  // namespace kelvora::prices
