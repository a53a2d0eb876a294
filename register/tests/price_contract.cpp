// The register's price list, alike on both backends: what is added is read
// back as a prices::PriceList, a price is never replaced, and an addition
// is all or none.

#include <gtest/gtest.h>

#include "register_contract.h"

namespace kelvora::ledger {
namespace {

using prices::Day;
using prices::PriceRow;
using namespace std::chrono;

constexpr Day kDec1 = 2026y / December / 1;
constexpr Day kDec24 = 2026y / December / 24;

PriceRow Price(Row item, std::string type, std::string price, Day from,
               std::string source = "供应商报价") {
  return {item, std::move(type), "元/kg", std::move(price), from, std::move(source)};
}

class PriceListInRegister : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The other user keeps the price list where the backend has users.
    reg_ = Register::Open(testing::OtherUsersConnection(testing::FreshConnection()), error);
    ASSERT_TRUE(reg_) << error;
    // The list is shared where the database is: each test's own types.
    wire_ = testing::UniqueNumber("QZ-2");
    core_ = testing::UniqueNumber("30Q");
  }
  prices::PriceList Read() {
    std::string error;
    auto list = reg_->ReadPrices(error);
    EXPECT_TRUE(list) << error;
    return list.value_or(prices::PriceList{});
  }

  std::unique_ptr<Register> reg_;
  std::string wire_, core_;
};

TEST_F(PriceListInRegister, WhatIsAddedIsReadBackWithThePriceOfEachDay) {
  std::string error;
  ASSERT_TRUE(reg_->AddPrices({Price(Row::Wire, wire_, "48", kDec1, "上期所结算价 2026-12-01"),
                               Price(Row::Core, core_, "13.8", kDec1)},
                              error))
      << error;
  // Added later, from a later day: the list then has two wire prices.
  ASSERT_TRUE(reg_->AddPrices({Price(Row::Wire, " " + wire_ + " ", "52.8", kDec24)}, error))
      << error;
  const prices::PriceList list = Read();
  struct Case {
    Row item;
    const std::string* type;
    Day day;
    const char* price;  // nullptr: none
  };
  for (const Case& c : {
           Case{Row::Wire, &wire_, 2026y / November / 30, nullptr},
           Case{Row::Wire, &wire_, kDec1, "48"},
           Case{Row::Wire, &wire_, 2026y / December / 23, "48"},
           Case{Row::Wire, &wire_, kDec24, "52.8"},
           Case{Row::Wire, &wire_, 2027y / January / 5, "52.8"},
           Case{Row::Core, &core_, kDec24, "13.8"},
           Case{Row::Core, &wire_, kDec24, nullptr},  // the wire's type is no core's
       }) {
    SCOPED_TRACE(prices::DayText(c.day) + " " + *c.type);
    const PriceRow* row = list.PriceOn(c.item, *c.type, c.day);
    if (!c.price) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->price, c.price);
  }
  const PriceRow* first = list.RowFrom(Row::Wire, wire_, kDec1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->unit, "元/kg");
  EXPECT_EQ(first->source, "上期所结算价 2026-12-01");
}

TEST_F(PriceListInRegister, APriceIsNeverReplacedAndAnAdditionIsAllOrNone) {
  std::string error;
  ASSERT_TRUE(reg_->AddPrices({Price(Row::Wire, wire_, "48", kDec1)}, error)) << error;
  const std::string fullWidthCore = "３０Q" + core_.substr(3);
  struct Case {
    const char* name;
    std::vector<PriceRow> rows;
    const char* said;
  };
  const std::vector<Case> cases{
      {"the same type and day again",
       {Price(Row::Core, core_, "13.8", kDec1), Price(Row::Wire, wire_, "50", kDec1)},
       "价格表中已有 导线"},
      {"the same type with blanks around it",
       {Price(Row::Core, core_, "13.8", kDec1), Price(Row::Wire, "  " + wire_ + "\t", "50", kDec1)},
       "价格表中已有 导线"},
      {"one type twice in one addition",
       {Price(Row::Core, core_, "13.8", kDec1), Price(Row::Core, core_, "14", kDec1)},
       "给出了两次"},
      {"no type",
       {Price(Row::Core, core_, "13.8", kDec1), Price(Row::Core, "  ", "14", kDec1)},
       "没有规格"},
      {"a price below zero",
       {Price(Row::Core, core_, "13.8", kDec1), Price(Row::Core, core_, "-1", kDec24)},
       "价格表："},
      {"a price that is no number",
       {Price(Row::Core, core_, "13.8", kDec1), Price(Row::Core, core_, "13,8", kDec24)},
       "价格表："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(reg_->AddPrices(c.rows, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    const prices::PriceList list = Read();
    EXPECT_EQ(list.PriceOn(Row::Core, core_, kDec24), nullptr) << "the good row was kept";
    ASSERT_NE(list.PriceOn(Row::Wire, wire_, kDec1), nullptr);
    EXPECT_EQ(list.PriceOn(Row::Wire, wire_, kDec1)->price, "48");
  }
  // A type is one type however its digits are written.
  ASSERT_TRUE(reg_->AddPrices({Price(Row::Core, core_, "13.8", kDec1)}, error)) << error;
  EXPECT_FALSE(reg_->AddPrices({Price(Row::Core, fullWidthCore, "14", kDec1)}, error));
  EXPECT_NE(error.find("价格表中已有 铁芯"), std::string::npos) << error;
  // An empty addition adds nothing and fails nothing.
  EXPECT_TRUE(reg_->AddPrices({}, error)) << error;
}

}  // namespace
}  // namespace kelvora::ledger
