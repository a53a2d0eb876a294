#include "ui/printing.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>
#include <algorithm>

namespace kelvora::ui {

std::unique_ptr<QPrinter> DefaultPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void DrawScaled(QWidget& area, QPainter& painter, const QRectF& page) {
  // The widgets themselves are drawn onto the painter, scaled: sharp at any
  // resolution, unlike a screen grab blown up.
  const qreal scale = std::min(page.width() / area.width(), page.height() / area.height());
  painter.save();
  painter.translate(page.left() + (page.width() - area.width() * scale) / 2, page.top());
  painter.scale(scale, scale);
  area.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.restore();
}

QString PrintImage(QWidget& area, QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return QStringLiteral("打印机不能开始打印");
  // The painter's origin is the page's printable area.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  DrawScaled(area, painter, QRectF(QPointF(0, 0), page.size()));
  if (!painter.end() || printer.printerState() == QPrinter::Error) {
    return QStringLiteral("打印机报告错误");
  }
  return {};
}

}  // namespace kelvora::ui
