/*
 * Checks the import and export of price lists as CSV text. The import tests cover refused rows,
 * column names and files that are no price list; the export tests compare the exact bytes and then
 * read them back. Refusal reasons are compared word for word, so rewording a message means
 * changing these tests too.
 */
#include "prices/price_csv.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::prices {
namespace {

constexpr Day D(int y, unsigned m, unsigned d) {
  return Day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

constexpr std::string_view kHeader = "项目,规格,单位,单价,生效日期,来源\r\n";

TEST(ReadPriceCsv, ABadRowIsNamedAndTheRestTaken) {
  const std::string text = std::string(kHeader) +
                           "导线,QZ-2 1.0,元/kg,48,2026-12-24,上期所结算价 2026-12-24\r\n"
                           "铁芯,30Q130,元/kg,十三,2026-12-24,供应商报价\r\n"
                           "铁芯,30Q130,元/kg,13.8,2026-12-24,供应商报价\r\n";
  const PriceImport read = ReadPriceCsv(text);
  EXPECT_EQ(read.failure, "");
  ASSERT_EQ(read.refused.size(), 1U);
  EXPECT_EQ(read.refused[0].line, 3U);
  EXPECT_EQ(read.refused[0].reason, "单价不是数：“十三”");
  ASSERT_EQ(read.list.size(), 2U);
  const PriceRow& wire = read.list.rows()[0];
  EXPECT_EQ(wire.item, Row::Wire);
  EXPECT_EQ(wire.type, "QZ-2 1.0");
  EXPECT_EQ(wire.unit, "元/kg");
  EXPECT_EQ(wire.price, "48");
  EXPECT_EQ(wire.from, D(2026, 12, 24));
  EXPECT_EQ(wire.source, "上期所结算价 2026-12-24");
  EXPECT_EQ(read.list.PriceOn(Row::Core, "30Q130", D(2026, 12, 24))->price, "13.8");
}

TEST(ReadPriceCsv, EachRefusalNamesItsLineAndReason) {
  struct Case {
    std::string row;
    std::string reason;
  };
  // One character over the limit; the row with 65535 at the end of this test must still pass.
  const std::string longText(65536, 'x');
  // A reason quotes the offending text where there is some, so an empty price gives the bare
  // reason. The last row is refused although its price differs, since item, type and day alone
  // decide, and it names the line that came first.
  const Case kCases[] = {
      {",QZ,元/kg,48,2026-12-24,", "没有项目"},
      {"铜,QZ,元/kg,48,2026-12-24,", "项目“铜”不是八项成本之一"},
      {"导线, ,元/kg,48,2026-12-24,", "没有规格"},
      {"导线,QZ,元/kg,,2026-12-24,", "单价不是数"},
      {"导线,QZ,元/kg,48元,2026-12-24,", "单价不是数：“48元”"},
      {"导线,QZ,元/kg,-1,2026-12-24,", "单价小于零：“-1”"},
      {"导线,QZ,元/kg,1e999,2026-12-24,", "单价超出范围：“1e999”"},
      {"导线,QZ,元/kg,48,,", "没有生效日期"},
      {"导线,QZ,元/kg,48,2026-02-30,", "生效日期“2026-02-30”不是 2026-12-24 这样的日期"},
      {"导线,QZ\xFF,元/kg,48,2026-12-24,", "规格不是 UTF-8 文本"},
      {"导线,QZ,元/kg,48,2026-12-24," + longText, "来源长于 65535 个字符"},
      {"导线,QZ,元/kg,48,2026-12-24,\"open", "引号没有闭合，直到文件末尾"},
      {"导线,QZ,元/kg,50,2026-12-01,", "第 2 行已给出 导线 QZ 自 2026-12-01 的单价"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    // Line 2 is a good row, line 3 the refused one, line 4 good again
    // (but where the quote is never closed).
    const std::string text = std::string(kHeader) + "导线,QZ,元/kg,48,2026-12-01,\r\n" + c.row +
                             "\r\n支架,ZJ-1,元/台,9,2026-12-01,\r\n";
    const PriceImport read = ReadPriceCsv(text);
    ASSERT_EQ(read.refused.size(), 1U);
    EXPECT_EQ(read.refused[0].line, 3U);
    EXPECT_EQ(read.refused[0].reason, c.reason);
  }
  const std::string longest(65535, 'x');
  const PriceImport read =
      ReadPriceCsv(std::string(kHeader) + "导线,QZ,元/kg,48,2026-12-24," + longest + "\r\n");
  EXPECT_TRUE(read.refused.empty());
}

TEST(ReadPriceCsv, TakesEnglishNamesSemicolonsAByteOrderMarkAndAnyOrder) {
  // The mark is a separate literal because the "E" after it would be taken as another hex digit.
  // Since semicolons separate here, "13,8" arrives as one cell and is refused as a price.
  const std::string text =
      "\xEF\xBB\xBF"
      "Effective From;Unit Price;Type;ITEM;Remarks\n"
      "2026/12/24;13,8;30Q130;Core;x\n"
      "2026-12-24;48;QZ-2 1.0;导线;\n";
  const PriceImport read = ReadPriceCsv(text);
  EXPECT_EQ(read.failure, "");
  ASSERT_EQ(read.refused.size(), 1U);  // a decimal comma is no number of the sheet
  EXPECT_EQ(read.refused[0].line, 2U);
  ASSERT_EQ(read.list.size(), 1U);
  EXPECT_EQ(read.list.rows()[0].price, "48");
  EXPECT_EQ(read.list.rows()[0].unit, "");
}

TEST(ReadPriceCsv, AFileWithoutTheColumnsIsNoPriceList) {
  EXPECT_EQ(ReadPriceCsv("").failure, "没有列名：第一行须是 项目、规格、单价、生效日期 等列名");
  EXPECT_EQ(ReadPriceCsv("导线,QZ,元/kg,48,2026-12-24\n").failure,
            "第 1 行缺少列 项目（item）、规格（type）、单价（price）、生效日期（from）");
  // Only the missing columns are listed, each by its Chinese and English name.
  EXPECT_EQ(ReadPriceCsv("项目,规格,单价\n").failure, "第 1 行缺少列 生效日期（from）");
  // 单价 and price name the same column, so the file fails as a whole and its otherwise good row is
  // not taken.
  const PriceImport twice = ReadPriceCsv("项目,规格,单价,生效日期,price\n导线,QZ,1,2026-1-1,2\n");
  EXPECT_EQ(twice.failure, "第 1 行：列 “price” 出现两次");
  EXPECT_TRUE(twice.list.empty());
}

TEST(WritePriceCsv, AnEmptyListIsTheTemplate) {
  const std::string text = WritePriceCsv(PriceList(), D(2026, 12, 24));
  EXPECT_EQ(text, "\xEF\xBB\xBF" + std::string(kHeader));
  const PriceImport read = ReadPriceCsv(text);
  EXPECT_EQ(read.failure, "");
  EXPECT_TRUE(read.refused.empty());
  EXPECT_TRUE(read.list.empty());
}

// On 20 December only two of the four rows are in force, so an export does not carry the whole
// history. The source with a comma is quoted, the formula is both guarded and quoted, and "-来源" is
// guarded because it is no number. Reading back removes all of this.
TEST(WritePriceCsv, WritesThePricesOfItsDayAndReadsBackAsWritten) {
  PriceList list;
  list.Add({Row::Wire, "QZ-2 1.0", "元/kg", "48", D(2026, 12, 1), "上期所结算价, 2026-12-01"});
  list.Add({Row::Wire, "QZ-2 1.0", "元/kg", "52.8", D(2026, 12, 24), "上期所结算价 2026-12-24"});
  list.Add({Row::Other, "=HYPERLINK(\"x\")", "元/台", "3", D(2026, 1, 1), "-来源"});
  list.Add({Row::Core, "30Q130", "元/kg", "13.8", D(2027, 1, 1), ""});  // not yet
  const std::string text = WritePriceCsv(list, D(2026, 12, 20));
  EXPECT_EQ(text, "\xEF\xBB\xBF" + std::string(kHeader) +
                      "导线,QZ-2 1.0,元/kg,48,2026-12-01,\"上期所结算价, 2026-12-01\"\r\n"
                      "杂项,\"'=HYPERLINK(\"\"x\"\")\",元/台,3,2026-01-01,'-来源\r\n");
  const PriceImport read = ReadPriceCsv(text);
  EXPECT_TRUE(read.refused.empty());
  ASSERT_EQ(read.list.size(), 2U);
  EXPECT_EQ(read.list.rows()[0].source, "上期所结算价, 2026-12-01");
  EXPECT_EQ(read.list.rows()[1].type, "=HYPERLINK(\"x\")");
  EXPECT_EQ(read.list.rows()[1].source, "-来源");
}

// With a limit of 2 the third refusal is only counted; the text ends without a line break.
TEST(RefusalsText, ListsLinesThenHowManyMore) {
  const std::vector<Refusal> refused{{3, "没有项目"}, {7, "没有规格"}, {9, "没有生效日期"}};
  EXPECT_EQ(RefusalsText(refused), "第 3 行：没有项目\n第 7 行：没有规格\n第 9 行：没有生效日期");
  EXPECT_EQ(RefusalsText(refused, 2), "第 3 行：没有项目\n第 7 行：没有规格\n另有 1 行未导入");
  EXPECT_EQ(RefusalsText({}), "");
}

}  // namespace
}  // namespace kelvora::prices
