// Starts the cost and quotation calculator. Where the program already runs
// in the user's session, hands it the files of the command line and ends
// (ProgramSession). Otherwise creates the main window with its default
// texts, runs its Load step while it is hidden, shows it with the focus in
// the first field, opens the quotation files named on the command line
// (kelvora FILE...), each in a window of its own, offers back what crashed
// windows left unsaved (each in a window of its own), and serves input and
// later starts until no window is open.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

#include "document/settings_store.h"
#include "identity/app_identity.h"
#include "quotation/qt_text.h"
#include "quotation/shown_text.h"
#include "ui/font_warm_up.h"
#include "ui/main_windows.h"
#include "ui/platform_warm_up.h"
#include "ui/program_session.h"
#include "ui/quotation_keeper.h"
#include "ui/register_link.h"
#include "ui/start_up_messages.h"
#include "ui/window_style.h"

namespace {

// The arguments, the quotation files to open, as absolute paths: the
// running program they may be handed to has a folder of its own. On
// Windows from the wide command line, so that any file name survives.
QStringList FileArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  QStringList files;
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) files << QString::fromWCharArray(wide[i]);
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) files << QFile::decodeName(argv[i]);
#endif
  for (QString& file : files) {
    if (!file.isEmpty()) file = QFileInfo(file).absoluteFilePath();
  }
  files.removeAll(QString());
  return files;
}

// How long a start waits for the running program to take its files:
// ProgramSession::kPatience, or KELVORA_HANDOVER_TIMEOUT_MS (milliseconds),
// which only the tests set.
std::chrono::milliseconds HandOverPatience() {
  const QByteArray ms = qgetenv("KELVORA_HANDOVER_TIMEOUT_MS");
  bool ok = false;
  const int value = ms.toInt(&ok);
  return ok && value > 0 ? std::chrono::milliseconds(value)
                         : kelvora::ui::ProgramSession::kPatience;
}

#ifndef _WIN32
bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}
#endif

using kelvora::ui::StartUpMessages;

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // Without a display the toolkit would abort with its own message; say in
  // one line what is missing and end with a failure instead.
  if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") && Unset("QT_QPA_PLATFORM")) {
    std::fputs(
        "kelvora: 没有可用的显示（DISPLAY 与 WAYLAND_DISPLAY 均未设置）"
        " / no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
        stderr);
    return 1;
  }
#endif
  const QStringList files = FileArguments(argc, argv);
  kelvora::ui::ProgramSession session(kelvora::ui::ProgramSession::SessionName(),
                                      HandOverPatience());
  if (session.HandOver(files)) return 0;
  if (!session.aloneBecause().empty()) {
    // The program runs as before; only its files may open twice.
    std::fprintf(stderr, "kelvora: 无法把文件交给运行中的程序（%s），单独启动\n",
                 kelvora::quotation::ShownText(session.aloneBecause()).c_str());
  }
  kelvora::ui::PlatformWarmUp platform;
  kelvora::ui::FontWarmUp fonts;
  // The program takes no command line of its own: Qt sees only the name.
  int qtArgc = argc > 0 ? 1 : 0;
  StartUpMessages startUp;
  QApplication app(qtArgc, argv);
  startUp.Release();
  QApplication::setStyle(new kelvora::ui::WindowStyle);

  QGuiApplication::setDesktopFileName(QString::fromUtf8(kelvora::identity::kAppId));
  // The program's data folder (its recovery copies) by its name, whatever
  // the executable is called.
  QCoreApplication::setApplicationName(kelvora::quotation::QtText(kelvora::identity::kTitle));

  fonts.ApplyProgramFace();
  kelvora::ui::MainWindows windows;
  windows.setQuitWithLastWindow(true);
#ifdef KELVORA_TEST_RECOVERY_DELAY
  // The end-to-end tests' build of the program only: their recovery delay.
  if (const char* ms = std::getenv("KELVORA_TEST_RECOVERY_DELAY_MS")) {
    windows.setRecoveryDelay(std::chrono::milliseconds(std::strtol(ms, nullptr, 10)));
  }
#endif
  windows.Add();
  if (!files.isEmpty()) windows.OpenFiles(files);
  session.Serve([&windows](const QStringList& later) { windows.OpenFiles(later); });
  // Once the window shows: what crashed windows left unsaved.
  QTimer::singleShot(0, &windows, [&windows] { windows.ProposeRecovery(); });
  // The register, once the window is up: nothing of it costs the start.
  kelvora::ui::RegisterLink::Options options;
  options.connection =
      kelvora::document::SettingsStore().Text(kelvora::ledger::kConnectionSetting).value_or("");
  windows.UseRegister(std::make_unique<kelvora::ui::RegisterLink>(std::move(options)),
                      std::chrono::milliseconds(1500));
  const int status = app.exec();
#ifdef _WIN32
  // Everything is on the disk by now: each file was written whole when it
  // was saved, and what the register had not taken yet waits in its outbox.
  // Under Wine a thread of the register's has been seen to hold up a
  // process's end; the run's status is what counts.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
  return status;
}
