/*
 * Does exact arithmetic on amounts held as strings of decimal digits counted in fen, and puts
 * totals into words. Text enters through Fen, which rejects anything but a non-negative
 * two-decimal figure; the digit helpers add, subtract, compare and divide; TwoDecimalsOf turns the
 * result back into text. The two functions that write totals in words use TotalFen instead, whose
 * fixed width lets them find each place by position. Input that can't be used gives an empty
 * optional rather than an exception.
 */
#include "document/amounts.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "calc/numeric_text.h"
#include "document/customer_quotation.h"
#include "sheet/fields.h"

namespace kelvora::document {
namespace {

// A whole number as its decimal digits, most significant first, without
// leading zeros ("" is zero).
using Digits = std::string;

// For a text of zeros only, the search finds nothing and the minimum erases the whole string,
// leaving "" as the one form of zero.
Digits Trimmed(Digits d) {
  d.erase(0, std::min(d.find_first_not_of('0'), d.size()));
  return d;
}

// Needs both numbers without leading zeros, because the longer one counts as larger: "0099" would
// come out above "100".
int Compare(const Digits& a, const Digits& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

Digits Add(const Digits& a, const Digits& b) {
  Digits sum;
  int carry = 0;
  // The loop goes on while a carry is left, so "999" + "1" gets its fourth digit.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int v = carry;
    if (i < a.size()) v += a[a.size() - 1 - i] - '0';
    if (i < b.size()) v += b[b.size() - 1 - i] - '0';
    sum += static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  std::reverse(sum.begin(), sum.end());
  return Trimmed(sum);
}

// a - b, for a >= b.
Digits Subtract(const Digits& a, const Digits& b) {
  // Works from the lowest digit up: in "1000" - "1" each 0 borrows and becomes 9, giving "0999",
  // trimmed to "999". A borrow left over at the top is dropped, so the result is meaningless if a
  // is below b.
  Digits difference = a;
  int borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char& d = difference[a.size() - 1 - i];
    int v = d - '0' - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    borrow = v < 0;
    if (borrow) v += 10;
    d = static_cast<char>('0' + v);
  }
  return Trimmed(difference);
}

// The quotient of a by b (b not zero), rounded down.
Digits Divide(const Digits& a, const Digits& b) {
  Digits quotient;
  Digits rest;
  for (const char c : a) {
    // Long division: the rest is below b before each digit is brought down, so at most nine
    // subtractions follow and q stops at '9'. For "1234" by "12" the digits are 0, 1, 0, 2,
    // trimmed to "102". A zero b would keep the inner loop running forever.
    rest = Trimmed(rest + c);
    char q = '0';
    while (Compare(rest, b) >= 0) {
      rest = Subtract(rest, b);
      ++q;
    }
    quotient += q;
  }
  return Trimmed(quotient);
}

// The fen of a two-decimal amount, grouped or not: "1,234.50" -> "123450";
// nothing for any other text.
std::optional<Digits> Fen(std::string_view amount) {
  Digits fen;
  // Exactly two digits must follow the first point and at least one character must stand before
  // it, so ".50" and "5.0" are refused. A minus sign or a second point fails in the loop below.
  const std::size_t point = amount.find('.');
  if (point == std::string_view::npos || point == 0 || point + 3 != amount.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < amount.size(); ++i) {
    const char c = amount[i];
    if (c >= '0' && c <= '9') {
      fen += c;
    } else if (!(c == '.' && i == point) && !(c == ',' && i > 0 && i < point)) {
      return std::nullopt;
    }
  }
  // Grouped, if at all, by thousands.
  if (amount.find(',') != std::string_view::npos &&
      Grouped(fen.substr(0, fen.size() - 2) + "." + fen.substr(fen.size() - 2)) != amount) {
    // Regrouping the digits must reproduce the text: "12,34.50" would be "1,234.50" and is
    // refused.
    return std::nullopt;
  }
  // Trimmed last, because the grouping check needs the digits as typed. "0.00" becomes "".
  return Trimmed(fen);
}

// Dereferenced unchecked, so kLargestTotal must stay a text that Fen accepts.
const Digits kLargestFen = *Fen(kLargestTotal);

std::string TwoDecimalsOf(const Digits& fen) {
  // Padding to three digits guarantees one before the point: "" gives "0.00" and "5" gives "0.05".
  const Digits padded = Digits(fen.size() < 3 ? 3 - fen.size() : 0, '0') + fen;
  const std::size_t point = padded.size() - 2;
  return padded.substr(0, point) + "." + padded.substr(point);
}

// The fen of a total up to the largest, 20 digits with leading zeros.
std::optional<Digits> TotalFen(std::string_view total) {
  const auto fen = Fen(total);
  if (!fen || Compare(*fen, kLargestFen) > 0) return std::nullopt;
  // The size difference can't go negative, as a longer number was refused above. The padded result
  // no longer suits Compare.
  return Digits(kLargestFen.size() - fen->size(), '0') + *fen;
}

}  // namespace

std::optional<std::string> PriceFigure(std::string_view text) {
  if (!ReadWholeNumber(text)) return std::nullopt;
  std::string figure = FormatTwoDecimals(text);
  // Tests only where the point stands, not the sign; AboveZero is what turns negative figures
  // down.
  const std::size_t point = figure.find('.');
  if (point == std::string::npos || point + 3 != figure.size()) return std::nullopt;
  return figure;
}

// Judges by characters alone: one digit from 1 to 9 and no leading minus suffice, so "0.01" passes
// and "0.00" doesn't.
bool AboveZero(std::string_view twoDecimals) {
  return !twoDecimals.empty() && twoDecimals.front() != '-' &&
         twoDecimals.find_first_of("123456789") != std::string_view::npos;
}

std::optional<std::string> Sum(const std::vector<std::string>& amounts) {
  Digits sum;
  for (const std::string& amount : amounts) {
    const auto fen = Fen(amount);
    if (!fen) return std::nullopt;
    sum = Add(sum, *fen);
    // Checking after each addition is enough, since Fen admits no negative amount that could bring
    // the sum down again. An empty list sums to "0.00".
    if (Compare(sum, kLargestFen) > 0) return std::nullopt;
  }
  return TwoDecimalsOf(sum);
}

std::optional<NetAndTax> SplitTax(std::string_view total, std::string_view taxRate) {
  const auto fen = Fen(total);
  const auto rate = ReadWholeNumber(taxRate);
  if (!fen || !rate) return std::nullopt;
  // The rate is 0.digits x 10^point percent, 0 or above.
  Digits digits = rate->decimal.digits;
  // Dropping trailing zeros keeps the value, as the digits follow a decimal point, and leaves ""
  // for a zero rate. That case returns before the sign is tested, so a negative zero counts as
  // zero.
  digits.erase(std::min(digits.find_last_not_of('0') + 1, digits.size()));
  const std::int64_t point = rate->decimal.point;
  if (digits.empty()) return NetAndTax{TwoDecimalsOf(*fen), "0.00"};
  if (rate->decimal.negative) return std::nullopt;
  // No total of up to 10^21 fen is moved by half a fen by a rate below
  // 10^-30, and none is left a fen by one from 10^30 on.
  if (point < -30) return NetAndTax{TwoDecimalsOf(*fen), "0.00"};
  // These two returns also bound the zeros appended below to at most 32 more than the rate has
  // digits.
  if (point > 30) return NetAndTax{"0.00", TwoDecimalsOf(*fen)};
  // rate / 100 = digits x 10^shift, so
  // net = fen / (1 + digits x 10^shift) = numerator / denominator, halves up:
  // (2 x numerator + denominator) / (2 x denominator).
  const std::int64_t shift = point - static_cast<std::int64_t>(digits.size()) - 2;
  // Traced for "113.00" at 13: digits "13" and point 2 give shift -2, so the numerator is 1130000
  // and the denominator 100 + 13 = 113. Then (2260000 + 113) / 226, rounded down, is 10000 fen. At
  // 1000 percent, digits "1" and point 4 give shift 1 and the denominator is 1 + 10 = 11.
  const auto zeros = static_cast<std::size_t>(shift < 0 ? -shift : shift);
  const Digits numerator = shift < 0 ? *fen + Digits(zeros, '0') : *fen;
  Digits power(zeros + 1, '0');  // 10^zeros
  power.front() = '1';
  const Digits denominator = shift < 0 ? Add(power, digits) : Add("1", digits + Digits(zeros, '0'));
  const Digits net =
      Divide(Add(Add(numerator, numerator), denominator), Add(denominator, denominator));
  // Tax is taken as the difference, not rounded on its own, so the two parts add up to the total.
  // The net never exceeds the total, as Subtract requires.
  return NetAndTax{TwoDecimalsOf(net), TwoDecimalsOf(Subtract(*fen, net))};
}

std::optional<std::string> ChineseCapitals(std::string_view total) {
  const auto fen = TotalFen(total);
  if (!fen) return std::nullopt;
  std::string words;
  bool zeros = false;  // a run of zeros since the last digit written
  // Writes one digit at its place; false for a zero, which is said as 零
  // only before the next digit written.
  const auto digit = [&](char c, std::string_view place) {
    static constexpr std::array<std::string_view, 10> kDigit{"零", "壹", "贰", "叁", "肆",
                                                             "伍", "陆", "柒", "捌", "玖"};
    if (c == '0') {
      // Zeros before the first written digit are padding or an empty whole part and stay unsaid,
      // so "0.50" starts directly with 伍角.
      zeros = !words.empty();
      return false;
    }
    if (zeros) words += kDigit[0];
    zeros = false;
    words.append(kDigit[static_cast<std::size_t>(c - '0')]).append(place);
    return true;
  };
  // A whole number: what lies above 10^8 counted in 亿, above 10^4 in 万.
  // True when a digit was written.
  const auto whole = [&](const auto& self, std::string_view n) -> bool {
    // Splits at the largest unit first and recurses on both halves. A 19-digit whole part splits
    // into 11 and 8 digits, and the 11 into 3 and 8, which is how 亿亿 arises.
    for (const auto& [size, unit] : {std::pair{8, "亿"}, std::pair{4, "万"}}) {
      const auto cut = static_cast<std::size_t>(size);
      if (n.size() > cut) {
        const bool high = self(self, n.substr(0, n.size() - cut));
        if (high) words += unit;
        // 万位 or 亿位 0 and 千位 not: no 零 between them (壹拾万柒仟).
        if (high && n[n.size() - cut] != '0') zeros = false;
        // The recursive call must stay on the left of ||: with high first, a true value would skip
        // it and lose the lower digits.
        return self(self, n.substr(n.size() - cut)) || high;
      }
    }
    static constexpr std::array<std::string_view, 4> kPlace{"仟", "佰", "拾", ""};
    bool any = false;
    // |= evaluates digit for every character, which a short-circuiting || would not. The index
    // lines a group shorter than four up with its lowest places.
    for (std::size_t i = 0; i < n.size(); ++i) any |= digit(n[i], kPlace[4 - n.size() + i]);
    return any;
  };
  if (whole(whole, std::string_view(*fen).substr(0, fen->size() - 2))) words += "元";
  // A zero here writes nothing but is remembered, so "7824.06" goes on with 零陆分 after 元.
  digit((*fen)[fen->size() - 2], "角");
  if (!digit(fen->back(), "分")) words += "整";
  return words;
}

std::optional<std::string> EnglishWords(std::string_view total, std::string_view currency) {
  static constexpr std::array<std::string_view, 20> kOnes{
      "ZERO",     "ONE",     "TWO",     "THREE",     "FOUR",     "FIVE",    "SIX",
      "SEVEN",    "EIGHT",   "NINE",    "TEN",       "ELEVEN",   "TWELVE",  "THIRTEEN",
      "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
  static constexpr std::array<std::string_view, 10> kTens{
      "", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
  // Seven groups of three hold 21 digits; the 19 whole digits from TotalFen get two zeros in
  // front. A larger kLargestTotal needs more entries here, or the padding length would wrap below
  // zero.
  static constexpr std::array<std::string_view, 7> kScale{
      "QUINTILLION", "QUADRILLION", "TRILLION", "BILLION", "MILLION", "THOUSAND", ""};
  const auto fen = TotalFen(total);
  if (!fen) return std::nullopt;
  // Below a thousand: "ONE HUNDRED THIRTY-THREE".
  const auto below = [&](int n) {
    std::string words;
    if (n >= 100) {
      words.append(kOnes[static_cast<std::size_t>(n / 100)]).append(" HUNDRED");
      n %= 100;
      if (n > 0) words += ' ';
    }
    if (n >= 20) {
      words.append(kTens[static_cast<std::size_t>(n / 10)]);
      if (n % 10 > 0) words.append("-").append(kOnes[static_cast<std::size_t>(n % 10)]);
    } else if (n > 0 || words.empty()) {
      words.append(kOnes[static_cast<std::size_t>(n)]);
    }
    return words;
  };
  // The whole units in groups of three digits.
  const std::string whole =
      std::string(kScale.size() * 3 + 2 - fen->size(), '0') + fen->substr(0, fen->size() - 2);
  std::string units;
  for (std::size_t g = 0; g < kScale.size(); ++g) {
    const int n =
        (whole[g * 3] - '0') * 100 + (whole[g * 3 + 1] - '0') * 10 + (whole[g * 3 + 2] - '0');
    // Empty groups are skipped together with their scale word, so 1000001 reads "ONE MILLION ONE".
    if (n == 0) continue;
    if (!units.empty()) units += ' ';
    units += below(n);
    if (!kScale[g].empty()) units.append(" ").append(kScale[g]);
  }
  // With no whole units the amount still needs a number: "0.50" reads "ZERO AND CENTS FIFTY".
  if (units.empty()) units = kOnes[0];
  const int cents = ((*fen)[fen->size() - 2] - '0') * 10 + (fen->back() - '0');
  std::string words = "SAY " + std::string(currency) + " " + units;
  if (cents > 0) words += " AND CENTS " + below(cents);
  return words + " ONLY";
}

std::string CurrencyInWords(std::string_view typed) {
  struct Named {
    std::string_view code;
    std::string_view words;
  };
  static constexpr std::array<Named, 5> kNames{{
      {"USD", "US DOLLARS"},
      {"HKD", "HONG KONG DOLLARS"},
      {"EUR", "EUROS"},
      {"CNY", "CHINESE YUAN"},
      {"TWD", "NEW TAIWAN DOLLARS"},
  }};
  // A name from the lists is first mapped to its code, then the code to its words. Text that
  // matches no name is tried as a code itself.
  std::string_view code = typed;
  if (typed == kStartCurrency.name) code = kStartCurrency.code;
  for (const Currency& c : kCurrencies) {
    if (c.name == typed) code = c.code;
  }
  for (const Named& n : kNames) {
    if (n.code == code) return std::string(n.words);
  }
  std::string words(typed);
  for (char& c : words) {
    // Only a to z change, so the bytes of other scripts in UTF-8 pass through intact.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return words;
}

std::string CreditCodeProblem(std::string_view code) {
  static constexpr std::string_view kCharacters = "0123456789ABCDEFGHJKLMNPQRTUWXY";
  // Each weight is three times the one before, modulo 31, the number of permitted characters.
  static constexpr std::array<int, 17> kWeights{1,  3,  9,  27, 19, 26, 16, 17, 20,
                                                29, 25, 13, 8,  24, 10, 30, 28};
  if (code.empty()) return {};
  if (code.size() != 18) return "统一社会信用代码须是 18 位";
  int sum = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const std::size_t value = kCharacters.find(code[i]);
    if (value == std::string_view::npos) {
      return "统一社会信用代码的第 " + std::to_string(i + 1) +
             " 位须是数字或 I、O、S、V、Z 以外的大写字母";
    }
    // The 18th character must be a permitted one but stays out of the sum it is compared with.
    if (i < kWeights.size()) sum += static_cast<int>(value) * kWeights[i];
  }
  // For a sum of 40, 40 % 31 = 9 and 31 - 9 = 22, which is N. The outer % 31 turns 31 into 0 when
  // the sum is a multiple of 31; without it the index would run past the last character.
  const char check = kCharacters[static_cast<std::size_t>((31 - sum % 31) % 31)];
  if (code.back() != check) {
    return "统一社会信用代码的校验码不符（按前 17 位应为“" + std::string(1, check) + "”）";
  }
  return {};
}

std::string Grouped(std::string_view twoDecimals) {
  std::string out;
  std::string_view digits = twoDecimals;
  if (!digits.empty() && digits.front() == '-') {
    out += '-';
    digits.remove_prefix(1);
  }
  // Without a point the whole text is grouped as units.
  const std::size_t point = std::min(digits.find('.'), digits.size());
  for (std::size_t i = 0; i < point; ++i) {
    // A comma goes in where a multiple of three digits remains before the point: in "1234.50" that
    // is before the 2.
    if (i > 0 && (point - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  out.append(digits.substr(point));
  return out;
}

std::string Times(std::int64_t quantity, std::string_view price) {
  // The sign is set aside and the point dropped, so the price counts as whole hundredths. The
  // quantity must not be negative, since it is cast to unsigned below.
  const bool negative = !price.empty() && price.front() == '-';
  std::string digits;
  for (const char c : price) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // Schoolbook multiplication by a number below 10^18: exact.
  std::string reversed;  // the product's digits, lowest first
  std::uint64_t carry = 0;
  const auto q = static_cast<std::uint64_t>(quantity);
  for (std::size_t i = digits.size(); i-- > 0;) {
    // With q below 10^18 the carry stays below q, so v is under 10^19 and fits in 64 bits. For 3 x
    // "133.48" the digits come out as 4, 4, 0, 0, 4, read backwards as "400.44".
    const std::uint64_t v = static_cast<std::uint64_t>(digits[i] - '0') * q + carry;
    reversed += static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  for (; carry > 0; carry /= 10) reversed += static_cast<char>('0' + carry % 10);
  while (reversed.size() < 3) reversed += '0';
  while (reversed.size() > 3 && reversed.back() == '0') reversed.pop_back();
  // Keeps a negative price times zero from being written as "-0.00".
  const bool zero = reversed.find_first_not_of('0') == std::string::npos;
  std::string product;
  if (negative && !zero) product += '-';
  for (std::size_t i = reversed.size(); i-- > 0;) {
    product += reversed[i];
    if (i == 2) product += '.';
  }
  return product;
}

}  // namespace kelvora::document
