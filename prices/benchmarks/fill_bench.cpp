#include <benchmark/benchmark.h>

#include <string>

#include "calc/numeric_text.h"
#include "calc/yusuan.h"
#include "prices/fill.h"

namespace kelvora::prices {
namespace {

constexpr Day D(int y, unsigned m, unsigned d) {
  return Day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

// A list of `types` types per item, each with a price on each of 250
// trading days.
PriceList BigList(int types) {
  PriceList list;
  for (const CostLine& line : kCostLines) {
    for (int t = 0; t < types; ++t) {
      for (unsigned d = 0; d < 250; ++d) {
        const Day day{std::chrono::sys_days(D(2026, 1, 1)) + std::chrono::days(d)};
        list.Add({line.row, std::string(line.key) + "-" + std::to_string(t), "元/kg",
                  std::to_string(10 + t) + "." + std::to_string(d % 100), day, ""});
      }
    }
  }
  return list;
}

// Filling one sheet of eight typed lines, the cascade of every line run
// once as typed, the status bar refreshed once; the prices alternate, so
// each iteration types eight new prices.
void BM_FillSheet(benchmark::State& state) {
  const PriceList list = BigList(static_cast<int>(state.range(0)));
  CostSheet sheet;
  for (const CostLine& line : kCostLines) {
    sheet.SetText(line.type, std::string(line.key) + "-7");
    sheet.SetText(line.usage, "12.5");
  }
  const Day days[] = {D(2026, 3, 1), D(2026, 3, 2)};
  std::size_t i = 0;
  for (auto _ : state) {
    const FillPlan plan = PlanFill(sheet, list, days[i++ % 2]);
    sheet.SetTexts(plan.edits);
    benchmark::DoNotOptimize(sheet.Text(Field::TxtRMBCost));
  }
  state.counters["rows"] = static_cast<double>(list.size());
}
BENCHMARK(BM_FillSheet)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

// One quotation re-costed as a preview does it: filled from the list on a
// day, then the margin its unchanged quotation now earns, from the texts.
void BM_RecostAndMargin(benchmark::State& state) {
  const PriceList list = BigList(10);
  CostSheet sheet;
  for (const CostLine& line : kCostLines) {
    sheet.SetText(line.type, std::string(line.key) + "-7");
    sheet.SetText(line.usage, "12.5");
  }
  const float quote = 2214;
  const Day days[] = {D(2026, 3, 1), D(2026, 3, 2)};
  std::size_t i = 0;
  for (auto _ : state) {
    sheet.SetTexts(PlanFill(sheet, list, days[i++ % 2]).edits);
    const float cost = NarrowToSingle(ReadLeadingNumber(sheet.Text(Field::TxtCost)));
    const float tax = NarrowToSingle(ReadLeadingNumber(sheet.Text(Field::TxtSLv)));
    benchmark::DoNotOptimize(YuSuan::CalcMarginAtPrice(cost, quote, tax));
  }
}
BENCHMARK(BM_RecostAndMargin)->Unit(benchmark::kMicrosecond);

// The lookup alone: one type on one day in a list of 1,000,000 rows.
void BM_PriceOn(benchmark::State& state) {
  const PriceList list = BigList(500);
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.PriceOn(Row::Core, "Core-321", D(2026, 6, 30)));
  }
}
BENCHMARK(BM_PriceOn);

}  // namespace
}  // namespace kelvora::prices
