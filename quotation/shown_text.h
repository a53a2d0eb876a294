#pragma once

// Text from a quotation, a file name or the environment, as a message or a
// terminal table shows it. Such a text may come from anyone, so it is never
// sent to a terminal as it is: a character the terminal would obey (a
// control) or that would reorder what it shows (a direction control, a
// line or paragraph separator) is written out as an escape, and so is a
// byte that is not UTF-8. A text may be cut to a length without splitting a
// character, and a shown text's width in terminal columns is counted as
// terminals count it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::quotation {

// The text with each of these written out as an escape, everything else as
// it is:
//   a byte that is a C0 control or DEL, or that is not part of a UTF-8
//     character: \x and two hex digits ("\x1b", "\x7f", "\xff");
//   a C1 control (U+0080 to U+009F), a direction control (U+061C, U+200E,
//     U+200F, U+202A to U+202E, U+2066 to U+2069), the line separator
//     U+2028 and the paragraph separator U+2029: \u and four hex digits
//     ("\u009b", "\u202e").
// "a\x1b[2Jb" → "a\\x1b[2Jb"; "价\u202Etxt" → "价\\u202etxt".
std::string ShownText(std::string_view text);

// The first `characters` characters of the text followed by "…" when it
// has more, else the text as it is; a byte that is not UTF-8 counts as one
// character. No character is ever split.
// CutText("价价价", 2) → "价价…"; CutText("价价", 2) → "价价".
std::string CutText(std::string_view text, std::size_t characters);

// The columns the text takes on a terminal: two for each wide or fullwidth
// character (Unicode's East Asian width W and F: 价, ，, ￥, 😀), none for a
// combining mark or an invisible format character, one for every other
// character and for each byte that is not UTF-8. Meant for shown text: a
// control character counts as one.
// DisplayWidth("QZ-2漆包线") → 10; DisplayWidth("e\u0301") → 1.
int DisplayWidth(std::string_view text);

// Rows of shown texts as a terminal table: each column as wide as its
// widest cell (by DisplayWidth) and one blank more, no blanks at a line's
// end, each line ending in "\n".
// AlignedColumns({{"编号", "客户"}, {"Q-1", "华东"}}) → "编号 客户\nQ-1  华东\n".
std::string AlignedColumns(const std::vector<std::vector<std::string>>& rows);

}  // namespace kelvora::quotation
