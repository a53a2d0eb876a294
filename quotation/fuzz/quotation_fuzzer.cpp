// Any bytes as a quotation file: the reader either refuses them with a
// reason or gives texts that survive a save and a second read unchanged,
// and the sheet takes them.
#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "quotation/quotation_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kelvora::quotation::FieldTexts texts = kelvora::quotation::StartUpTexts();
  std::string error;
  if (!kelvora::quotation::ReadBytes("fuzz.kvq", bytes, texts, error)) {
    if (error.empty() || texts != kelvora::quotation::StartUpTexts()) {
      std::fprintf(stderr, "a refusal changed the texts or gave no reason\n");
      std::abort();
    }
    return 0;
  }
  const std::string saved = kelvora::quotation::Serialize(texts, QDateTime());
  kelvora::quotation::FieldTexts again;
  if (!kelvora::quotation::ReadBytes("saved.kvq", saved, again, error) || again != texts) {
    std::fprintf(stderr, "a saved quotation did not read back: %s\n", error.c_str());
    std::abort();
  }
  kelvora::CostSheet sheet;
  sheet.Restore(texts);
  if (kelvora::quotation::TextsOf(sheet) != texts) std::abort();
  return 0;
}
