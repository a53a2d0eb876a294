// Cross-checks of the conversions against glibc's correctly rounded printf
// and strtod, which share no code with <charconv>.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/numeric_text.h"

namespace kelvora {
namespace {

// The shortest form laid out from printf("%.<p-1>e"): the rounded digits,
// trailing zeros dropped, plain for exponents -4..maxPlain.
template <class T>
std::string ReferenceShortest(T value, int precision, int maxPlain) {
  // Negative zero also compares equal to 0, so it leaves here as "0"; further down its sign would
  // be kept and give "-0".
  if (value == 0) return "0";
  char buf[64];
  // One digit stands before the point, so precision - 1 decimals give precision significant
  // digits. Widening a float to double is exact, so nothing is rounded before printf does it:
  // 26.09F at precision 7 gives "2.609000e+01".
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
  std::string s(buf);
  std::string sign;
  if (s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  const auto ePos = s.find('e');
  const int exponent = std::stoi(s.substr(ePos + 1));
  std::string digits = s.substr(0, ePos);
  // Without its point the mantissa is a bare digit run: "2.609000" becomes "2609000", which the
  // loop below cuts to "2609". The loop keeps at least one digit.
  digits.erase(1, 1);  // the point
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = sign;
  if (exponent < -4 || exponent > maxPlain) {
    text.append(digits, 0, 1);
    if (digits.size() > 1) text.append(".").append(digits, 1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text.append(exp);
  }
  if (exponent < 0) {
    // Exponent -4 with digits "1" puts three zeros after the point: "0.0001".
    return text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
  }
  const auto integerDigits = static_cast<std::size_t>(exponent + 1);
  // Zeros dropped from the integer part have to come back: digits "18" with exponent 2 need three
  // integer digits, giving "180".
  if (digits.size() <= integerDigits) {
    return text.append(digits).append(integerDigits - digits.size(), '0');
  }
  return text.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
}

// Gathers singles around each power of ten from 1e-45 to 1e38, where the decimal exponent changes
// and rounding can carry into a new digit. Each power brings itself and three neighbours above, in
// both signs, and four neighbours below.
std::vector<float> BoundaryFloats() {
  std::vector<float> values = {std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               1048576.5F,
                               0.5F,
                               1.0F};
  for (int k = -45; k <= 38; ++k) {
    float f = static_cast<float>(std::pow(10.0, k));
    for (int step = 0; step < 4; ++step) {
      values.push_back(f);
      values.push_back(-f);
      f = std::nextafter(f, std::numeric_limits<float>::infinity());
    }
    // The loop above left f four steps past the power, so it is set again before walking down.
    // Near 1e-45 the walk reaches 0 and stays there, which ReferenceShortest accepts.
    f = static_cast<float>(std::pow(10.0, k));
    for (int step = 0; step < 4; ++step) {
      f = std::nextafter(f, 0.0F);
      values.push_back(f);
    }
  }
  return values;
}

TEST(SingleToTextReference, AgreesWithPrintfOnRandomAndBoundaryFloats) {
  std::vector<float> values = BoundaryFloats();
  std::mt19937 rng(20261222);
  for (int i = 0; i < 2'000'000; ++i) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    // Random bit patterns spread evenly over all exponents, subnormals included, but some are
    // infinities or NaNs. Those print without an 'e', which ReferenceShortest needs.
    if (std::isfinite(f)) values.push_back(f);
  }
  int mismatches = 0;
  for (float f : values) {
    const std::string expected = ReferenceShortest(f, 7, 6);
    // The counter grows only when the texts differ, and only the first five differences are
    // printed; the check after the loop still sees the full count.
    if (SingleToText(f) != expected && ++mismatches <= 5) {
      ADD_FAILURE() << std::hexfloat << f << ": " << SingleToText(f) << " != " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(DoubleToTextReference, AgreesWithPrintfOnRandomDoubles) {
  std::mt19937_64 rng(20261223);
  int mismatches = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const double d = std::bit_cast<double>(static_cast<std::uint64_t>(rng()));
    if (!std::isfinite(d)) continue;
    const std::string expected = ReferenceShortest(d, 15, 14);
    if (DoubleToText(d) != expected && ++mismatches <= 5) {
      ADD_FAILURE() << std::hexfloat << d << ": " << DoubleToText(d) << " != " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ReadLeadingNumberReference, AgreesWithStrtodOnDecimalTexts) {
  std::mt19937 rng(20261224);
  auto digits = [&rng](int maxCount) {
    std::string s(static_cast<std::size_t>(rng() % static_cast<unsigned>(maxCount + 1)), '0');
    for (char& ch : s) ch = static_cast<char>('0' + rng() % 10);
    return s;
  };
  int mismatches = 0;
  for (int i = 0; i < 500'000; ++i) {
    std::string text;
    if (rng() % 3 == 0) text += rng() % 2 ? "-" : "+";
    std::string mantissa = digits(25);
    if (rng() % 2) mantissa.append(".").append(digits(25));
    // An empty mantissa or a lone "." is no number to strtod, so such texts are skipped.
    if (mantissa.find_first_of("0123456789") == std::string::npos) continue;
    text += mantissa;
    if (rng() % 2) {
      // Exponents run from -350 to 350, past both ends of the double range, so overflow to
      // infinity and underflow to zero are compared too.
      const int exponent = static_cast<int>(rng() % 701) - 350;
      text.append(rng() % 2 ? "e" : "E").append(std::to_string(exponent));
    }
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = ReadLeadingNumber(text);
    // Comparing bits instead of values also tells -0 from 0.
    if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(expected) &&
        ++mismatches <= 5) {
      ADD_FAILURE() << text << ": " << got << " != " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kelvora
