// Re-pricing quotations: one in memory (read, one edit, the cascade, write
// to a buffer), and the whole kelvora-quote program on 1,000 files with
// --set TxtWirePrice=52 --out DIR.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "quotation/quotation_file.h"

namespace kelvora {
namespace {

quotation::FieldTexts Sample() {
  quotation::FieldTexts texts = quotation::StartUpTexts();
  const std::pair<Field, const char*> edits[] = {
      {Field::TxtWireType, "QZ-2 1.0"}, {Field::TxtWireWg, "12.5"}, {Field::TxtCoreType, "DQ151"},
      {Field::TxtCoreWg, "30"},         {Field::TxtCTWg, "4"},      {Field::TxtRGWg, "2"},
      {Field::TxtRGPrice, "60"},
  };
  for (const auto& [field, text] : edits) texts[Index(field)] = text;
  CostSheet sheet;
  // Entered through the sheet, so that TextsOf reads back what SetText works out as well as the
  // seven texts typed here.
  for (const auto& [field, text] : edits) sheet.SetText(field, text);
  return quotation::TextsOf(sheet);
}

void BM_RepriceInMemory(benchmark::State& state) {
  // Made once, before the loop, so that writing the sample stays out of the timing.
  const std::string json =
      quotation::Serialize({Sample(), std::nullopt}, QDateTime::currentDateTime());
  const QDateTime now = QDateTime::currentDateTime();
  for (auto _ : state) {
    quotation::Quotation read;
    std::string reason;
    if (!quotation::Parse(json, read, reason)) state.SkipWithError(reason.c_str());
    CostSheet sheet;
    sheet.Restore(read.texts);
    // Comes after Restore, so that the new price acts on the quotation just read and not on a
    // fresh sheet.
    sheet.SetText(Field::TxtWirePrice, "52");
    std::string out = quotation::Serialize({quotation::TextsOf(sheet), std::nullopt}, now);
    // Nothing else uses the text; without this the compiler might drop work that is meant to be
    // timed.
    benchmark::DoNotOptimize(out);
  }
  state.counters["quotations"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepriceInMemory);

void BM_QuoteProgramOn1000Files(benchmark::State& state) {
  constexpr int kFiles = 1000;
  QTemporaryDir in;
  QTemporaryDir out;
  const quotation::Quotation sample{Sample(), std::nullopt};
  QStringList args{QStringLiteral("--set"),    QStringLiteral("TxtWirePrice=52"),
                   QStringLiteral("--format"), QStringLiteral("csv"),
                   QStringLiteral("--out"),    out.path()};
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = in.filePath(QStringLiteral("q%1.kvq").arg(i)).toStdString();
    std::string error;
    if (!quotation::WriteFile(path, sample, error)) state.SkipWithError(error.c_str());
    args << QString::fromStdString(path);
  }
  for (auto _ : state) {
    QProcess quote;
    // The CSV goes to the null device; otherwise QProcess would gather it in this process's
    // memory.
    quote.setStandardOutputFile(QProcess::nullDevice());
    quote.start(QStringLiteral(KELVORA_QUOTE_PROGRAM), args);
    // -1 waits without a time limit; a program that could not be started gives false here.
    if (!quote.waitForFinished(-1) || quote.exitCode() != 0) {
      state.SkipWithError("kelvora-quote failed");
    }
  }
  // One pass handles all the files: 3 passes in 6 seconds make 3000 / 6 = 500 files a second.
  state.counters["files"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                                               benchmark::Counter::kIsRate);
}
// The work is done in a child process, which this one's CPU time leaves out, so the timing goes by
// the wall clock.
BENCHMARK(BM_QuoteProgramOn1000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvora
