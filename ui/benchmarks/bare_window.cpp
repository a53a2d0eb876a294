// The yardstick for start-up: a bare Qt 6 window, one empty widget.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  QWidget window;
  window.resize(361, 505);
  window.show();
  return app.exec();
}
