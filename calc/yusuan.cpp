/*
 * Computes the sheet's prices from texts or singles, working in doubles and narrowing only at the
 * end. The functions keep no state and don't call each other; a caller chains them by passing one
 * result on as the next argument. Each division by a computed divisor is preceded by a zero test
 * that tells 0 / 0 (overflow) from x / 0 (division by zero), and finite checks stop infinity and
 * NaN before rounding.
 */
#include "calc/yusuan.h"

#include <cfloat>
#include <cmath>

#include "calc/numeric_error.h"
#include "calc/numeric_text.h"

// Every figure is rounded to its type after each operation, as on every
// other build: no 80-bit intermediates (32-bit x86 must compute in SSE2).
static_assert(FLT_EVAL_METHOD == 0, "build with -msse2 -mfpmath=sse on 32-bit x86");

namespace kelvora::YuSuan {
namespace {

constexpr float kHundred = 100.0F;
constexpr double kOneHundredth = 0.01;

}  // namespace

std::string CalcLineCost(std::string_view usage, std::string_view price) {
  const double u = ReadLeadingNumber(usage);
  const double p = ReadLeadingNumber(price);
  const double product = u * p;
  // Also catches NaN, which infinity x 0 produces.
  if (!std::isfinite(product)) RaiseOverflow();
  return FormatTwoDecimals(product);
}

float CalcMarginPrice(float cost, float margin) {
  if (!std::isfinite(cost) || !std::isfinite(margin)) RaiseOverflow();
  // Widening first keeps the subtraction from being rounded to a single.
  const double d = static_cast<double>(kHundred) - margin;
  const double divisor = d * kOneHundredth;
  if (divisor == 0) {
    if (cost == 0) RaiseOverflow();
    throw NumericError(NumericError::Kind::kDivisionByZero);
  }
  const double q = cost / divisor;
  if (!std::isfinite(q)) RaiseOverflow();
  // The quotient is cut to 15 significant digits before it is rounded to cents.
  return TwoDecimalSingle(ReadLeadingNumber(DoubleToText(q)));
}

float CalcTaxedPrice(float price, float tax) {
  if (!std::isfinite(tax)) RaiseOverflow();
  // Multiplying before dividing matters for the last bits: 117 x 1.5 = 175.5, then / 100 = 1.755.
  const double r = (static_cast<double>(tax) + kHundred) * price / kHundred;
  if (!std::isfinite(r)) RaiseOverflow();
  const float s = NarrowToSingle(r);
  // A finite double can still become infinite when narrowed, so the check is repeated on the
  // single.
  if (std::isinf(s)) RaiseOverflow();
  return TwoDecimalSingle(s);
}

float CalcForeignPrice(float quote, float rate) {
  // Written as a negation so that a NaN rate also returns 0.
  if (!(rate > 0)) return 0;
  if (!std::isfinite(quote) || !std::isfinite(rate)) RaiseOverflow();
  const float s = NarrowToSingle(static_cast<double>(quote) / rate);
  if (std::isinf(s)) RaiseOverflow();
  return TwoDecimalSingle(s);
}

double CalcMarginAtPrice(float cost, float quote, float tax) {
  if (!std::isfinite(cost) || !std::isfinite(quote) || !std::isfinite(tax)) RaiseOverflow();
  const double taxed = static_cast<double>(tax) + kHundred;
  if (taxed == 0) {
    if (quote == 0) RaiseOverflow();
    throw NumericError(NumericError::Kind::kDivisionByZero);
  }
  const double net = static_cast<double>(quote) * kHundred / taxed;
  const double divisor = net * kOneHundredth;
  if (divisor == 0) {
    if (cost == 0) RaiseOverflow();
    throw NumericError(NumericError::Kind::kDivisionByZero);
  }
  const double margin = kHundred - cost / divisor;
  if (!std::isfinite(margin)) RaiseOverflow();
  return margin;
}

}  // namespace kelvora::YuSuan
