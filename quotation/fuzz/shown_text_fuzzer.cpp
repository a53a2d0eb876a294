// Any bytes as a text to show: the shown text is UTF-8 with nothing left
// that would be escaped, a cut keeps a leading part of whole characters,
// and a width is never more than two columns a character.
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "quotation/shown_text.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora::quotation;
  if (size == 0) return 0;
  const std::size_t limit = data[0] % 70;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string shown = ShownText(text);
  if (QString::fromUtf8(shown).toStdString() != shown) Fail("shown text is not UTF-8");
  if (ShownText(shown) != shown) Fail("shown text still has something to escape");
  const int width = DisplayWidth(shown);
  if (width < 0 || static_cast<std::size_t>(width) > 2 * shown.size()) Fail("width out of range");

  const std::string cut = CutText(text, limit);
  if (cut == text) return 0;
  const std::string_view mark = "…";
  if (cut.size() < mark.size() || cut.compare(cut.size() - mark.size(), mark.size(), mark) != 0) {
    Fail("a cut text does not end in the mark");
  }
  const std::string_view kept(cut.data(), cut.size() - mark.size());
  if (text.substr(0, kept.size()) != kept) Fail("a cut text is not the text's beginning");
  // Cut between two characters, the kept part shows as the beginning of
  // the whole text shown; a character split would show as its bytes.
  if (shown.compare(0, ShownText(kept).size(), ShownText(kept)) != 0) Fail("a character was split");
  return 0;
}
