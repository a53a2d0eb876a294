#include <gtest/gtest.h>

#include "sheet/cost_sheet.h"
#include "sheet_driver.h"

namespace kelvora {
namespace {

using testing::Panels;
using testing::Retype;
using testing::Type;

using PanelTexts = std::vector<std::string>;

TEST(StatusBar, EmptyUntilTheFirstRefresh) {
  CostSheet sheet;
  Type(sheet, Field::TxtWireType, "ABC");
  Type(sheet, Field::TxtOtherType, "杂");
  EXPECT_EQ(Panels(sheet), PanelTexts(6));
  // A usage on a row without a unit price still turns TxtCost from empty
  // into 0.00, which refreshes the bar.
  Type(sheet, Field::TxtBsWg, "5");
  EXPECT_EQ(sheet.Text(Field::TxtCost), "0.00");
  EXPECT_EQ(sheet.PanelText(1), "5.00kg");
  EXPECT_EQ(sheet.PanelText(7), "");
}

TEST(StatusBar, SummarisesTheSheet) {
  CostSheet sheet;
  Type(sheet, Field::TxtCTWg, "100");
  EXPECT_EQ(Panels(sheet),
            (PanelTexts{"100.00kg", "毛35%", "税17%", "￥100.00", "￥180", "美元26.09"}));
}

TEST(StatusBar, UsageTotalCountsTheFirstSixRowsByLeadingNumber) {
  struct Case {
    const char* name;
    testing::Texts usages;
    std::string_view panel;
  } const cases[] = {
      {"labour and miscellaneous never count",
       {{Field::TxtRGWg, "5"}, {Field::TxtOtherWg, "7"}},
       "0.00kg"},
      {"leading number", {{Field::TxtWireWg, "12.5kg"}, {Field::TxtInsWg, "abc"}}, "12.50kg"},
      {"negative usage subtracts", {{Field::TxtWireWg, "1"}, {Field::TxtCoreWg, "-4"}}, "-3.00kg"},
      {"all six rows",
       {{Field::TxtWireWg, "1"},
        {Field::TxtCoreWg, "2"},
        {Field::TxtCTWg, "3"},
        {Field::TxtBsWg, "4"},
        {Field::TxtNmWg, "5"},
        {Field::TxtInsWg, "6"}},
       "21.00kg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CostSheet sheet;
    for (const auto& [field, text] : c.usages) sheet.SetText(field, text);
    sheet.ChooseComboEntry(1);
    EXPECT_EQ(sheet.PanelText(1), c.panel);
  }
}

TEST(StatusBar, CopiesTextsVerbatim) {
  CostSheet sheet;
  Retype(sheet, Field::TxtMlv, "35.0");
  Retype(sheet, Field::TxtSLv, "");
  sheet.ChooseComboEntry(1);
  EXPECT_EQ(sheet.PanelText(2), "毛35.0%");
  EXPECT_EQ(sheet.PanelText(3), "税%");
  EXPECT_EQ(sheet.PanelText(6), "港元hk0");
}

TEST(StatusBar, FollowsTheTypedCurrencyKeyByKey) {
  CostSheet sheet;
  Type(sheet, Field::TxtWireWg, "2");
  Retype(sheet, Field::Combo1, "");
  EXPECT_EQ(sheet.PanelText(6), "23.48");
  Type(sheet, Field::Combo1, "港");
  EXPECT_EQ(sheet.PanelText(6), "港23.48");
  Type(sheet, Field::Combo1, "元hk");
  EXPECT_EQ(sheet.PanelText(6), "港元hk23.48");
  EXPECT_EQ(sheet.Text(Field::TxthLv), "6.9");  // the currency changes no figure
}

// Whichever field an edit changes, the panels show the fields as they are
// after it, never a figure from before.
TEST(StatusBar, NeverLagsBehindTheFields) {
  struct Case {
    const char* name;
    testing::Texts edits;  // each retyped whole, in order
    int panel;
    std::string_view shown;
  } const cases[] = {
      {"the rate alone", {{Field::TxtWireWg, "2"}, {Field::TxthLv, "7"}}, 6, "美元23.14"},
      {"a margin that divides by zero",
       {{Field::TxtWireWg, "2"}, {Field::TxtMlv, "10"}, {Field::TxtMlv, "100"}},
       2,
       "毛100%"},
      {"the tax rate", {{Field::TxtWireWg, "2"}, {Field::TxtSLv, "13"}}, 3, "税13%"},
      {"a usage on a row without a unit price",
       {{Field::TxtWireWg, "2"}, {Field::TxtBsWg, "5"}},
       1,
       "7.00kg"},
      {"a typed foreign quotation", {{Field::TxtWhj, "5"}}, 6, "美元5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CostSheet sheet;
    for (const auto& [field, text] : c.edits) Retype(sheet, field, text);
    EXPECT_EQ(sheet.PanelText(c.panel), c.shown);
  }
}

TEST(StatusBar, UsageOverflowKeepsEveryPanel) {
  CostSheet sheet;
  sheet.SetText(Field::TxtBsWg, "1E+308");  // TxtCost turns 0.00: a refresh
  const PanelTexts before = Panels(sheet);
  sheet.SetText(Field::TxtNmWg, "1E+308");  // TxtCost stays 0.00: none
  sheet.ChooseComboEntry(2);
  EXPECT_EQ(sheet.LastError(Step::RefreshStatusBar), NumericError::Kind::kOverflow);
  EXPECT_EQ(Panels(sheet), before);
  sheet.SetText(Field::TxtNmWg, "");
  sheet.ChooseComboEntry(2);
  EXPECT_FALSE(sheet.LastError(Step::RefreshStatusBar));
  EXPECT_EQ(sheet.PanelText(6), "欧元0");
}

// A restore clears every step's error, so its refresh reads the texts again
// even where they are the very texts of the last refresh; and it sums the
// usages it restores, which no edit announced.
TEST(StatusBar, ARestoreRefreshesTheBarFromTheRestoredTexts) {
  CostSheet sheet;
  sheet.SetText(Field::TxtBsWg, "1E+308");
  sheet.SetText(Field::TxtNmWg, "1E+308");
  ASSERT_EQ(sheet.LastError(Step::RefreshStatusBar), NumericError::Kind::kOverflow);
  std::array<std::string, kFieldCount> texts;
  for (const FieldInfo& info : kFields) texts[Index(info.field)] = sheet.Text(info.field);
  sheet.Restore(texts);
  EXPECT_EQ(sheet.LastError(Step::RefreshStatusBar), NumericError::Kind::kOverflow);
  texts[Index(Field::TxtBsWg)] = std::string("3");
  texts[Index(Field::TxtNmWg)].clear();
  sheet.Restore(texts);
  EXPECT_FALSE(sheet.LastError(Step::RefreshStatusBar));
  EXPECT_EQ(sheet.PanelText(1), "3.00kg");
}

}  // namespace
}  // namespace kelvora
