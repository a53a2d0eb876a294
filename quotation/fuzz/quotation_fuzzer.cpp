// Any bytes as a quotation file: the reader either refuses them with a
// reason and leaves the quotation as it was, or gives a quotation, its texts
// and its offer, that survives a save and a second read unchanged, and the
// sheet takes its texts.
#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "quotation/quotation_file.h"

namespace quotation = kelvora::quotation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const quotation::Quotation before{quotation::StartUpTexts(), std::nullopt};
  quotation::Quotation read = before;
  std::string error;
  if (!quotation::ReadBytes("fuzz.kvq", bytes, read, error)) {
    if (error.empty() || read.texts != before.texts || read.offer) {
      std::fprintf(stderr, "a refusal changed the quotation or gave no reason\n");
      std::abort();
    }
    return 0;
  }
  const std::string saved = quotation::Serialize(read, QDateTime());
  quotation::Quotation again;
  if (!quotation::ReadBytes("saved.kvq", saved, again, error) || again.texts != read.texts ||
      again.offer != read.offer) {
    std::fprintf(stderr, "a saved quotation did not read back: %s\n", error.c_str());
    std::abort();
  }
  kelvora::CostSheet sheet;
  sheet.Restore(read.texts);
  if (quotation::TextsOf(sheet) != read.texts) std::abort();
  return 0;
}
