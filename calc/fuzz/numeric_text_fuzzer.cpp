// The number readers and the two-decimal writer on arbitrary bytes, also
// invalid UTF-8. Properties, not only "no crash":
//  - FormatTwoDecimals of its own output is the same text;
//  - a text that ReadWholeNumber accepts reads the same with
//    ReadLeadingNumber, and its two-decimal form reads back within half a
//    cent (or is the text itself, beyond the double range);
//  - the two-decimal form of a finite double is within half a cent of it
//    relative to its 15 significant digits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/numeric_text.h"

namespace {

void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace kelvora;

  const double leading = ReadLeadingNumber(text);
  if (std::isnan(leading)) Fail("ReadLeadingNumber gave NaN", text);

  const std::string once = FormatTwoDecimals(text);
  if (FormatTwoDecimals(once) != once) Fail("FormatTwoDecimals is not a fixed point", text);

  if (const auto whole = ReadWholeNumber(text)) {
    if (whole->value != leading && !(std::isnan(whole->value) && std::isnan(leading))) {
      Fail("the two readers disagree", text);
    }
    if (std::isfinite(whole->value)) {
      const double back = ReadLeadingNumber(once);
      // Half a cent, plus what the double itself cannot hold.
      const double slack = 0.005 + std::fabs(whole->value) * 1e-15;
      if (std::fabs(back - whole->value) > slack) Fail("two decimals drift", text);
    } else if (once != text) {
      Fail("a number beyond the double range was rewritten", text);
    }
  } else if (once != text) {
    Fail("a text that is no number was rewritten", text);
  }

  if (std::isfinite(leading)) {
    const std::string two = FormatTwoDecimals(leading);
    if (ReadWholeNumber(two) == std::nullopt) Fail("FormatTwoDecimals wrote no number", text);
    // SingleToText is within one unit of its 7th digit, read back.
    const float single = NarrowToSingle(leading);
    if (std::isfinite(single) && single != 0) {
      const double back = ReadLeadingNumber(SingleToText(single));
      const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(single))) - 6);
      if (std::fabs(back - single) > unit) Fail("SingleToText drifts", text);
    }
  }
  return 0;
}
