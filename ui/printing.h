#pragma once

// Printing the window: the page is drawn from the widgets as text, lines
// and fills (never a bitmap) and handed to the print system of the
// machine, whose answer is always reported.
//   DrawPage: the client area as it looks, onto any painter, scaled.
//   PrintService: the system's default printer behind one call; CUPS
//   (through libcups) on Linux, Qt's Windows printing on Windows.

#include <QPageLayout>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QPainter;
class QRectF;
class QWidget;

namespace kelvora::ui {

// Draws `area` as it looks now (every label, field text and colour, frame,
// rule and panel, in the window's faces) scaled to fit `page` and centred
// horizontally at its top. The fields show no caret, selection or focus
// frame.
void DrawPage(QWidget& area, QPainter& painter, const QRectF& page);

// Draws one page; `page` is the printable area in the painter's device
// pixels, its top-left corner at the painter's origin.
using PageDrawer = std::function<void(QPainter& painter, const QRectF& page)>;

// A one-page PDF document of `layout` titled `title`, drawn by `draw` at
// 1200 dpi; empty if it could not be made.
QByteArray RenderPdf(const QString& title, const QPageLayout& layout, const PageDrawer& draw);

// How a print ended.
struct PrintResult {
  enum class Kind {
    kPrinted,
    kNoDefaultPrinter,
    kServiceDown,  // the print service does not answer
    kRefused,      // the printer does not accept jobs
    kFailed,       // the printer or the service failed; `detail` says how
  };
  Kind kind = Kind::kPrinted;
  QString printer;  // the printer's name, where known
  QString detail;   // the print system's own words
};

// The message that tells the user why nothing was printed, e.g.
// "未打印：没有默认打印机。"; empty for a printed page.
QString Explain(const PrintResult& result);

// The job's name: "Kelvora 报价单 2026-12-22".
QString JobName();

class PrintService {
 public:
  virtual ~PrintService() = default;
  // One page, as one job named `jobName`, on the default printer.
  virtual PrintResult Print(const QString& jobName, const PageDrawer& draw) = 0;
};

// How long a print waits in all for the print system's answers before it
// is given up as unanswered.
inline constexpr std::chrono::milliseconds kPrintPatience{10000};

// The machine's print system, with `patience` for its answers.
std::unique_ptr<PrintService> SystemPrintService(
    std::chrono::milliseconds patience = kPrintPatience);

}  // namespace kelvora::ui
