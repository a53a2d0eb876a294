// kelvora-quote and the register's price list: a CSV file checked, then
// imported with --apply, the register's list filled into sheets with
// --prices register, exported on a day, and the open quotations re-costed
// in a preview after the copper's price rose by 10 %.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "quotation/quotation_file.h"
#include "quote/tests/run_quote.h"

namespace kelvora::quote {
namespace {

using kelvora::testing::Outcome;
using kelvora::testing::Quote;

// Only text that ends in a line break counts as a line: "a\nb" gives one line, "a\nb\n" two. A
// carriage return before the break stays in the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
    lines.push_back(text.substr(at, next - at));
  return lines;
}

// Each test has a temporary folder with its own register and price list, so prices imported by one
// test are not there in the other.
class RegisterPricesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg_ = QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("台账.sqlite"));
    prices_ = dir_.filePath(QStringLiteral("价格表.csv"));
    // Line 4 is refused; the copper of QZ-2 1.0 rises by 10 % on 2026-12-24.
    WriteText(prices_,
              "\xEF\xBB\xBFitem;type;unit;price;from;source\r\n"
              "导线;QZ-2 1.0;元/kg;48;2026-12-01;上期所结算价 2026-12-01\r\n"
              "导线;QZ-2 1.0;元/kg;52.8;2026-12-24;上期所结算价 2026-12-24\r\n"
              "铁芯;30Q130;元/kg;十三;2026-12-01;供应商报价\r\n"
              "铁芯;30Q130;元/kg;13.8;2026-12-01;供应商报价\r\n");
  }
  // The assertions need a function that returns void, and a failed one leaves only this helper,
  // not the test that called it.
  void WriteText(const QString& path, std::string_view text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
  }
  // The register is named on every run, so that none of them falls back to the user's own setting
  // or the default register.
  Outcome Run(QStringList args) {
    args << QStringLiteral("--register") << reg_;
    return Quote(args);
  }

  QTemporaryDir dir_;
  QString reg_, prices_;
};

