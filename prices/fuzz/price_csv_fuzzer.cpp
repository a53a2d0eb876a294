// Any bytes as a price list file: the reader either says why the file is
// no price list and takes nothing, or takes some rows and names every other
// by a line of the file; what it takes, exported on each of its days and
// read again, is taken whole and gives the same prices on that day.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "prices/price_csv.h"

namespace {

using namespace kelvora::prices;

[[noreturn]] void Broken(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PriceImport read = ReadPriceCsv(text);
  if (!read.failure.empty()) {
    if (!read.list.empty() || !read.refused.empty()) Broken("a refused file took rows");
    return 0;
  }
  const std::size_t lines = LineCount(text);
  for (const Refusal& refusal : read.refused) {
    if (refusal.line < 2 || refusal.line > lines || refusal.reason.empty())
      Broken("a refusal names no line of the file", refusal.reason);
  }
  for (const PriceRow& row : read.list.rows()) {
    if (!PriceRefusal(row.price).empty() || TypeKey(row.type).empty() || !row.from.ok())
      Broken("a row was taken that should have been refused", row.type);
    const std::string exported = WritePriceCsv(read.list, row.from);
    const PriceImport again = ReadPriceCsv(exported);
    if (!again.failure.empty() || !again.refused.empty())
      Broken("an export did not read back whole", exported);
    const auto before = read.list.On(row.from);
    const auto after = again.list.On(row.from);
    if (before.size() != after.size()) Broken("an export lost prices", exported);
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i]->item != after[i]->item ||
          TypeKey(before[i]->type) != TypeKey(after[i]->type) ||
          before[i]->price != after[i]->price || before[i]->from != after[i]->from ||
          before[i]->unit != after[i]->unit || before[i]->source != after[i]->source)
        Broken("an export read back as other prices", exported);
    }
  }
  return 0;
}
