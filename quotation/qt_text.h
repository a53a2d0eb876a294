#pragma once

// Below the windows a text is UTF-8 in a std::string; Qt holds UTF-16.
// This is the one way from the first to the second: every library from
// quotation/ up converts through it.

#include <QString>

#include <string_view>

namespace kelvora::quotation {

// The UTF-8 text as Qt's text; a byte that is no UTF-8 becomes U+FFFD.
// A text may hold NUL characters: its size counts, never a terminator.
inline QString QtText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace kelvora::quotation
