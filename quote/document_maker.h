#pragma once

// kelvora-quote's customer documents, which need the toolkit's graphical
// part (its fonts, its PDF writer). The program itself links Qt Core only,
// so that a run without --pdf starts without them; a run with --pdf loads
// the plugin that makes documents (quote/document_plugin.cpp) before it
// makes its application, and the plugin makes it.

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QtPlugin>

#include <memory>
#include <string>

#include "document/customer_quotation.h"
#include "quotation/offer.h"
#include "sheet/cost_sheet.h"

namespace kelvora::quote {

class DocumentMaker {
 public:
  virtual ~DocumentMaker() = default;

  // The application the documents need, on `argc` and `argv` (which
  // outlive it): the toolkit with its fonts, on no display.
  virtual std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) = 0;

  // Makes what all documents share (the carried faces), on the thread of
  // the application, before documents are made on other threads.
  virtual void Prepare() = 0;

  // document::WritePdf: the sheet's page as a PDF at `path`. Safe on any
  // thread once prepared, on several at once, each with its own sheet.
  virtual bool WritePdf(const std::string& path, const CostSheet& sheet,
                        const quotation::Offer& offer, const document::Sender& sender,
                        document::Language language, const QDate& date, std::string& error) = 0;
};

// The maker of the plugin beside the program (`programFolder`), or in the
// folder the installed program keeps it in; nothing, with the reason, when
// it is missing or cannot be loaded.
DocumentMaker* LoadDocumentMaker(const QString& programFolder, std::string& reason);

}  // namespace kelvora::quote

#define KELVORA_DOCUMENT_MAKER_IID "example.kelvora.DocumentMaker/1"
Q_DECLARE_INTERFACE(kelvora::quote::DocumentMaker, KELVORA_DOCUMENT_MAKER_IID)
