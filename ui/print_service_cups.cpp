// The print system on Linux: CUPS, through libcups. The page goes as one
// PDF document to the default destination, and every answer of the
// service is read: whether it has a default printer, whether that printer
// accepts jobs, the job's id and the error of each request.

#include <cups/cups.h>

#include <QPageSize>
#include <QSizeF>
#include <memory>
#include <string_view>

#include "ui/printing.h"

namespace kelvora::ui {

namespace {

struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

bool ServiceDown(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

// Whether the print service takes a connection at all: without a default
// destination, libcups says the same whether the service is down or has
// no printer.
bool ServiceAnswers() {
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return false;
  httpClose(http);
  return true;
}

// What the service's last error means for the user.
PrintResult LastError(const QString& printer) {
  const ipp_status_t status = cupsLastError();
  PrintResult result{PrintResult::Kind::kFailed, printer, QString::fromUtf8(cupsLastErrorString())};
  if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) result.kind = PrintResult::Kind::kRefused;
  if (ServiceDown(status)) result.kind = PrintResult::Kind::kServiceDown;
  return result;
}

// The destination's default paper and margins; A4 with 10 mm margins when
// the printer does not say.
QPageLayout DefaultLayout(cups_dest_t* dest) {
  QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                     QPageLayout::Millimeter);
  std::unique_ptr<cups_dinfo_t, InfoFree> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
  cups_size_t size{};
  if (!info || !cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info.get(), 0, &size) ||
      size.width <= 0 || size.length <= 0) {
    return layout;
  }
  // CUPS gives hundredths of a millimetre.
  const QSizeF paper(size.width / 100.0, size.length / 100.0);
  const QMarginsF margins(size.left / 100.0, size.top / 100.0, size.right / 100.0,
                          size.bottom / 100.0);
  return QPageLayout(QPageSize(paper, QPageSize::Millimeter), QPageLayout::Portrait, margins,
                     QPageLayout::Millimeter);
}

class CupsPrintService final : public PrintService {
 public:
  PrintResult Print(const QString& jobName, const PageDrawer& draw) override {
    std::unique_ptr<cups_dest_t, DestFree> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest) {
      if (ServiceDown(cupsLastError()) || !ServiceAnswers()) {
        return {PrintResult::Kind::kServiceDown, {}, {}};
      }
      return {PrintResult::Kind::kNoDefaultPrinter, {}, {}};
    }
    const QString printer = QString::fromUtf8(dest->name);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting && std::string_view(accepting) == "false") {
      return {PrintResult::Kind::kRefused, printer, {}};
    }

    const QByteArray title = jobName.toUtf8();
    const QByteArray pdf = RenderPdf(jobName, DefaultLayout(dest.get()), draw);
    if (pdf.isEmpty()) return {PrintResult::Kind::kFailed, printer, QStringLiteral("页面无法生成")};

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.constData(), 0, nullptr);
    if (job == 0) return LastError(printer);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, title.constData(), CUPS_FORMAT_PDF,
                          1) != HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(),
                             static_cast<std::size_t>(pdf.size())) != HTTP_STATUS_CONTINUE) {
      PrintResult failed = LastError(printer);
      cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name);
      cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
      return failed;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      return LastError(printer);
    }
    return {PrintResult::Kind::kPrinted, printer, {}};
  }
};

}  // namespace

std::unique_ptr<PrintService> SystemPrintService() {
  return std::make_unique<CupsPrintService>();
}

}  // namespace kelvora::ui
