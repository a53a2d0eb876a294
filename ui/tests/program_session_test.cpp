// One program per session, one window per file, between real processes:
// the test is the running program (its windows and its session, as main()
// makes them), and the later starts are the program itself, started with
// the test's environment. Each file is named the ways a user reaches it
// (a path through its folder's parent, a relative path, a link, another
// case on Windows); starts come one after another and all at once; a
// program killed, one that refuses a start and one that never answers
// must not keep a start from running by itself within its bound.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "look/tests/modal_watch.h"
#include "ui/font_warm_up.h"
#include "ui/frm_cost_list.h"
#include "ui/main_windows.h"
#include "ui/program_session.h"
#include "ui/session_link.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::FrmCostList;
using kelvora::ui::MainWindows;
using kelvora::ui::ProgramSession;
using kelvora::ui::SessionLink;

namespace {

// How long a start may take to hand its files over, or to end: a Windows
// program's start under Wine costs a second or more.
constexpr int kStartEnds = 60000;

QString Program() {
  return QString::fromUtf8(KELVORA_PROGRAM);
}

}  // namespace

class ProgramSessionTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  std::unique_ptr<kelvora::testing::ModalWatch> modals_;
  std::unique_ptr<MainWindows> windows_;
  std::unique_ptr<ProgramSession> session_;

  QString Quotation(const QString& name) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(R"({"format": "kelvora-quotation", "version": 1, "fields": {"TxtWireWg": "2"}})");
    return path;
  }

  // A later start of the program, with `arguments`, from `folder`.
  std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& folder = {},
                                  const QString& patienceMs = {}) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!folder.isEmpty()) process->setWorkingDirectory(folder);
    if (!patienceMs.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("KELVORA_HANDOVER_TIMEOUT_MS"), patienceMs);
      process->setProcessEnvironment(environment);
    }
    process->start(Program(), arguments);
    return process;
  }

  // Waits for the start to end, answering the test's own dialogs
  // meanwhile; its exit status, or -1 while it still runs.
  static int Ended(QProcess& process, int ms = kStartEnds) {
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms)) return -1;
    if (process.error() == QProcess::FailedToStart) return -3;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  }

  static void Stop(QProcess& process) {
    process.kill();
    process.waitForFinished(kStartEnds);
  }

  QStringList OpenFiles() const {
    QStringList files;
    for (FrmCostList* window : windows_->windows()) {
      files << QDir::fromNativeSeparators(QString::fromStdString(window->model().file()));
    }
    return files;
  }

  // A session link of the test's own, to see who holds the session.
  static std::unique_ptr<SessionLink> Probe() {
    return kelvora::ui::MakeSessionLink(ProgramSession::SessionName());
  }
  static SessionLink::Claim Claimed() {
    std::string error;
    return Probe()->TryClaim(error);
  }

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  // The test is the program running in the session.
  void init() {
    modals_ = std::make_unique<kelvora::testing::ModalWatch>();
    windows_ = std::make_unique<MainWindows>();
    session_ = std::make_unique<ProgramSession>(ProgramSession::SessionName());
    QVERIFY2(!session_->HandOver({}), "another program holds the test's session");
    QCOMPARE(Claimed(), SessionLink::Claim::kTaken);
    session_->Serve([this](const QStringList& files) { windows_->OpenFiles(files); });
  }
  void cleanup() {
    session_.reset();
    windows_.reset();
    QVERIFY2(modals_->shown().isEmpty(), "a dialog came up that the test did not expect");
    modals_.reset();
  }

  void a_file_already_open_brings_its_window_to_the_front_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("from");
    const QString folder = folder_.path();
    QTest::newRow("the same path") << folder + "/a.kvq" << QString();
    QTest::newRow("through its folder's parent")
        << folder + "/../" + QFileInfo(folder).fileName() + "/./a.kvq" << QString();
    QTest::newRow("relative to the start's folder") << QStringLiteral("a.kvq") << folder;
#ifdef _WIN32
    QTest::newRow("in capitals, with backslashes")
        << QDir::toNativeSeparators(folder + "/A.KVQ") << QString();
#else
    QTest::newRow("through a symbolic link") << folder + "/link.kvq" << QString();
