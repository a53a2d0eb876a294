/*
 * Checks that entering several texts through one SetTexts call gives the same result as entering
 * them one at a time with SetText. A table of cases supplies starting texts and a batch. Both
 * sheets receive the starting texts singly, then one takes the batch whole while the other takes
 * it text by text. Fields, panels and step errors must then agree, and a recorder on the batch
 * sheet counts panel writes. Two smaller tests cover an empty batch and the refresh that has to
 * work again once a batch is over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sheet/cost_sheet.h"
#include "sheet_driver.h"

namespace kelvora {
namespace {

using testing::Panels;
using testing::Recorder;

// A batch of texts typed as one edit ends the sheet exactly where typing
// them one by one does, with each panel written once at most.
struct BatchCase {
  const char* name;
  std::vector<CostSheet::TypedText> before;  // typed one by one on both sheets first
  std::vector<CostSheet::TypedText> batch;
};

// The table is built on the first call and then shared, so the reference stays valid for the rest
// of the run.
const std::vector<BatchCase>& Cases() {
  static const std::vector<BatchCase> cases{
      {"prices of lines with usages",
       {{Field::TxtWireWg, "12.5"}, {Field::TxtCoreWg, "40"}, {Field::TxtRGWg, "3"}},
       {{Field::TxtWirePrice, "48"}, {Field::TxtCorePrice, "13.8"}, {Field::TxtRGPrice, "120"}}},
      {"prices of lines without usages", {}, {{Field::TxtBsPrice, "9"}, {Field::TxtNmPrice, "2"}}},
      {"the same texts again raise nothing",
       {{Field::TxtWireWg, "2"}},
       {{Field::TxtWirePrice, "45"}, {Field::TxtCorePrice, "25"}}},
      {"an overflowing price among good ones",
       {{Field::TxtWireWg, "2"}, {Field::TxtCoreWg, "3"}},
       {{Field::TxtWirePrice, "1e400"}, {Field::TxtCorePrice, "13.8"}}},
      {"a good price after an overflowing one is cleared",
       {{Field::TxtWireWg, "2"}, {Field::TxtWirePrice, "1e400"}},
       {{Field::TxtWirePrice, "48"}}},
      {"a margin of 100 then a price",
       {{Field::TxtCoreWg, "3"}},
       {{Field::TxtMlv, "100"}, {Field::TxtCorePrice, "13.8"}}},
      {"usage, margin, tax and rate",
       {},
       {{Field::TxtInsWg, "7"},
        {Field::TxtInsPrice, "3.3"},
        {Field::TxtMlv, "20"},
        {Field::TxtSLv, "13"},
        {Field::TxthLv, "7.2"}}},
      {"a sum beyond the double range on the status bar",
       {{Field::TxtWireWg, "1e308"}},
       {{Field::TxtCoreWg, "1e308"}, {Field::TxtCorePrice, "0"}}},
  };
  return cases;
}

TEST(TypedTexts, EndAsTypedOneByOneWithEachPanelWrittenOnce) {
  for (const BatchCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    CostSheet batch;
    CostSheet single;
    for (const auto& edit : c.before) {
      batch.SetText(edit.field, edit.text);
      single.SetText(edit.field, edit.text);
    }
    // The recorder is attached only after the starting texts are in, so the panel writes they
    // cause do not count against the batch.
    Recorder rec;
    batch.SetObserver(&rec);
    batch.SetTexts(c.batch);
    batch.SetObserver(nullptr);
    for (const auto& edit : c.batch) single.SetText(edit.field, edit.text);

    for (const FieldInfo& info : kFields) {
      EXPECT_EQ(batch.Text(info.field), single.Text(info.field)) << info.name;
    }
    EXPECT_EQ(Panels(batch), Panels(single));
    // Errors are compared step by step because a failed step can leave its old text in place,
    // where equal texts alone would not reveal a difference.
    for (const StepInfo& info : kSteps) {
      EXPECT_EQ(batch.LastError(info.step), single.LastError(info.step))
          << static_cast<int>(info.step);
    }
    // The bound is at most one, not exactly one, since a batch may leave a panel with nothing new
    // to write.
    for (int p = 1; p <= kWrittenPanels; ++p) {
      EXPECT_LE(std::count(rec.panels.begin(), rec.panels.end(), p), 1) << "panel " << p;
    }
  }
}

TEST(TypedTexts, AnEmptyBatchRefreshesNothing) {
  CostSheet sheet;
  Recorder rec;
  sheet.SetObserver(&rec);
  sheet.SetTexts({});
  EXPECT_TRUE(rec.panels.empty());
  EXPECT_EQ(sheet.PanelText(1), "");  // never refreshed yet, as before
}

// Both amounts come from 45 per unit: 2 gives 90.00, then 3 gives 135.00. A sheet that went on
// holding back refreshes after SetTexts would still show 90.00.
TEST(TypedTexts, TheStatusBarIsRefreshedAgainAfterTheBatch) {
  CostSheet sheet;
  const std::vector<CostSheet::TypedText> batch{{Field::TxtWireWg, "2"}};
  sheet.SetTexts(batch);
  EXPECT_EQ(sheet.PanelText(4), "￥90.00");
  sheet.SetText(Field::TxtWireWg, "3");  // no longer held back
  EXPECT_EQ(sheet.PanelText(4), "￥135.00");
}

}  // namespace
}  // namespace kelvora
