#include "calc/numeric_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "calc/numeric_error.h"

namespace kelvora {
namespace {

constexpr int kEnd = -1;

// One character of a number text in its ASCII meaning, and how many bytes
// it takes. Full-width digits, signs, point and exponent markers count as
// their ASCII forms and the ideographic space as a blank; any other byte at
// or above 0x80 is 0, which fits nothing in the number grammar.
struct Unit {
  int ch;
  std::size_t width;
};

// The ideographic space U+3000 in UTF-8: a blank wherever blanks count.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool IdeographicSpaceAt(std::string_view s, std::size_t i) {
  return s.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0;
}

Unit Decode(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  if (IdeographicSpaceAt(s, i)) return {' ', kIdeographicSpace.size()};
  if (i + 2 < s.size()) {
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    const auto b2 = static_cast<unsigned char>(s[i + 2]);
    if (b == 0xEF && b1 == 0xBC) {
      if (b2 >= 0x90 && b2 <= 0x99) return {'0' + (b2 - 0x90), 3};  // U+FF10..U+FF19
      switch (b2) {
        case 0x8B:
          return {'+', 3};  // U+FF0B
        case 0x8D:
          return {'-', 3};  // U+FF0D
        case 0x8E:
          return {'.', 3};  // U+FF0E
        case 0xA5:
          return {'E', 3};  // U+FF25
        default:
          break;
      }
    }
    if (b == 0xEF && b1 == 0xBD && b2 == 0x85) return {'e', 3};  // U+FF45
  }
  return {0, 1};
}

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// Walks a text one normalised character at a time. With `dropBlanks` every
// blank, tab and line feed is passed over wherever it stands.
class Reader {
 public:
  Reader(std::string_view text, bool dropBlanks) : text_(text), dropBlanks_(dropBlanks) {}

  int Peek() {
    while (pos_ < text_.size()) {
      const Unit u = Decode(text_, pos_);
      if (dropBlanks_ && (u.ch == ' ' || u.ch == '\t' || u.ch == '\n')) {
        pos_ += u.width;
        continue;
      }
      width_ = u.width;
      return u.ch;
    }
    width_ = 0;
    return kEnd;
  }
  // Moves past the character that the last Peek returned.
  void Advance() { pos_ += width_; }
  std::size_t Position() const { return pos_; }
  void Rewind(std::size_t pos) { pos_ = pos; }
  bool AtEnd() { return Peek() == kEnd; }

 private:
  std::string_view text_;
  bool dropBlanks_;
  std::size_t pos_ = 0;
  std::size_t width_ = 0;
};

// Far beyond any exponent that can matter for a double, and small enough that
// adding a digit count of any text cannot overflow.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

// [+|-] digits [. digits] [(E|e) [+|-] digits], as far as the text fits.
// Returns false when the mantissa holds no digit.
bool ScanDecimal(Reader& r, DecimalDigits& out) {
  int c = r.Peek();
  if (c == '+' || c == '-') {
    out.negative = c == '-';
    r.Advance();
    c = r.Peek();
  }
  bool anyDigit = false;
  auto keep = [&out](int digit) {
    if (out.digits.size() < DecimalDigits::kMaxDigits) {
      out.digits.push_back(static_cast<char>(digit));
    } else if (digit != '0') {
      out.more = true;
    }
  };
  for (; IsDigit(c); r.Advance(), c = r.Peek()) {
    anyDigit = true;
    if (out.digits.empty() && c == '0') continue;
    keep(c);
    ++out.point;
  }
  if (c == '.') {
    r.Advance();
    for (c = r.Peek(); IsDigit(c); r.Advance(), c = r.Peek()) {
      anyDigit = true;
      if (out.digits.empty() && c == '0') {
        --out.point;
        continue;
      }
      keep(c);
    }
  }
  if (!anyDigit) return false;

  if (c == 'E' || c == 'e') {
    const std::size_t marker = r.Position();
    r.Advance();
    c = r.Peek();
    bool negativeExponent = false;
    if (c == '+' || c == '-') {
      negativeExponent = c == '-';
      r.Advance();
      c = r.Peek();
    }
    if (!IsDigit(c)) {
      r.Rewind(marker);  // a marker with no digit is not part of the number
    } else {
      std::int64_t exponent = 0;
      for (; IsDigit(c); r.Advance(), c = r.Peek()) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
      }
      out.point += negativeExponent ? -exponent : exponent;
    }
  }
  if (out.digits.empty()) out.point = 0;
  return true;
}

