// One keystroke in TxtWireWg through the whole cascade to the end of the
// repaint it causes, in the real widgets.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <map>

#include "ui/benchmarks/window_bench.h"
#include "ui/frm_cost_list.h"

namespace {

using kelvora::ui::bench::gWindow;

void Key(QWidget* w, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
  // Delivers the update requests: every dirty widget paints now.
  QApplication::processEvents();
}

// Counts the widgets that paint during one keystroke.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++painted[o->objectName()];
    return false;
  }
  std::map<QString, int> painted;
};

void BM_KeystrokeToRepaint(benchmark::State& state) {
  QLineEdit* usage = gWindow->lineEdit(kelvora::Field::TxtWireWg);
  usage->setFocus();
  QApplication::processEvents();
  for (auto _ : state) {
    Key(usage, Qt::Key_2, QStringLiteral("2"));
    Key(usage, Qt::Key_Backspace, QString());
  }
  state.SetItemsProcessed(2 * state.iterations());

  PaintCounter counter;
  qApp->installEventFilter(&counter);
  Key(usage, Qt::Key_2, QStringLiteral("2"));
  qApp->removeEventFilter(&counter);
  Key(usage, Qt::Key_Backspace, QString());
  std::string names;
  for (const auto& [name, count] : counter.painted) names += name.toStdString() + " ";
  state.SetLabel("painted: " + names);
  state.counters["widgets_painted"] = static_cast<double>(counter.painted.size());
}
BENCHMARK(BM_KeystrokeToRepaint)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  return kelvora::ui::bench::RunWithWindow(argc, argv);
}
