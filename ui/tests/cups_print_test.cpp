// Printing through a private print service: a cupsd of the test's own on
// its own socket, with one raw queue, the default, that writes each job to
// a file. The page is read back with poppler's tools.

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <chrono>
#include <memory>

#include "document/tests/pdf_listing.h"
#include "ui/frm_cost_list.h"
#include "ui/printing.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::Client;
using kelvora::ui::testing::Command;
using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::Panel;

using kelvora::Field;
using kelvora::testing::EmbeddedCells;
using kelvora::testing::Run;
using kelvora::ui::FrmCostList;
using kelvora::ui::PrintResult;

namespace {

// The refusal message checked in a_queue_refusing_jobs_is_named spells this name out, so the two
// must change together.
constexpr char kQueue[] = "kelvora-test";

}  // namespace

// The slots share one cupsd, one queue and one window, and QtTest runs them in the order they are
// declared. That order matters: the first print test expects exactly one job in the queue's
// history, a later one deletes the queue, and the last one stops the service. A new test that
// needs the queue belongs after the first print test and before
// no_queue_at_all_means_no_default_printer.
class CupsPrintTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Declared after dir_ and so destroyed before it: the process is gone before its directory is
  // removed.
  QProcess cupsd_;
  kelvora::ui::testing::WindowUnderTest window_;

  QString path(const QString& name) const { return dir_.filePath(name); }
  // The same path goes to cupsd's Listen line, to CUPS_SERVER and to the -h of the admin commands,
  // so all of them meet at one service. Being an absolute path, it is taken as a local socket
  // rather than a host name.
  QString socket() const { return path(QStringLiteral("cups.sock")); }
  // Runs a CUPS command against the private service and returns its output. A non-zero status is
  // only logged as a warning, so a set-up step that fails shows in the checks that follow it.
  QString admin(const QString& program, QStringList args) {
    int status = 0;
    const QString out = Run(program, QStringList{QStringLiteral("-h"), socket()} + args, &status);
    if (status != 0) qWarning().noquote() << program << args << out;
    return out;
  }

  // Prints through the service directly, not through the window's command, so that a test gets the
  // PrintResult itself to compare; the window's command ends in a message instead, which the test
  // of the unanswering service reads.
  PrintResult print() {
    return kelvora::ui::SystemPrintService()->Print(
        QStringLiteral("Kelvora 报价单 2026-12-22"), [this](QPainter& painter, const QRectF& page) {
          kelvora::ui::DrawPage(*Client(&*window_), painter, page);
        });
  }

  // Lays out everything cupsd needs below dir_ and returns false as soon as a directory or file
  // cannot be made. It has to run before cupsd starts, which is given the two configuration files
  // by path.
  bool writeConfig() {
    // Making bin/backend also makes bin, where the links below go.
    for (const char* sub : {"cache", "state", "spool", "tmp", "log", "bin/backend"}) {
      if (!QDir(dir_.path()).mkpath(QString::fromLatin1(sub))) return false;
    }
    // The service's programs are the machine's, but for one backend of our
    // own: a printer that keeps each job's document in the file its URI names.
    for (const char* sub : {"filter", "daemon"}) {
      QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(sub),
                  path(QStringLiteral("bin/") + QString::fromLatin1(sub)));
    }
    QFile backend(path(QStringLiteral("bin/backend/keep")));
    if (!backend.open(QIODevice::WriteOnly)) return false;
    // Called without arguments, the backend lists its device. For a job, the sixth argument, when
    // there is one, is the file to print; otherwise the document comes on standard input. The
    // target is the URI without its scheme: keep:/tmp/x/printed becomes /tmp/x/printed. Each job
    // overwrites the one before.
    backend.write(
        "#!/bin/sh\n"
        "[ $# -eq 0 ] && { echo 'direct keep \"Unknown\" \"Keeps jobs\"'; exit 0; }\n"
        "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"${DEVICE_URI#keep:}\"\n");
    backend.close();
    // Owner-only, as the service requires of a backend it runs as root.
    backend.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner);
    QFile daemon(path(QStringLiteral("cupsd.conf")));
    QFile files(path(QStringLiteral("cups-files.conf")));
    if (!daemon.open(QIODevice::WriteOnly) || !files.open(QIODevice::WriteOnly)) return false;
    // The policy asks for no authentication, so the lpadmin, cupsreject and cupsaccept calls of
    // the tests run without a password prompt, which nobody would be there to answer.
    daemon.write(QStringLiteral("Listen %1\n"
                                "LogLevel warn\n"
                                "Browsing No\n"
                                "WebInterface No\n"
                                "DefaultAuthType None\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                "  </Limit>\n</Policy>\n")
                     .arg(socket())
                     .toUtf8());
    // Each path lies below dir_, in the directories made above, so the service keeps its spool,
    // state and logs apart from the machine's own and they go when dir_ does.
    files.write(
        QStringLiteral("FileDevice Yes\n"
                       "ServerRoot %1\nServerBin %1/bin\nCacheDir %1/cache\nStateDir %1/state\n"
                       "RequestRoot %1/spool\nTempDir %1/tmp\n"
                       "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                       "PageLog %1/log/page_log\n")
            .arg(dir_.path())
            .toUtf8());
    // Both configuration files are still open here; their destructors flush and close them on
    // return. Starting cupsd inside this function could let it read them before their text is
    // written.
    return true;
  }

 private slots:
  // The order is fixed: the tools are looked for first, then come the files, the environment, the
  // daemon, the queue and last the window. A missing tool, or a cupsd that will not run here,
  // skips the whole class, while a fault in the test's own set-up fails it.
  void initTestCase() {
    // With directories given, findExecutable looks only there and not in PATH, which for an
    // ordinary user often lacks the sbin directories.
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    if (cupsd.isEmpty()) QSKIP("no cupsd on this machine (Debian's cups-daemon)");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
      QSKIP("no pdftotext on this machine (Debian's poppler-utils)");
    }
    QVERIFY(dir_.isValid());
    QVERIFY(writeConfig());
    // The client side reads nothing of the machine's own settings.
    qputenv("CUPS_SERVER", socket().toUtf8());
    // libcups looks for client.conf under this root and for the user's own lpoptions under HOME;
    // either could name another server or default printer.
    qputenv("CUPS_SERVERROOT", dir_.path().toUtf8());
    qputenv("HOME", dir_.path().toUtf8());
    // libcups prefers a printer named by these variables to the service's default, so an inherited
    // value would send print() to a queue that the private service does not have.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");

    // Merged so that the skip message below also carries what cupsd writes to standard error.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground. If it went to the background, the process started here
    // would exit at once, state() would read as a failed start, and terminate() would have nothing
    // to stop.
    cupsd_.start(cupsd,
                 {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("cupsd.conf")),
                  QStringLiteral("-s"), path(QStringLiteral("cups-files.conf"))});
    QVERIFY(cupsd_.waitForStarted());
    // Waits for the socket or for an early exit, whichever comes first. Without the second
    // condition, a cupsd that gives up at once would cost the full 10 s and then fail the test
    // instead of skipping it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket()) || cupsd_.state() == QProcess::NotRunning,
                             10000);
    if (cupsd_.state() == QProcess::NotRunning) {
      QSKIP(qPrintable(QStringLiteral("the private cupsd did not start: ") +
                       QString::fromUtf8(cupsd_.readAll())));
    }
    // -E after -p enables the queue and lets it accept jobs; before -p it would ask for
    // encryption. The raw model passes the document on unfiltered, so the kept file is the PDF as
    // it was sent.
    admin(QStringLiteral("lpadmin"),
          {QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-E"),
           QStringLiteral("-v"), QStringLiteral("keep:") + path(QStringLiteral("printed")),
           QStringLiteral("-m"), QStringLiteral("raw")});
    admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QString::fromLatin1(kQueue)});

    QVERIFY(window_.Open());
  }

  // The last test has normally stopped cupsd already; this stops it when an earlier end of the run
  // left it going.
  void cleanupTestCase() {
    if (cupsd_.state() != QProcess::NotRunning) {
      cupsd_.terminate();
      cupsd_.waitForFinished(10000);
    }
    QVERIFY2(window_.Close(), "a dialog came up that the test did not expect");
  }

  // Follows one job from a typed value to the kept PDF: first the result, then the job's title,
  // then the page's text, its fonts and the absence of images.
  void an_accepted_job_carries_the_page_as_text() {
    QVERIFY(window_.Focus(Field::TxtWireWg));
    QTest::keyClicks(EditOf(&*window_, Field::TxtWireWg), QStringLiteral("2"));

    const PrintResult result = print();
    // Kinds are compared as int so that a mismatch prints both values; QCOMPARE has no text of its
    // own for the enum.
    QCOMPARE(static_cast<int>(result.kind), static_cast<int>(PrintResult::Kind::kPrinted));
    QCOMPARE(result.printer, QString::fromLatin1(kQueue));

    const QString printed = path(QStringLiteral("printed"));
    // A non-empty file shows only that the backend has begun to write. lpstat listing no pending
    // job shows that it has finished, so the tools below do not read half a PDF.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(printed).size() > 0 &&
                                 admin(QStringLiteral("lpstat"), {QStringLiteral("-o")}).isEmpty(),
                             20000);
    // The job has the name it was given.
    cups_job_t* jobs = nullptr;
    // CUPS_WHICHJOBS_ALL includes completed jobs, which this one is by now, and the 0 asks for
    // every user's jobs.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
    QCOMPARE(count, 1);
    QCOMPARE(QString::fromUtf8(jobs[0].title), QStringLiteral("Kelvora 报价单 2026-12-22"));
    cupsFreeJobs(count, jobs);

    // The page's text, read without the blanks that space the captions.
    QString text =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printed, QStringLiteral("-")});
    // Text compared with this must have no blanks either. The captions have none and the panels'
    // are removed below, but the fields' texts are compared as they stand, so a field showing a
    // blank would not be found.
    text.remove(QChar(' '));
    for (const QString& caption :
         {QStringLiteral("产品成本预算及报价单"), QStringLiteral("导线"), QStringLiteral("人工"),
          QStringLiteral("合计"), QStringLiteral("人民币报价"), QStringLiteral("外汇报价"),
          QStringLiteral("￥")}) {
      QVERIFY2(text.contains(caption), qPrintable(caption + QStringLiteral(" not in:\n") + text));
    }
    for (const auto& info : kelvora::kFields) {
      const QString shown = EditOf(&*window_, info.field)->text();
      if (!shown.isEmpty()) QVERIFY2(text.contains(shown), qPrintable(shown));
    }
    // Panels are numbered from 1, so the last number is included.
    for (int p = 1; p <= kelvora::kWrittenPanels; ++p) {
      const QString panel = Panel(&*window_, p)->text().remove(QChar(' '));
      QVERIFY2(text.contains(panel), qPrintable(panel));
    }
    // Every face embedded; no picture at all.
    const auto faces = EmbeddedCells(Run(QStringLiteral("pdffonts"), {printed}));
    // Without this, a page with no fonts at all would pass the loop below.
    QVERIFY(!faces.isEmpty());
    for (const auto& [face, embedded] : faces) QVERIFY2(embedded == "yes", qPrintable(face));
    // pdfimages -list prints two heading lines even when there is nothing to list; mid(2) drops
    // them, and what is left is one line for each image.
    const QStringList images = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), printed})
                                   .split(QChar('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    QVERIFY2(images.isEmpty(), qPrintable(images.join(QChar('\n'))));
  }

  // Checks the helper on a fixed listing. The first font's name and type both contain blanks, so
  // splitting the row at blanks would miss its emb cell. The second row has no under emb but yes
  // under sub and uni, so reading one column too far would show.
  void the_font_table_is_read_by_its_columns() {
    const QString listing = QStringLiteral(
        "name                                 type              encoding         emb sub uni "
        "object ID\n"
        "------------------------------------ ----------------- ---------------- --- --- --- "
        "---------\n"
        "AAAAAA+AR PL SungtiL GB              CID TrueType      Identity-H       yes yes yes      "
        "4  0\n"
        "DejaVuSans                           TrueType          WinAnsi          no  yes yes      "
        "7  0\n");
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("AAAAAA+AR PL SungtiL GB"), QStringLiteral("yes")},
        {QStringLiteral("DejaVuSans"), QStringLiteral("no")}};
    QCOMPARE(EmbeddedCells(listing), expected);
  }

  // The queue still exists and is still the default here, so the refusal has to be told apart from
  // having no printer.
  void a_queue_refusing_jobs_is_named() {
    admin(QStringLiteral("cupsreject"), {QString::fromLatin1(kQueue)});
    const PrintResult result = print();
    QCOMPARE(static_cast<int>(result.kind), static_cast<int>(PrintResult::Kind::kRefused));
    QCOMPARE(kelvora::ui::Explain(result),
             QStringLiteral("未打印：打印机“kelvora-test”不接受打印任务。"));
    // Lets the queue accept jobs again, so that its refusal does not carry over into later tests.
    admin(QStringLiteral("cupsaccept"), {QString::fromLatin1(kQueue)});
  }

  // Deletes the only queue while cupsd goes on running: the service still answers, which sets this
  // case apart from kServiceDown. No queue exists from here on.
  void no_queue_at_all_means_no_default_printer() {
    admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QString::fromLatin1(kQueue)});
    const PrintResult result = print();
    QCOMPARE(static_cast<int>(result.kind), static_cast<int>(PrintResult::Kind::kNoDefaultPrinter));
  }

  // A service that takes the connection and never answers: the window goes
  // on serving its events (a second 打印 among them, refused with a note,
  // which only a print under way gives), and the print is given up as
  // unanswered once the service's patience is spent.
  void a_service_that_never_answers_is_given_up_while_the_window_answers() {
    constexpr std::chrono::milliseconds kPatience{400};
    window_->setPrintService(kelvora::ui::SystemPrintService(kPatience));
    // Listening without ever calling accept is enough: the system completes the connection from
    // its backlog, so the client connects and then waits for a reply that does not come.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0);
    QVERIFY(listen(listener, 8) == 0);  // the system takes connections; no one answers
    QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    // Kept so that the private service can be put back; the last test needs it.
    const QByteArray server = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)));

    // Delivered by the event loop while the first print waits.
    QString note;
    bool duringPrint = false;
    bool printReturned = false;
    // The zero timer fires only once an event loop runs, and the first one to run is inside the
    // trigger() below. There printReturned is still false, so duringPrint becomes true. A print
    // that blocked without serving events would leave it false.
    QTimer::singleShot(0, [&] {
      duringPrint = !printReturned;
      Command(&*window_, "P")->trigger();
      // Read straight after the refusal, because a tooltip can be gone by the time the first print
      // returns.
      note = QToolTip::text();
    });
    QElapsedTimer waited;
    waited.start();
    // Returns only when the print has been given up, so the timer around it measures the whole
    // wait.
    Command(&*window_, "P")->trigger();
    printReturned = true;
    const auto elapsed = std::chrono::milliseconds(waited.elapsed());
    // Put back before the checks, because a failing check returns from the function at once.
    qputenv("CUPS_SERVER", server);
    ::close(listener);
    window_->setPrintService(nullptr);

    QVERIFY(duringPrint);
    QCOMPARE(note, kelvora::ui::FrmCostList::PrintUnderWayNote());
    QCOMPARE(window_.modals().TakeMessage(), QStringLiteral("Kelvora|未打印：打印服务没有应答。"));
    // Given up at its own patience, not the program's 10 s nor libcups' minute.
    QVERIFY2(elapsed >= kPatience && elapsed < kelvora::ui::kPrintPatience,
             qPrintable(QString::number(elapsed.count())));
  }

  // Stops the service for good, so it has to stay last. The kind is compared as well as the text
  // because the message is the same one the unanswering service gives.
  void a_stopped_service_is_told_apart_from_a_missing_printer() {
    cupsd_.terminate();
    QVERIFY(cupsd_.waitForFinished(10000));
    const PrintResult result = print();
    QCOMPARE(static_cast<int>(result.kind), static_cast<int>(PrintResult::Kind::kServiceDown));
    QCOMPARE(kelvora::ui::Explain(result), QStringLiteral("未打印：打印服务没有应答。"));
  }
};

KELVORA_WINDOW_TEST_MAIN(CupsPrintTest)
#include "cups_print_test.moc"
