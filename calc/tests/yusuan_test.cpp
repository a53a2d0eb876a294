/*
 * Checks the pricing formulas against fixed figures, first chained from the total's text to the
 * foreign price and then one at a time. Singles and texts are compared exactly, so a change in
 * rounding order shows up as a failure; only the margin solved backwards, which is not rounded, is
 * compared with a small tolerance. Failing inputs run through ErrorOf, which turns a thrown
 * NumericError into its kind. The tests share constants but no changing state.
 */
#include "calc/yusuan.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "calc/numeric_error.h"
#include "calc/numeric_text.h"

namespace kelvora::YuSuan {
namespace {

using Kind = NumericError::Kind;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Returns an empty optional when f finishes normally, and that equals no Kind, so a call that
// should throw but doesn't fails the comparison. Exceptions of other types pass through to the
// test framework.
template <class F>
std::optional<Kind> ErrorOf(F&& f) {
  try {
    f();
  } catch (const NumericError& e) {
    return e.kind();
  }
  return std::nullopt;
}

// The chain of the quotation as the sheet runs it with the default margin,
// tax and rate: the foreign price is computed from the home quotation as its
// text reads back.
struct ChainCase {
  std::string_view total;
  float margin;
  std::string_view home;
  std::string_view foreign;
};

constexpr ChainCase kChain[] = {
    {"", 0, "0", "0"},
    {"0.00", 0, "0", "0"},
    {"7", 10.77F, "12.6", "1.83"},
    {"100.00", 153.85F, "180", "26.09"},
    {"1234.56", 1899.32F, "2222.2", "322.06"},
    {"2580.00", 3969.23F, "4644", "673.04"},
    {"123456.78", 189933.515625F, "222222.2", "32206.12"},
    {"9999999.99", 15384615, "1.8E+07", "2608696"},
};

TEST(PricingChain, DefaultsGiveTheKnownQuotations) {
  const float margin = NarrowToSingle(ReadLeadingNumber("35"));
  const float tax = NarrowToSingle(ReadLeadingNumber("17"));
  const float rate = NarrowToSingle(ReadLeadingNumber("6.9"));
  for (const ChainCase& c : kChain) {
    SCOPED_TRACE(c.total);
    const float price = CalcMarginPrice(NarrowToSingle(ReadLeadingNumber(c.total)), margin);
    EXPECT_EQ(price, c.margin);
    const std::string home = SingleToText(CalcTaxedPrice(price, tax));
    EXPECT_EQ(home, c.home);
    // The text, not the single behind it, feeds the next step, so digits that the text drops are
    // lost to the foreign price too.
    const float quote = NarrowToSingle(ReadLeadingNumber(home));
    EXPECT_EQ(SingleToText(CalcForeignPrice(quote, rate)), c.foreign);
  }
}

TEST(PricingChain, WorkedExampleInBits) {
  const float price = CalcMarginPrice(100, 35);
  // Widening a single to double is exact, so this pins the very bits of the single nearest 153.85.
  EXPECT_EQ(static_cast<double>(price), 153.850006103515625);
  EXPECT_EQ(CalcTaxedPrice(price, 17), 180.0F);
  EXPECT_EQ(CalcForeignPrice(180, 6.900000095367431640625F), 26.09F);
}

TEST(CalcLineCost, MultipliesTheLeadingNumbers) {
  EXPECT_EQ(CalcLineCost("12.5kg", "45"), "562.50");
  EXPECT_EQ(CalcLineCost("", "45"), "0.00");
  EXPECT_EQ(CalcLineCost("2", "45"), "90.00");
  EXPECT_EQ(CalcLineCost("-2", "45"), "-90.00");
  EXPECT_EQ(CalcLineCost("abc", "xyz"), "0.00");
  // No double equals 10^300 exactly, so the run of zeros shows that the text is built from rounded
  // decimal digits, not from the full binary value.
  EXPECT_EQ(CalcLineCost("1e200", "1e100"), "1" + std::string(300, '0') + ".00");
  // Products that 80-bit intermediates round differently: x87 arithmetic
  // gives 1234.57 for the first and overflows on the second.
  EXPECT_EQ(CalcLineCost("4.124152211662105", "299.35000859302517"), "1234.56");
  const std::string nearTheTop = CalcLineCost("1.4521361075439492e+308", "1.2379646270918914");
  // The product is just under the largest double, about 1.797e308: 309 whole digits, a point and
  // two decimals make 312.
  EXPECT_EQ(nearTheTop.size(), 312U);
  EXPECT_EQ(nearTheTop.substr(nearTheTop.size() - 3), ".00");
}

TEST(CalcLineCost, NonFiniteProductIsOverflow) {
  EXPECT_EQ(ErrorOf([] { CalcLineCost("1e200", "1e200"); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcLineCost("1e400", "0"); }), Kind::kOverflow);  // inf x 0
  EXPECT_EQ(ErrorOf([] { CalcLineCost("&H100000000", "1"); }), Kind::kOverflow);
}

TEST(CalcMarginPrice, Margins) {
  EXPECT_EQ(CalcMarginPrice(100, 0), 100.0F);
  EXPECT_EQ(CalcMarginPrice(12.345F, 0), 12.35F);  // 12.3450002670288 rounds up
  EXPECT_EQ(CalcMarginPrice(100, 99), 10000.0F);
  EXPECT_EQ(CalcMarginPrice(100, 120), -500.0F);
  EXPECT_EQ(CalcMarginPrice(100, -20), 83.33F);
}

TEST(CalcMarginPrice, Errors) {
  EXPECT_EQ(ErrorOf([] { CalcMarginPrice(100, 100); }), Kind::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { CalcMarginPrice(0, 100); }), Kind::kOverflow);
  // Singles just below 100 are about 0.0000076 apart, so 99.999999 narrows to exactly 100 and the
  // divisor becomes zero.
  EXPECT_EQ(ErrorOf([] { CalcMarginPrice(100, NarrowToSingle(99.999999)); }),
            Kind::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { CalcMarginPrice(kInf, 35); }), Kind::kOverflow);
  // Without the check on the arguments this would be 1 / infinity, a plausible price of 0.
  EXPECT_EQ(ErrorOf([] { CalcMarginPrice(1, -kInf); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcMarginPrice(3e38F, 50); }), Kind::kOverflow);  // 6e38 > single
}

