#include "quote/pdf_maker.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "quotation/shown_text.h"
#include "resources/appearance.h"

namespace kelvora::quote {

std::unique_ptr<QCoreApplication> PdfMaker::MakeApplication(int& argc, char** argv) {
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
              "kelvora-quote: " + quotation::ShownText(text.toStdString()) + "\n";
          std::fputs(line.c_str(), stderr);
          std::abort();
        }
      });
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  qInstallMessageHandler(previous);
  return app;
}

void PdfMaker::Prepare() {
  // The faces are registered with the font database once, here; every
  // thread then makes its own font engines of them.
  look::DocumentFont(10);
  look::DocumentFont(10, true);
}

bool PdfMaker::WritePdf(const std::string& path, const CostSheet& sheet,
                        const quotation::Offer& offer, const document::Sender& sender,
                        document::Language language, const QDate& date, std::string& error) {
  return document::WritePdf(path, sheet, offer, sender, language, date, error);
}

}  // namespace kelvora::quote
