// The four formulas on arbitrary singles and texts: each gives a finite
// result in whole cents or raises one of the two numeric errors, never
// anything else.
#include <fuzzer/FuzzedDataProvider.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calc/numeric_error.h"
#include "calc/numeric_text.h"
#include "calc/yusuan.h"

namespace {

void CheckCents(float value, const char* what) {
  if (!std::isfinite(value)) {
    std::fprintf(stderr, "%s gave a non-finite result\n", what);
    std::abort();
  }
  // Whole cents: the single nearest to a two-decimal number, so its
  // two-decimal form reads back as the same single.
  const double twoDecimals =
      kelvora::ReadLeadingNumber(kelvora::FormatTwoDecimals(static_cast<double>(value)));
  if (kelvora::NarrowToSingle(twoDecimals) != value) {
    std::fprintf(stderr, "%s gave %.9g, not whole cents\n", what, static_cast<double>(value));
    std::abort();
  }
}

template <class F>
void Guard(F&& f) {
  try {
    f();
  } catch (const kelvora::NumericError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const float a = input.ConsumeFloatingPoint<float>();
  const float b = input.ConsumeFloatingPoint<float>();
  const std::string usage = input.ConsumeRandomLengthString(40);
  const std::string price = input.ConsumeRemainingBytesAsString();
  if (std::isnan(a) || std::isnan(b)) return 0;  // no field reads as NaN

  using namespace kelvora::YuSuan;
  Guard([&] { CheckCents(CalcMarginPrice(a, b), "CalcMarginPrice"); });
  Guard([&] { CheckCents(CalcTaxedPrice(a, b), "CalcTaxedPrice"); });
  Guard([&] { CheckCents(CalcForeignPrice(a, b), "CalcForeignPrice"); });
  Guard([&] {
    const std::string cost = CalcLineCost(usage, price);
    if (kelvora::FormatTwoDecimals(cost) != cost) std::abort();
  });
  return 0;
}