#endif
  }
  void a_file_already_open_brings_its_window_to_the_front() {
    QFETCH(QString, named);
    QFETCH(QString, from);
    const QString a = Quotation(QStringLiteral("a.kvq"));
#ifndef _WIN32
    QFile::remove(folder_.filePath("link.kvq"));
    QVERIFY(QFile::link(a, folder_.filePath("link.kvq")));
#endif
    windows_->OpenFiles({a, Quotation(QStringLiteral("b.kvq"))});
    QCOMPARE(windows_->windows().size(), 2u);
    FrmCostList* first = windows_->windows().front();
    FrmCostList* second = windows_->windows().back();
    QVERIFY(QTest::qWaitForWindowActive(second, kelvora::ui::testing::kActivation));

    const auto start = Start({named}, from);
    QCOMPARE(Ended(*start), 0);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), first,
                              kelvora::ui::testing::kActivation);
    QCOMPARE(windows_->windows().size(), 2u);
  }

  void files_not_open_each_open_in_a_window_of_their_own() {
    const QString a = Quotation(QStringLiteral("a.kvq"));
    const QString b = Quotation(QStringLiteral("b.kvq"));
    const QString c = Quotation(QStringLiteral("c.kvq"));
    windows_->OpenFiles({a});
    const QString parent = folder_.path() + "/../" + QFileInfo(folder_.path()).fileName();
    // b twice, once through another path; a is open already.
    const auto start = Start({b, parent + "/a.kvq", c, parent + "/b.kvq"});
    QCOMPARE(Ended(*start), 0);
    QTRY_COMPARE(windows_->windows().size(), 3u);
    QCOMPARE(OpenFiles(), (QStringList{a, b, c}));
    // The last file named is the one in front.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), windows_->WindowOf(b),
                              kelvora::ui::testing::kActivation);
  }

  void a_start_without_a_file_opens_a_new_sheet() {
    windows_->OpenFiles({Quotation(QStringLiteral("a.kvq"))});
    const auto start = Start({});
    QCOMPARE(Ended(*start), 0);
    QTRY_COMPARE(windows_->windows().size(), 2u);
    QVERIFY(windows_->windows().back()->HoldsNothing());
  }

  void starts_at_once_open_each_file_once() {
    const QString b = Quotation(QStringLiteral("b.kvq"));
    const QString c = Quotation(QStringLiteral("c.kvq"));
    const QString d = Quotation(QStringLiteral("d.kvq"));
    const QString parent = folder_.path() + "/../" + QFileInfo(folder_.path()).fileName();
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const QString& file : {b, c, parent + "/b.kvq", d, parent + "/c.kvq", d}) {
      starts.push_back(Start({file}));
    }
    for (const auto& start : starts) QCOMPARE(Ended(*start), 0);
    QTRY_COMPARE(windows_->windows().size(), 3u);
    QStringList files = OpenFiles();
    files.sort();
    QCOMPARE(files, (QStringList{b, c, d}));
  }

  void a_session_is_one_display_s_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("one");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<bool>("same");
    QTest::newRow("another X display")
        << QByteArray("DISPLAY") << QByteArray(":7") << QByteArray(":8") << false;
    QTest::newRow("another Wayland display")
        << QByteArray("WAYLAND_DISPLAY") << QByteArray("wayland-0") << QByteArray("wayland-1")
        << false;
    QTest::newRow("another platform")
        << QByteArray("QT_QPA_PLATFORM") << QByteArray("xcb") << QByteArray("offscreen") << false;
    // The program itself names the font engine on Windows.
    QTest::newRow("the platform's options")
        << QByteArray("QT_QPA_PLATFORM") << QByteArray("windows")
        << QByteArray("windows:fontengine=freetype") << true;
  }
  void a_session_is_one_display_s() {
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, other);
    QFETCH(bool, same);
    const QByteArray kept = qgetenv(variable);
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    qputenv(variable, one);
    const std::string first = ProgramSession::SessionName();
    qputenv(variable, other);
    const std::string second = ProgramSession::SessionName();
    if (wasSet) {
      qputenv(variable, kept);
    } else {
      qunsetenv(variable);
    }
    QCOMPARE(first == second, same);
    QCOMPARE(first.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos);
  }

  void a_message_that_is_no_start_opens_nothing_data() {
    QTest::addColumn<QByteArray>("message");
    const QByteArray start = ProgramSession::Message({folder_.filePath("a.kvq")});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("bytes of no message") << QByteArray("\xff\xfe\x00\x01 junk", 9);
    QTest::newRow("another program's") << QByteArray(start).replace("kelvora", "kelvorX");
    QTest::newRow("a newer version") << ProgramSession::Message({}).replace(
        QByteArray("\x00\x00\x00\x01", 4), QByteArray("\x00\x00\x00\x02", 4));
    QTest::newRow("cut short") << start.left(start.size() - 1);
    QTest::newRow("more behind it") << start + QByteArray(1, '\0');
    // Four billion names claimed, none there.
    QTest::newRow("more names claimed than it holds")
        << ProgramSession::Message({}).replace(QByteArray(4, '\0'), QByteArray(4, '\xff'));
  }
  void a_message_that_is_no_start_opens_nothing() {
    QFETCH(QByteArray, message);
    Quotation(QStringLiteral("a.kvq"));
    QStringList files;
    QVERIFY(!ProgramSession::ReadMessage(message, files));
    const auto link = Probe();
    std::string error;
    QCOMPARE(link->TryClaim(error), SessionLink::Claim::kTaken);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QVERIFY(!link->Send(message.toStdString(), deadline));
    QTest::qWait(100);
    QCOMPARE(windows_->windows().size(), 0u);
  }

  // The session given up by the test, then held by programs started here.
  void a_killed_program_never_holds_up_the_next_start() {
    session_.reset();
    QCOMPARE(Claimed(), SessionLink::Claim::kOwned);
    const auto first = Start({});
    QVERIFY(QTest::qWaitFor([&] { return Claimed() == SessionLink::Claim::kTaken; }, kStartEnds));
    Stop(*first);
    // It left its socket behind (on Windows nothing is left); the next
    // start claims the session at once, as a start that waited on the
    // dead one for a minute could not: a third start is taken by it.
    const auto second = Start({Quotation(QStringLiteral("a.kvq"))}, {}, QStringLiteral("60000"));
    QVERIFY(QTest::qWaitFor([&] { return Claimed() == SessionLink::Claim::kTaken; }, kStartEnds));
    const auto third = Start({Quotation(QStringLiteral("b.kvq"))});
    QCOMPARE(Ended(*third), 0);
    QCOMPARE(second->state(), QProcess::Running);
    Stop(*second);
  }

  // No program runs: of starts at once, one becomes the program and the
  // others hand their files to it.
  void first_starts_at_once_make_one_program() {
    session_.reset();
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const char* name : {"a.kvq", "b.kvq", "c.kvq", "d.kvq"}) {
      starts.push_back(Start({Quotation(QString::fromLatin1(name))}));
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
          return std::count_if(starts.begin(), starts.end(), [](const auto& start) {
                   return start->state() == QProcess::NotRunning;
                 }) == 3;
        },
        kStartEnds));
    QTest::qWait(500);
    for (const auto& start : starts) {
      if (start->state() == QProcess::NotRunning) {
        QCOMPARE(Ended(*start), 0);
      } else {
        Stop(*start);
      }
    }
    QCOMPARE(std::count_if(
                 starts.begin(), starts.end(),
                 [](const auto& start) { return start->exitStatus() != QProcess::NormalExit; }),
             1);
  }

  void a_start_runs_alone_when_the_program_does_not_take_it_data() {
    QTest::addColumn<bool>("answersLate");
    QTest::newRow("the program refuses it") << false;
    QTest::newRow("the program answers after the start's bound") << true;
  }
  void a_start_runs_alone_when_the_program_does_not_take_it() {
    QFETCH(bool, answersLate);
    session_.reset();
    // A program of the session that serves but never takes a start in
    // time.
    const auto holder = Probe();
    std::string error;
    QCOMPARE(holder->TryClaim(error), SessionLink::Claim::kOwned);
    std::atomic<int> calls = 0;
    std::thread server([&] {
      holder->Serve(
          [&](const std::string&) {
            ++calls;
            if (answersLate) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return answersLate;
          },
          std::chrono::seconds(5));
    });
    const auto start = Start({Quotation(QStringLiteral("a.kvq"))}, {}, QStringLiteral("300"));
    QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, kStartEnds));
    // Given up within its bound: the calls stop, and the late answer does
    // not end it; it runs by itself.
    QTest::qWait(2500);
    const int seen = calls;
    QTest::qWait(1000);
    holder->Stop();
    server.join();
    QCOMPARE(calls.load(), seen);
    QCOMPARE(start->state(), QProcess::Running);
    Stop(*start);
  }
};

int main(int argc, char** argv) {
  // The session is the test's own: a runtime folder of its own on Linux;
  // the data and settings folders too, for the starts that run alone.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const QString folder = home.filePath(QString::fromLatin1(variable));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, QFile::encodeName(folder));
  }
  kelvora::ui::FontWarmUp fonts;
  QApplication app(argc, argv);
  fonts.ApplyProgramFace();
  QStandardPaths::setTestModeEnabled(true);
  ProgramSessionTest test;
  return kelvora::testing::EndAtOnce(QTest::qExec(&test, argc, argv));
}

#include "program_session_test.moc"
