// kelvora-quote: prices Kelvora quotations from the command line; no display
// needed.

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "identity/toolkit_language.h"
#include "quote/console.h"
#include "quote/quote_tool.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Whether the command line asks for customer documents, which need the
// toolkit's fonts (and so its graphical part, though no window is shown).
bool WantsDocuments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> app;
  if (WantsDocuments(argc, argv)) {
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
            std::fputs(("kelvora-quote: " + text.toStdString() + "\n").c_str(), stderr);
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
  std::ios::sync_with_stdio(false);
  // The command line's own texts (help, usage errors) in Chinese, like ours.
  kelvora::identity::EnsureToolkitTranslations();
  const kelvora::quote::ConsoleRouting consoles =
      kelvora::quote::RouteToConsoles(std::cout, std::cerr);
  const int status =
      kelvora::quote::RunQuote(QCoreApplication::arguments(), std::cin, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
