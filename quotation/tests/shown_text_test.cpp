/*
 * Checks the steps that make text fit for a terminal. ShownText turns control characters,
 * direction controls and bytes that are not UTF-8 into visible escapes; CutText shortens by
 * characters and marks the cut with "…"; DisplayWidth counts terminal columns, and AlignedColumns
 * pads its cells by such widths. Most cases come from tables or loops that run under SCOPED_TRACE,
 * so a failure names its case.
 */
#include "quotation/shown_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace kelvora::quotation {
namespace {

using namespace std::string_literals;

// The length of 1 is needed because a lone char32_t has no terminating zero.
std::string Utf8Of(char32_t c) {
  return QString::fromUcs4(&c, 1).toStdString();
}

struct ShownCase {
  const char* what;
  // A std::string, so that a row can hold a NUL; that row's literal needs the s suffix, or the
  // text would end at its first byte.
  std::string text;
  std::string shown;
};

const ShownCase kShownCases[] = {
    {"plain text stays", "QZ-2 漆包线 ￥90.00", "QZ-2 漆包线 ￥90.00"},
    {"a title sequence", "\x1b]0;PWNED\x07", R"(\x1b]0;PWNED\x07)"},
    {"NUL, tab, line break, DEL", "a\0b\tc\nd\x7f"s, R"(a\x00b\x09c\x0ad\x7f)"},
    {"C1 controls",
     "\xc2\x80\xc2\x9b"
     "31m\xc2\x9f",
     R"(\u0080\u009b31m\u009f)"},
    {"no-break space after the C1 range", "\xc2\xa0", "\xc2\xa0"},
    {"a right-to-left override in a name", "invoice\u202Efdp.kvq", R"(invoice\u202efdp.kvq)"},
    {"line and paragraph separators", "a\u2028b\u2029c", R"(a\u2028b\u2029c)"},
    {"emoji and a plane-2 ideograph stay", "😀𠀀", "😀𠀀"},
    {"a byte that is never UTF-8", "a\xff", R"(a\xff)"},
    {"a lone continuation byte", "\x80x", R"(\x80x)"},
    {"an overlong slash", "\xc0\xaf", R"(\xc0\xaf)"},
    {"an overlong three-byte form", "\xe0\x80\xaf", R"(\xe0\x80\xaf)"},
    {"a surrogate", "\xed\xa0\x80", R"(\xed\xa0\x80)"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},
    {"a character cut at the end", "价\xe4\xbb", R"(价\xe4\xbb)"},
    {"a character cut by ASCII", "\xf0\x9f\x98x", R"(\xf0\x9f\x98x)"},
    {"the highest and the last two-byte characters", "\U0010FFFF\u07FF", "\U0010FFFF\u07FF"},
};

TEST(ShownText, EscapesWhatATerminalWouldObeyOrReorder) {
  for (const ShownCase& c : kShownCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownText(c.text), c.shown);
  }
}

// Every direction control is escaped, and its neighbours, which a terminal
// only shows, are not.
TEST(ShownText, EachDirectionControlAndNoNeighbour) {
  const std::vector<char32_t> escaped{0x061C, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202B,
                                      0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (const char32_t c : escaped) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    std::string text = "x";
    text.append(Utf8Of(c)).append("y");
    std::string expected = "x\\u";
    expected.append(QString::number(c, 16).rightJustified(4, QChar('0')).toStdString()).append("y");
    EXPECT_EQ(ShownText(text), expected);
  }
  // These lie just outside the escaped ranges, such as 0x202F after 0x202E, so a range one too
  // wide fails here.
  for (const char32_t c : {0x061Bu, 0x061Du, 0x200Du, 0x2027u, 0x202Fu, 0x206Au, 0x00A0u}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(ShownText(Utf8Of(c)), Utf8Of(c));
  }
}

TEST(CutText, ARowOfIdeographsAroundTheLimit) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{5}, std::size_t{60}}) {
    // For n = 1 the first length is 0, an empty row. A row of exactly n gets no mark; from n + 1
    // on, n characters stay and the mark is added to them.
    for (const std::size_t length : {n - 1, n, n + 1, n + 30}) {
      SCOPED_TRACE(std::to_string(n) + " of " + std::to_string(length));
      std::string row;
      for (std::size_t i = 0; i < length; ++i) row += "价";
      std::string expected;
      for (std::size_t i = 0; i < std::min(n, length); ++i) expected += "价";
      if (length > n) expected += "…";
      EXPECT_EQ(CutText(row, n), expected);
    }
  }
}

