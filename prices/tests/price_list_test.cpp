/*
 * Checks the parsing helpers of the price list and then the list itself. ReadDay, TypeKey,
 * ItemNamed and PriceRefusal are run on accepted and refused texts. The PriceList tests add a few
 * rows and ask for prices on chosen days, above all on the days where one price gives way to the
 * next.
 */
#include "prices/price_list.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::prices {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

constexpr Day D(int y, unsigned m, unsigned d) {
  return Day{year(y), month(m), day(d)};
}

TEST(ReadDay, TakesTheFormsSpreadsheetsWrite) {
  struct Case {
    std::string_view text;
    std::optional<Day> read;
  };
  // The refusals fail at different steps: "2026-13-01" and "2026-00-10" have the right shape but
  // no such month, "2026/12-24" mixes separators, and "26-12-24" lacks the four digits of a year.
  // 2028 is a leap year and 2026 is not, which decides 29 February.
  const Case kCases[] = {
      {"2026-12-24", D(2026, 12, 24)},
      {" 2026/12/24 ", D(2026, 12, 24)},
      {"2026-1-5", D(2026, 1, 5)},
      {"２０２６－１２－２４", D(2026, 12, 24)},
      {"2028-02-29", D(2028, 2, 29)},
      {"2026-02-29", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"2026-12-24x", std::nullopt},
      {"2026/12-24", std::nullopt},
      {"26-12-24", std::nullopt},
      {"2026-123-4", std::nullopt},
      {"", std::nullopt},
      {"2026年12月24日", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadDay(c.text), c.read);
  }
  EXPECT_EQ(DayText(D(2026, 1, 5)), "2026-01-05");
  // A year below 1000 is padded to four digits, the length ReadDay requires.
  EXPECT_EQ(DayText(D(987, 12, 31)), "0987-12-31");
}

TEST(TypeKey, TrimsAndFoldsAsTheSheetFoldsNumbers) {
  EXPECT_EQ(TypeKey("  QZ-2 1.0\t"), "QZ-2 1.0");
  // Full-width blanks are folded to plain ones before trimming, which is why the one at the end
  // disappears and the one inside stays as a blank.
  EXPECT_EQ(TypeKey("QZ\uFF0D\uFF12\u3000\uFF11\uFF0E\uFF10\u3000"), "QZ-2 1.0");
  EXPECT_EQ(TypeKey("QZ-2  1.0"), "QZ-2  1.0");  // blanks inside count
  EXPECT_EQ(TypeKey("\u3000 "), "");
}

TEST(ItemNamed, ByCaptionOrKey) {
  EXPECT_EQ(ItemNamed("导线"), Row::Wire);
  EXPECT_EQ(ItemNamed(" 杂项 "), Row::Other);
  EXPECT_EQ(ItemNamed("螺杆/帽"), Row::Nm);
  EXPECT_EQ(ItemNamed("core"), Row::Core);
  EXPECT_EQ(ItemNamed("RG"), Row::RG);
  // Blanks are dropped around a name but not inside it, so a spaced-out caption does not match.
  EXPECT_EQ(ItemNamed("人   工"), std::nullopt);
  EXPECT_EQ(ItemNamed("铜"), std::nullopt);
  // Ties the two functions together: each name ItemName gives must lead back to its own item.
  for (const CostLine& line : kCostLines) EXPECT_EQ(ItemNamed(ItemName(line.row)), line.row);
}

TEST(PriceRefusal, ANumberNotBelowZero) {
  EXPECT_EQ(PriceRefusal("48"), "");
  EXPECT_EQ(PriceRefusal(" 13.80 "), "");
  EXPECT_EQ(PriceRefusal("０"), "");
  EXPECT_EQ(PriceRefusal("1e3"), "");
  EXPECT_EQ(PriceRefusal(""), "单价不是数");
  EXPECT_EQ(PriceRefusal("48元"), "单价不是数");
  EXPECT_EQ(PriceRefusal("1,234"), "单价不是数");
  EXPECT_EQ(PriceRefusal("-1"), "单价小于零");
  // Written as a number but too large for a finite value, so the reason differs from that for
  // text.
  EXPECT_EQ(PriceRefusal("1e400"), "单价超出范围");
}

