/*
 * Times the number readers and writers and the price formulas one call at a time, each on a fixed
 * input. Results pass through DoNotOptimize so that the compiler cannot drop the call, and most
 * inputs held in a variable do too, so that it cannot compute the answer beforehand.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "calc/numeric_text.h"
#include "calc/yusuan.h"

namespace kelvora {
namespace {

void BM_ReadLeadingNumber(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadLeadingNumber("1234.56"));
}
BENCHMARK(BM_ReadLeadingNumber);

// The margin a fixed quotation earns, from the three figures as the sheet
// reads them.
void BM_MarginAtPrice(benchmark::State& state) {
  // Only the cost is hidden from the compiler; the price and the tax rate stay constants.
  float cost = 1362;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cost);
    benchmark::DoNotOptimize(YuSuan::CalcMarginAtPrice(cost, 2214, 17));
  }
}
BENCHMARK(BM_MarginAtPrice);

void BM_ReadWholeNumber(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeNumber("1234.56"));
}
BENCHMARK(BM_ReadWholeNumber);

void BM_FormatTwoDecimalsDouble(benchmark::State& state) {
  // The third decimal is 7, so this takes the rounding-up path: 1234.5678 becomes 1234.57.
  double v = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(FormatTwoDecimals(v));
  }
}
BENCHMARK(BM_FormatTwoDecimalsDouble);

void BM_FormatTwoDecimalsSingle(benchmark::State& state) {
  // The third decimal is 4, so nothing is carried and the text is 180.00.
  float v = 180.0045F;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(FormatTwoDecimals(v));
  }
}
BENCHMARK(BM_FormatTwoDecimalsSingle);

void BM_FormatTwoDecimalsText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FormatTwoDecimals(std::string_view("90.00")));
}
BENCHMARK(BM_FormatTwoDecimalsText);

void BM_SingleToText(benchmark::State& state) {
  float v = 26.09F;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(SingleToText(v));
  }
}
BENCHMARK(BM_SingleToText);

void BM_DoubleToText(benchmark::State& state) {
  double v = 100 / 0.65;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(DoubleToText(v));
  }
}
BENCHMARK(BM_DoubleToText);

void BM_NarrowToSingle(benchmark::State& state) {
  double v = 6.9;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(NarrowToSingle(v));
  }
}
BENCHMARK(BM_NarrowToSingle);

void BM_TwoDecimalSingle(benchmark::State& state) {
  // Written as 153.85 first and then parsed back as a single, so both conversions are timed.
  double v = 153.846153846154;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(TwoDecimalSingle(v));
  }
}
BENCHMARK(BM_TwoDecimalSingle);

void BM_QuotationChain(benchmark::State& state) {
  float cost = 100, margin = 35, tax = 17, rate = 6.9F;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cost);
    const float home = YuSuan::CalcTaxedPrice(YuSuan::CalcMarginPrice(cost, margin), tax);
    benchmark::DoNotOptimize(YuSuan::CalcForeignPrice(home, rate));
  }
}
BENCHMARK(BM_QuotationChain);

void BM_ReadLeadingNumberLongPaste(benchmark::State& state) {
  // Built outside the loop, so only the reading is timed. With 1024 or more digits before the
  // point the value is past the double range, and the reader returns infinity straight after its
  // scan.
  const std::string text(static_cast<std::size_t>(state.range(0)), '7');
  for (auto _ : state) benchmark::DoNotOptimize(ReadLeadingNumber(text));
  // Adds a bytes-per-second figure, which makes the 1 KiB and 1 MiB runs comparable.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadLeadingNumberLongPaste)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace
}  // namespace kelvora