TEST_F(RegisterPricesTest, AnImportIsCheckedFirstAndAppliedOnlyWithApply) {
  const std::string refused =
      "kelvora-quote: 价格表 " + prices_.toStdString() + "：第 4 行：单价不是数：“十三”";
  const Outcome check = Run({"--import-prices", prices_});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(Lines(check.err), std::vector<std::string>{refused});
  EXPECT_NE(check.out.find("3 条价格可导入，1 行被拒；未写入"), std::string::npos) << check.out;
  // The header of an export, which stands alone while the register has no prices. It uses commas
  // and Chinese names, though the imported file has semicolons and English ones.
  const std::string tmpl = "\xEF\xBB\xBF项目,规格,单位,单价,生效日期,来源\r\n";
  EXPECT_EQ(Run({"--export-prices"}).out, tmpl) << "the check wrote nothing";

  const Outcome apply = Run({"--import-prices", prices_, "--apply"});
  // A refused row fails the run but does not hold back the other three, which are written all the
  // same.
  EXPECT_EQ(apply.status, 1) << "a row was refused";
  EXPECT_EQ(Lines(apply.err), std::vector<std::string>{refused});
  EXPECT_NE(apply.out.find("已把 3 条价格导入"), std::string::npos) << apply.out;
  struct Case {
    const char* day;
    const char* csv;
  };
  // A price holds from its day on until a later one replaces it. The day before the first price
  // gives a header alone; on 2026-12-23 the wire still costs 48, and on 2026-12-24, the first day
  // of the new price, 52.8. The core keeps its price of 2026-12-01 throughout.
  for (const Case& c : {
           Case{"2026-11-30", ""},
           Case{"2026-12-23",
                "导线,QZ-2 1.0,元/kg,48,2026-12-01,上期所结算价 2026-12-01\r\n"
                "铁芯,30Q130,元/kg,13.8,2026-12-01,供应商报价\r\n"},
           Case{"2026-12-24",
                "导线,QZ-2 1.0,元/kg,52.8,2026-12-24,上期所结算价 2026-12-24\r\n"
                "铁芯,30Q130,元/kg,13.8,2026-12-01,供应商报价\r\n"},
       }) {
    SCOPED_TRACE(c.day);
    const Outcome exported = Run({"--export-prices", "--price-date", c.day});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, tmpl + c.csv);
  }

  // The same file again: every price is in the register already.
  const Outcome again = Run({"--import-prices", prices_, "--apply"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(Lines(again.err).size(), 4U) << again.err;
  EXPECT_NE(again.err.find("第 2 行：报价台账的价格表中已有 导线 QZ-2 1.0 自 2026-12-01"),
            std::string::npos)
      << again.err;
  EXPECT_NE(again.out.find("已把 0 条价格导入"), std::string::npos) << again.out;
  // Without an import there is nothing to apply, which is an error of usage.
  EXPECT_EQ(Run({"--apply"}).status, kExitUsage);
}

TEST_F(RegisterPricesTest, TheRegistersListIsFilledAndTheOpenQuotationsPreviewed) {
  ASSERT_EQ(Run({"--import-prices", prices_, "--apply"}).status, 1);
  // The totals are given by hand and have to agree: 12.5 x 48 = 600.00 for the wire, 40 x 13.8 =
  // 552.00 for the core, together 1152.00.
  const std::initializer_list<std::pair<Field, std::string>> lines = {
      {Field::TxtWireType, "QZ-2 1.0"}, {Field::TxtWireWg, "12.5"},
      {Field::TxtWirePrice, "48"},      {Field::TxtWireCost, "600.00"},
      {Field::TxtCoreType, "30Q130"},   {Field::TxtCoreWg, "40"},
      {Field::TxtCorePrice, "13.8"},    {Field::TxtCoreCost, "552.00"},
      {Field::TxtCost, "1152.00"}};
  std::vector<std::pair<Field, std::string>> a(lines), b(lines);
  a.push_back({Field::TxtRMBCost, "2073.6"});  // 35 % on 1152.00, with 17 % tax
  b.push_back({Field::TxtRMBCost, "1580"});    // a discount: 14.7 % on 1152.00
  // Writes one quotation file. A failure is noted with EXPECT_TRUE because the lambda returns the
  // path, and ASSERT_TRUE can only be used where nothing is returned.
  const auto make = [this](const char* name, const std::vector<std::pair<Field, std::string>>& e,
                           const char* number) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    for (const auto& [field, text] : e) texts[Index(field)] = text;
    quotation::Offer offer{"Hansa Trafo GmbH", "S11-M-100/10", "1", "30", number, "2026-12-20", ""};
    const QString path = dir_.filePath(QString::fromLatin1(name));
    std::string error;
    EXPECT_TRUE(quotation::WriteFile(path.toStdString(), {texts, offer}, error)) << error;
    return path;
  };
  const QString fileA = make("a.kvq", a, "20261220-0900");
  const QString fileB = make("b.kvq", b, "20261220-1000");
  const QString fileC = make("c.kvq", a, "20261220-1100");
  // The third file has the texts of the first under another number, so only its status will set it
  // apart in the preview.
  ASSERT_EQ(Run({"--import", fileA, fileB, fileC}).status, 0);
  // A lost quotation is no longer open, so two of the three are left to re-cost.
  ASSERT_EQ(Run({"--set-status", "20261220-1100=lost", "--note", "价格"}).status, 0);

  // Filled from the register's list as from the file.
  QTemporaryDir out;
  // The sheet goes to another folder and is not recorded, so the register keeps the old cost of
  // 1152.00 that the preview is compared with below.
  const Outcome filled = Run({"--prices", "register", "--price-date", "2026-12-24", "--out",
                              out.path(), "--no-register", fileA});
  ASSERT_EQ(filled.status, 0) << filled.err;
  quotation::Quotation q;
  std::string error;
  ASSERT_TRUE(quotation::ReadFile(out.filePath("a.kvq").toStdString(), q, error)) << error;
  EXPECT_EQ(q.texts[Index(Field::TxtWirePrice)], "52.8");
  EXPECT_EQ(q.texts[Index(Field::TxtWireCost)], "660.00");  // 12.5 x 52.8
  // 660.00 for the wire and the unchanged 552.00 for the core.
  EXPECT_EQ(q.texts[Index(Field::TxtCost)], "1212.00");
  EXPECT_EQ(q.priceDate, "2026-12-24");

  // No floor is given, so the default one applies; the results expected below place it between
  // 10.25 and 31.61.
  const Outcome preview = Run({"--recost", "--price-date", "2026-12-24", "--format", "json"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  const auto rows = Lines(preview.out);
  ASSERT_EQ(rows.size(), 2U) << preview.out << "the lost one is not open";
  struct Expected {
    const char* number;
    const char* margin;  // 100 - 1212 x 1.17 / quote
    bool below;
  };
  // New cost with tax is 1212 x 1.17 = 1418.04. Against a quote of 1580 that leaves 10.25 %,
  // against 2073.6 it leaves 31.61 %.
  for (const Expected& e :
       {Expected{"20261220-1000", "10.25", true}, Expected{"20261220-0900", "31.61", false}}) {
    SCOPED_TRACE(e.number);
    QJsonObject row;
    // The row is looked up by its number, so the test does not depend on the order of the preview.
    for (const std::string& line : rows) {
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      if (o.value("number").toString() == QLatin1String(e.number)) row = o;
    }
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value("costThen").toString(), "1152.00");
    EXPECT_EQ(row.value("costNow").toString(), "1212.00");
    EXPECT_EQ(row.value("marginNow").toString(), e.margin);
    EXPECT_EQ(row.value("belowFloor").toBool(), e.below);
  }
  // Nothing was written: the register's revision keeps its cost.
  EXPECT_NE(Run({"--list"}).out.find("20261220-0900"), std::string::npos);
  // With a floor of 5 even the discounted quotation, at 10.25 %, is above it.
  const Outcome csv =
      Run({"--recost", "--price-date", "2026-12-24", "--margin-floor", "5", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The commas on both sides make this match a whole cell, not the same character inside some
  // other text.
  EXPECT_EQ(csv.out.find(",是,"), std::string::npos) << "no row below 5 %: " << csv.out;
  EXPECT_NE(Run({"--recost"}).out.find("只是预览，未写入任何报价"), std::string::npos);
  // A floor that is not a number is refused as an error of usage; the default does not step in for
  // it.
  EXPECT_EQ(Run({"--recost", "--margin-floor", "x"}).status, kExitUsage);
}

}  // namespace
}  // namespace kelvora::quote
