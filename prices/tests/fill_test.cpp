/*
 * Checks how a sheet's types are matched with a price list on a given day. PlanFill returns the
 * price edits and a report of the types found and not found, and FillNote turns that report into
 * the line shown to the user. The tests share one small list whose prices start on different days.
 */
#include "prices/fill.h"

#include <gtest/gtest.h>

namespace kelvora::prices {
namespace {

constexpr Day D(int y, unsigned m, unsigned d) {
  return Day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

PriceList List() {
  PriceList list;
  list.Add({Row::Wire, "QZ-2 1.0", "元/kg", "48", D(2026, 12, 1), ""});
  list.Add({Row::Wire, "QZ-2 1.0", "元/kg", "52.8", D(2026, 12, 24), ""});
  list.Add({Row::Core, "30Q130", "元/kg", "13.8", D(2026, 12, 1), ""});
  list.Add({Row::RG, "装配", "元/台", "120", D(2027, 1, 1), ""});
  return list;
}

TEST(PlanFill, FillsEachLineWhoseTypeHasAPriceOnTheDay) {
  CostSheet sheet;
  // The second SetText replaces this one; full-width digits are folded for matching, full-width
  // letters are not.
  sheet.SetText(Field::TxtWireType, " ＱＺ-２ １.０");  // folded: "ＱＺ-2 1.0", not the list's
  sheet.SetText(Field::TxtWireType, "QZ-２ １.０ ");
  sheet.SetText(Field::TxtCoreType, "30Q130");
  sheet.SetText(Field::TxtBsType, "ZJ-1");
  sheet.SetText(Field::TxtRGType, "装配");
  // A lone full-width blank counts as no type, so this line appears neither as filled nor as not
  // found.
  sheet.SetText(Field::TxtInsType, "　");

  const FillPlan plan = PlanFill(sheet, List(), D(2026, 12, 24));
  ASSERT_EQ(plan.edits.size(), 2U);
  EXPECT_EQ(plan.edits[0].field, Field::TxtWirePrice);
  EXPECT_EQ(plan.edits[0].text, "52.8");
  EXPECT_EQ(plan.edits[1].field, Field::TxtCorePrice);
  EXPECT_EQ(plan.edits[1].text, "13.8");
  ASSERT_EQ(plan.report.filled.size(), 2U);
  // The report keeps the type as typed in the sheet, while the note below shows it folded and
  // trimmed.
  EXPECT_EQ(plan.report.filled[0].type, "QZ-２ １.０ ");
  // The labour's price holds only from a later day.
  ASSERT_EQ(plan.report.notFound.size(), 2U);
  EXPECT_EQ(plan.report.notFound[0].item, Row::Bs);
  EXPECT_EQ(plan.report.notFound[1].item, Row::RG);
  EXPECT_EQ(FillNote(plan.report, D(2026, 12, 24)),
            "已按价格表（2026-12-24）填单价：导线 QZ-2 1.0、铁芯 30Q130；价格表中没有：支架 "
            "ZJ-1、人工 装配");

  // One day before the new wire price the old one still holds; on 1 January the labour price
  // starts and adds a third edit.
  const FillPlan earlier = PlanFill(sheet, List(), D(2026, 12, 23));
  EXPECT_EQ(earlier.edits[0].text, "48");
  const FillPlan later = PlanFill(sheet, List(), D(2027, 1, 1));
  EXPECT_EQ(later.edits.size(), 3U);
}

TEST(PlanFill, ASheetWithoutTypesFillsAndReportsNothing) {
  const CostSheet sheet;
  const FillPlan plan = PlanFill(sheet, List(), D(2026, 12, 24));
  EXPECT_TRUE(plan.edits.empty());
  EXPECT_TRUE(plan.report.filled.empty());
  EXPECT_TRUE(plan.report.notFound.empty());
  EXPECT_EQ(FillNote(plan.report, D(2026, 12, 24)), "价格表（2026-12-24）中没有本单的规格");
}

TEST(PlanFill, NothingFoundIsSaid) {
  CostSheet sheet;
  sheet.SetText(Field::TxtCTType, "CT-9");
  // With types present but none priced, the note names them, unlike the note for a sheet without
  // types.
  const FillPlan plan = PlanFill(sheet, List(), D(2026, 12, 24));
  EXPECT_EQ(FillNote(plan.report, D(2026, 12, 24)),
            "价格表（2026-12-24）中没有本单的规格：撑条 CT-9");
}

}  // namespace
}  // namespace kelvora::prices
