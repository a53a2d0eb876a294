#pragma once

// Numeric text: the only bridges between a field's text and a number.
//
// Every figure of the cost sheet lives as the text of a field. A step reads a
// figure with ReadLeadingNumber, computes in double precision (the pricing
// formulas narrow to single precision with NarrowToSingle), and writes the
// result back with FormatTwoDecimals (costs and totals, "0.00") or
// SingleToText (quotations, shortest form). TwoDecimalSingle rounds a result
// to whole cents the way a reader of its two-decimal text would.
//
// Number style, fixed and independent of the host's regional settings:
//  - texts are UTF-8; output is always ASCII;
//  - the decimal separator is "."; digits are never grouped;
//  - the exponent marker is E or e (not D);
//  - full-width forms typed through a Chinese input method count as their
//    ASCII forms: the digits U+FF10..U+FF19, U+FF0E (point), U+FF0B (plus),
//    U+FF0D (minus), U+FF25 and U+FF45 (exponent marker); the ideographic
//    space U+3000 counts as a blank;
//  - no operation refuses a text: bytes that are not UTF-8 simply do not fit
//    the number grammar.
//
// All functions are pure, keep no state, touch no locale and never change the
// floating-point environment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora {

// Reads the number at the start of a text and ignores whatever follows it.
//  1. Every blank (U+0020, U+3000), tab and line feed is dropped, wherever it
//     stands, also between digits.
//  2. "&H" (any case) then the longest run of hexadecimal digits, or "&O" and
//     the longest run of octal digits: up to FFFF the run is a 16-bit two's
//     complement integer, up to FFFFFFFF a 32-bit one, beyond that +infinity.
//     Leading zeros do not count (&H0000FFFF is -1); an empty run is 0.
//  3. Otherwise: [+|-] digits [. digits] [(E|e) [+|-] digits]. An exponent
//     marker with no digit after it is not part of the number; a second "."
//     ends it. With no digit in the mantissa the result is 0.
//  4. The result is the double nearest to the decimal read (ties to even).
//     Beyond the double range it is the infinity of its sign; below it, the
//     nearest double (zero of its sign when nothing is nearer).
// Examples: "12.5kg" -> 12.5, " 1 2.5" -> 12.5, "" -> 0, "-.5" -> -0.5,
// "1.5E+2x" -> 150, "1e" -> 1, "3.2.1" -> 3.2, "1,234.5" -> 1,
// "&HFFFF" -> -1, "&HFFFFF" -> 1048575, "&O17" -> 15, "1e400" -> +inf.
// Linear time in the text; constant extra space.
double ReadLeadingNumber(std::string_view text);

// A decimal number as it was written: value = 0.digits x 10^point, negative
// when sign is "-". Leading zeros are dropped, so digits is empty for zero.
// Only the first kMaxDigits significant digits are kept; `more` tells that a
// nonzero digit was dropped behind them. That is enough for every use: two
// decimals of any finite double need at most 311 digits, and the correctly
// rounded double of a decimal depends on at most 768.
struct DecimalDigits {
  static constexpr std::size_t kMaxDigits = 800;

  bool negative = false;
  std::string digits;
  std::int64_t point = 0;
  bool more = false;
};

struct WholeNumber {
  double value = 0;       // the double nearest to the number, as ReadLeadingNumber reads it
  DecimalDigits decimal;  // its digits exactly as written
};

// Reads a text only when the whole of it is a number: blanks (U+0020,
// U+3000) around it, and between them exactly
//   [+|-] digits-with-at-most-one-"." (at least one digit) [(E|e) [+|-] digits].
// No digit grouping, no trailing sign, no parentheses, no currency sign, no
// &H/&O. Anything else, and the empty text, is no number.
// Examples: " 12.5 " -> 12.5, "1e3" -> 1000, ".5" -> 0.5, "5." -> 5,
// "12.5kg" -> none, "1 2" -> none, "1,234" -> none, "" -> none.
std::optional<WholeNumber> ReadWholeNumber(std::string_view text);

// The text with each full-width form that the number grammar counts as
// its ASCII form written in that form, exactly as the readers above fold
// them: the digits U+FF10..U+FF19, U+FF0E (point), U+FF0B (plus), U+FF0D
// (minus), U+FF25 and U+FF45 (exponent marker), and the ideographic space
// U+3000 as a blank U+0020. Every other byte stays as it is.
// Examples: "QZ\uFF0D\uFF12 \uFF11\uFF0E\uFF10" -> "QZ-2 1.0",
// "\u3000" -> " ", "\uFF21" (full-width A) -> unchanged, "\xFF" -> unchanged.
std::string FoldNumberForms(std::string_view text);

// Writes a number with exactly two decimals ("0.00"), rounding halves away
// from zero on the decimal digits a reader sees:
//  - a double is rounded from its DoubleToText digits (15 significant),
//  - a single from its SingleToText digits (7 significant),
//  - a text from its digits exactly as written, when ReadWholeNumber accepts
//    it; any other text is given back unchanged, and so is a number beyond
//    the double range (it would need an unbounded count of digits).
// A negative number that rounds to zero is written 0.00, without a sign.
// Examples: 0 -> "0.00", 0.125 -> "0.13", -0.125 -> "-0.13", the double
// 1.005 -> "1.01", 1e20 -> "100000000000000000000.00", text "12.5kg" ->
// "12.5kg", text " 7 " -> "7.00", text "1e-999999999" -> "0.00".
// A non-finite double or single (which no step ever formats) is written as
// the text that SingleToText/DoubleToText give it.
std::string FormatTwoDecimals(double value);
std::string FormatTwoDecimals(float value);
std::string FormatTwoDecimals(std::string_view text);

// Writes a single in its shortest form: the exact value rounded to 7
// significant digits (an exact halfway case rounds half to even), trailing
// fraction zeros dropped; the plain form for decimal exponents -4..6, else
// the exponent form d.ddddddE+XX. Zero and negative zero give "0".
// Examples: 180 -> "180", 26.09f -> "26.09", 1234567.25 -> "1234567",
// 18000000 -> "1.8E+07", 12345678 -> "1.234568E+07", 0.00001f -> "1E-05".
// Non-finite values come out as "inf", "-inf", "nan".
std::string SingleToText(float value);

// As SingleToText with 15 significant digits and the plain form for decimal
// exponents -4..14.
// Examples: 1234567.25 -> "1234567.25", 100 / 0.65 -> "153.846153846154",
// 1e15 -> "1E+15", 18000000 -> "18000000".
std::string DoubleToText(double value);

// The single nearest to a double, ties to even; beyond the single range the
// infinity of its sign. Examples: 6.9 -> 6.900000095367431640625,
// 153.85 -> 153.850006103515625, 1e39 -> +inf.
float NarrowToSingle(double value);

// The single nearest (ties to even) to the decimal that FormatTwoDecimals
// writes for the value: how each pricing formula rounds to whole cents.
// Throws NumericError(kOverflow) when that decimal lies beyond the single
// range, or the value is not finite.
// Examples: 153.846153846154 -> 153.850006103515625, 180.0045f -> 180.
float TwoDecimalSingle(double value);
float TwoDecimalSingle(float value);

}  // namespace kelvora
