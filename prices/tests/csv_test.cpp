/*
 * Checks the CSV writer and reader cell by cell and then against each other. AppendCell is tested
 * on quoting and on the apostrophe it puts before formula-like text, ReadRecords on separators,
 * line numbers and unclosed quotes. The last test joins both: what one writes, the other must give
 * back unchanged.
 */
#include "prices/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::csv {
namespace {

using Cells = std::vector<std::string>;

TEST(AppendCell, QuotesWhatNeedsItAndGuardsFormulas) {
  struct Case {
    std::string_view cell, written;
    char separator;
  };
  // Signed numbers such as -5 and -.5 stay bare, but "-5 号" is not a number and gets the
  // apostrophe. The apostrophe goes inside the quotes when both are needed. A cell that already
  // reads '=1 gets a second one, so that reading, which takes one off, restores it.
  constexpr Case kCases[] = {
      {"", "", ','},
      {"QZ-2 1.0", "QZ-2 1.0", ','},
      {"a,b", "\"a,b\"", ','},
      {"a;b", "a;b", ','},
      {"a;b", "\"a;b\"", ';'},
      {"say \"x\"", "\"say \"\"x\"\"\"", ','},
      {"two\nlines", "\"two\nlines\"", ','},
      {"=1+2", "'=1+2", ','},
      {"@SUM(A1)", "'@SUM(A1)", ','},
      {"-5", "-5", ','},
      {"+3", "+3", ','},
      {"-.5", "-.5", ','},
      {"-5 号", "'-5 号", ','},
      {"=a,b", "\"'=a,b\"", ','},
      {"'=1", "''=1", ','},
      {"'abc", "'abc", ','},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell);
    std::string row;
    AppendCell(row, c.cell, c.separator);
    EXPECT_EQ(row, c.written);
  }
}

TEST(ReadRecords, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    const char* name;
    std::string_view text;
    char separator;
    std::vector<std::pair<std::size_t, Cells>> records;
  };
  const Case kCases[] = {
      {"empty", "", ',', {}},
      {"byte-order mark and CRLF",
       "\xEF\xBB\xBF"
       "a,b\r\n1,2\r\n",
       ',',
       {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"semicolons, LF, no last line end", "a;b\n1,5;2", ';', {{1, {"a", "b"}}, {2, {"1,5", "2"}}}},
      {"more semicolons than commas in the first record",
       "a,b;c;d\n",
       ';',
       {{1, {"a,b", "c", "d"}}}},
      {"quoted separators, quotes and line breaks",
       "a,b\n\"x,y\",\"say \"\"hi\"\"\"\n\"two\r\nlines\",z\nlast,1\n",
       ',',
       {{1, {"a", "b"}},
        {2, {"x,y", "say \"hi\""}},
        {3, {"two\r\nlines", "z"}},
        {5, {"last", "1"}}}},
      {"blank records are skipped but counted", "a\n\n  \n,\nb\n", ',', {{1, {"a"}}, {5, {"b"}}}},
      {"empty cells", "a,,c,\n", ',', {{1, {"a", "", "c", ""}}}},
      {"a guarded formula loses its apostrophe, a plain apostrophe stays",
       "'=1+2,'abc,'-5\n",
       ',',
       {{1, {"=1+2", "'abc", "'-5"}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Table table = ReadRecords(c.text);
    EXPECT_EQ(table.separator, c.separator);
    EXPECT_FALSE(table.unclosed);
    ASSERT_EQ(table.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(table.records[i].line, c.records[i].first);
      EXPECT_EQ(table.records[i].cells, c.records[i].second);
    }
  }
}

// The open quote swallows the rest of the text, so "4,5" does not become a record; the number
// reported is the line where the unclosed record starts.
TEST(ReadRecords, AQuoteNeverClosedEndsTheTextAtItsRecord) {
  const Table table = ReadRecords("a,b\n1,2\n\"open,3\n4,5\n");
  ASSERT_EQ(table.records.size(), 2U);
  EXPECT_EQ(table.unclosed, 3U);
}

// Line breaks, a leading tab, a trailing carriage return and apostrophes of the cells' own must
// all survive, in a single record. The separator is not passed to the reader, which has to find it
// from the text.
TEST(ReadRecords, ReadsBackEveryCellAppendCellWrites) {
  const std::vector<std::string> cells{"",           "plain",  "a,b", "a;b", "\"q\"", "x\r\ny",
                                       "=1",         "+a",     "-5",  "@x",  "\ttab", "中文",
                                       "trailing\r", "'quote", "'=1", "''-x"};
  for (const char separator : {',', ';'}) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += separator;
      AppendCell(text, cells[i], separator);
    }
    text += "\r\n";
    const Table table = ReadRecords(text);
    ASSERT_EQ(table.records.size(), 1U) << separator;
    EXPECT_EQ(table.records[0].cells, cells) << separator;
  }
}

}  // namespace
}  // namespace kelvora::csv
