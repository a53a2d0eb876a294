/*
 * PlanFill only reads the sheet and the list: the typing is left to whoever hands its edits to
 * CostSheet::SetTexts, and FillNote puts the same plan's report into words. Each priced line goes
 * into both `edits` and `filled`, so the two match one to one.
 */
#include "prices/fill.h"

namespace kelvora::prices {

FillPlan PlanFill(const CostSheet& sheet, const PriceList& list, Day day) {
  FillPlan plan;
  for (const CostLine& line : kCostLines) {
    const std::string& type = sheet.Text(line.type);
    const std::string key = TypeKey(type);
    if (key.empty()) continue;
    if (const PriceRow* row = list.PriceOnKey(line.row, key, day)) {
      plan.edits.push_back({line.price, row->price});
      plan.report.filled.push_back({line.row, type, row->price});
    } else {
      plan.report.notFound.push_back({line.row, type});
    }
  }
  return plan;
}

std::string FillNote(const FillReport& report, Day day) {
  const std::string list = "价格表（" + DayText(day) + "）";
  std::string note;
  if (report.filled.empty()) {
    note = list + "中没有本单的规格";
  } else {
    note = "已按" + list + "填单价：";
    for (std::size_t i = 0; i < report.filled.size(); ++i) {
      if (i > 0) note += "、";
      note += ItemName(report.filled[i].item) + " " + TypeKey(report.filled[i].type);
    }
  }
  if (!report.notFound.empty()) {
    // When no line was filled the opening already says that nothing was found, so a colon is
    // enough to lead into the names.
    note += report.filled.empty() ? "：" : "；价格表中没有：";
    for (std::size_t i = 0; i < report.notFound.size(); ++i) {
      if (i > 0) note += "、";
      note += ItemName(report.notFound[i].item) + " " + TypeKey(report.notFound[i].type);
    }
  }
  return note;
}

}  // namespace kelvora::prices
