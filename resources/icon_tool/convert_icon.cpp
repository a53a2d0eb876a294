// Build tool: writes the application icon (XPM) in the format that the
// output file's suffix names: PNG for the desktop, ICO for Windows.
#include <QGuiApplication>
#include <QImage>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const QImage icon(QString::fromLocal8Bit(argv[1]));
  return !icon.isNull() && icon.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
