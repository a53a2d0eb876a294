// What the longest edits cost in the real widgets: a paste far beyond a
// field's limit, refused, and many full-length pastes and deletions, whose
// undo history must not pile up.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/benchmarks/window_bench.h"
#include "ui/field_edit.h"
#include "ui/frm_cost_list.h"
#include "ui/tests/window_finders.h"

using kelvora::ui::testing::EditOf;

namespace {

using kelvora::ui::bench::gWindow;

double HeapInUseMiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Paste(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString());
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString());
  QApplication::sendEvent(w, &release);
  QApplication::processEvents();
}

// Ctrl+V of 50 MB of digits into a usage field: refused whole.
void BM_PasteOf50MBRefused(benchmark::State& state) {
  QLineEdit* usage = EditOf(gWindow, kelvora::Field::TxtWireWg);
  QGuiApplication::clipboard()->setText(QString(50'000'000, QChar('7')));
  const double heapBefore = HeapInUseMiB();
  const double peakBefore = PeakResidentMiB();
  for (auto _ : state) Paste(usage);
  state.counters["heap_added_MiB"] = HeapInUseMiB() - heapBefore;
  state.counters["peak_added_MiB"] = PeakResidentMiB() - peakBefore;
  state.SetLabel(usage->text().size() < 100 ? "refused" : "TAKEN");
  QGuiApplication::clipboard()->clear();
}
BENCHMARK(BM_PasteOf50MBRefused)->Unit(benchmark::kMillisecond)->Iterations(20);

// 100 rounds of pasting 65,535 characters into a field and deleting them.
void BM_HundredFullPastesAndDeletions(benchmark::State& state) {
  QLineEdit* usage = EditOf(gWindow, kelvora::Field::TxtCoreWg);
  usage->setFocus();
  QGuiApplication::clipboard()->setText(QString(kelvora::kMaxFieldLength, QChar('8')));
  const double heapBefore = HeapInUseMiB();
  for (auto _ : state) {
    for (int round = 0; round < 100; ++round) {
      Paste(usage);
      usage->selectAll();
      QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString());
      QApplication::sendEvent(usage, &del);
      QApplication::processEvents();
    }
  }
  state.counters["heap_added_MiB"] = HeapInUseMiB() - heapBefore;
  QGuiApplication::clipboard()->clear();
}
BENCHMARK(BM_HundredFullPastesAndDeletions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return kelvora::ui::bench::RunWithWindow(argc, argv);
}
