// The print system on Linux: CUPS, through libcups. The page goes as one
// PDF document to the default destination, and every answer of the
// service is read: whether it has a default printer, whether that printer
// accepts jobs, the job's id and the error of each request.
//
// libcups is loaded at the first print, not at start-up: it brings some
// twenty libraries of its own (TLS, Kerberos, service discovery) that a
// window which never prints does not need.
//
// The service is asked and sent the job on threads of a pool of the print's
// own, while the window goes on answering its events: a service that takes
// the connection and never answers would otherwise freeze the window for as
// long as libcups waits (a minute). After the service's patience in all the
// print is given up as unanswered; the thread still waiting ends on its own,
// its answer dropped. Each request starts on a connection of its own, from
// the machine's settings as they are then.

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLibrary>
#include <QPageSize>
#include <QSizeF>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/printing.h"

namespace kelvora::ui {

namespace {

// The functions of libcups that printing calls, resolved once.
struct CupsFunctions {
  decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
  decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
  decltype(&::httpConnect2) httpConnect2 = nullptr;
  decltype(&::cupsServer) cupsServer = nullptr;
  decltype(&::cupsSetServer) cupsSetServer = nullptr;
  decltype(&::ippPort) ippPort = nullptr;
  decltype(&::cupsEncryption) cupsEncryption = nullptr;
  decltype(&::httpClose) httpClose = nullptr;
  decltype(&::cupsLastError) cupsLastError = nullptr;
  decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
  decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
  decltype(&::cupsGetDestMediaDefault) cupsGetDestMediaDefault = nullptr;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
  decltype(&::cupsGetOption) cupsGetOption = nullptr;
  decltype(&::cupsCreateJob) cupsCreateJob = nullptr;
  decltype(&::cupsStartDocument) cupsStartDocument = nullptr;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
  decltype(&::cupsFinishDocument) cupsFinishDocument = nullptr;
  decltype(&::cupsCancelJob2) cupsCancelJob2 = nullptr;
  QString failure;  // why libcups could not be loaded; empty when it was
};

template <typename F>
void Bind(QLibrary& library, const char* name, F& slot, QString& failure) {
  slot = reinterpret_cast<F>(library.resolve(name));
  if (!slot && failure.isEmpty()) failure = library.errorString();
}

const CupsFunctions& Cups() {
  static const CupsFunctions functions = [] {
    CupsFunctions f;
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load()) {
      f.failure = library.errorString();
      return f;
    }
    Bind(library, "cupsFreeDests", f.cupsFreeDests, f.failure);
    Bind(library, "cupsFreeDestInfo", f.cupsFreeDestInfo, f.failure);
    Bind(library, "httpConnect2", f.httpConnect2, f.failure);
    Bind(library, "cupsServer", f.cupsServer, f.failure);
    Bind(library, "cupsSetServer", f.cupsSetServer, f.failure);
    Bind(library, "ippPort", f.ippPort, f.failure);
    Bind(library, "cupsEncryption", f.cupsEncryption, f.failure);
    Bind(library, "httpClose", f.httpClose, f.failure);
    Bind(library, "cupsLastError", f.cupsLastError, f.failure);
    Bind(library, "cupsLastErrorString", f.cupsLastErrorString, f.failure);
    Bind(library, "cupsCopyDestInfo", f.cupsCopyDestInfo, f.failure);
    Bind(library, "cupsGetDestMediaDefault", f.cupsGetDestMediaDefault, f.failure);
    Bind(library, "cupsGetNamedDest", f.cupsGetNamedDest, f.failure);
    Bind(library, "cupsGetOption", f.cupsGetOption, f.failure);
    Bind(library, "cupsCreateJob", f.cupsCreateJob, f.failure);
    Bind(library, "cupsStartDocument", f.cupsStartDocument, f.failure);
    Bind(library, "cupsWriteRequestData", f.cupsWriteRequestData, f.failure);
    Bind(library, "cupsFinishDocument", f.cupsFinishDocument, f.failure);
    Bind(library, "cupsCancelJob2", f.cupsCancelJob2, f.failure);
    return f;
  }();
  return functions;
}

}  // namespace

namespace {

struct DestFree {
  void operator()(cups_dest_t* dest) const { Cups().cupsFreeDests(1, dest); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* info) const { Cups().cupsFreeDestInfo(info); }
};

bool ServiceDown(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

// Whether the print service takes a connection at all: without a default
// destination, libcups says the same whether the service is down or has
// no printer.
bool ServiceAnswers() {
  http_t* http = Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC,
                                     Cups().cupsEncryption(), 1, 5000, nullptr);
  if (!http) return false;
  Cups().httpClose(http);
  return true;
}

// What the service's last error means for the user.
PrintResult LastError(const QString& printer) {
  const ipp_status_t status = Cups().cupsLastError();
  PrintResult result{PrintResult::Kind::kFailed, printer,
                     QString::fromUtf8(Cups().cupsLastErrorString())};
  if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) result.kind = PrintResult::Kind::kRefused;
  if (ServiceDown(status)) result.kind = PrintResult::Kind::kServiceDown;
  return result;
}

