#pragma once

// The sums and words under the customer's lines, exact: every amount is a
// two-decimal text ("1,234.50" or "1234.50"), added and divided in decimal
// digits, never in binary floating point.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::document {

// The largest total a document states, in figures and in words: 21 digits,
// 9,999,999,999,999,999,999.99.
inline constexpr std::string_view kLargestTotal = "9999999999999999999.99";

// A price as the page shows it: the text as a two-decimal figure
// ("562.50"), or nothing when it is no number the sheet reads whole or lies
// beyond the double range.
std::optional<std::string> PriceFigure(std::string_view text);
// A two-decimal figure above zero: what a customer may be asked to pay.
bool AboveZero(std::string_view twoDecimals);

// The sum of two-decimal amounts, ungrouped ("7824.06"), or nothing when it
// is above kLargestTotal or an amount is no two-decimal figure of its own.
std::optional<std::string> Sum(const std::vector<std::string>& amounts);

// The part of a total with tax that is not tax, at `taxRate` percent (a
// number as the sheet reads one whole, not below 0): total / (1 + rate),
// to the fen, halves up; and the tax, total - that part. Both ungrouped.
// ("113.00", "13") -> {"100.00", "13.00"}; nothing for a rate that is no
// number or below zero.
struct NetAndTax {
  std::string net;
  std::string tax;
};
std::optional<NetAndTax> SplitTax(std::string_view total, std::string_view taxRate);

// A total up to kLargestTotal in Chinese capitals, as 《正确填写票据和结算
// 凭证的基本规定》 writes it: 拾 always with its digit (壹拾), one 零 for
// every run of zeros between two digits written (also between 元 and 角,
// and between 元 and 分) but for zeros that end at 万位 or 亿位 before a
// 千位 that is not 0 (the rules leave both to the writer; these are the
// first forms of their examples: 壹仟陆佰捌拾元零叁角贰分,
// 壹拾万柒仟元零伍角叁分), and 整 after 元 or 角 when there are no fen.
// Above 仟万亿 the count goes on in 亿: 10^16 is 壹亿亿.
// "7824.06" -> "柒仟捌佰贰拾肆元零陆分", "10.00" -> "壹拾元整",
// "0.50" -> "伍角整"; nothing beyond kLargestTotal.
std::optional<std::string> ChineseCapitals(std::string_view total);

// A total up to kLargestTotal in English words, for the currency named in
// capitals: ("1133.91", "US DOLLARS") -> "SAY US DOLLARS ONE THOUSAND ONE
// HUNDRED THIRTY-THREE AND CENTS NINETY-ONE ONLY"; without cents "... ONLY"
// after the whole units.
std::optional<std::string> EnglishWords(std::string_view total, std::string_view currency);

// The currency in English words as the words of a total name it: "美元" or
// "USD" -> "US DOLLARS"; a currency no list knows in its own letters, in
// capitals.
std::string CurrencyInWords(std::string_view typed);

// What is wrong with a 统一社会信用代码 (GB 32100: 18 characters of
// 0-9 and the capitals but I, O, S, V, Z, the last a check character of the
// 17 before it), or the empty text for a right code and for none.
std::string CreditCodeProblem(std::string_view code);

}  // namespace kelvora::document
