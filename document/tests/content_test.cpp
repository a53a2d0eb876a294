/*
 * Builds a customer document's content from a restored cost sheet, an offer, a sender, a language
 * and a day, and checks it without drawing a page. Small helpers make the sheet and the offer's
 * lines, and ContentOf turns them into priced lines, totals and terms, or returns nothing and
 * fills in a reason. The standard offer has three extra lines, one typed and two from files, so
 * the different ways of finding a foreign price meet in one document. Tests then change one part
 * of that offer or sheet and compare exact texts.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "document/customer_quotation.h"
#include "quotation/quotation_file.h"

namespace kelvora::document {
namespace {

using quotation::Offer;
using quotation::OfferLine;

// The day handed in as the day of export, so that results do not depend on the clock.
const QDate kDate(2026, 12, 25);

// A priced sheet as a file leaves it: RMB 1,000.00 with 13 % tax, USD
// 144.93 at 6.9.
std::unique_ptr<CostSheet> Sheet(std::vector<std::pair<Field, std::string>> texts = {}) {
  // The given texts are written last and so replace the defaults above them. In most tests the
  // sheet is a temporary that is gone once ContentOf returns, so the content they go on to read
  // must hold its own values.
  quotation::FieldTexts all = quotation::StartUpTexts();
  all[Index(Field::TxtRMBCost)] = "1000";
  all[Index(Field::TxtWhj)] = "144.93";
  all[Index(Field::TxthLv)] = "6.9";
  all[Index(Field::TxtSLv)] = "13";
  all[Index(Field::Combo1)] = "美元";
  for (const auto& [field, text] : texts) all[Index(field)] = text;
  auto sheet = std::make_unique<CostSheet>();
  sheet->Restore(all);
  return sheet;
}

OfferLine Typed(std::string description, std::string unit, std::string quantity,
                std::string price) {
  // The details, the foreign price, the currency and the source stay unset, which is what sets a
  // typed line apart from one that FromFile makes.
  OfferLine line;
  line.description = std::move(description);
  line.unit = std::move(unit);
  line.quantity = std::move(quantity);
  line.unitPrice = std::move(price);
  return line;
}

OfferLine FromFile(std::string price, std::string foreign, std::string currency) {
  OfferLine line = Typed("S11-M-200/10", "台", "3", std::move(price));
  line.details = "200 kVA 10/0.4 kV Dyn11";
  line.foreignUnitPrice = std::move(foreign);
  line.currency = std::move(currency);
  line.source = "s11-200.kvq";
  return line;
}

// The sheet's product, a typed freight line, a file of the sheet's currency
// and one of another.
Offer ThreeSources() {
  Offer offer;
  offer.product = "S11-M-100/10";
  offer.details = "100 kVA\n10/0.4 kV";
  offer.quantity = "2";
  offer.date = "2026-12-01";
  offer.lines = {Typed("运费", "项", "1", "800"), FromFile("1500", "220.00", "美元"),
                 FromFile("690", "95.00", "欧元")};
  return offer;
}

TEST(Content, EachLineIsPricedAndTheTotalsAreExact) {
  std::string reason;
  const auto content = ContentOf(*Sheet(), ThreeSources(), Sender{}, Language::kEn, kDate, reason);
  ASSERT_TRUE(content) << reason;
  ASSERT_EQ(content->lines.size(), 4u);
  const std::vector<Line> expected{
      {"S11-M-100/10", "100 kVA\n10/0.4 kV", "set", "2", "1,000.00", "2,000.00", "144.93",
       "289.86"},
      // Typed: the foreign price from the RMB price as TxtWhj is (800 / 6.9).
      {"运费", "", "项", "1", "800.00", "800.00", "115.94", "115.94"},
      // In the sheet's currency the file's own foreign price stands.
      {"S11-M-200/10", "200 kVA 10/0.4 kV Dyn11", "set", "3", "1,500.00", "4,500.00", "220.00",
       "660.00"},
      // In another it is priced anew from its RMB price (690 / 6.9).
      {"S11-M-200/10", "200 kVA 10/0.4 kV Dyn11", "set", "3", "690.00", "2,070.00", "100.00",
       "300.00"},
  };
  EXPECT_EQ(content->lines, expected);
  // The totals add the rounded amounts: 2,000 + 800 + 4,500 + 2,070 = 9,370.00, and 289.86 +
  // 115.94 + 660.00 + 300.00 = 1,365.80. The net is 9,370 / 1.13 = 8,292.035..., shown as
  // 8,292.04, and the tax is the difference, 1,077.96.
  EXPECT_EQ(content->totals,
            (Totals{"9,370.00", "8,292.04", "1,077.96", "玖仟叁佰柒拾元整", "1,365.80",
                    "SAY US DOLLARS ONE THOUSAND THREE HUNDRED SIXTY-FIVE AND CENTS EIGHTY ONLY"}));
  EXPECT_EQ(content->quoted, Quoted::kBoth);
}

TEST(Content, UnitsAndWordsFollowTheLanguage) {
  const struct {
    Language language;
    const char* unit;
    bool englishWords;
  } cases[] = {
      {Language::kZh, "台", false},
      {Language::kEn, "set", true},
      {Language::kZhEn, "台/set", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    Offer offer = ThreeSources();
    // A second unit with an English word: 台 and 套 both become "set", while 项 stays as typed in all
    // three languages.
    offer.lines.back().unit = "套";
    std::string reason;
    const auto content = ContentOf(*Sheet(), offer, Sender{}, c.language, kDate, reason);
    ASSERT_TRUE(content) << reason;
    EXPECT_EQ(content->lines[0].unit, c.unit);
    EXPECT_EQ(content->lines[1].unit, "项");  // as typed
    EXPECT_EQ(content->lines[3].unit, c.language == Language::kZh   ? "套"
                                      : c.language == Language::kEn ? "set"
                                                                    : "套/set");
    EXPECT_EQ(content->totals.words, "玖仟叁佰柒拾元整");  // the RMB total in every language
    EXPECT_EQ(content->totals.foreignWords.empty(), !c.englishWords);
  }
}

// The currency not quoted is left off the lines and the totals, and asks
// nothing of the sheet.
TEST(Content, TheOfferChoosesTheCurrencyQuoted) {
  // With "rmb" chosen, a foreign quotation of "abc" or "0" must not stop the document.
  const struct {
    const char* quoted;
    const char* foreignQuotation;
    Quoted expected;
  } cases[] = {
      {"rmb", "144.93", Quoted::kRmb},
      {"rmb", "abc", Quoted::kRmb},
      {"rmb", "0", Quoted::kRmb},
      {"foreign", "144.93", Quoted::kForeign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.quoted) + " " + c.foreignQuotation);
    Offer offer = ThreeSources();
    offer.quoted = c.quoted;
    std::string reason;
    const auto content = ContentOf(*Sheet({{Field::TxtWhj, c.foreignQuotation}}), offer, Sender{},
                                   Language::kZhEn, kDate, reason);
    ASSERT_TRUE(content) << reason;
    EXPECT_EQ(content->quoted, c.expected);
    // No row quotes both currencies, so the two sets of fields are exact opposites and one flag
    // serves for both. A row with kBoth would need checks of its own.
    const bool rmb = c.expected == Quoted::kRmb;
    for (const Line& line : content->lines) {
      EXPECT_EQ(line.unitPrice.empty(), !rmb);
      EXPECT_EQ(line.amount.empty(), !rmb);
      EXPECT_EQ(line.foreignUnitPrice.empty(), rmb);
      EXPECT_EQ(line.foreignAmount.empty(), rmb);
    }
    EXPECT_EQ(content->totals.total.empty(), !rmb);
    EXPECT_EQ(content->totals.net.empty(), !rmb);
    EXPECT_EQ(content->totals.tax.empty(), !rmb);
    EXPECT_EQ(content->totals.words.empty(), !rmb);
    EXPECT_EQ(content->totals.foreignTotal.empty(), rmb);
    EXPECT_EQ(content->totals.foreignWords.empty(), rmb);
  }
}

TEST(Content, ALineOrATotalNoSellerMaySendRefusesTheDocument) {
  const auto withLine = [](OfferLine line) {
    Offer offer = ThreeSources();
    offer.lines.insert(offer.lines.begin() + 1, std::move(line));
    return offer;
  };
  Offer largest = ThreeSources();
  largest.quantity = "999999999";
  // The price is judged as it is shown, so 0.004 is refused as 0.00. At a rate of 0 the sheet's
  // own foreign price of 1 stands and the typed line, priced through the rate, is the first to
  // fail. The total row takes 999999999 times 1e13, about 1e22, past the limit near 1e19.
  const struct {
    const char* name;
    Offer offer;
    std::vector<std::pair<Field, std::string>> sheet;
    const char* reason;
  } cases[] = {
      {"a price of zero",
       withLine(Typed("x", "台", "1", "0")),
       {},
       "第 3 行的含税单价“0.00”不大于零"},
      {"a negative price",
       withLine(Typed("x", "台", "1", "-5")),
       {},
       "第 3 行的含税单价“-5.00”不大于零"},
      {"a price that shows as zero",
       withLine(Typed("x", "台", "1", "0.004")),
       {},
       "第 3 行的含税单价“0.00”不大于零"},
      {"a price that is no number",
       withLine(Typed("x", "台", "1", "12kg")),
       {},
       "lines 第 2 行的 unitPrice 须是数"},
      {"a quantity out of range",
       withLine(Typed("x", "台", "0", "5")),
       {},
       "lines 第 2 行的 quantity 须是 1 到 999999999 的整数"},
      {"a file's foreign price beyond every number",
       withLine(FromFile("690", "1e400", "美元")),
       {},
       "第 3 行的外币单价“1e400”不是数"},
      {"a foreign price of nothing at a rate of 0",
       ThreeSources(),
       {{Field::TxthLv, "0"}, {Field::TxtWhj, "1"}},
       "第 2 行的外币单价“0.00”不大于零"},
      {"a total beyond the largest",
       largest,
       {{Field::TxtRMBCost, "1e13"}, {Field::TxtWhj, "1"}},
       "合计超过 9,999,999,999,999,999,999.99"},
      {"a tax rate below zero", ThreeSources(), {{Field::TxtSLv, "-13"}}, "税率“-13”小于零"},
      {"a currency the offer does not know",
       [] {
         Offer offer = ThreeSources();
         offer.quoted = "CNY";
         return offer;
       }(),
       {},
       "quoted 须是 both、rmb 或 foreign"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_FALSE(ContentOf(*Sheet(c.sheet), c.offer, Sender{}, Language::kZh, kDate, reason));
    // The whole reason is compared, so the line number, the field and the value quoted in it are
    // part of what is kept.
    EXPECT_EQ(reason, c.reason);
  }
}

// Quantities and prices up to their limits make a total of 21 digits,
// said whole in figures and in words.
TEST(Content, TheLargestFiguresAreWhole) {
  Offer offer;
  offer.quantity = "999999999";
  std::string reason;
  const auto content =
      ContentOf(*Sheet({{Field::TxtRMBCost, "9999999999.99"}, {Field::TxtWhj, "1000000"}}), offer,
                Sender{}, Language::kZhEn, kDate, reason);
  ASSERT_TRUE(content) << reason;
  EXPECT_EQ(content->lines[0].quantity, "999999999");
  // 999,999,999 x 9,999,999,999.99 has more digits than a double can hold, so the final .01 shows
  // that the product is worked out exactly. The amount is just under the largest total, and one
  // unit more of quantity is not allowed.
  EXPECT_EQ(content->totals.total, "9,999,999,989,990,000,000.01");
  EXPECT_EQ(content->totals.words, "玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟捌佰玖拾玖亿玖仟万元零壹分");
  EXPECT_EQ(content->totals.foreignTotal, "999,999,999,000,000.00");
}

TEST(Content, OnlyTheTermsGivenArePrintedInTheirOrder) {
  // The terms are set here in another order than the one they are printed in, which is lead time,
  // delivery, warranty. Terms left empty take no place in the list.
  Offer offer = ThreeSources();
  offer.warranty = "12 个月";
  offer.leadTime = "合同生效后 30 天";
  offer.delivery = "FOB Shanghai";
  std::string reason;
  auto content = ContentOf(*Sheet(), offer, Sender{}, Language::kZh, kDate, reason);
  ASSERT_TRUE(content) << reason;
  EXPECT_EQ(content->terms,
            (std::vector<Term>{{"交货期", "Lead time", "合同生效后 30 天"},
                               {"交货方式/地点", "Delivery", "FOB Shanghai (Incoterms 2020)"},
                               {"质保期", "Warranty", "12 个月"}}));
  // Free text, or a rule already named with its edition, stays as typed.
  for (const char* delivery : {"送货到厂", "FOBX 上海", "CIF Hamburg Incoterms 2010"}) {
    offer.delivery = delivery;
    content = ContentOf(*Sheet(), offer, Sender{}, Language::kZh, kDate, reason);
    ASSERT_TRUE(content) << reason;
    // Index 1 is the delivery because the lead time set above is still printed before it.
    EXPECT_EQ(content->terms[1].text, delivery);
  }
}

TEST(Content, TheLogoMustBeAPictureFileThatCanBeRead) {
  QTemporaryDir dir;
  const QString png = dir.filePath("logo.png");
  // The file has no bytes and is still accepted here, so ContentOf does not decode the picture.
  QFile file(png);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const struct {
    std::string logo;
    bool made;
  } cases[] = {
      {"", true},
      {png.toStdString(), true},
      {dir.filePath("missing.png").toStdString(), false},
      {dir.path().toStdString(), false},
      {png.toStdString() + ".txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logo);
    // The copy has the same bytes as the accepted file, so its name alone makes the difference.
    if (c.logo.ends_with(".txt")) QFile::copy(png, QString::fromStdString(c.logo));
    Sender sender;
    sender.logo = c.logo;
    std::string reason;
    const auto content = ContentOf(*Sheet(), ThreeSources(), sender, Language::kZh, kDate, reason);
    EXPECT_EQ(content.has_value(), c.made) << reason;
    if (content) {
      EXPECT_EQ(content->sender.logo, c.logo);
    }
  }
}

}  // namespace
}  // namespace kelvora::document
