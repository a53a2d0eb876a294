/*
 * Turns widgets into a printable page and a print's outcome into text for the user. RenderPdf sets
 * up a PDF writer and painter in memory, then hands both the painter and the printable area to the
 * caller's drawer, a role DrawPage can fill. Explain words the PrintResult that a print service
 * returns.
 */
#include "ui/printing.h"

#include <QBuffer>
#include <QDate>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QWidget>
#include <algorithm>

#include "identity/app_identity.h"
#include "resources/appearance.h"
#include "ui/field_edit.h"

namespace kelvora::ui {

void DrawPage(QWidget& area, QPainter& painter, const QRectF& page) {
  const PrintLook paper;
  // The smaller ratio keeps the whole area on the page: an 800 by 1000 area on a 9600 by 10000
  // page gets min(12, 10) = 10, so it is 8000 wide and starts 800 from the left.
  const qreal scale = std::min(page.width() / area.width(), page.height() / area.height());
  painter.save();
  painter.translate(page.left() + (page.width() - area.width() * scale) / 2, page.top());
  painter.scale(scale, scale);
  const QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren;
  if (painter.device()->devType() == QInternal::Printer) {
    // Widgets drawn straight onto a printer go through a bitmap of
    // themselves; recorded as a picture first, they stay text and lines.
    QPicture picture;
    QPainter recorder(&picture);
    area.render(&recorder, QPoint(), QRegion(), flags);
    recorder.end();
    painter.drawPicture(0, 0, picture);
  } else {
    area.render(&painter, QPoint(), QRegion(), flags);
  }
  painter.restore();
}

QByteArray RenderPdf(const QString& title, const QPageLayout& layout, const PageDrawer& draw) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner scope destroys the painter, then the writer, before the buffer is read.
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QString::fromUtf8(identity::kTitle));
    writer.setResolution(1200);
    if (!writer.setPageLayout(layout)) return {};
    QPainter painter;
    if (!painter.begin(&writer)) return {};
    // Measured in pixels at the resolution set above: A4 with 10 mm margins gives about 8976 by
    // 13087.
    const QRect printable = writer.pageLayout().paintRectPixels(writer.resolution());
    draw(painter, QRectF(QPointF(0, 0), printable.size()));
    if (!painter.end()) return {};
  }
  return buffer.data();
}

QString Explain(const PrintResult& result) {
  using Kind = PrintResult::Kind;
  switch (result.kind) {
    case Kind::kPrinted:
      return {};
    case Kind::kNoDefaultPrinter:
      return QStringLiteral("未打印：没有默认打印机。");
    case Kind::kServiceDown:
      return QStringLiteral("未打印：打印服务没有应答。");
    case Kind::kRefused:
      return QStringLiteral("未打印：打印机“%1”不接受打印任务。").arg(result.printer);
    case Kind::kFailed:
      // No printer is named when the failure came before one was found, such as libcups not
      // loading.
      if (result.printer.isEmpty()) return QStringLiteral("未打印：%1").arg(result.detail);
      return QStringLiteral("未打印：打印机“%1”出错：%2").arg(result.printer, result.detail);
  }
  return {};
}

QString JobName() {
  return QString::fromUtf8(identity::kTitle) + QStringLiteral(" 报价单 ") +
         QDate::currentDate().toString(Qt::ISODate);
}

}  // namespace kelvora::ui
