// The print system on Windows: Qt's Windows printing on the default
// printer, its every answer checked.

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "ui/printing.h"

namespace kelvora::ui {

namespace {

class WindowsPrintService final : public PrintService {
 public:
  PrintResult Print(const QString& jobName, const PageDrawer& draw) override {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return {PrintResult::Kind::kNoDefaultPrinter, {}, {}};
    const QString name = info.printerName();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPainter painter;
    if (!painter.begin(&printer)) {
      return {PrintResult::Kind::kFailed, name, QStringLiteral("打印机不能开始打印")};
    }
    // The painter's origin is the page's printable area.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    draw(painter, QRectF(QPointF(0, 0), printable.size()));
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
      return {PrintResult::Kind::kFailed, name, QStringLiteral("打印机报告错误")};
    }
    return {PrintResult::Kind::kPrinted, name, {}};
  }
};

}  // namespace

// Qt's Windows printing answers at once: there is nothing to wait for.
std::unique_ptr<PrintService> SystemPrintService(std::chrono::milliseconds /*patience*/) {
  return std::make_unique<WindowsPrintService>();
}

}  // namespace kelvora::ui
