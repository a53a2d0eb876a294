// The price list in a SQLite register: a register of the schema before it
// gains the list on its next open, its revisions kept, and the file itself
// refuses to change or remove a price.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "register_contract.h"

namespace kelvora::ledger {
namespace {

using namespace std::chrono;

// Runs statements on the file behind the program's back; the first
// failure's reason, or empty.
std::string Raw(const QString& path, const QStringList& statements) {
  std::string reason;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(path);
    if (!db.open()) return "no file";
    QSqlQuery q(db);
    for (const QString& s : statements) {
      if (!q.exec(s)) {
        reason = q.lastError().databaseText().toStdString();
        break;
      }
    }
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  return reason.empty() ? std::string() : reason;
}

TEST(SqlitePrices, ARegisterOfVersionOneGainsTheListAndKeepsItsRevisions) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("register.sqlite"));
  std::string error;
  quotation::QuotationModel model;
  testing::Priced(model, "V1-1");
  {
    // A register with a revision, then taken back to version 1: what the
    // program before the list left.
    auto reg = Register::Open("sqlite:" + path.toStdString(), error);
    ASSERT_TRUE(reg) << error;
    ASSERT_TRUE(reg->RecordSave(testing::RecordOfModel(model), "v1", error)) << error;
  }
  ASSERT_EQ(Raw(path, {QStringLiteral("DROP TRIGGER prices_no_update"),
                       QStringLiteral("DROP TRIGGER prices_no_delete"),
                       QStringLiteral("DROP TABLE prices"),
                       QStringLiteral("UPDATE schema_version SET version = 1")}),
            "");
  auto reg = Register::Open("sqlite:" + path.toStdString(), error);
  ASSERT_TRUE(reg) << error;
  EXPECT_TRUE(reg->LatestOf("V1-1", error)) << error;
  const auto list = reg->ReadPrices(error);
  ASSERT_TRUE(list) << error;
  EXPECT_TRUE(list->empty());
  ASSERT_TRUE(
      reg->AddPrices({{Row::Wire, "QZ-2 1.0", "元/kg", "48", 2026y / December / 1, ""}}, error))
      << error;
  EXPECT_EQ(reg->ReadPrices(error)->size(), 1U);
}

TEST(SqlitePrices, TheFileRefusesToChangeOrRemoveAPrice) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("register.sqlite"));
  std::string error;
  {
    auto reg = Register::Open("sqlite:" + path.toStdString(), error);
    ASSERT_TRUE(reg) << error;
    ASSERT_TRUE(
        reg->AddPrices({{Row::Wire, "QZ-2 1.0", "元/kg", "48", 2026y / December / 1, ""}}, error))
        << error;
  }
  for (const char* sql : {"UPDATE prices SET price = '1'", "DELETE FROM prices"}) {
    SCOPED_TRACE(sql);
    EXPECT_NE(Raw(path, {QString::fromLatin1(sql)}).find("价格表的价格不能改写"),
              std::string::npos);
  }
  auto reg = Register::Open("sqlite:" + path.toStdString(), error);
  ASSERT_TRUE(reg) << error;
  const auto list = reg->ReadPrices(error);
  ASSERT_TRUE(list) << error;
  ASSERT_EQ(list->size(), 1U);
  EXPECT_EQ(list->rows().front().price, "48");
}

}  // namespace
}  // namespace kelvora::ledger
