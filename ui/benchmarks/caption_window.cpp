// The least a window of this program's kind does before it is shown: a main
// window whose menu bar holds the three commands, and one caption measured
// in the program's face, the face found as the program finds it. Started
// beside bare_window and kelvora by startup_bench, it shows what the first
// text of a window costs before any of the program's own work.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "ui/font_warm_up.h"

int main(int argc, char** argv) {
  kelvora::ui::FontWarmUp fonts;
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  fonts.ApplyProgramFace();
  QMainWindow window;
  for (const char* command : {"打印", "关闭", "关于"}) {
    window.menuBar()->addAction(QString::fromUtf8(command));
  }
  auto* client = new QWidget;
  client->setFixedSize(361, 505);
  window.setCentralWidget(client);
  auto* caption = new QLabel(QString::fromUtf8("合   计"), client);
  caption->move(16, 296);
  caption->adjustSize();
  window.show();
  return app.exec();
}
