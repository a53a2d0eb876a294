#include <gtest/gtest.h>

#include "sheet/cost_sheet.h"
#include "sheet_driver.h"

namespace kelvora {
namespace {

using testing::Panels;
using testing::Recorder;
using testing::Retype;
using testing::Type;

// A sheet whose total is 100.00 (100 units of the spacer strips at 1).
CostSheet& WithTotal100(CostSheet& sheet) {
  Type(sheet, Field::TxtCTWg, "100");
  return sheet;
}

struct QuoteCase {
  const char* name;
  Field field;
  std::string_view text;
  std::string_view home;
  std::string_view foreign;
};

const QuoteCase kQuoteCases[] = {
    {"defaults", Field::TxtWireType, "", "180", "26.09"},
    {"tax 0", Field::TxtSLv, "0", "153.85", "22.3"},
    {"margin 0", Field::TxtMlv, "0", "117", "16.96"},
    {"rate 7.1", Field::TxthLv, "7.1", "180", "25.35"},
    {"margin 120 gives negative quotations", Field::TxtMlv, "120", "-585", "-84.78"},
    {"empty rate", Field::TxthLv, "", "180", "0"},
    {"negative rate", Field::TxthLv, "-2", "180", "0"},
    {"empty margin is 0 %", Field::TxtMlv, "", "117", "16.96"},
    {"full-width tax", Field::TxtSLv, "\xEF\xBC\x90", "153.85", "22.3"},
};

TEST(RecalcQuote, OnATotalOf100) {
  for (const QuoteCase& c : kQuoteCases) {
    SCOPED_TRACE(c.name);
    CostSheet sheet;
    WithTotal100(sheet);
    Retype(sheet, c.field, c.text);
    EXPECT_EQ(sheet.Text(Field::TxtRMBCost), c.home);
    EXPECT_EQ(sheet.Text(Field::TxtWhj), c.foreign);
  }
}

TEST(RecalcQuote, LargeTotalsShowTheShortestSingle) {
  struct Case {
    std::string_view total, home, foreign;
  } const cases[] = {
      {"123456.78", "222222.2", "32206.12"},
      {"9999999.99", "1.8E+07", "2608696"},
      {"1234.56", "2222.2", "322.06"},
  };
  for (const Case& c : cases) {
    CostSheet sheet;
    sheet.SetText(Field::TxtCost, c.total);
    EXPECT_EQ(sheet.Text(Field::TxtRMBCost), c.home);
    EXPECT_EQ(sheet.Text(Field::TxtWhj), c.foreign);
  }
}

TEST(RecalcQuote, FirstChangeOfAQuoteInputFillsTheQuotations) {
  for (Field f : {Field::TxtMlv, Field::TxtSLv, Field::TxthLv}) {
    SCOPED_TRACE(FieldName(f));
    CostSheet sheet;
    Type(sheet, f, "0");
    EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "0");
    EXPECT_EQ(sheet.Text(Field::TxtWhj), "0");
    EXPECT_EQ(sheet.PanelText(5), "￥0");  // TxtRMBCost changed, so the bar refreshed
  }
}

TEST(TotalField, IsRewrittenInTwoDecimalsWhenItIsANumber) {
  CostSheet sheet;
  sheet.SetText(Field::TxtCost, "12.5");  // pasted
  EXPECT_EQ(sheet.Text(Field::TxtCost), "12.50");
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "22.5");
  EXPECT_EQ(sheet.Text(Field::TxtWhj), "3.26");

  sheet.SetText(Field::TxtCost, "abc");
  EXPECT_EQ(sheet.Text(Field::TxtCost), "abc");
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "0");
  EXPECT_EQ(sheet.Text(Field::TxtWhj), "0");

  sheet.SetText(Field::TxtCost, "1e3");
  EXPECT_EQ(sheet.Text(Field::TxtCost), "1000.00");
  EXPECT_EQ(sheet.PanelText(4), "￥1000.00");
}