double ToDouble(const DecimalDigits& d) {
  const double zero = d.negative ? -0.0 : 0.0;
  if (d.digits.empty()) return zero;
  const double inf = d.negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
  // 0.d x 10^point lies in [10^(point-1), 10^point).
  if (d.point > 400) return inf;
  if (d.point < -400) return zero;

  // "ddd[1]e<exp>": the kept digits as an integer, with one nonzero digit
  // standing in for whatever was dropped, so the rounding sees it.
  std::array<char, DecimalDigits::kMaxDigits + 32> buf;
  char* p = buf.data();
  for (char ch : d.digits) *p++ = ch;
  std::int64_t exponent = d.point - static_cast<std::int64_t>(d.digits.size());
  if (d.more) {
    *p++ = '1';
    --exponent;
  }
  *p++ = 'e';
  p = std::to_chars(p, buf.data() + buf.size(), exponent).ptr;

  double value = 0;
  const auto [end, ec] = std::from_chars(buf.data(), p, value);
  (void)end;
  if (ec == std::errc::result_out_of_range) return d.point > 0 ? inf : zero;
  return d.negative ? -value : value;
}

double ReadRadix(Reader& r, int radix) {
  std::uint64_t value = 0;
  bool tooLarge = false;
  for (int c = r.Peek();; r.Advance(), c = r.Peek()) {
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    if (!tooLarge) {
      value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
      tooLarge = value > 0xFFFF'FFFFu;
    }
  }
  if (tooLarge) return std::numeric_limits<double>::infinity();
  if (value <= 0xFFFFu) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The shortest form of a value at `precision` significant digits, plain for
// decimal exponents -4..precision-1, written as %.<precision>g does, with
// the exponent marker in capitals.
template <class T>
std::string ShortestText(T value, int precision) {
  if (value == 0) return "0";
  std::array<char, 64> buf;
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                 std::chars_format::general, precision);
  std::string text(buf.data(), res.ptr);
  for (char& ch : text) {
    if (ch == 'e') ch = 'E';
  }
  return text;
}

// The decimal digits that ShortestText writes for a finite value, taken from
// the scientific form with the same number of significant digits.
template <class T>
DecimalDigits DigitsOf(T value, int precision) {
  DecimalDigits d;
  if (value == 0) return d;
  std::array<char, 64> buf;
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                 std::chars_format::scientific, precision - 1);
  const char* p = buf.data();
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.digits.push_back(*p);
  }
  int exponent = 0;
  ++p;
  const bool negativeExponent = *p == '-';
  std::from_chars(p + 1, res.ptr, exponent);
  d.point = (negativeExponent ? -exponent : exponent) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Two decimals of a decimal number, halves away from zero. The caller makes
// sure the number is finite, so the text is at most a few hundred digits.
std::string TwoDecimalsOf(const DecimalDigits& d) {
  const std::int64_t kept = d.point + 2;  // digits of the number x 100, truncated
  if (d.digits.empty() || kept < 0) return "0.00";

  const auto len = static_cast<std::int64_t>(d.digits.size());
  std::string hundredths = d.digits.substr(0, static_cast<std::size_t>(std::min(kept, len)));
  if (kept > len) hundredths.append(static_cast<std::size_t>(kept - len), '0');
  if (kept < len && d.digits[static_cast<std::size_t>(kept)] >= '5') {
    auto it = hundredths.rbegin();
    for (; it != hundredths.rend() && *it == '9'; ++it) *it = '0';
    if (it == hundredths.rend()) {
      hundredths.insert(hundredths.begin(), '1');
    } else {
      ++*it;
    }
  }
  if (hundredths.find_first_not_of('0') == std::string::npos) return "0.00";

  if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
  std::string text;
  text.reserve(hundredths.size() + 2);
  if (d.negative) text.push_back('-');
  text.append(hundredths, 0, hundredths.size() - 2);
  text.push_back('.');
  text.append(hundredths, hundredths.size() - 2, 2);
  return text;
}

