// The re-costing preview at 10,000 open quotations on SQLite: each
// quotation's stored text read, its prices filled from the register's list
// and its margin at the unchanged price found (the goal: under 2 s).

#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include "quotation/quotation_model.h"
#include "register/quotation_register.h"
#include "register/recost.h"

namespace kelvora::ledger {
namespace {

using namespace std::chrono;

constexpr int kOpen = 10'000;
// Lies between the offer date 2026-12-20 and the last valid day 2027-01-19 that the rows below
// carry, so none of them has expired.
const QDate kToday(2026, 12, 26);

// Builds the database on the first call and returns the same connection text afterwards. The
// register has to be opened first, because that creates the tables the plain inserts fill.
const std::string& OpenQuotations() {
  static QTemporaryDir dir;
  static const std::string connection = [] {
    const std::string file = dir.filePath(QStringLiteral("open.sqlite")).toStdString();
    std::string error;
    auto reg = Register::Open("sqlite:" + file, error);
    // The wire has two prices: 48 from 1 December and 52.8, a tenth more, from 24 December, the
    // day the benchmark hands to RecostOpen. The core has one price only.
    reg->AddPrices({{Row::Wire, "QZ-2 1.0", "元/kg", "48", 2026y / December / 1, ""},
                    {Row::Wire, "QZ-2 1.0", "元/kg", "52.8", 2026y / December / 24, ""},
                    {Row::Core, "30Q130", "元/kg", "13.8", 2026y / December / 1, ""}},
                   error);
    // Closed before the second connection writes, since SQLite allows one writer at a time.
    reg.reset();
    quotation::QuotationModel model;
    // Both types are spelled as in the price list above, so that a price can be found for each.
    model.SetText(Field::TxtWireType, "QZ-2 1.0");
    model.SetText(Field::TxtWireWg, "12.5");
    model.SetText(Field::TxtCoreType, "30Q130");
    model.SetText(Field::TxtCoreWg, "30");
    model.SetOffer(
        {"Hansa Trafo GmbH", "S11-M-100/10", "3", "30", "X", "2026-12-20", "交货：30 天"});
    std::string reason;
    const std::optional<Record> sample = RecordOf(model, reason);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(QString::fromStdString(file));
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN"));
    QSqlQuery row(db), text(db);
    // Only id, number, customer and status vary. The fixed values agree with each other: 3 times
    // 81000 is 243000, and 30 days after 2026-12-20 is 2027-01-19.
    row.prepare(QStringLiteral(
        "INSERT INTO revisions (id, number, revision, customer, product, quantity, currency,"
        " unit_price, amount, foreign_unit_price, foreign_amount, total_cost, margin, tax_rate,"
        " exchange_rate, offer_date, valid_days, valid_until, status, status_note, sent_on, path,"
        " content_hash, created_at, created_by, updated_at, updated_by, row_version)"
        " VALUES (?,?,1,?,'S11-M-100/10',3,'美元',81000,243000,11739,35217,'100','35','17',"
        "'6.9','2026-12-20',30,'2027-01-19',?,'',NULL,'','h','2026-12-20T10:00:00+08:00','li',"
        "'2026-12-20T10:00:00+08:00','li',1)"));
    text.prepare(QStringLiteral("INSERT INTO revision_texts (id, file_text) VALUES (?, ?)"));
    const QString fileText = QString::fromStdString(sample ? sample->fileText : std::string());
    for (int i = 0; i < kOpen; ++i) {
      const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      row.addBindValue(id);
      row.addBindValue(QStringLiteral("2026%1").arg(i, 7, 10, QChar('0')));
      row.addBindValue(QStringLiteral("客户 %1 Trafo").arg(i % 500));
      // Half the rows are drafts and half are sent; the benchmark expects all 10,000 back, so a
      // status that RecostOpen leaves out would make it fail.
      row.addBindValue(i % 2 == 0 ? QStringLiteral("draft") : QStringLiteral("sent"));
      row.exec();
      text.addBindValue(id);
      text.addBindValue(fileText);
      text.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
    q.finish();
    row.finish();
    text.finish();
    db.close();
    return "sqlite:" + file;
  }();
  return connection;
}

void BM_PreviewTenThousandOpenQuotations(benchmark::State& state) {
  // Filling the database and opening the register stay outside the timed loop.
  const std::string& connection = OpenQuotations();
  std::string error;
  auto reg = Register::Open(connection, error);
  for (auto _ : state) {
    // Read inside the loop, so the time of each preview includes loading the price list.
    const auto list = reg->ReadPrices(error);
    auto rows = RecostOpen(*reg, *list, 2026y / December / 24, kDefaultMarginFloor, kToday, error);
    // A preview that fails or misses rows is reported as an error, not as a fast time.
    if (!rows || rows->size() != static_cast<std::size_t>(kOpen)) state.SkipWithError("rows");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_PreviewTenThousandOpenQuotations)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvora::ledger
