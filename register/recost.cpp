/*
 * Shows what margin an already quoted RMB price earns at the costs of a price list. RecostOpen
 * picks the open rows among the latest revisions and fetches each one's file text for Recost.
 * Recost loads that text into a model of its own and reads the same sheet before and after filling
 * in the prices.
 */
#include "register/recost.h"

#include <cmath>

#include "calc/numeric_error.h"
#include "calc/numeric_text.h"
#include "calc/yusuan.h"
#include "quotation/quotation_model.h"

namespace kelvora::ledger {
namespace {

// A figure of the sheet, when it shows one.
std::optional<float> Figure(const CostSheet& sheet, Field field) {
  const std::string& text = sheet.Text(field);
  if (text.empty()) return std::nullopt;
  const double value = ReadLeadingNumber(text);
  if (!std::isfinite(value)) return std::nullopt;
  return NarrowToSingle(value);
}

}  // namespace

bool IsOpen(const Record& record, const QDate& today) {
  const Shown shown = ShownOn(record, today);
  return shown == Shown::kDraft || shown == Shown::kSent;
}

Recosted Recost(const Record& record, std::string_view fileText, const prices::PriceList& list,
                prices::Day day, double floor) {
  Recosted r;
  r.record = record;
  quotation::QuotationModel model;
  if (!model.Open(record.number, fileText, r.error)) return r;
  const CostSheet& sheet = model.sheet();
  r.costThen = sheet.Text(Field::TxtCost);
  r.quote = sheet.Text(Field::TxtRMBCost);
  if (const auto margin = Figure(sheet, Field::TxtMlv)) r.marginThen = *margin;
  // The quotation and tax are read before FillPrices, because `sheet` refers to the live sheet and
  // its texts change with the fill.
  const std::optional<float> quote = Figure(sheet, Field::TxtRMBCost);
  const std::optional<float> tax = Figure(sheet, Field::TxtSLv);
  r.filled = model.FillPrices(list, day);
  r.costNow = sheet.Text(Field::TxtCost);
  const std::optional<float> cost = Figure(sheet, Field::TxtCost);
  if (quote && tax && cost) {
    try {
      // Cost 100, tax 13 and quotation 125 give 100 - 100 x 113 / 125 = 9.6, which is under a
      // floor of 15.
      r.marginNow = YuSuan::CalcMarginAtPrice(*cost, *quote, *tax);
    } catch (const NumericError&) {
      r.marginNow.reset();  // no quotation to earn a margin on
    }
  }
  // Without a margin the row is not marked as below the floor.
  r.belowFloor = r.marginNow && *r.marginNow < floor;
  return r;
}

std::optional<std::vector<Recosted>> RecostOpen(Register& reg, const prices::PriceList& list,
                                                prices::Day day, double floor, const QDate& today,
                                                std::string& error) {
  const auto latest = reg.Latest(Filter{}, today, error);
  if (!latest) return std::nullopt;
  std::vector<Recosted> result;
  for (const Record& row : *latest) {
    if (!IsOpen(row, today)) continue;
    // Rows from Latest() carry no file text, so each is read again by its id. One failed read
    // gives up the whole list.
    const auto whole = reg.Revision(row.id, error);
    if (!whole) return std::nullopt;
    result.push_back(Recost(row, whole->fileText, list, day, floor));
  }
  return result;
}

std::string MarginText(const std::optional<double>& margin) {
  return margin ? FormatTwoDecimals(*margin) : std::string();
}

}  // namespace kelvora::ledger
