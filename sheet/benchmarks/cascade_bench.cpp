#include <benchmark/benchmark.h>

#include <string>

#include "sheet/cost_sheet.h"

namespace kelvora {
namespace {

// One keystroke through the whole cascade on the default sheet: 2 typed into
// the empty TxtWireWg, then deleted again. Each iteration is two keystrokes.
void BM_KeystrokeCascade(benchmark::State& state) {
  CostSheet sheet;
  for (auto _ : state) {
    sheet.SetText(Field::TxtWireWg, "2");
    sheet.SetText(Field::TxtWireWg, "");
  }
  state.counters["keystrokes"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  state.counters["per_keystroke_ns"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeystrokeCascade);

// A keystroke in the exchange rate: RecalcQuote alone.
void BM_RateKeystroke(benchmark::State& state) {
  CostSheet sheet;
  sheet.SetText(Field::TxtCTWg, "100");
  for (auto _ : state) {
    sheet.SetText(Field::TxthLv, "7.1");
    sheet.SetText(Field::TxthLv, "6.9");
  }
}
BENCHMARK(BM_RateKeystroke);

// Pathological texts: the cascade stays linear in what it reads.
void BM_CascadeOnHostileText(benchmark::State& state) {
  const std::string texts[] = {
      std::string(1 << 20, '9'),
      "1e999999999",
      "1e-999999999",
      "&H" + std::string(10000, 'F'),
  };
  const std::string& text = texts[static_cast<std::size_t>(state.range(0))];
  CostSheet sheet;
  for (auto _ : state) {
    sheet.SetText(Field::TxtWireWg, text);
    sheet.SetText(Field::TxtWireWg, "");
  }
}
BENCHMARK(BM_CascadeOnHostileText)->DenseRange(0, 3);

}  // namespace
}  // namespace kelvora
