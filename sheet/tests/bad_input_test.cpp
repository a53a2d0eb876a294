#include <gtest/gtest.h>

#include <string>

#include "calc/yusuan.h"
#include "sheet/cost_sheet.h"
#include "sheet_driver.h"

namespace kelvora {
namespace {

using testing::Type;

const std::string kNastyTexts[] = {
    "-",
    ".",
    "+-",
    "e5",
    "1e",
    "1e-",
    "..5",
    "\x01\x02\x7f",
    "\t\n\r",
    "&H" + std::string(100, 'F'),
    "&O" + std::string(100, '7'),
    "1e999999999",
    "1e-999999999",
    "-1e400",
    "12\xE4\xB8\xAD"
    "3",
    "\xFF\xFE\xC0",
    "\xEF\xBC\x91\xEF\xBC\x8E\xEF\xBC\x95\xEF\xBD\x85\xEF\xBC\x93",
    "99.999999",
    "nan",
    "inf",
    "0x1p3",
};

// Every field takes every text, typed key by key: the cascade completes,
// nothing escapes, and the derived fields hold what their steps compute.
TEST(BadInput, EveryFieldTakesAnyText) {
  for (const FieldInfo& info : kFields) {
    for (const std::string& text : kNastyTexts) {
      SCOPED_TRACE(std::string(info.name) + " <- " + text);
      CostSheet sheet;
      ASSERT_NO_THROW(Type(sheet, info.field, text));
      // Only the total and the home quotation are rewritten by their own steps.
      if (info.field != Field::TxtCost && info.field != Field::TxtRMBCost) {
        EXPECT_EQ(sheet.Text(info.field), std::string(info.defaultText) + text);
      }
      for (const CostLine& line : kCostLines) {
        if (info.field != line.usage && info.field != line.price) continue;
        if (sheet.LastError(RecalcLineCostStep(line.row))) continue;
        EXPECT_EQ(sheet.Text(line.cost),
                  YuSuan::CalcLineCost(sheet.Text(line.usage), sheet.Text(line.price)));
      }
    }
  }
}

TEST(BadInput, HugeExponentsAndRadixRunsCompleteTheirCascade) {
  CostSheet sheet;
  sheet.SetText(Field::TxtCTWg, "&H" + std::string(10'000, 'F'));  // beyond 32 bits: +infinity
  EXPECT_EQ(sheet.LastError(Step::RecalcLineCostCT), NumericError::Kind::kOverflow);
  sheet.SetText(Field::TxtCTWg, "1e-999999999");
  EXPECT_EQ(sheet.Text(Field::TxtCTCost), "0.00");
  EXPECT_FALSE(sheet.LastError(Step::RecalcLineCostCT));
  sheet.SetText(Field::TxtCost, "1e999999999");  // no two-decimal form: it stays
  EXPECT_EQ(sheet.Text(Field::TxtCost), "1e999999999");
  EXPECT_EQ(sheet.PanelText(4), "￥1e999999999");
  sheet.SetText(Field::TxtMlv, "-1e999999999");
  EXPECT_EQ(sheet.LastError(Step::RecalcQuote), NumericError::Kind::kOverflow);
}

TEST(BadInput, MegabytePasteCompletesItsCascade) {
  CostSheet sheet;
  const std::string digits(1 << 20, '9');
  sheet.SetText(Field::TxtWireWg, digits);  // 1e1048576: beyond the double range
  EXPECT_EQ(sheet.LastError(Step::RecalcLineCostWire), NumericError::Kind::kOverflow);
  EXPECT_EQ(sheet.Text(Field::TxtWireWg).size(), digits.size());

  sheet.SetText(Field::TxtCost, digits);  // no two-decimal form for it: it stays
  EXPECT_EQ(sheet.Text(Field::TxtCost), digits);
  EXPECT_EQ(sheet.LastError(Step::RecalcQuote), NumericError::Kind::kOverflow);

  const std::string small = "0." + std::string(1 << 20, '0') + "1";
  sheet.SetText(Field::TxtCTWg, small);
  EXPECT_EQ(sheet.Text(Field::TxtCTCost), "0.00");
  // The usage sum overflowed while the huge usage stood in TxtWireWg.
  EXPECT_EQ(sheet.LastError(Step::RefreshStatusBar), NumericError::Kind::kOverflow);
  sheet.SetText(Field::TxtWireWg, "");
  EXPECT_EQ(sheet.Text(Field::TxtCost), "0.00");
  sheet.ChooseComboEntry(0);
  EXPECT_EQ(sheet.PanelText(1), "0.00kg");
}

}  // namespace
}  // namespace kelvora