// A four-byte character at every place around the cut is kept whole or
// left out whole.
TEST(CutText, AFourByteCharacterAtEachPlaceAroundTheCut) {
  constexpr std::size_t n = 6;
  // Both take four bytes in UTF-8 and two units in UTF-16, so counting either instead of
  // characters would cut in the wrong place.
  for (const char* wide : {"😀", "𠀀"}) {
    for (std::size_t length = n - 1; length <= n + 1; ++length) {
      // With 7 characters and a limit of 6, the wide one at place 5 is the last kept, and at place
      // 6 it is dropped whole.
      for (std::size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(std::string(wide) + " at " + std::to_string(at) + " of " +
                     std::to_string(length));
        std::vector<std::string> characters(length, "a");
        characters[at] = wide;
        std::string text;
        std::string expected;
        for (std::size_t i = 0; i < length; ++i) {
          text += characters[i];
          if (i < n) expected += characters[i];
        }
        if (length > n) expected += "…";
        const std::string cut = CutText(text, n);
        EXPECT_EQ(cut, expected);
        // Part of a split character would be shown as \x escapes, so an unchanged text proves the
        // cut fell between characters.
        EXPECT_EQ(ShownText(cut), cut) << "no byte of a character left over";
      }
    }
  }
}

TEST(CutText, BytesThatAreNotUtf8CountOneEachAndNothingCutsToTheMarkAlone) {
  EXPECT_EQ(CutText("\xff\xfe\xfd", 2), "\xff\xfe…");
  // "价" counts one and \xe4 another, which reaches the limit of 2, so \xbb is dropped.
  EXPECT_EQ(CutText("价\xe4\xbb", 2), "价\xe4…") << "a cut-off character is bytes, not one";
  // Nothing is cut from an empty text, so there is no mark even at a limit of 0.
  EXPECT_EQ(CutText("", 0), "");
  EXPECT_EQ(CutText("a", 0), "…");
  EXPECT_EQ(CutText("abc", 3), "abc");
}

struct WidthCase {
  const char* what;
  std::string text;
  int columns;
};

// Widths add up by character: "QZ-2漆包线" is 4 + 3 x 2 = 10, and the accent adds nothing to its e.
// An escape is measured as the ASCII it is shown in, 4 + 6 = 10.
const WidthCase kWidthCases[] = {
    {"nothing", "", 0},
    {"ASCII", "QZ-2 1.0", 8},
    {"ideographs beside ASCII", "QZ-2漆包线", 10},
    {"fullwidth yuan sign and comma", "￥90，", 6},
    {"an ideographic space", "\u3000", 2},
    {"halfwidth katakana", "ｱｲ", 2},
    {"a Hangul syllable and one of jamo", "가\u1100\u1161", 4},
    {"emoji and a plane-2 ideograph", "😀𠀀", 4},
    {"a combining acute accent", "e\u0301", 1},
    {"a zero-width space and joiner", "a\u200B\u200Db", 2},
    {"a soft hyphen is shown", "a\u00ADb", 3},
    {"an ellipsis and a dash are narrow", "…—", 2},
    {"an escape as shown", R"(\x1b\u202e)", 10},
    {"a byte that is not UTF-8", "a\xff", 2},
};

TEST(DisplayWidth, ColumnsAsATerminalCountsThem) {
  for (const WidthCase& c : kWidthCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DisplayWidth(c.text), c.columns);
  }
}

// Columns line up by what a terminal shows, wide characters counting two;
// a short row and an empty last cell leave no blanks at the line's end.
TEST(AlignedColumns, EachColumnAsWideAsItsWidestCellByDisplayWidth) {
  EXPECT_EQ(AlignedColumns({}), "");
  // The second column is 8 wide for "华东电力", so "客户", 4 wide, gets 4 blanks and then the one that
  // parts the columns.
  EXPECT_EQ(AlignedColumns({{"编号", "客户", "金额"}, {"Q-1", "华东电力", "1.00"}, {"Q-22"}}),
            "编号 客户     金额\n"
            "Q-1  华东电力 1.00\n"
            "Q-22\n");
  EXPECT_EQ(AlignedColumns({{"a", ""}, {"bb", "c"}}), "a\nbb c\n");
}

}  // namespace
}  // namespace kelvora::quotation
