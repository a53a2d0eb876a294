#pragma once

// Filling a sheet from the price list: each cost line whose 规格 (type) has
// a price in the list on the price date gets that price typed into its
// unit price field; every other line is left alone. Nothing is filled by
// itself: typing a type changes nothing, as before.

#include <string>
#include <vector>

#include "prices/price_list.h"
#include "sheet/cost_sheet.h"

namespace kelvora::prices {

struct FilledLine {
  Row item;
  std::string type;   // the line's type as its field holds it
  std::string price;  // the price typed
};

struct MissingType {
  Row item;
  std::string type;
};

struct FillReport {
  std::vector<FilledLine> filled;     // in the sheet's order
  std::vector<MissingType> notFound;  // lines with a type and no price on the day
};

struct FillPlan {
  std::vector<CostSheet::TypedText> edits;  // for CostSheet::SetTexts
  FillReport report;
};

// What filling `sheet` from `list` on `day` types, and what it reports. A
// line without a type (nothing but blanks) is neither filled nor reported.
FillPlan PlanFill(const CostSheet& sheet, const PriceList& list, Day day);

// The report as the window's note says it:
//   "已按价格表（2026-12-24）填单价：导线 QZ-2 1.0、铁芯 30Q130；价格表中没有：支架 ZJ-1"
// and "价格表（2026-12-24）中没有本单的规格" when nothing was filled.
std::string FillNote(const FillReport& report, Day day);

}  // namespace kelvora::prices
