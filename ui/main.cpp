// Starts the cost and quotation calculator: creates the main window with its
// default texts, runs its Load step while it is hidden, shows it with the
// focus in the first field, opens the quotation file named on the command
// line (kelvora FILE) if there is one, offers back what crashed windows left
// unsaved (each in a window of its own), and serves input until no window is
// open.

#include <QApplication>
#include <QFile>
#include <QString>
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
#include "ui/font_warm_up.h"
#include "ui/frm_cost_list.h"
#include "ui/main_windows.h"
#include "ui/quotation_keeper.h"
#include "ui/register_link.h"
#include "ui/start_up_messages.h"
#include "ui/window_style.h"

namespace {

// The first argument, the quotation file to open; no other is read. On
// Windows from the wide command line, so that any file name survives.
QString FileArgument([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  const QString file = wide && count >= 2 ? QString::fromWCharArray(wide[1]) : QString();
  LocalFree(wide);
  return file;
#else
  return argc >= 2 ? QFile::decodeName(argv[1]) : QString();
#endif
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
  const QString file = FileArgument(argc, argv);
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
#ifdef KELVORA_TEST_RECOVERY_DELAY
  // The end-to-end tests' build of the program only: their recovery delay.
  if (const char* ms = std::getenv("KELVORA_TEST_RECOVERY_DELAY_MS")) {
    windows.setRecoveryDelay(std::chrono::milliseconds(std::strtol(ms, nullptr, 10)));
  }
#endif
  kelvora::ui::FrmCostList& window = windows.Add();
  if (!file.isEmpty()) window.quotationKeeper().Open(file);
  // Once the window shows: what crashed windows left unsaved.
  QTimer::singleShot(0, &windows, [&windows] { windows.ProposeRecovery(); });
  // The register, once the window is up: nothing of it costs the start.
  kelvora::ui::RegisterLink::Options options;
  options.connection =
      kelvora::document::SettingsStore().Text(kelvora::ledger::kConnectionSetting).value_or("");
  windows.UseRegister(std::make_unique<kelvora::ui::RegisterLink>(std::move(options)),
                      std::chrono::milliseconds(1500));
  return app.exec();
}
