// The register at a real size, on SQLite: what recording a save adds to it
// (the outbox's file, then the record sent), and, at 100,000 quotations,
// opening the register and loading the latest revisions (the window's
// start), filtering them as one types (in memory, as the window does, and
// through the database), the sums per status and the offers about to
// expire.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <string>

#include "quotation/quotation_model.h"
#include "register/benchmarks/large_register.h"
#include "register/outbox.h"
#include "register/quotation_register.h"

namespace kelvora::ledger {
namespace {

std::unique_ptr<Register> OpenLarge() {
  std::string error;
  return Register::Open("sqlite:" + LargeRegister(), error);
}

// What a save adds: the record written into the outbox (synced, as a
// quotation is), then sent to the register on the same thread.
void BM_RecordASave(benchmark::State& state) {
  QTemporaryDir dir;
  Outbox outbox({dir.filePath(QStringLiteral("outbox")).toStdString(),
                 "sqlite:" + dir.filePath(QStringLiteral("r.sqlite")).toStdString(),
                 std::chrono::minutes(1),
                 {}});
  // A new revision's content each time, as a save of an edit.
  std::vector<std::string> texts;
  for (int i = 0; i < 64; ++i) texts.push_back(Sample("B-1", std::to_string(10 + i)).fileText);
  std::size_t n = 0;
  for (auto _ : state) {
    Entry e;
    e.fileText = texts[n++ % texts.size()];
    std::string error;
    outbox.Enqueue(e, error);
    benchmark::DoNotOptimize(outbox.SendNow(error));
  }
}
BENCHMARK(BM_RecordASave)->Unit(benchmark::kMillisecond);

// The record alone, on an open register.
void BM_RecordSaveInTheRegister(benchmark::State& state) {
  QTemporaryDir dir;
  std::string error;
  auto reg =
      Register::Open("sqlite:" + dir.filePath(QStringLiteral("r.sqlite")).toStdString(), error);
  int n = 0;
  for (auto _ : state) {
    Record r = Sample("S-" + std::to_string(n++));
    benchmark::DoNotOptimize(reg->RecordSave(r, r.id, error));
  }
}
BENCHMARK(BM_RecordSaveInTheRegister)->Unit(benchmark::kMillisecond);

// The register opened: its check of the whole file, its schema.
void BM_OpenTheRegister(benchmark::State& state) {
  LargeRegister();
  for (auto _ : state) benchmark::DoNotOptimize(OpenLarge());
}
BENCHMARK(BM_OpenTheRegister)->Unit(benchmark::kMillisecond);

// The register window's start: every latest revision loaded.
void BM_LoadTheLatest(benchmark::State& state) {
  auto reg = OpenLarge();
  for (auto _ : state) {
    std::string error;
    const auto rows = reg->Latest({}, kToday, error);
    if (!rows || rows->size() != kQuotations) state.SkipWithError("not every row");
  }
}
BENCHMARK(BM_LoadTheLatest)->Unit(benchmark::kMillisecond);

// A keystroke in the search box: the rows the window holds, filtered. The
// search alone, in Chinese (found as it is) and in Latin letters (found in
// any case), and with a status chosen.
void BM_FilterAKeystrokeInMemory(benchmark::State& state) {
  auto reg = OpenLarge();
  std::string error;
  const std::vector<Record> rows = *reg->Latest({}, kToday, error);
  Filter filter;
  switch (state.range(0)) {
    case 0:
      filter.search = "客户 42";
      break;
    case 1:
      filter.search = "s11-m-42/";
      break;
    default:
      filter.search = "客户 42";
      filter.shown = Shown::kSent;
      break;
  }
  std::size_t shown = 0;
  for (auto _ : state) {
    shown = 0;
    for (const Record& r : rows) shown += Matches(r, filter, kToday);
    benchmark::DoNotOptimize(shown);
  }
  state.counters["rows"] = static_cast<double>(shown);
}
BENCHMARK(BM_FilterAKeystrokeInMemory)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same through the database, as kelvora-quote --list does.
void BM_FilterThroughTheDatabase(benchmark::State& state) {
  auto reg = OpenLarge();
  Filter filter;
  filter.search = "客户 42";
  filter.from = QDate(2026, 1, 1);
  std::size_t shown = 0;
  for (auto _ : state) {
    std::string error;
    shown = reg->Latest(filter, kToday, error)->size();
  }
  state.counters["rows"] = static_cast<double>(shown);
}
BENCHMARK(BM_FilterThroughTheDatabase)->Unit(benchmark::kMillisecond);

void BM_SumsPerStatus(benchmark::State& state) {
  auto reg = OpenLarge();
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(reg->Totals({}, kToday, error));
  }
}
BENCHMARK(BM_SumsPerStatus)->Unit(benchmark::kMillisecond);

void BM_ExpiringWithinSevenDays(benchmark::State& state) {
  auto reg = OpenLarge();
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(reg->ExpiringCount(7, QDate(2025, 6, 1), error));
  }
}
BENCHMARK(BM_ExpiringWithinSevenDays)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvora::ledger
