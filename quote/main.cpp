// kelvora-quote: prices Kelvora quotations from the command line; no display
// needed.

#include <QCoreApplication>

#include <iostream>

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
  return kelvora::quote::RunQuote(QCoreApplication::arguments(), std::cin, std::cout, std::cerr);
}
