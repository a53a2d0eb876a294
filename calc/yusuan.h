#pragma once

// YuSuan: the four pricing formulas of the cost sheet.
//
//   usage text, unit-price text --CalcLineCost--> line cost text ("0.00")
//   total cost, margin % --CalcMarginPrice--> margin price
//   margin price, tax % --CalcTaxedPrice--> home quotation (RMB)
//   home quotation, exchange rate --CalcForeignPrice--> foreign quotation
//   total cost, home quotation, tax % --CalcMarginAtPrice--> margin %
//
// The last three take and give singles and compute in double precision in
// between. Each rounds its result to whole cents through TwoDecimalSingle, so
// a figure is always rounded from the digits a reader of it would see.
// Every formula is pure; a numeric error is thrown as NumericError.

#include <string>
#include <string_view>

namespace kelvora::YuSuan {

// FormatTwoDecimals(ReadLeadingNumber(usage) x ReadLeadingNumber(price)),
// the usage read first. Throws kOverflow when the product is not finite
// (beyond the double range, or infinity x 0).
// Examples: ("12.5kg", "45") -> "562.50", ("", "45") -> "0.00",
// ("2", "45") -> "90.00".
std::string CalcLineCost(std::string_view usage, std::string_view price);

// The price p at which margin % of p is gross margin on cost:
//   q = cost / ((100 - margin) x 0.01), in doubles, with 0.01 the double
//   nearest to it; q is cut to 15 significant digits (DoubleToText, read
//   back) and then rounded to cents by TwoDecimalSingle.
// Throws kOverflow for an infinite argument or a result beyond the single
// range; at margin exactly 100, kDivisionByZero (kOverflow when cost is 0).
// Examples: (100, 35) -> 153.85f, (100, 99) -> 10000, (100, 120) -> -500,
// (100, -20) -> 83.33f.
float CalcMarginPrice(float cost, float margin);

// (tax + 100) x price / 100 in doubles in exactly this order, narrowed to a
// single, then rounded to cents from its 7-digit text.
// Throws kOverflow for an infinite tax or a result beyond the single range.
// Examples: (153.85f, 17) -> 180, (1.5, 17) -> 1.76f, (p, -100) -> 0.
float CalcTaxedPrice(float price, float tax);

// quote / rate in doubles, narrowed to a single, rounded to cents; 0 at once
// when the rate is not greater than 0 (the quote is not looked at).
// Throws kOverflow, for a positive rate, when either argument is infinite or
// the quotient is beyond the single range.
// Examples: (180, 6.9f) -> 26.09f, (-180, 6.9f) -> -26.09f, (x, 0) -> 0,
// (0.02f, 6.9f) -> 0.
float CalcForeignPrice(float quote, float rate);

// The margin % that a fixed home quotation (RMB, with tax) earns on a
// total cost: the margin that CalcMarginPrice and CalcTaxedPrice, solved
// backwards, would have to be given to arrive at that quotation. In doubles:
//   net    = quote x 100 / (tax + 100)        (CalcTaxedPrice undone)
//   margin = 100 - cost / (net x 0.01)        (CalcMarginPrice undone)
// so margin = 100 - cost x (tax + 100) / quote, the share of the price
// before tax that is left above the cost. Nothing is rounded: the sheet
// rounds its prices to cents, so a whole range of margins gives one
// quotation, and this is the one that gives it before any rounding. Typed
// into TxtMlv, it gives `quote` back wherever some margin does.
// Throws kOverflow for an infinite argument or result, kDivisionByZero at
// tax exactly -100 or a quote of 0 (kOverflow when the other is 0 as well).
// Examples: (100, 180, 17) -> 35, (100, 100, 0) -> 0, (100, 50, 0) -> -100,
// (0, 180, 17) -> 100.
double CalcMarginAtPrice(float cost, float quote, float tax);

}  // namespace kelvora::YuSuan
