#pragma once

// The maker of customer documents that kelvora-quote's plugin holds; the
// tests make it directly.

#include "quote/document_maker.h"

namespace kelvora::quote {

class PdfMaker : public DocumentMaker {
 public:
  std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) override;
  void Prepare() override;
  bool WritePdf(const std::string& path, const CostSheet& sheet, const quotation::Offer& offer,
                const document::Sender& sender, document::Language language, const QDate& date,
                std::string& error) override;
};

}  // namespace kelvora::quote
