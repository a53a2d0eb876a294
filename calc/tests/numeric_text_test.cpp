/*
 * Pins the number conversions to hand-worked results, mostly through tables of named cases that
 * one test body walks. Expected doubles and singles are nearly always compared exactly, because
 * the nearest representable value is part of what is promised. Reading comes first, then
 * two-decimal and shortest formatting, then narrowing to single, cent rounding and folding.
 * Several tests feed one function's output into another, so that written text is also shown to
 * read back or to format to itself. The cases share no mutable state and need no order.
 */
#include "calc/numeric_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "calc/numeric_error.h"

namespace kelvora {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ReadCase {
  const char* name;
  std::string_view text;
  double expected;
};

// Each name becomes part of a test name, so names must still differ once their punctuation is
// replaced. A literal is split where a digit follows a \x escape, since "\x85" and "2" written
// together would be read as one longer escape. The signed results follow from the width: &H8000 is
// 32768 - 65536 = -32768, and &O177777 is 65535 - 65536 = -1.
constexpr ReadCase kLeadingCases[] = {
    {"unit after the number", "12.5kg", 12.5},
    {"blanks inside are dropped", " 1 2.5", 12.5},
    {"tab and line feed are dropped", "2\t45\n7", 2457},
    {"blanks between digits", "2 45 7", 2457},
    {"empty text", "", 0},
    {"lone minus", "-", 0},
    {"lone point", ".", 0},
    {"lone plus", "+", 0},
    {"leading letter", "abc", 0},
    {"point then digits", "-.5", -0.5},
    {"plus sign", "+7", 7},
    {"exponent", "1e3", 1000},
    {"signed exponent then text", "1.5E+2x", 150},
    {"marker without digit", "1e", 1},
    {"marker and sign without digit", "1e+", 1},
    {"marker then letter", "2Ex", 2},
    {"second point ends the number", "3.2.1", 3.2},
    {"comma ends the number", "1,234.5", 1},
    {"hex", "&H1A", 26},
    {"hex lower case", "&h1a", 26},
    {"hex FFFF is 16-bit", "&HFFFF", -1},
    {"hex 8000 is 16-bit", "&H8000", -32768},
    {"hex above 16 bits", "&HFFFFF", 1048575},
    {"hex 32-bit", "&HFFFFFFFF", -1},
    {"hex 80000000", "&H80000000", -2147483648.0},
    {"leading zeros do not count", "&H0000FFFF", -1},
    {"hex beyond 32 bits", "&H100000000", kInf},
    {"empty hex run", "&H", 0},
    {"hex stops at non-digit", "&H1G5", 1},
    {"octal", "&O17", 15},
    {"octal stops at 8", "&O178", 15},
    {"octal 177777 is 16-bit", "&O177777", -1},
    {"ampersand alone", "&12", 0},
    {"blank inside the prefix", "& H1A", 26},
    {"nearest double", "6.9", 6.9},
    {"beyond the double range", "1e400", kInf},
    {"negative beyond the range", "-1e400", -kInf},
    {"below the range", "1e-400", 0},
    {"subnormal", "5e-324", 4.9406564584124654e-324},
    {"just above half the smallest subnormal", "2.4703282292062328e-324", 4.9406564584124654e-324},
    {"just below half the smallest subnormal", "2.4703282292062327e-324", 0},
    {"rounds down to the largest double", "1.7976931348623158e308", 1.7976931348623157e308},
    {"rounds up to infinity", "1.7976931348623159e308", kInf},
    {"huge exponent", "1e999999999", kInf},
    {"huge negative exponent", "1e-999999999", 0},
    {"exponent with many digits", "1e0000000000000000000000000000002", 100},
    {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", 12},
    {"full-width point and minus", "\xEF\xBC\x8D\xEF\xBC\x8E\xEF\xBC\x95", -0.5},
    {"full-width exponent",
     "1\xEF\xBD\x85"
     "2",
     100},
    {"ideographic space is a blank",
     "1\xE3\x80\x80"
     "2",
     12},
    {"invalid UTF-8 ends the number",
     "1\xFF"
     "2",
     1},
    {"truncated full-width digit", "3\xEF\xBC", 3},
    {"other Unicode ends the number", "5\xE5\x85\x83", 5},
    {"trailing point", "5.", 5},
    {"D is no exponent", "1D2", 1},
};

// Carries nothing but the parameter; each row of the table runs as a test of its own, so one
// failing row does not hide the others.
class ReadLeadingNumberTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadLeadingNumberTest, ReadsTheLeadingNumber) {
  const ReadCase& c = GetParam();
  // Exact equality, which still takes -0 and 0 as equal; the sign of zero is therefore tested
  // separately below.
  EXPECT_EQ(ReadLeadingNumber(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadLeadingNumberTest, testing::ValuesIn(kLeadingCases),
                         [](const auto& test) {
                           // googletest accepts only letters, digits and underscores in a
                           // parameter name, so every other character turns into '_': "hex 32-bit"
                           // becomes "hex_32_bit". Two names that end up the same would make the
                           // registration fail.
                           std::string name;
                           for (char ch : std::string_view(test.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// signbit is needed because -0.0 == 0.0 holds. The second text underflows to zero and must keep
// its minus.
TEST(ReadLeadingNumber, KeepsTheSignOfZeroAndUnderflow) {
  EXPECT_TRUE(std::signbit(ReadLeadingNumber("-0")));
  EXPECT_TRUE(std::signbit(ReadLeadingNumber("-1e-400")));
}

TEST(ReadLeadingNumber, ReadsLongDigitRunsCorrectlyRounded) {
  // Exactly halfway between 1 and the next double: ties to even gives 1, and
  // a nonzero digit far past the digits that are kept tips it upward.
  const std::string half = "1.00000000000000011102230246251565404236316680908203125";
  // The 54 significant digits of half plus 900 zeros go well past the 800 that DecimalDigits
  // keeps, so the final "1" can only count as a dropped nonzero digit.
  const std::string zeros(900, '0');
  EXPECT_EQ(ReadLeadingNumber(half), 1.0);
  EXPECT_EQ(ReadLeadingNumber(half + zeros), 1.0);
  EXPECT_EQ(ReadLeadingNumber(half + zeros + "1"), std::nextafter(1.0, 2.0));

  // A million ones is about 1.1e999999, far above the largest double. In the next text a million
  // zeros precede the only nonzero digit, so the value lies below half the smallest subnormal and
  // gives 0.
  std::string ones(1'000'000, '1');
  EXPECT_EQ(ReadLeadingNumber(ones), kInf);
  EXPECT_EQ(ReadLeadingNumber("0." + std::string(1'000'000, '0') + "1"), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber("1." + ones), 1.1111111111111112);
}

// The value is compared only when isNumber is true; refused texts carry a 0 as filler.
struct WholeCase {
  const char* name;
  std::string_view text;
  bool isNumber;
  double value;
};

// Many refused rows are texts that ReadLeadingNumber does read, such as "12.5kg", "1 2" and
// "&H1A". They mark where the strict grammar parts from the lenient one. A tab is refused even at
// the edge, while the ideographic space is accepted there.
constexpr WholeCase kWholeCases[] = {
    {"plain", "12.5", true, 12.5},
    {"blanks around", "  12.5  ", true, 12.5},
    {"ideographic blanks around",
     "\xE3\x80\x80"
     "7\xE3\x80\x80",
     true, 7},
    {"exponent", "1e3", true, 1000},
    {"leading point", ".5", true, 0.5},
    {"trailing point", "5.", true, 5},
    {"signs", "-2.5E-1", true, -0.25},
    {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", true, 12},
    {"empty", "", false, 0},
    {"blanks only", "   ", false, 0},
    {"unit after the number", "12.5kg", false, 0},
    {"blank inside", "1 2", false, 0},
    {"tab around", "\t1", false, 0},
    {"digit grouping", "1,234.5", false, 0},
    {"trailing sign", "5-", false, 0},
    {"parentheses", "(5)", false, 0},
    {"currency sign",
     "\xEF\xBF\xA5"
     "5",
     false, 0},
    {"hex", "&H1A", false, 0},
    {"lone sign", "-", false, 0},
    {"lone point", ".", false, 0},
    {"marker without digit", "1e", false, 0},
    {"two points", "1.2.3", false, 0},
};

TEST(ReadWholeNumber, AcceptsOnlyAWholeNumber) {
  for (const WholeCase& c : kWholeCases) {
    SCOPED_TRACE(c.name);
    const auto n = ReadWholeNumber(c.text);
    // ASSERT ends the whole test at the first disagreement, so later rows do not run; the trace
    // names the row that stopped it.
    ASSERT_EQ(n.has_value(), c.isNumber);
    if (n) {
      EXPECT_EQ(n->value, c.value);
    }
  }
}

// The leading zeros go but the trailing one stays, giving "1250". Two integer digits remain before
// the point, and the exponent 1 moves it to 3.
TEST(ReadWholeNumber, GivesTheDigitsAsWritten) {
  const auto n = ReadWholeNumber("-0012.50e1");
  ASSERT_TRUE(n);
  EXPECT_TRUE(n->decimal.negative);
  EXPECT_EQ(n->decimal.digits, "1250");
  EXPECT_EQ(n->decimal.point, 3);  // 0.1250 x 10^3 = 125
}

struct FormatTextCase {
  const char* name;
  std::string_view text;
  std::string_view expected;
};

// Rounding looks at the written digits once: in "0.0045" the third decimal is 4, so the result is
// 0.00, with no step through 0.005. Texts that are no number, or that exceed the double range like
// "2e308", must come back byte for byte.
constexpr FormatTextCase kFormatTextCases[] = {
    {"empty stays empty", "", ""},
    {"not wholly a number stays", "12.5kg", "12.5kg"},
    {"letters stay", "abc", "abc"},
    {"blanks around go", "  7  ", "7.00"},
    {"one decimal", "12.5", "12.50"},
    {"exponent", "1e3", "1000.00"},
    {"half up", "2.675", "2.68"},
    {"negative half away from zero", "-0.125", "-0.13"},
    {"first dropped digit decides", "0.0045", "0.00"},
    {"carry into integer part", "9.995", "10.00"},
    {"carry adds a digit", "99.995", "100.00"},
    {"negative to zero has no sign", "-0.001", "0.00"},
    {"negative zero", "-0", "0.00"},
    {"negative rounds to a cent", "-0.005", "-0.01"},
    {"leading zeros go", "007.1", "7.10"},
    {"leading point", ".5", "0.50"},
    {"exact digits, not binary", "1.005", "1.01"},
    {"huge exponent stays", "1e999999999", "1e999999999"},
    {"beyond the double range stays", "2e308", "2e308"},
    {"huge negative exponent", "1e-999999999", "0.00"},
    {"plus sign goes", "+3", "3.00"},
    {"twenty-one digits", "1e20", "100000000000000000000.00"},
    {"own output", "562.50", "562.50"},
    {"full-width number", "\xEF\xBC\x91\xEF\xBC\x8E\xEF\xBC\x95", "1.50"},
};

TEST(FormatTwoDecimals, Text) {
  for (const FormatTextCase& c : kFormatTextCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatTwoDecimals(c.text), c.expected);
  }
}

// The value passes through 15 significant digits before the cents are rounded. That turns the
// stored 1.005 back into exactly 1.005, a half that goes up to 1.01. The largest double keeps 15
// digits and fills the other 294 of its 309 integer places with zeros.
TEST(FormatTwoDecimals, DoubleRoundsFromItsFifteenDigits) {
  struct Case {
    double value;
    std::string expected;
  } const cases[] = {
      {0, "0.00"},
      {-0.0, "0.00"},
      {0.125, "0.13"},
      {-0.125, "-0.13"},
      {562.5, "562.50"},
      {1.005, "1.01"},  // stored just below 1.005
      {2.675, "2.68"},
      {90, "90.00"},
      {-0.001, "0.00"},
      {1e20, "100000000000000000000.00"},
      {1e15, "1000000000000000.00"},
      {0.00001, "0.00"},
      {0.005, "0.01"},
      {123456789.125, "123456789.13"},
      {1.7976931348623157e308, "179769313486232" + std::string(294, '0') + ".00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatTwoDecimals(c.value), c.expected);
  }
}

// Seven digits decide here: 180.0045F reads as 180.0045, whose third decimal is 4, so the cents
// stay 00.
TEST(FormatTwoDecimals, SingleRoundsFromItsSevenDigits) {
  EXPECT_EQ(FormatTwoDecimals(1.755F), "1.76");  // the single lies below 1.755
  EXPECT_EQ(FormatTwoDecimals(2.675F), "2.68");
  EXPECT_EQ(FormatTwoDecimals(180.0045F), "180.00");
  EXPECT_EQ(FormatTwoDecimals(26.08696F), "26.09");
  EXPECT_EQ(FormatTwoDecimals(18000000.0F), "18000000.00");
  EXPECT_EQ(FormatTwoDecimals(-0.0F), "0.00");
}

TEST(FormatTwoDecimals, OwnOutputIsAFixedPoint) {
  for (double v : {0.0, 0.125, -7.5, 1e20, 99.995, 1234.5678, -1e-9}) {
    const std::string once = FormatTwoDecimals(v);
    // The string argument selects the text overload, so the second pass rounds the written digits
    // and not a double. -1e-9 gives "0.00" at once, so no sign is left for the second pass to
    // drop.
    EXPECT_EQ(FormatTwoDecimals(once), once);
  }
}

// One value serves both widths. Single cases are written as a float widened to double, or as a
// number that the cast back to float turns into the intended single. An empty expectation skips
// that width.
struct ShortestCase {
  const char* name;
  double value;
  std::string_view single;  // empty: not a single case
  std::string_view dbl;     // empty: not a double case
};

// The halfway rows need exact ties: 1048576.5 has eight digits and lies midway between 1048576 and
// 1048577, so the even one wins, while 1048577.5 goes up to 1048578. The rows 18000000 and 1e15
// sit past the last plain exponent of a single (6) and of a double (14).
const ShortestCase kShortestCases[] = {
    {"whole", 180, "180", "180"},
    {"near 26.09", static_cast<double>(26.09F), "26.09", ""},
    {"near 2222.2", static_cast<double>(2222.2F), "2222.2", ""},
    {"half", 0.5, "0.5", "0.5"},
    {"near 222222.2", static_cast<double>(222222.2F), "222222.2", ""},
    {"near 100000.01", static_cast<double>(100000.01F), "100000", ""},
    {"eight digits", 1234567.25, "1234567", "1234567.25"},
    {"exponent form", 18000000, "1.8E+07", "18000000"},
    {"rounded exponent form", 12345678, "1.234568E+07", "12345678"},
    {"negative", static_cast<double>(-26.09F), "-26.09", ""},
    {"fifteen digits", 100 / 0.65, "", "153.846153846154"},
    {"double exponent form", 1e15, "", "1E+15"},
    {"small", 0.00001, "1E-05", "1E-05"},
    {"smallest plain", 0.0001, "0.0001", "0.0001"},
    {"negative zero", -0.0, "0", "0"},
    {"halfway rounds to even", 1048576.5, "1048576", "1048576.5"},
    {"halfway rounds to even upward", 1048577.5, "1048578", "1048577.5"},
    {"negative exponent", -1.5e-7, "-1.5E-07", "-1.5E-07"},
    {"large", 3e38, "3E+38", "3E+38"},
};

TEST(ShortestText, SingleAndDouble) {
  for (const ShortestCase& c : kShortestCases) {
    SCOPED_TRACE(c.name);
    if (!c.single.empty()) {
      EXPECT_EQ(SingleToText(static_cast<float>(c.value)), c.single);
    }
    if (!c.dbl.empty()) {
      EXPECT_EQ(DoubleToText(c.value), c.dbl);
    }
  }
}

TEST(ShortestText, ExponentFormReadsBack) {
  EXPECT_EQ(ReadLeadingNumber(SingleToText(18000000.0F)), 18000000);
  // Seven digits do not always identify a single.
  EXPECT_EQ(ReadLeadingNumber(SingleToText(1234567.25F)), 1234567);
}

// The two literals near 3.40282356779733e38 straddle the limit. The second is the midpoint between
// the largest single and 2^128, where the tie goes to infinity; the first lies just below it and
// stays finite.
TEST(NarrowToSingle, NearestSingle) {
  EXPECT_EQ(NarrowToSingle(6.9), 6.900000095367431640625F);
  EXPECT_EQ(static_cast<double>(NarrowToSingle(153.85)), 153.850006103515625);
  EXPECT_EQ(NarrowToSingle(17), 17.0F);
  EXPECT_EQ(NarrowToSingle(3.4028235677973362e38), std::numeric_limits<float>::max());
  EXPECT_EQ(NarrowToSingle(3.4028235677973366e38), std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowToSingle(-1e39), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowToSingle(kInf), std::numeric_limits<float>::infinity());
}

TEST(TwoDecimalSingle, RoundsToWholeCents) {
  // The value becomes 153.85 first and only then the nearest single; widening that to double lets
  // it be compared with its exact decimal expansion.
  EXPECT_EQ(static_cast<double>(TwoDecimalSingle(153.846153846154)), 153.850006103515625);
  EXPECT_EQ(TwoDecimalSingle(180.0045F), 180.0F);
  EXPECT_EQ(TwoDecimalSingle(1.755F), 1.76F);
  EXPECT_EQ(TwoDecimalSingle(-0.001), 0.0F);
  // The largest single is rounded from its seven digits 3.402823E+38.
  EXPECT_EQ(TwoDecimalSingle(std::numeric_limits<float>::max()), 3.402823e38F);
}

TEST(TwoDecimalSingle, BeyondTheSingleRangeIsOverflow) {
  // 3.5e38 is a finite double but exceeds the largest single, about 3.4028e38. Infinity and NaN
  // cover the values that are not finite.
  for (double v : {3.5e38, -1e300, kInf, std::nan("")}) {
    SCOPED_TRACE(v);
    try {
      TwoDecimalSingle(v);
      // Reached only when the call returns instead of throwing. An exception of another type is
      // not caught here and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const NumericError& e) {
      EXPECT_EQ(e.kind(), NumericError::Kind::kOverflow);
    }
  }
}

TEST(FoldNumberForms, FoldsWhatTheReadersFoldAndNothingElse) {
  struct Case {
    std::string_view text, folded;
  };
  // The row with a zero byte gives its length explicitly, since a view built from the bare literal
  // would end at "a". The "a" after \x80 stands in its own literal because it is a hexadecimal
  // digit and would extend the escape.
  constexpr Case kCases[] = {
      {"", ""},
      {"QZ-2 1.0", "QZ-2 1.0"},
      {"QZ\uFF0D\uFF12\u3000\uFF11\uFF0E\uFF10", "QZ-2 1.0"},
      {"\uFF10\uFF19\uFF0B\uFF25\uFF45", "09+Ee"},
      {"\uFF21\uFF3A\uFF0C", "\uFF21\uFF3A\uFF0C"},  // full-width A, Z, comma: no number forms
      {"\xEF\xBC", "\xEF\xBC"},                      // a cut full-width form
      {"\xFF\x80"
       "a",
       "\xFF\x80"
       "a"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FoldNumberForms(c.text), c.folded);
    // Folded, a text reads as the same number.
    EXPECT_EQ(ReadLeadingNumber(FoldNumberForms(c.text)), ReadLeadingNumber(c.text));
  }
}

}  // namespace
}  // namespace kelvora
