// kelvora-quote: prices Kelvora quotations from the command line; no display
// needed.

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <iostream>

#include "quote/console.h"
#include "quote/quote_tool.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
#ifdef _WIN32
  // Bytes as they are: UTF-8 out, quotation files in.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  // The command line's own texts (help, usage errors) in Chinese, like ours.
  QTranslator toolkit;
  if (toolkit.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                   QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&toolkit);
  }
  const kelvora::quote::ConsoleRouting consoles =
      kelvora::quote::RouteToConsoles(std::cout, std::cerr);
  const int status =
      kelvora::quote::RunQuote(QCoreApplication::arguments(), std::cin, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
