// The sheet driven by an arbitrary script of edits: every invariant of
// SheetChecker holds after every edit.
#include <fuzzer/FuzzedDataProvider.h>
#include <cstdio>
#include <cstdlib>

#include "../tests/edit_script.h"
#include "../tests/sheet_checker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  kelvora::testing::SheetChecker checker;
  while (input.remaining_bytes() > 0) {
    kelvora::testing::SheetEdit edit{};
    if (input.ConsumeBool()) {
      // A raw text: any bytes, into any field.
      edit.kind = kelvora::testing::SheetEdit::Kind::kSetText;
      edit.field = static_cast<kelvora::Field>(
          input.ConsumeIntegralInRange<std::size_t>(0, kelvora::kFieldCount - 1));
      edit.text = input.ConsumeRandomLengthString(64);
    } else {
      edit = kelvora::testing::MakeEdit(checker.sheet(), [&input](std::size_t n) {
        return input.ConsumeIntegralInRange<std::size_t>(0, n - 1);
      });
    }
    const std::string broken = checker.Apply(edit);
    if (!broken.empty()) {
      std::fprintf(stderr, "broken: %s\n", broken.c_str());
      std::abort();
    }
  }
  return 0;
}
