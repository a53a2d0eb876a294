#pragma once

// The main program of the window benchmarks: the main window opened as the
// program opens it (offscreen unless QT_QPA_PLATFORM names a platform),
// then every benchmark registered, run with it.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "ui/frm_cost_list.h"

namespace kelvora::ui::bench {

// The window the benchmarks measure, while RunWithWindow runs.
inline FrmCostList* gWindow = nullptr;

inline int RunWithWindow(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  FrmCostList window;
  window.Load();
  window.Open();
  QApplication::processEvents();
  gWindow = &window;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gWindow = nullptr;
  return 0;
}

}  // namespace kelvora::ui::bench