template <class T>
std::string FormatFloating(T value, int precision) {
  if (!std::isfinite(value)) return ShortestText(value, precision);
  return TwoDecimalsOf(DigitsOf(value, precision));
}

bool IsBlankAt(std::string_view s, std::size_t i, std::size_t& width) {
  if (s[i] == ' ') {
    width = 1;
    return true;
  }
  if (IdeographicSpaceAt(s, i)) {
    width = kIdeographicSpace.size();
    return true;
  }
  return false;
}

std::string_view TrimBlanks(std::string_view s) {
  std::size_t width = 0;
  while (!s.empty() && IsBlankAt(s, 0, width)) s.remove_prefix(width);
  for (;;) {
    if (!s.empty() && s.back() == ' ') {
      s.remove_suffix(1);
    } else if (s.size() >= kIdeographicSpace.size() &&
               IdeographicSpaceAt(s, s.size() - kIdeographicSpace.size())) {
      s.remove_suffix(kIdeographicSpace.size());
    } else {
      return s;
    }
  }
}

float ParseSingle(const std::string& twoDecimals) {
  float value = 0;
  const auto res =
      std::from_chars(twoDecimals.data(), twoDecimals.data() + twoDecimals.size(), value);
  if (res.ec != std::errc()) RaiseOverflow();
  return value;
}

}  // namespace

double ReadLeadingNumber(std::string_view text) {
  Reader r(text, /*dropBlanks=*/true);
  if (r.Peek() == '&') {
    r.Advance();
    const int c = r.Peek();
    if (c == 'H' || c == 'h') {
      r.Advance();
      return ReadRadix(r, 16);
    }
    if (c == 'O' || c == 'o') {
      r.Advance();
      return ReadRadix(r, 8);
    }
    return 0;
  }
  DecimalDigits d;
  if (!ScanDecimal(r, d)) return 0;
  return ToDouble(d);
}

std::optional<WholeNumber> ReadWholeNumber(std::string_view text) {
  Reader r(TrimBlanks(text), /*dropBlanks=*/false);
  WholeNumber n;
  if (!ScanDecimal(r, n.decimal) || !r.AtEnd()) return std::nullopt;
  n.value = ToDouble(n.decimal);
  return n;
}

std::string FoldNumberForms(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Unit u = Decode(text, i);
    if (u.ch == 0 && static_cast<unsigned char>(text[i]) >= 0x80) {
      folded.push_back(text[i]);
      ++i;
      continue;
    }
    folded.push_back(static_cast<char>(u.ch));
    i += u.width;
  }
  return folded;
}

std::string FormatTwoDecimals(double value) {
  return FormatFloating(value, 15);
}

std::string FormatTwoDecimals(float value) {
  return FormatFloating(value, 7);
}

std::string FormatTwoDecimals(std::string_view text) {
  const auto number = ReadWholeNumber(text);
  if (!number || std::isinf(number->value)) return std::string(text);
  return TwoDecimalsOf(number->decimal);
}

std::string SingleToText(float value) {
  return ShortestText(value, 7);
}

std::string DoubleToText(double value) {
  return ShortestText(value, 15);
}

float NarrowToSingle(double value) {
  // From 2^128 - 2^103 on, a double rounds to the single infinity; the cast
  // itself is only defined below that.
  constexpr double kSingleOverflow = 3.4028235677973366e38;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (value >= kSingleOverflow) return kInf;
  if (value <= -kSingleOverflow) return -kInf;
  return static_cast<float>(value);
}

namespace {

// Each precision is written with its own digits, then read back as single.
template <typename Number>
float TwoDecimalSingleOf(Number value) {
  if (!std::isfinite(value)) RaiseOverflow();
  return ParseSingle(FormatTwoDecimals(value));
}

}  // namespace

float TwoDecimalSingle(double value) {
  return TwoDecimalSingleOf(value);
}

float TwoDecimalSingle(float value) {
  return TwoDecimalSingleOf(value);
}

}  // namespace kelvora
