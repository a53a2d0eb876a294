#pragma once

#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QRectF;
class QWidget;

namespace kelvora::ui {

// The system's default printer, or null when there is none.
std::unique_ptr<QPrinter> DefaultPrinter();

// Draws `area` as it looks now, scaled to fit `page` and centred
// horizontally at its top, onto a painter of any device.
void DrawScaled(QWidget& area, QPainter& painter, const QRectF& page);

// Draws `area` as it looks now (every child with its current text and
// colours) onto one page of the printer, scaled to fit the page at the
// printer's resolution, and ends the document. Returns why nothing was
// printed, or an empty text.
QString PrintImage(QWidget& area, QPrinter& printer);

}  // namespace kelvora::ui
