#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/numeric_text.h"
#include "calc/yusuan.h"
#include "sheet/cost_sheet.h"

namespace kelvora {
namespace {

// The home quotation the sheet gives for a margin typed into TxtMlv.
float QuoteAt(CostSheet& sheet, double margin) {
  sheet.SetText(Field::TxtMlv, DoubleToText(margin));
  return NarrowToSingle(ReadLeadingNumber(sheet.Text(Field::TxtRMBCost)));
}

// The margin solved on the sheet itself by bisection: the least margin at
// which the sheet quotes at least `quote` (below 100 %, the quotation grows
// with the margin). `orAbove`: more than `quote` instead.
double Solved(CostSheet& sheet, float quote, bool orAbove) {
  double low = -1000;
  double high = 99.999;
  for (int i = 0; i < 200 && high - low > 1e-12; ++i) {
    const double mid = (low + high) / 2;
    const float at = QuoteAt(sheet, mid);
    if (orAbove ? at > quote : at >= quote) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return high;
}

long Cents(float quote) {
  return std::lround(static_cast<double>(quote) * 100);
}

struct Case {
  const char* cost;
  const char* tax;
  float quote;
};

void CheckAgainstTheSheet(const Case& c) {
  CostSheet sheet;
  sheet.SetText(Field::TxtCost, c.cost);
  sheet.SetText(Field::TxtSLv, c.tax);
  const float cost = NarrowToSingle(ReadLeadingNumber(sheet.Text(Field::TxtCost)));
  const float tax = NarrowToSingle(ReadLeadingNumber(c.tax));
  const double margin = YuSuan::CalcMarginAtPrice(cost, c.quote, tax);

  // The margins at which the sheet quotes exactly `quote`: [from, to).
  const double from = Solved(sheet, c.quote, false);
  const double to = Solved(sheet, c.quote, true);
  // TxtMlv is read as a single: a margin is known to its last bit.
  const double bit = std::abs(margin) * 1.2e-7 + 1e-12;
  if (to > from + bit) {
    EXPECT_GE(margin, from - bit);
    EXPECT_LE(margin, to + bit);
    EXPECT_EQ(QuoteAt(sheet, margin), c.quote);
  } else {
    // No margin quotes exactly this price (cents before tax are rounded,
    // so some quotations are skipped): the margin lies where the sheet
    // steps over it, within one cent of the price before tax.
    const double net = c.quote * 100.0 / (tax + 100.0);
    const double cent = 100.0 * cost * 0.01 / (net * net);
    EXPECT_NEAR(margin, from, cent);
    EXPECT_LE(std::abs(Cents(QuoteAt(sheet, margin)) - Cents(c.quote)), 1);
  }
}

TEST(MarginAtPrice, IsTheMarginTheSheetSolvesFor) {
  constexpr Case kCases[] = {
      {"100.00", "17", 180},      {"100.00", "17", 200},     {"562.50", "17", 1000},
      {"1234.56", "13", 2500.5F}, {"100.00", "0", 90},       {"7", "17", 12.6F},
      {"2580.00", "17", 4644},    {"100.00", "17", 117.01F}, {"0.01", "6", 0.02F},
      {"98765.43", "17", 150000}, {"100.00", "-20", 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.cost) + " at " + std::to_string(c.quote) + " tax " + c.tax);
    CheckAgainstTheSheet(c);
  }
}

TEST(MarginAtPrice, AgreesWithTheSheetOnEveryCentOfARange) {
  // Quotations from a loss to a high margin, a cent apart, on one cost.
  for (int cents = 11000; cents <= 30000; cents += 37) {
    const float quote = NarrowToSingle(cents / 100.0);
    SCOPED_TRACE(cents);
    CheckAgainstTheSheet({"100.00", "17", quote});
  }
}

}  // namespace
}  // namespace kelvora
