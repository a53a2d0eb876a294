// One keystroke in TxtWireWg through the whole cascade to the end of the
// repaint it causes, in the real widgets.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <map>

#include "quotation/quotation_file.h"
#include "ui/benchmarks/window_bench.h"
#include "ui/frm_cost_list.h"
#include "ui/recovery_copy.h"
#include "ui/tests/window_finders.h"

using kelvora::ui::testing::EditOf;

namespace {

using kelvora::ui::bench::gWindow;
namespace quotation = kelvora::quotation;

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
  QLineEdit* usage = EditOf(gWindow, kelvora::Field::TxtWireWg);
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

// What the window spends, on its own thread, on one recovery copy: the
// sheet's texts taken and handed to the writer. A default sheet, and one
// whose every field holds the longest text a user may type.
void BM_RecoveryCopyOnTheWindowsThread(benchmark::State& state) {
  QTemporaryDir folder;
  QWidget parent;
  quotation::FieldTexts texts = quotation::StartUpTexts();
  if (state.range(0) != 0) {
    for (std::string& text : texts) text.assign(kelvora::kMaxFieldLength, '7');
  }
  // The window's model puts its texts into the copy's own room.
  kelvora::ui::RecoveryCopy copy({[&texts](quotation::Quotation& q) {
                                    for (std::size_t i = 0; i < texts.size(); ++i) {
                                      q.texts[i].assign(texts[i]);
                                    }
                                  },
                                  [] { return QString(); }, [] { return true; }},
                                 &parent, folder.path());
  for (auto _ : state) {
    copy.WriteNow();
    state.PauseTiming();
    copy.WaitForWrites();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RecoveryCopyOnTheWindowsThread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kelvora::ui::bench::RunWithWindow(argc, argv);
}
