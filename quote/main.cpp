// kelvora-quote: prices Kelvora quotations from the command line; no display
// needed.

#include <QCoreApplication>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "identity/app_identity.h"
#include "identity/toolkit_language.h"
#include "quotation/qt_text.h"
#include "quotation/shown_text.h"
#include "quote/console.h"
#include "quote/quote_tool.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// A standard stream closed before the program started (`>&-`) is held by
// /dev/null opened the other way, before anything else opens a file under
// its number: a write to a closed standard output then fails as such
// (EBADF) and is reported so, instead of reaching whatever the toolkit
// opened next (its event descriptor, which refuses text as an invalid
// argument, or which a read would wait on for ever).
void HoldClosedStreams() {
  for (const int stream : {0, 1, 2}) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", stream == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != stream) {
      ::dup2(held, stream);
      ::close(held);
    }
  }
}
#endif

// The arguments as the system hands them, enough to see which options are
// given (they are ASCII); the application reads them properly once it is
// made.
QStringList RawArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  HoldClosedStreams();
#endif
  std::unique_ptr<QCoreApplication> app;
  // Customer documents need the toolkit's fonts, and so its graphical part,
  // though no window is shown.
  if (kelvora::quote::WantsDocuments(RawArguments(argc, argv))) {
#ifndef _WIN32
    // No display is needed for a document.
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // What the toolkit says while it starts without a display (no runtime
    // folder, say) is of no use on a command line, whose standard error
    // says one line for each document not written.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type == QtFatalMsg) {
            const std::string line =
                "kelvora-quote: " + kelvora::quotation::ShownText(text.toStdString()) + "\n";
            std::fputs(line.c_str(), stderr);
            std::abort();
          }
        });
    app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previous);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
#ifdef _WIN32
  // Bytes as they are: UTF-8 out, quotation files in.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The program's data folder (the register, its outbox) is the window's.
  QCoreApplication::setApplicationName(kelvora::quotation::QtText(kelvora::identity::kTitle));
  std::ios::sync_with_stdio(false);
  // The command line's own texts (help, usage errors) in Chinese, like ours.
  kelvora::identity::EnsureToolkitTranslations();
  const kelvora::quote::ConsoleRouting consoles(std::cout, std::cerr);
  const int status =
      kelvora::quote::RunQuote(QCoreApplication::arguments(), std::cin, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
