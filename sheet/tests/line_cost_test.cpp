#include <gtest/gtest.h>

#include "sheet/cost_sheet.h"
#include "sheet_driver.h"

namespace kelvora {
namespace {

using testing::Recorder;
using testing::Texts;
using testing::Type;

struct Edit {
  Field field;
  std::string_view text;  // typed character by character
  bool append = false;    // typed after the field's text instead of replacing it
};

struct ScriptCase {
  const char* name;
  std::vector<Edit> edits;
  Texts expected;
};

// Each edit replaces the field's text: the old text is erased key by key,
// then the new one typed key by key, as a user would.
void Apply(CostSheet& sheet, const Edit& e) {
  if (!e.append) testing::Backspace(sheet, e.field, sheet.Text(e.field).size());
  Type(sheet, e.field, e.text);
}

const ScriptCase kLineCases[] = {
    {"usage times unit price",
     {{Field::TxtWireWg, "2"}},
     {{Field::TxtWireCost, "90.00"}, {Field::TxtCost, "90.00"}, {Field::TxtCoreCost, ""}}},
    {"usage read by its leading number",
     {{Field::TxtWireWg, "12.5kg"}},
     {{Field::TxtWireCost, "562.50"}, {Field::TxtCost, "562.50"}}},
    {"emptied usage gives 0.00",
     {{Field::TxtWireWg, "2"}, {Field::TxtWireWg, ""}},
     {{Field::TxtWireCost, "0.00"}, {Field::TxtCost, "0.00"}}},
    {"unit price recomputes as usage does",
     {{Field::TxtCTWg, "3"}, {Field::TxtCTPrice, "1.5"}},
     {{Field::TxtCTCost, "4.50"}, {Field::TxtCost, "4.50"}}},
    {"rows add up",
     {{Field::TxtWireWg, "2"},
      {Field::TxtCoreWg, "4"},
      {Field::TxtRGWg, "1"},
      {Field::TxtRGPrice, "0.125"}},
     {{Field::TxtCoreCost, "100.00"}, {Field::TxtRGCost, "0.13"}, {Field::TxtCost, "190.13"}}},
    {"negative line cost and total",
     {{Field::TxtWireWg, "-1"}},
     {{Field::TxtWireCost, "-45.00"}, {Field::TxtCost, "-45.00"}}},
    {"hand-typed cost counts by its leading number",
     {{Field::TxtWireWg, "2"}, {Field::TxtBsCost, "12abc"}},
     {{Field::TxtBsCost, "12abc"}, {Field::TxtCost, "102.00"}}},
    {"hand-typed cost is replaced by the next usage change",
     {{Field::TxtBsCost, "12abc"}, {Field::TxtBsWg, "1"}},
     {{Field::TxtBsCost, "0.00"}, {Field::TxtCost, "0.00"}}},
    {"cleared hand-typed cost counts as 0",
     {{Field::TxtWireWg, "2"}, {Field::TxtBsCost, "12"}, {Field::TxtBsCost, ""}},
     {{Field::TxtBsCost, ""}, {Field::TxtCost, "90.00"}}},
    {"hand-typed total survives an unchanged line cost",
     {{Field::TxtWireWg, "2"}, {Field::TxtCost, "5"}, {Field::TxtWireWg, ".", true}},
     {{Field::TxtCost, "5.00"}, {Field::TxtRMBCost, "9"}}},
    {"hand-typed total is replaced by the next line cost change",
     {{Field::TxtWireWg, "2"}, {Field::TxtCost, "5"}, {Field::TxtWireWg, "3"}},
     {{Field::TxtCost, "135.00"}}},
    {"full-width digits count as digits",
     {{Field::TxtWireWg, "\xEF\xBC\x92"}},
     {{Field::TxtWireCost, "90.00"}}},
};

TEST(LineCostAndTotal, Scripts) {
  for (const ScriptCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    CostSheet sheet;
    for (const Edit& e : c.edits) Apply(sheet, e);
    for (const auto& [field, text] : c.expected) {
      EXPECT_EQ(sheet.Text(field), text) << FieldName(field);
    }
  }
}

TEST(LineCostAndTotal, CascadeStopsWhereTheTextStaysTheSame) {
  CostSheet sheet;
  Type(sheet, Field::TxtWireWg, "2");
  Recorder rec;
  sheet.SetObserver(&rec);
  Type(sheet, Field::TxtWireWg, ".");  // 2. costs 90.00 as before
  EXPECT_EQ(rec.changes, std::vector<Field>{Field::TxtWireWg});
  rec.Clear();

  // A usage on a row without a unit price, whose cost already shows 0.00.
  Type(sheet, Field::TxtBsWg, "1");
  EXPECT_EQ(rec.changes, (std::vector<Field>{Field::TxtBsWg, Field::TxtBsCost}));
  rec.Clear();
  Type(sheet, Field::TxtBsWg, "5");
  EXPECT_EQ(rec.changes, std::vector<Field>{Field::TxtBsWg});
  EXPECT_EQ(rec.panels, std::vector<int>{1}) << "the usage sum follows the usage alone";
}

// The additions run Core + Wire + CT + Bs + Nm + Ins + RG + Other; another
// order gives another last bit, which the two decimals can show.
TEST(LineCostAndTotal, AdditionOrderDecidesTheLastBit) {
  // At 1e17 a double steps by 16, so a 1 added to it is lost.
  CostSheet sheet;
  sheet.SetText(Field::TxtCoreCost, "1e17");
  sheet.SetText(Field::TxtRGCost, "-1e17");
  sheet.SetText(Field::TxtOtherCost, "1");
  EXPECT_EQ(sheet.Text(Field::TxtCost), "1.00");  // (1e17 + -1e17) + 1

  CostSheet swapped;
  swapped.SetText(Field::TxtCoreCost, "1e17");
  swapped.SetText(Field::TxtRGCost, "1");
  swapped.SetText(Field::TxtOtherCost, "-1e17");
  EXPECT_EQ(swapped.Text(Field::TxtCost), "0.00");  // (1e17 + 1) + -1e17
}

TEST(LineCostAndTotal, OverflowEndsTheStepAndKeepsTheText) {
  CostSheet sheet;
  Type(sheet, Field::TxtWireWg, "2");
  Recorder rec;
  sheet.SetObserver(&rec);
  sheet.SetText(Field::TxtWirePrice, "1e308");  // 2 x 1e308
  EXPECT_EQ(sheet.LastError(Step::RecalcLineCostWire), NumericError::Kind::kOverflow);
  EXPECT_EQ(sheet.Text(Field::TxtWireCost), "90.00");
  EXPECT_EQ(rec.changes, std::vector<Field>{Field::TxtWirePrice});

  // The next change recalculates as usual and clears the error.
  sheet.SetText(Field::TxtWireWg, "1");
  EXPECT_FALSE(sheet.LastError(Step::RecalcLineCostWire));
  // 1e308 as a total is beyond the single range, so the quotation failed
  // inside, before the line cost step completed.
  EXPECT_EQ(rec.errors, (std::vector<Step>{Step::RecalcLineCostWire, Step::RecalcQuote,
                                           Step::RecalcLineCostWire}));
  EXPECT_EQ(sheet.Text(Field::TxtWireCost), "1" + std::string(308, '0') + ".00");
  EXPECT_EQ(sheet.Text(Field::TxtCost), sheet.Text(Field::TxtWireCost));

  // The sum of two costs overflows in RecalcTotal: TxtCost keeps its text.
  const std::string total = sheet.Text(Field::TxtCost);
  sheet.SetText(Field::TxtCoreCost, "1.7e308");
  EXPECT_EQ(sheet.LastError(Step::RecalcTotal), NumericError::Kind::kOverflow);
  EXPECT_EQ(sheet.Text(Field::TxtCost), total);
  sheet.SetText(Field::TxtCoreCost, "");
  EXPECT_FALSE(sheet.LastError(Step::RecalcTotal));
}

}  // namespace
}  // namespace kelvora
