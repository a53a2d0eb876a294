/*
 * Checks the amount functions with tables of inputs and exact outputs: totals in Chinese capitals
 * and in English words, currency names, the split of tax from a total, sums, and the check
 * character of a credit code. Amounts go in as decimal text and come back as text, or as nothing
 * when they are refused, so the cases fix both the wording and the accepted form. The largest
 * accepted total, 9999999999999999999.99, recurs as the common upper limit. The tests share no
 * state and can run in any order.
 */
#include "document/amounts.h"

#include <gtest/gtest.h>

namespace kelvora::document {
namespace {

// The rules' own examples, the boundaries of each unit and the largest total.
TEST(Amounts, ChineseCapitalsFollowTheRulesForZeroAndWhole) {
  // 零 stands for a gap of zeros between two digits: 6007.14 has one before 柒, and 100007000.00 has
  // one for its empty 万 group. Zeros that end a group get none when the next group starts with a
  // digit, as in 10007000.00. 整 closes a figure without fen.
  const struct {
    const char* total;
    const char* words;
  } cases[] = {
      {"7824.06", "柒仟捌佰贰拾肆元零陆分"},
      {"10.00", "壹拾元整"},
      {"100.05", "壹佰元零伍分"},
      {"1,000,010.10", "壹佰万零壹拾元零壹角整"},
      {"0.50", "伍角整"},
      {"0.05", "伍分"},
      {"0.56", "伍角陆分"},
      {"1.00", "壹元整"},
      {"15.00", "壹拾伍元整"},
      {"1409.50", "壹仟肆佰零玖元伍角整"},
      {"6007.14", "陆仟零柒元壹角肆分"},
      {"1680.32", "壹仟陆佰捌拾元零叁角贰分"},
      {"107000.53", "壹拾万柒仟元零伍角叁分"},
      {"100100.00", "壹拾万零壹佰元整"},
      {"100007000.00", "壹亿零柒仟元整"},
      {"120000000000.00", "壹仟贰佰亿元整"},
      {"10007000.00", "壹仟万柒仟元整"},
      {"100012345678.90", "壹仟亿壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角整"},
      {"16409.02", "壹万陆仟肆佰零玖元零贰分"},
      {"325.04", "叁佰贰拾伍元零肆分"},
      {"9999.99", "玖仟玖佰玖拾玖元玖角玖分"},
      {"10000.00", "壹万元整"},
      {"110000.00", "壹拾壹万元整"},
      {"99999999.00", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整"},
      {"100000000.00", "壹亿元整"},
      {"100000001.00", "壹亿零壹元整"},
      {"200010000.00", "贰亿零壹万元整"},
      {"1000000000000.00", "壹万亿元整"},
      {"1000000010000.00", "壹万亿零壹万元整"},
      {"10000000000000000.00", "壹亿亿元整"},
      {"9999999999999999999.99",
       "玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(ChineseCapitals(c.total), c.words);
  }
  // In order: one fen above the largest total, a single decimal, no text, and a comma that does
  // not part a group of three.
  for (const char* beyond : {"10000000000000000000.00", "12.5", "", "1,2.00"}) {
    SCOPED_TRACE(beyond);
    EXPECT_EQ(ChineseCapitals(beyond), std::nullopt);
  }
}

TEST(Amounts, EnglishWordsSayTheTotalAndItsCents) {
  std::string largest = "SAY US DOLLARS NINE QUINTILLION";
  // Nineteen nines are one digit of quintillions and six groups of three, the last without a scale
  // word.
  for (const char* scale : {" QUADRILLION", " TRILLION", " BILLION", " MILLION", " THOUSAND", ""}) {
    largest += std::string(" NINE HUNDRED NINETY-NINE") + scale;
  }
  largest += " AND CENTS NINETY-NINE ONLY";
  const struct {
    const char* total;
    const char* currency;
    std::string words;
  } cases[] = {
      {"1,133.91", "US DOLLARS",
       "SAY US DOLLARS ONE THOUSAND ONE HUNDRED THIRTY-THREE AND CENTS NINETY-ONE ONLY"},
      {"1000.00", "US DOLLARS", "SAY US DOLLARS ONE THOUSAND ONLY"},
      {"0.50", "US DOLLARS", "SAY US DOLLARS ZERO AND CENTS FIFTY ONLY"},
      {"1000001.01", "EUROS", "SAY EUROS ONE MILLION ONE AND CENTS ONE ONLY"},
      {"115.00", "EUROS", "SAY EUROS ONE HUNDRED FIFTEEN ONLY"},
      {"20.19", "HONG KONG DOLLARS", "SAY HONG KONG DOLLARS TWENTY AND CENTS NINETEEN ONLY"},
      {"9999999999999999999.99", "US DOLLARS", largest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(EnglishWords(c.total, c.currency), c.words);
  }
  EXPECT_EQ(EnglishWords("10000000000000000000.00", "US DOLLARS"), std::nullopt);
}

TEST(Amounts, ACurrencyIsNamedInWordsByItsCode) {
  // A sign or letters after a known Chinese name do not hide it ("港元hk"), and an unknown name is
  // put in capitals as typed.
  EXPECT_EQ(CurrencyInWords("美元"), "US DOLLARS");
  EXPECT_EQ(CurrencyInWords("美元$"), "US DOLLARS");
  EXPECT_EQ(CurrencyInWords("港元hk"), "HONG KONG DOLLARS");
  EXPECT_EQ(CurrencyInWords("台币"), "NEW TAIWAN DOLLARS");
  EXPECT_EQ(CurrencyInWords("Swiss francs"), "SWISS FRANCS");
}

TEST(Amounts, TheTaxIsSplitOffToTheFenHalvesUp) {
  // Net and tax add up to the total in these rows. 7824.06 / 1.13 = 6923.946..., so the net is
  // 6923.95 and the tax is the remaining 900.11. Rounding both halves of 0.03 at 100 % up would
  // give 0.04.
  const struct {
    const char* total;
    const char* rate;
    const char* net;
    const char* tax;
  } cases[] = {
      {"113.00", "13", "100.00", "13.00"},
      {"1,130.00", "13.0", "1000.00", "130.00"},
      {"113.00", "1.3e1", "100.00", "13.00"},
      {"7824.06", "13", "6923.95", "900.11"},
      {"1.00", "13", "0.88", "0.12"},
      {"0.01", "13", "0.01", "0.00"},
      {"0.03", "100", "0.02", "0.01"},  // 0.015: the half goes up
      {"0.01", "100", "0.01", "0.00"},
      {"100.00", "900", "10.00", "90.00"},
      {"113.00", "0", "113.00", "0.00"},
      {"113.00", "1e-40", "113.00", "0.00"},
      {"113.00", "1e40", "0.00", "113.00"},
      {"9999999999999999999.99", "13", "8849557522123893805.30", "1150442477876106194.69"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.total) + " at " + c.rate);
    const auto split = SplitTax(c.total, c.rate);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->net, c.net);
    EXPECT_EQ(split->tax, c.tax);
  }
  for (const char* rate : {"-1", "13%", "", "abc"}) {
    SCOPED_TRACE(rate);
    EXPECT_FALSE(SplitTax("113.00", rate));
  }
}

TEST(Amounts, SumsAreExactUpToTheLargestTotal) {
  EXPECT_EQ(Sum({}), "0.00");
  EXPECT_EQ(Sum({"1,234.50", "0.50", "0.01"}), "1235.01");
  EXPECT_EQ(Sum({"0.10", "0.20"}), "0.30");  // no binary fraction in between
  EXPECT_EQ(Sum({"9,999,999,999,999,999,999.98", "0.01"}), "9999999999999999999.99");
  // One fen past the limit gives nothing, not a wrapped or clipped sum.
  EXPECT_EQ(Sum({"9999999999999999999.98", "0.02"}), std::nullopt);
  EXPECT_EQ(Sum({"1.5"}), std::nullopt);
  EXPECT_EQ(Sum({"-1.00"}), std::nullopt);
}

TEST(Amounts, ACreditCodeIsCheckedByItsLastCharacter) {
  const struct {
    const char* code;
    const char* problem;  // the start of what is said; empty: right
  } cases[] = {
      {"", ""},
      {"91320100123456789F", ""},
      {"9132010012345678AJ", ""},
      {"91320100123456789G", "统一社会信用代码的校验码不符（按前 17 位应为“F”）"},
      {"9132010012345678A", "统一社会信用代码须是 18 位"},
      {"91320100123456789F0", "统一社会信用代码须是 18 位"},
      {"9132010012345678OJ", "统一社会信用代码的第 17 位须是"},
      {"91320100123456789f", "统一社会信用代码的第 18 位须是"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // rfind from position 0 tests a prefix. An empty prefix matches every message, so the next
    // check is what proves that a right code has no problem.
    EXPECT_EQ(CreditCodeProblem(c.code).rfind(c.problem, 0), 0u) << CreditCodeProblem(c.code);
    EXPECT_EQ(CreditCodeProblem(c.code).empty(), *c.problem == '\0');
  }
}

}  // namespace
}  // namespace kelvora::document
