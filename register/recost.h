#pragma once

// Re-costing the register's open quotations from the price list: each
// quotation's stored file text read into a QuotationModel, its unit prices
// filled from the list on a day (QuotationModel::FillPrices, as 按价格表填单价
// fills them), and the sheet's figures then and now side by side. The
// quoted RMB price stays what the customer was sent; what changes is the
// margin that price now earns:
//   margin now = YuSuan::CalcMarginAtPrice(total cost now, RMB quotation, tax %)
//              = 100 - cost x (tax + 100) / quotation
// the margin that, typed into TxtMlv, gives that quotation back on the
// re-costed sheet (calc/yusuan.h). Nothing is written by a preview.

#include <QDate>

#include <optional>
#include <string>
#include <vector>

#include "prices/fill.h"
#include "register/quotation_register.h"

namespace kelvora::ledger {

// The margin floor a preview marks below, in %, unless set otherwise.
inline constexpr double kDefaultMarginFloor = 15.0;

struct Recosted {
  Record record;                     // the revision re-costed, as Latest() lists it
  std::string costThen, costNow;     // TxtCost as the sheet shows it
  std::string quote;                 // TxtRMBCost, the RMB quotation with tax, unchanged
  std::optional<double> marginThen;  // TxtMlv as a number
  std::optional<double> marginNow;   // none: no figure (no quotation, an error mark)
  bool belowFloor = false;           // marginNow under the floor
  prices::FillReport filled;
  std::string error;  // the stored text could not be read: nothing else is set
};

// The quotations a re-costing looks at by default on `today`: the latest
// revision of each, drafts and sent ones not yet expired.
bool IsOpen(const Record& record, const QDate& today);

// Re-costs one revision's file text.
Recosted Recost(const Record& record, std::string_view fileText, const prices::PriceList& list,
                prices::Day day, double floor);

// Re-costs every open quotation of the register (IsOpen on `today`),
// newest offer first. Nothing, with the reason, when the register cannot
// be read.
std::optional<std::vector<Recosted>> RecostOpen(Register& reg, const prices::PriceList& list,
                                                prices::Day day, double floor, const QDate& today,
                                                std::string& error);

// A margin as the preview shows it: "12.34"; empty for none.
std::string MarginText(const std::optional<double>& margin);

}  // namespace kelvora::ledger
