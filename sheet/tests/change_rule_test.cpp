/*
 * Pins down how a CostSheet starts out and when an edit counts as a change. Edits go through
 * SetText, the keystroke helpers or ChooseComboEntry, while a Recorder set as observer logs the
 * changed fields in order, so the tests check the cascade itself as well as the final texts. The
 * observer is attached before the edit under test, since only later events reach it.
 */
#include <gtest/gtest.h>

#include "sheet/cost_sheet.h"
#include "sheet_driver.h"

namespace kelvora {
namespace {

using testing::Panels;
using testing::Recorder;
using testing::Type;

TEST(CostSheetDefaults, HoldExactlyTheStartTexts) {
  const CostSheet sheet;
  const std::pair<Field, std::string_view> set[] = {
      {Field::TxtWirePrice, "45"}, {Field::TxtCorePrice, "25"}, {Field::TxtCTPrice, "1"},
      {Field::TxtMlv, "35"},       {Field::TxtSLv, "17"},       {Field::Combo1, "美元"},
      {Field::TxthLv, "6.9"},      {Field::TxtWhj, "0.1"},
  };
  for (const FieldInfo& info : kFields) {
    SCOPED_TRACE(info.name);
    std::string_view expected;
    for (const auto& [field, text] : set) {
      // A field missing from the set keeps an empty expected text, so a stray default in any other
      // field fails too.
      if (field == info.field) expected = text;
    }
    EXPECT_EQ(sheet.Text(info.field), expected);
  }
  for (int p = 1; p <= kPanelCount; ++p) EXPECT_EQ(sheet.PanelText(p), "");
  for (std::size_t s = 0; s < kStepCount; ++s) EXPECT_FALSE(sheet.LastError(static_cast<Step>(s)));
}

TEST(CostSheetFields, AreFoundByTheirControlNames) {
  for (const FieldInfo& info : kFields) EXPECT_EQ(FieldByName(info.name), info.field);
  EXPECT_FALSE(FieldByName("TxtNothing"));
  // The row table must point each role at its own row's field: the key Wire pairs with
  // TxtWireType, TxtWireWg, TxtWirePrice and TxtWireCost.
  for (const CostLine& line : kCostLines) {
    const std::string prefix = "Txt" + std::string(line.key);
    EXPECT_EQ(FieldName(line.type), prefix + "Type");
    EXPECT_EQ(FieldName(line.usage), prefix + "Wg");
    EXPECT_EQ(FieldName(line.price), prefix + "Price");
    EXPECT_EQ(FieldName(line.cost), prefix + "Cost");
  }
}

TEST(ChangeRule, OnlyADifferentTextRaisesChange) {
  CostSheet sheet;
  Recorder rec;
  sheet.SetObserver(&rec);

  sheet.SetText(Field::TxtMlv, "35");
  EXPECT_TRUE(rec.changes.empty());

  sheet.SetText(Field::TxtMlv, "35.0");  // one more trailing zero is a change
  // Only the front is compared, because a changed margin also fills the quotations and their
  // changes follow in the log.
  EXPECT_EQ(rec.changes.front(), Field::TxtMlv);
  rec.Clear();

  Type(sheet, Field::TxtWireType, "a");
  testing::Backspace(sheet, Field::TxtWireType);
  // Going back to the empty text still counts: each keystroke is compared with the text just
  // before it, not with the starting one.
  EXPECT_EQ(rec.changes, (std::vector<Field>{Field::TxtWireType, Field::TxtWireType}));
}

TEST(ChangeRule, TextOfUnhandledFieldsChangesNothingElse) {
  for (Field f : {Field::TxtWireType, Field::TxtRGType}) {
    CostSheet sheet;
    Recorder rec;
    sheet.SetObserver(&rec);
    Type(sheet, f, "12abc");
    // Five keystrokes give five changes of the typed field and no other.
    EXPECT_EQ(rec.changes, std::vector<Field>(5, f));
    EXPECT_TRUE(rec.panels.empty());
  }
}

// One keystroke, fully processed through every dependent field, nested.
TEST(ChangeRule, KeystrokeRoadOfTheDefaultSheet) {
  CostSheet sheet;
  Recorder rec;
  sheet.SetObserver(&rec);
  Type(sheet, Field::TxtWireWg, "2");

  // The order is the nesting: 2 x 45 = 90.00 is the line cost and the total; 90 / (1 - 0.35) =
  // 138.46, taxed at 17 % is 162, and 162 / 6.9 = 23.48.
  EXPECT_EQ(rec.changes, (std::vector<Field>{Field::TxtWireWg, Field::TxtWireCost, Field::TxtCost,
                                             Field::TxtRMBCost, Field::TxtWhj}));
  EXPECT_EQ(sheet.Text(Field::TxtWireCost), "90.00");
  EXPECT_EQ(sheet.Text(Field::TxtCost), "90.00");
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "162");
  EXPECT_EQ(sheet.Text(Field::TxtWhj), "23.48");
  EXPECT_EQ(sheet.Text(Field::TxtCoreCost), "");  // only the changed row is recomputed
  EXPECT_EQ(Panels(sheet), (std::vector<std::string>{"2.00kg", "毛35%", "税17%", "￥90.00", "￥162",
                                                     "美元23.48"}));
}

TEST(ComboChoice, RaisesClickNotChange) {
  CostSheet sheet;
  Recorder rec;
  sheet.SetObserver(&rec);
  sheet.ChooseComboEntry(0);
  EXPECT_EQ(sheet.Text(Field::Combo1), "美元$");
  EXPECT_EQ(rec.changes, std::vector<Field>{Field::Combo1});  // the text changed
  // Click refreshed the status bar, and nothing else ran.
  EXPECT_EQ(Panels(sheet),
            (std::vector<std::string>{"0.00kg", "毛35%", "税17%", "￥", "￥", "美元$0.1"}));
  // Still empty, so the choice ran no quotation; the 0.1 in the last panel is the start text of
  // TxtWhj.
  EXPECT_EQ(sheet.Text(Field::TxtRMBCost), "");

  // Choosing the entry already shown still clicks.
  sheet.SetText(Field::TxtWhj, "9");
  sheet.ChooseComboEntry(0);
  EXPECT_EQ(sheet.PanelText(6), "美元$9");

  // The size itself is the first index past the end, and the shown text must survive it.
  sheet.ChooseComboEntry(kComboEntries.size());  // outside the list
  EXPECT_EQ(sheet.Text(Field::Combo1), "美元$");
}

}  // namespace
}  // namespace kelvora