TEST(TotalField, TypedByHandKeepsEveryKeystrokeItCan) {
  CostSheet sheet;
  Type(sheet, Field::TxtCost, "1");  // becomes 1.00 at once
  EXPECT_EQ(sheet.Text(Field::TxtCost), "1.00");
  Type(sheet, Field::TxtCost, "k");  // 1.00k is no number: it stays
  EXPECT_EQ(sheet.Text(Field::TxtCost), "1.00k");
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "1.8");
}

TEST(HomeQuotation, TypedTextIsReplacedAtOnce) {
  CostSheet sheet;
  WithTotal100(sheet);
  Recorder rec;
  sheet.SetObserver(&rec);
  Type(sheet, Field::TxtRMBCost, "9");
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "180");
  EXPECT_EQ(sheet.Text(Field::TxtWhj), "26.09");
  EXPECT_EQ(rec.changes, (std::vector<Field>{Field::TxtRMBCost, Field::TxtRMBCost}));
}

TEST(RecalcQuote, StatusBarFollowsTheMarginAndTheRate) {
  CostSheet sheet;
  WithTotal100(sheet);
  Retype(sheet, Field::TxtMlv, "35.0");  // no quotation changes, but the margin shown does
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "180");
  EXPECT_EQ(sheet.PanelText(2), "毛35.0%");
  Retype(sheet, Field::TxthLv, "7.1");
  EXPECT_EQ(sheet.Text(Field::TxtWhj), "25.35");
  EXPECT_EQ(sheet.PanelText(6), "美元25.35");
}

TEST(RecalcQuote, ErrorsLeaveTheQuotationsAndAreCleared) {
  CostSheet sheet;
  WithTotal100(sheet);
  Recorder rec;
  sheet.SetObserver(&rec);

  Retype(sheet, Field::TxtMlv, "100");  // 1 and 10 first, then 100
  EXPECT_EQ(sheet.LastError(Step::RecalcQuote), NumericError::Kind::kDivisionByZero);
  // Both keep the texts of the margin 10: 111.11 taxed is 130, at 6.9 18.84.
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "130");
  EXPECT_EQ(sheet.Text(Field::TxtWhj), "18.84");

  Retype(sheet, Field::TxtMlv, "99.999999");  // a single of exactly 100
  EXPECT_EQ(sheet.LastError(Step::RecalcQuote), NumericError::Kind::kDivisionByZero);

  Retype(sheet, Field::TxtMlv, "35");
  EXPECT_FALSE(sheet.LastError(Step::RecalcQuote));
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "180");

  // A positive rate beyond the single range fails in the foreign price: the
  // home quotation has its new text, the foreign one keeps its old.
  Retype(sheet, Field::TxtSLv, "0");
  Retype(sheet, Field::TxthLv, "1e39");
  EXPECT_EQ(sheet.LastError(Step::RecalcQuote), NumericError::Kind::kOverflow);
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "153.85");
  EXPECT_EQ(sheet.Text(Field::TxtWhj), "0.15");  // from the rate 1e3 typed before it

  // Margin 100 on a zero cost is the overflow error.
  CostSheet zero;
  Retype(zero, Field::TxtMlv, "100");
  EXPECT_EQ(zero.LastError(Step::RecalcQuote), NumericError::Kind::kOverflow);
}

TEST(RecalcQuote, ErrorInsideKeepsTheEnclosingHandlersRunning) {
  // TxtCost too large for a single: RecalcQuote fails, but the handler of
  // TxtCost still refreshes the status bar afterwards.
  CostSheet sheet;
  sheet.SetText(Field::TxtCost, "1e39");
  EXPECT_EQ(sheet.Text(Field::TxtCost), "1000000000000000000000000000000000000000.00");
  EXPECT_EQ(sheet.LastError(Step::RecalcQuote), NumericError::Kind::kOverflow);
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "");
  EXPECT_EQ(sheet.PanelText(4), "￥1000000000000000000000000000000000000000.00");
}

}  // namespace
}  // namespace kelvora
