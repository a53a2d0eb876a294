#include <benchmark/benchmark.h>

#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <memory>
#include <string>
#include <string_view>

#include "document/customer_quotation.h"
#include "quotation/quotation_file.h"
#include "sheet/fields.h"

namespace kelvora::document {
namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "document_benchmarks";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// The texts a field keeps at its longest, each made of one piece: words,
// one run with no place to break a line, a run that changes script and
// face at every few characters (bytes that are no UTF-8 among Latin), and
// empty lines: one row of tens of thousands of lines.
std::string Longest(int kind) {
  static constexpr const char* kPieces[] = {"Hansa Trafo GmbH 汉莎变压器 ", "W",
                                            "\x82%g.rZt0\xff\xfe"
                                            "22222E222\xb7\xb7\xb7\xb7\xf4\xb7\xb7\xb7"
                                            "6QImage{{<{{{2\xfd\xff",
                                            "\n"};
  const std::string_view piece = kPieces[kind];
  std::string text;
  while (text.size() + piece.size() <= 60000) text.append(piece);
  return text;
}

// The whole document laid out and drawn into an image, with the sender's
// name (bold) and the remarks at their longest.
void BM_PageOfLongestTexts(benchmark::State& state) {
  EnsureApplication();
  quotation::FieldTexts texts = quotation::StartUpTexts();
  texts[Index(Field::TxtRMBCost)] = "921.02";
  texts[Index(Field::TxtWhj)] = "133.48";
  texts[Index(Field::TxthLv)] = "6.9";
  CostSheet sheet;
  sheet.Restore(texts);
  quotation::Offer offer;
  offer.customer = std::string("Hansa Trafo GmbH");
  offer.quantity = std::string("3");
  offer.number = std::string("20261225-1430");
  offer.remarks = Longest(static_cast<int>(state.range(0)));
  const Sender sender{offer.remarks, "", "", ""};
  std::string reason;
  const auto content =
      ContentOf(sheet, offer, sender, Language::kZhEn, QDate(2026, 12, 25), reason);
  if (!content) {
    state.SkipWithError(reason.c_str());
    return;
  }
  QImage image(198, 280, QImage::Format_RGB32);
  image.setDotsPerMeterX(945);
  image.setDotsPerMeterY(945);
  for (auto _ : state) {
    QPainter painter(&image);
    benchmark::DoNotOptimize(Paint(painter, *content, QRectF(image.rect())));
  }
}
BENCHMARK(BM_PageOfLongestTexts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvora::document