TEST(CalcTaxedPrice, Taxes) {
  EXPECT_EQ(CalcTaxedPrice(153.85F, 0), 153.85F);
  EXPECT_EQ(CalcTaxedPrice(153.85F, -100), 0.0F);
  // Rounding the binary value would give 1.75; its seven-digit text is 1.755 again, which rounds
  // up.
  EXPECT_EQ(CalcTaxedPrice(1.5F, 17), 1.76F);  // 1.755 narrowed lies below 1.755
  EXPECT_EQ(ErrorOf([] { CalcTaxedPrice(1, kInf); }), Kind::kOverflow);
  // 3e38 x 1.17 = 3.51e38 is a finite double but exceeds the largest single, about 3.40e38.
  EXPECT_EQ(ErrorOf([] { CalcTaxedPrice(3e38F, 17); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcTaxedPrice(kInf, -100); }), Kind::kOverflow);  // inf x 0
}

TEST(CalcForeignPrice, Rates) {
  EXPECT_EQ(CalcForeignPrice(180, 0), 0.0F);
  EXPECT_EQ(CalcForeignPrice(180, -6.9F), 0.0F);
  EXPECT_EQ(CalcForeignPrice(kInf, -kInf), 0.0F);  // the quote is not looked at
  // An empty rate field reads as 0 and so takes the same early return as a rate of zero.
  EXPECT_EQ(CalcForeignPrice(180, NarrowToSingle(ReadLeadingNumber(""))), 0.0F);
  EXPECT_EQ(CalcForeignPrice(-180, 6.9F), -26.09F);
  EXPECT_EQ(CalcForeignPrice(0.02F, 6.9F), 0.0F);
  EXPECT_EQ(ErrorOf([] { CalcForeignPrice(kInf, 6.9F); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcForeignPrice(1, kInf); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcForeignPrice(3e38F, 1e-3F); }), Kind::kOverflow);
}

TEST(CalcMarginAtPrice, Margins) {
  // Net of tax 180 is 153.846, and 100 / 1.53846 = 65, which leaves 35.
  EXPECT_DOUBLE_EQ(CalcMarginAtPrice(100, 180, 17), 35);
  EXPECT_DOUBLE_EQ(CalcMarginAtPrice(100, 100, 0), 0);
  EXPECT_DOUBLE_EQ(CalcMarginAtPrice(100, 200, 0), 50);
  EXPECT_DOUBLE_EQ(CalcMarginAtPrice(100, 50, 0), -100);  // below cost
  EXPECT_DOUBLE_EQ(CalcMarginAtPrice(0, 180, 17), 100);
  EXPECT_DOUBLE_EQ(CalcMarginAtPrice(100, -180, 17), 165);  // a negative quotation
}

TEST(CalcMarginAtPrice, Errors) {
  EXPECT_EQ(ErrorOf([] { CalcMarginAtPrice(100, 0, 17); }), Kind::kDivisionByZero);
  EXPECT_EQ(ErrorOf([] { CalcMarginAtPrice(0, 0, 17); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcMarginAtPrice(100, 180, -100); }), Kind::kDivisionByZero);
  // With tax at -100 and a quote of 0 the first division would be 0 / 0, hence overflow rather
  // than division by zero.
  EXPECT_EQ(ErrorOf([] { CalcMarginAtPrice(100, 0, -100); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcMarginAtPrice(kInf, 180, 17); }), Kind::kOverflow);
  EXPECT_EQ(ErrorOf([] { CalcMarginAtPrice(100, -kInf, 17); }), Kind::kOverflow);
}

}  // namespace
}  // namespace kelvora::YuSuan