// The unit and source are fixed because the tests below do not look at them.
PriceRow Price(Row item, std::string type, std::string price, Day from) {
  return {item, std::move(type), "元/kg", std::move(price), from, ""};
}

TEST(PriceList, ThePriceOfADayIsTheLatestNotAfterIt) {
  // The rows get indexes 0, 1 and 2 as added, but by day they stand as 1, 0, 2. For 23 December
  // the search stops at the row of the 24th and steps back to index 0, price 50; for 30 November
  // there is nothing to step back to.
  PriceList list;
  // Added out of order: the days decide.
  ASSERT_TRUE(list.Add(Price(Row::Wire, "QZ-2 1.0", "50", D(2026, 12, 20))));
  ASSERT_TRUE(list.Add(Price(Row::Wire, "QZ-2 1.0", "48", D(2026, 12, 1))));
  ASSERT_TRUE(list.Add(Price(Row::Wire, "QZ-2 1.0", "52.8", D(2026, 12, 24))));
  struct Case {
    Day day;
    const char* price;  // none: no price yet
  };
  const Case kCases[] = {
      {D(2026, 11, 30), nullptr}, {D(2026, 12, 1), "48"},  {D(2026, 12, 2), "48"},
      {D(2026, 12, 19), "48"},    {D(2026, 12, 20), "50"}, {D(2026, 12, 23), "50"},
      {D(2026, 12, 24), "52.8"},  {D(2030, 1, 1), "52.8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(DayText(c.day));
    const PriceRow* row = list.PriceOn(Row::Wire, "QZ-2 1.0", c.day);
    if (!c.price) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->price, c.price);
    }
  }
}

TEST(PriceList, TypesAreComparedByTheirKeysWithinTheirItem) {
  PriceList list;
  list.Add(Price(Row::Core, "30Q130", "13.8", D(2026, 1, 1)));
  EXPECT_NE(list.PriceOn(Row::Core, " ３０Q１３０　", D(2026, 6, 1)), nullptr);
  EXPECT_EQ(list.PriceOn(Row::Core, "30q130", D(2026, 6, 1)), nullptr);  // letters keep their case
  EXPECT_EQ(list.PriceOn(Row::Wire, "30Q130", D(2026, 6, 1)), nullptr);  // another item
}

TEST(PriceList, APriceIsNeverReplaced) {
  PriceList list;
  ASSERT_TRUE(list.Add(Price(Row::Core, "30Q130", "13.8", D(2026, 1, 1))));
  // The blank before the type is trimmed from its key, so this is the same type on the same day
  // and the new price of 14 is turned away.
  EXPECT_FALSE(list.Add(Price(Row::Core, " 30Q130", "14", D(2026, 1, 1))));
  EXPECT_EQ(list.size(), 1U);
  EXPECT_EQ(list.PriceOn(Row::Core, "30Q130", D(2026, 1, 1))->price, "13.8");
  EXPECT_NE(list.RowFrom(Row::Core, "30Q130", D(2026, 1, 1)), nullptr);
  // PriceOn would still give the row of 1 January here; RowFrom accepts only the exact day.
  EXPECT_EQ(list.RowFrom(Row::Core, "30Q130", D(2026, 1, 2)), nullptr);
}

TEST(PriceList, OnADayGivesEachTypeItsPriceByItemThenType) {
  PriceList list;
  list.Add(Price(Row::Core, "B", "2", D(2026, 1, 1)));
  list.Add(Price(Row::Wire, "Z", "9", D(2026, 1, 1)));
  list.Add(Price(Row::Core, "A", "1", D(2026, 1, 1)));
  list.Add(Price(Row::Core, "A", "1.5", D(2026, 3, 1)));
  list.Add(Price(Row::RG, "late", "5", D(2026, 6, 1)));
  std::vector<std::string> shown;
  // Wire comes before Core although it was added later, A shows the price that starts on this very
  // day, and the type whose first price is from June is left out.
  for (const PriceRow* row : list.On(D(2026, 3, 1))) shown.push_back(row->type + "=" + row->price);
  EXPECT_EQ(shown, (std::vector<std::string>{"Z=9", "A=1.5", "B=2"}));
}

}  // namespace
}  // namespace kelvora::prices
