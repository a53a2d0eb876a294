// What the register window costs at a real size: taking in the rows of a
// register of 100,000 quotations (the rows, the first sort by date) and
// each keystroke of a search over them, in the widgets' model; and the
// window's whole opening, from the register on SQLite to the rows shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>

#include <string>
#include <vector>

#include "register/benchmarks/large_register.h"
#include "register/quotation_register.h"
#include "ui/register_window.h"

namespace {

namespace ledger = kelvora::ledger;
using kelvora::ui::RegisterTable;

const char* const kCustomers[] = {"华东电力", "华北电网", "南方电网", "上海电气", "Siemens AG",
                                  "远景能源", "国家电投", "三峡集团", "中广核",   "金风科技"};

std::vector<ledger::Record> Rows(int count) {
  std::vector<ledger::Record> rows;
  rows.reserve(static_cast<std::size_t>(count));
  const QDate today = QDate::currentDate();
  for (int i = 0; i < count; ++i) {
    ledger::Record r;
    r.id = "id-" + std::to_string(i);
    r.number = "2026" + std::to_string(100000 + i);
    r.revision = 1 + i % 3;
    r.customer = std::string(kCustomers[i % 10]) + " " + std::to_string(i % 997);
    r.product = "S11-M-" + std::to_string(50 + i % 2000) + "/10";
    r.quantity = 1 + i % 40;
    r.currency = "美元";
    r.unitPrice = 12345600 + i;
    r.amount = *r.unitPrice * r.quantity;
    r.foreignUnitPrice = 1700000 + i;
    r.foreignAmount = *r.foreignUnitPrice * r.quantity;
    r.margin = std::to_string(10 + i % 30);
    r.date = today.addDays(-(i % 400));
    r.validDays = 30;
    r.validUntil = r.date.addDays(30);
    r.status = static_cast<ledger::Status>(i % 5);
    rows.push_back(std::move(r));
  }
  return rows;
}

void BM_RegisterTableTakesItsRows(benchmark::State& state) {
  const auto rows = Rows(static_cast<int>(state.range(0)));
  const QDate today = QDate::currentDate();
  RegisterTable table;
  for (auto _ : state) {
    table.SetRows(rows, today);
    table.sort(RegisterTable::kDate, Qt::DescendingOrder);
    benchmark::DoNotOptimize(table.rowCount());
  }
}
BENCHMARK(BM_RegisterTableTakesItsRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// One keystroke: the search grows by a character ("华", "华东", "华东电",
// ...), every row matched again and the sorted order kept.
void BM_RegisterSearchKeystroke(benchmark::State& state) {
  RegisterTable table;
  table.SetRows(Rows(static_cast<int>(state.range(0))), QDate::currentDate());
  table.sort(RegisterTable::kDate, Qt::DescendingOrder);
  const std::vector<std::string> typed = {"华",         "华东",        "华东电", "华东电力",
                                          "华东电力 1", "华东电力 12", "S11",    "2026100"};
  std::size_t k = 0;
  for (auto _ : state) {
    ledger::Filter filter;
    filter.search = typed[k++ % typed.size()];
    table.SetFilter(filter);
    benchmark::DoNotOptimize(table.rowCount());
  }
}
BENCHMARK(BM_RegisterSearchKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond);

// The window opened on a register of 100,000 quotations: the latest
// revisions read, handed to the table and sorted by date, newest first.
void BM_RegisterWindowOpens(benchmark::State& state) {
  std::string error;
  auto reg = ledger::Register::Open("sqlite:" + ledger::LargeRegister(), error);
  if (!reg) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    RegisterTable table;
    auto rows = reg->Latest({}, ledger::kToday, error);
    if (!rows || rows->size() != ledger::kQuotations) {
      state.SkipWithError("not every row");
      break;
    }
    table.SetRows(std::move(*rows), ledger::kToday);
    table.sort(RegisterTable::kDate, Qt::DescendingOrder);
    benchmark::DoNotOptimize(table.rowCount());
    state.PauseTiming();  // the rows freed are not the opening's cost
    table.SetRows({}, ledger::kToday);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RegisterWindowOpens)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
