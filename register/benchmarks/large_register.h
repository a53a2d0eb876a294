// A register of 100,000 quotations on SQLite, made once per run, for the
// benchmarks of the register and of its window.

#pragma once

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <array>
#include <string>

#include "quotation/quotation_model.h"
#include "register/quotation_register.h"

namespace kelvora::ledger {

constexpr int kQuotations = 100'000;
inline const QDate kToday(2026, 12, 10);

// The fixed usages and offer make a complete quotation out of two arguments. A different wireUsage
// gives a different file text under the same number, which a benchmark uses to save new content
// each time. If RecordOf refuses the model, the caller gets an empty Record and the reason is
// dropped.
inline Record Sample(const std::string& number, const std::string& wireUsage = "12.5") {
  quotation::QuotationModel model;
  model.SetText(Field::TxtWireWg, wireUsage);
  model.SetText(Field::TxtCoreWg, "30");
  model.SetOffer(
      {"Hansa Trafo GmbH", "S11-M-100/10", "3", "30", number, "2026-12-01", "交货：30 天"});
  std::string reason;
  std::optional<Record> record = RecordOf(model, reason);
  return record ? std::move(*record) : Record{};
}

// A register of kQuotations quotations, made once per run: customers,
// days and statuses spread over the rows, a real file text in each.
inline const std::string& LargeRegister() {
  // Declared before path, so the folder exists when the function below fills it, and it is removed
  // when the program ends.
  static QTemporaryDir dir;
  static const std::string path = [] {
    const std::string file = dir.filePath(QStringLiteral("large.sqlite")).toStdString();
    // Opening the register once creates the tables that the inserts need; the inner block closes
    // it before the plain connection below starts writing.
    std::string error;
    { auto reg = Register::Open("sqlite:" + file, error); }
    const Record sample = Sample("X");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(QString::fromStdString(file));
    db.open();
    QSqlQuery q(db);
    // One transaction holds all 200,000 inserts; otherwise SQLite would commit each of them on its
    // own.
    q.exec(QStringLiteral("BEGIN"));
    QSqlQuery row(db), text(db);
    row.prepare(QStringLiteral(
        "INSERT INTO revisions (id, number, revision, customer, product, quantity, currency,"
        " unit_price, amount, foreign_unit_price, foreign_amount, total_cost, margin, tax_rate,"
        " exchange_rate, offer_date, valid_days, valid_until, status, status_note, sent_on, path,"
        " content_hash, created_at, created_by, updated_at, updated_by, row_version)"
        " VALUES (?,?,1,?,?,3,'美元',?,?,?,?,'100','35','17','6.9',?,30,?,?,'',NULL,'','h',"
        " '2026-12-01T10:00:00+08:00','li','2026-12-01T10:00:00+08:00','li',1)"));
    text.prepare(QStringLiteral("INSERT INTO revision_texts (id, file_text) VALUES (?, ?)"));
    const QString fileText = QString::fromStdString(sample.fileText);
    const std::array<const char*, 5> statuses{"draft", "sent", "won", "lost", "cancelled"};
    for (int i = 0; i < kQuotations; ++i) {
      const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      // The days run through two whole years and then repeat: row 729 falls on 2026-12-31 and row
      // 730 on 2025-01-01 again.
      const QDate day = QDate(2025, 1, 1).addDays(i % 730);
      row.addBindValue(id);
      // The row's index padded to seven digits keeps numbers unique, as the table's key on number
      // and revision demands: row 42 becomes 20260000042.
      row.addBindValue(QStringLiteral("2026%1").arg(i, 7, 10, QChar('0')));
      row.addBindValue(QStringLiteral("客户 %1 Trafo").arg(i % 5000));
      row.addBindValue(QStringLiteral("S11-M-%1/10").arg(i % 300));
      row.addBindValue(qlonglong{81000 + i});
      // Three times the unit price, for the fixed quantity of 3: row 100 has 81100 and 243300.
      row.addBindValue(qlonglong{243000 + 3 * i});
      row.addBindValue(qlonglong{11739});
      row.addBindValue(qlonglong{35217});
      row.addBindValue(day.toString(Qt::ISODate));
      row.addBindValue(day.addDays(30).toString(Qt::ISODate));
      row.addBindValue(QString::fromLatin1(statuses[static_cast<std::size_t>(i % 5)]));
      row.exec();
      text.addBindValue(id);
      text.addBindValue(fileText);
      text.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
    // Into the file, as SQLite's own checkpoints keep a register in use.
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The queries outlive the close below, so their statements are ended first.
    q.finish();
    row.finish();
    text.finish();
    db.close();
    return file;
  }();
  return path;
}

}  // namespace kelvora::ledger
