// One "打印" page drawn from the real widgets into a PDF document in memory:
// its time and the memory it takes at its peak.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>

#include "ui/benchmarks/window_bench.h"
#include "ui/frm_cost_list.h"
#include "ui/printing.h"
#include "ui/tests/window_finders.h"

using kelvora::ui::testing::Client;

namespace {

using kelvora::ui::bench::gWindow;

// On Linux ru_maxrss is in KiB, and it is a high-water mark that never falls during the life of
// the process.
double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PrintPageToPdf(benchmark::State& state) {
  const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
  // The difference taken below counts only growth past the peak the process had already reached:
  // with 120 MiB here, a page that takes it to 110 adds 0.
  const double peakBefore = PeakResidentMiB();
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray pdf = kelvora::ui::RenderPdf(
        kelvora::ui::JobName(), a4, [](QPainter& painter, const QRectF& page) {
          kelvora::ui::DrawPage(*Client(gWindow), painter, page);
        });
    // Each pass overwrites the size, so the counter reports the last document and not a sum.
    bytes = pdf.size();
    // Keeps the compiler from treating the rendered bytes as unused.
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["pdf_KiB"] = static_cast<double>(bytes) / 1024.0;
  state.counters["peak_added_MiB"] = PeakResidentMiB() - peakBefore;
}
BENCHMARK(BM_PrintPageToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kelvora::ui::bench::RunWithWindow(argc, argv);
}