// The destination's default paper and margins; A4 with 10 mm margins when
// the printer does not say.
QPageLayout DefaultLayout(cups_dest_t* dest) {
  QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                     QPageLayout::Millimeter);
  std::unique_ptr<cups_dinfo_t, InfoFree> info(Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
  cups_size_t size{};
  if (!info || !Cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info.get(), 0, &size) ||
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

// The threads that wait for the service. Never destroyed, so never waited
// for: a thread still waiting for a service that took the connection and
// never answers must not hold up the end of the program (the application
// waits for the toolkit's global pool as it ends). An idle thread ends at
// once.
QThreadPool& Waiters() {
  static QThreadPool* const pool = [] {
    auto* threads = new QThreadPool;
    threads->setMaxThreadCount(8);
    threads->setExpiryTimeout(0);
    return threads;
  }();
  return *pool;
}

// libcups keeps the server and its connection for each thread: a request
// starts from the machine's settings as they are now, and leaves no
// connection behind on the pool's thread.
template <typename Work>
auto Fresh(Work work) {
  return [work = std::move(work)] {
    Cups().cupsSetServer(nullptr);
    auto answer = work();
    Cups().cupsSetServer(nullptr);
    return answer;
  };
}

// Runs `work` on a waiting thread and waits for its answer, serving the
// window's events meanwhile, until `deadline`. None when the deadline came
// first, or when the program is ending.
template <typename T, typename Work>
std::optional<T> AskAway(Work work, const QDeadlineTimer& deadline) {
  QEventLoop loop;
  QFutureWatcher<T> answer;
  QObject::connect(&answer, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  QTimer patience;
  patience.setSingleShot(true);
  patience.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
  QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
  answer.setFuture(QtConcurrent::run(&Waiters(), Fresh(std::move(work))));
  patience.start(std::chrono::milliseconds(deadline.remainingTime()));
  if (!answer.future().isFinished()) loop.exec();
  if (!answer.future().isFinished()) {
    // Work still waiting for a thread never starts, so a job given up is
    // not sent later; work under way finishes alone.
    answer.future().cancel();
    return std::nullopt;
  }
  return answer.result();
}

// The default printer as the service describes it, or why there is none.
struct Destination {
  std::optional<PrintResult> refusal;  // set when nothing can be printed
  QString printer;
  std::string name;
  QPageLayout layout;
};

Destination FindDestination() {
  std::unique_ptr<cups_dest_t, DestFree> dest(
      Cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!dest) {
    if (ServiceDown(Cups().cupsLastError()) || !ServiceAnswers()) {
      return {PrintResult{PrintResult::Kind::kServiceDown, {}, {}}, {}, {}, {}};
    }
    return {PrintResult{PrintResult::Kind::kNoDefaultPrinter, {}, {}}, {}, {}, {}};
  }
  const QString printer = QString::fromUtf8(dest->name);
  const char* accepting =
      Cups().cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && std::string_view(accepting) == "false") {
    return {PrintResult{PrintResult::Kind::kRefused, printer, {}}, printer, {}, {}};
  }
  return {std::nullopt, printer, dest->name, DefaultLayout(dest.get())};
}

PrintResult SendJob(const Destination& dest, const QByteArray& title, const QByteArray& pdf) {
  const char* name = dest.name.c_str();
  const int job = Cups().cupsCreateJob(CUPS_HTTP_DEFAULT, name, title.constData(), 0, nullptr);
  if (job == 0) return LastError(dest.printer);
  if (Cups().cupsStartDocument(CUPS_HTTP_DEFAULT, name, job, title.constData(), CUPS_FORMAT_PDF,
                               1) != HTTP_STATUS_CONTINUE ||
      Cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(),
                                  static_cast<std::size_t>(pdf.size())) != HTTP_STATUS_CONTINUE) {
    PrintResult failed = LastError(dest.printer);
    Cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
    Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
    return failed;
  }
  if (Cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, name) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return LastError(dest.printer);
  }
  return {PrintResult::Kind::kPrinted, dest.printer, {}};
}

class CupsPrintService final : public PrintService {
 public:
  explicit CupsPrintService(std::chrono::milliseconds patience) : patience_(patience) {}

  PrintResult Print(const QString& jobName, const PageDrawer& draw) override {
    if (!Cups().failure.isEmpty()) {
      return {
          PrintResult::Kind::kFailed, {}, QStringLiteral("无法载入 libcups：") + Cups().failure};
    }
    const PrintResult unanswered{PrintResult::Kind::kServiceDown, {}, {}};
    const QDeadlineTimer deadline(patience_);
    const std::optional<Destination> dest = AskAway<Destination>(&FindDestination, deadline);
    if (!dest) return unanswered;
    if (dest->refusal) return *dest->refusal;

    // The page is drawn here, from the window's widgets; only the sending
    // waits elsewhere.
    const QByteArray pdf = RenderPdf(jobName, dest->layout, draw);
    if (pdf.isEmpty()) {
      return {PrintResult::Kind::kFailed, dest->printer, QStringLiteral("页面无法生成")};
    }
    const std::optional<PrintResult> sent = AskAway<PrintResult>(
        [dest = *dest, title = jobName.toUtf8(), pdf] { return SendJob(dest, title, pdf); },
        deadline);
    if (!sent) {
      PrintResult lost = unanswered;
      lost.printer = dest->printer;
      return lost;
    }
    return *sent;
  }

 private:
  std::chrono::milliseconds patience_;
};

}  // namespace

std::unique_ptr<PrintService> SystemPrintService(std::chrono::milliseconds patience) {
  return std::make_unique<CupsPrintService>(patience);
}

}  // namespace kelvora::ui
