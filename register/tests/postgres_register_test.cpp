// The register on a real PostgreSQL 15, which postgres_server.sh started for
// this program (KELVORA_TEST_POSTGRES names its state folder): the contract
// as a salesman, and what only a server has: the two roles, a newer schema
// on a server, a decision changed by someone who had not seen it.

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <mutex>

#include "register_contract.h"

namespace kelvora::ledger {
namespace testing {

// The server's state folder as this program sees it (under Wine, through Z:).
QString State() {
  // An unset variable gives an empty string here, and a path built from it then starts at the
  // root.
  QString state = qEnvironmentVariable("KELVORA_TEST_POSTGRES");
#ifdef _WIN32
  // Only an absolute Unix path gets the drive: /tmp/pg becomes Z:/tmp/pg, while a path that
  // already starts with a drive letter stays as it is.
  if (state.startsWith(QChar('/'))) state.prepend(QStringLiteral("Z:"));
#endif
  return state;
}

namespace {

// Reads the connection text once, on the first call, and keeps it for the whole program. An
// unreadable file gives an empty text, which SetUpOnce turns into a failed assertion.
std::string AdminConnection() {
  static const std::string conninfo = [] {
    QFile f(State() + QStringLiteral("/conninfo"));
    if (!f.open(QIODevice::ReadOnly)) return std::string();
    // libpq's password file, never a password in a connection text.
    qputenv("PGPASSFILE", (State() + QStringLiteral("/pgpass")).toLocal8Bit());
    // The trimming takes off the file's last newline, since tests append further options such as
    // sslmode to this text.
    return f.readAll().trimmed().toStdString();
  }();
  return conninfo;
}

// Swaps the user within the admin's connection text and keeps server, port and database. The text
// must contain user=kelvora_admin: without it find returns npos and replace throws
// std::out_of_range.
std::string As(const std::string& user, std::string conninfo = AdminConnection()) {
  const std::string admin = "user=kelvora_admin";
  conninfo.replace(conninfo.find(admin), admin.size(), "user=" + user);
  return conninfo;
}

// Runs SQL on a connection of its own; false with the server's reason.
bool RunSql(const std::string& conninfo, const QString& sql, std::string* reason = nullptr) {
  // Qt keeps connections under their names for the whole process, and adding a name again replaces
  // the connection that had it; a new UUID keeps each call apart.
  const QString name = QUuid::createUuid().toString();
  bool ok = false;
  {
    // The inner block destroys db and the query before removeDatabase runs; Qt warns about a
    // connection still in use if a copy is alive at that point.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setConnectOptions(QString::fromStdString(conninfo));
    if (db.open()) {
      QSqlQuery q(db);
      ok = q.exec(sql);
      // The reason is the server's own wording, which the tests search for texts such as
      // "permission denied". It is left untouched when the statement succeeds.
      if (!ok && reason) *reason = q.lastError().databaseText().toStdString();
      q.finish();
      db.close();
    } else if (reason) {
      *reason = db.lastError().databaseText().toStdString();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

// The register set up once for the program, the two salesmen its users.
void SetUpOnce() {
  // An ASSERT that fails in the lambda only returns from the lambda. call_once takes that as a
  // finished run, so the later tests do not repeat the setup.
  static std::once_flag once;
  std::call_once(once, [] {
    ASSERT_FALSE(AdminConnection().empty()) << "no server: KELVORA_TEST_POSTGRES";
    std::string error;
    ASSERT_TRUE(Register::SetUp(AdminConnection(), "kelvora_owner", "kelvora_sales",
                                "kelvora_prices", error))
        << error;
    // Alice holds the sales role alone and bob holds sales and prices; the price list test rests
    // on this difference.
    ASSERT_TRUE(RunSql(AdminConnection(),
                       QStringLiteral("GRANT kelvora_sales TO kelvora_alice, kelvora_bob"), &error))
        << error;
    // bob also keeps the price list.
    ASSERT_TRUE(
        RunSql(AdminConnection(), QStringLiteral("GRANT kelvora_prices TO kelvora_bob"), &error))
        << error;
  });
}

}  // namespace

// Each call names the same database with alice as its user, and nothing is emptied between tests.
// Tests therefore keep apart by the numbers UniqueNumber gives them.
std::string FreshConnection() {
  SetUpOnce();
  return As("kelvora_alice");
}

// Works on the text alone: a connection that does not name alice comes back unchanged.
std::string OtherUsersConnection(const std::string& connection) {
  const std::string alice = "user=kelvora_alice";
  std::string other = connection;
  if (const auto at = other.find(alice); at != std::string::npos)
    other.replace(at, alice.size(), "user=kelvora_bob");
  return other;
}

}  // namespace testing

namespace {

using testing::As;
using testing::Priced;
using testing::RecordOfModel;
using testing::RunSql;

// The register is used as alice first, which shows that her rights are enough for its normal work.
// The forbidden statements then go to the server as plain SQL, past the register's own checks, so
// that what refuses them is the server's grants.
TEST(PostgresRegister, ASalesmanMayAddAndChangeStatusButNeverDeleteNorChangeTheSchema) {
  const std::string alice = testing::FreshConnection();
  std::string error;
  auto reg = Register::Open(alice, error);
  ASSERT_TRUE(reg) << error;
  EXPECT_EQ(reg->user(), "kelvora_alice");
  quotation::QuotationModel model;
  Priced(model, testing::UniqueNumber("P"));
  ASSERT_TRUE(reg->RecordSent(RecordOfModel(model), QDate(2026, 12, 10), "p-sent", error)) << error;
  struct Case {
    const char* name;
    const char* sql;
  };
  // PostgreSQL words the refusals in two ways: a missing privilege is "permission denied", while
  // ALTER TABLE and DROP TABLE ask for ownership and say "must be owner".
  for (const Case& c : {
           Case{"delete a revision", "DELETE FROM kelvora.revisions"},
           Case{"delete the history", "DELETE FROM kelvora.status_history"},
           Case{"alter a table", "ALTER TABLE kelvora.revisions ADD COLUMN x INTEGER"},
           Case{"drop a table", "DROP TABLE kelvora.submissions"},
           Case{"create a table", "CREATE TABLE kelvora.mine (x INTEGER)"},
           Case{"change the schema's version", "UPDATE kelvora.schema_version SET version = 2"},
           Case{"rewrite the history", "UPDATE kelvora.status_history SET note = 'x'"},
       }) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_FALSE(RunSql(alice, QString::fromLatin1(c.sql), &reason));
    EXPECT_TRUE(reason.find("permission denied") != std::string::npos ||
                reason.find("must be owner") != std::string::npos)
        << reason;
  }
  // A read on the same connection succeeds, so the refusals above concern the statements and not
  // the login.
  EXPECT_TRUE(RunSql(alice, QStringLiteral("SELECT COUNT(*) FROM kelvora.revisions")));
}

TEST(PostgresRegister, ARegisterOfANewerSchemaIsRefusedAndNotWritten) {
  std::string error;
  const std::string database = "kelvora_newer";
  // DROP and CREATE DATABASE go in separate calls because PostgreSQL runs neither inside a
  // transaction block, and several statements sent as one text form one. Dropping first clears
  // what an earlier run left.
  ASSERT_TRUE(RunSql(As("kelvora_admin"), QStringLiteral("DROP DATABASE IF EXISTS kelvora_newer")));
  ASSERT_TRUE(RunSql(As("kelvora_admin"), QStringLiteral("CREATE DATABASE kelvora_newer")));
  std::string newer = As("kelvora_admin");
  // 14 is the length of "dbname=kelvora", so exactly that part becomes "dbname=kelvora_newer".
  newer.replace(newer.find("dbname=kelvora"), 14, "dbname=" + database);
  // This first open has to lay down the schema in the new database, since the UPDATE after it
  // needs the version table. The register returned is closed again at the end of the statement.
  ASSERT_TRUE(Register::Open(newer, error)) << error;
  ASSERT_TRUE(RunSql(
      newer,
      QStringLiteral("UPDATE kelvora.schema_version SET version = %1").arg(kSchemaVersion + 1)));
  EXPECT_FALSE(Register::Open(newer, error));
  // The message must name the version this program knows, not the higher one found in the
  // database.
  EXPECT_NE(error.find("比本程序所知的第 " + std::to_string(kSchemaVersion) + " 版新"),
            std::string::npos)
      << error;
  // Still the newer version, and the schema as it was.
  EXPECT_TRUE(
      RunSql(newer, QStringLiteral("DO $$ BEGIN IF (SELECT version FROM kelvora.schema_version)"
                                   " <> %1 THEN RAISE 'written'; END IF; END $$")
                        .arg(kSchemaVersion + 1)));
  // LIMIT 0 fetches no row; the statement succeeds as long as the table is there.
  EXPECT_TRUE(RunSql(newer, QStringLiteral("SELECT 1 FROM kelvora.revisions LIMIT 0")));
}

TEST(PostgresRegister, ADecisionIsChangedOnlyByOneWhoHasSeenIt) {
  const std::string alice = testing::FreshConnection();
  const std::string bob = testing::OtherUsersConnection(alice);
  std::string error;
  auto a = Register::Open(alice, error);
  auto b = Register::Open(bob, error);
  ASSERT_TRUE(a && b) << error;
  quotation::QuotationModel model;
  const std::string number = testing::UniqueNumber("W");
  Priced(model, number);
  ASSERT_TRUE(a->RecordSent(RecordOfModel(model), QDate(2026, 12, 10), number, error)) << error;
  const auto row = a->LatestOf(number, error);
  ASSERT_TRUE(row) << error;
  // With -1 in place of a row version, a change away from sent goes through. Bob's -1 below meets
  // a decision already made and ends in a conflict.
  ASSERT_EQ(a->SetStatus(row->id, Status::kWon, "", -1, QDate(2026, 12, 11)).outcome,
            Outcome::kDone);
  // The conflict carries who decided, what, and the row version. Bob's second try passes that
  // version back, and this is how the register knows he has seen alice's decision.
  const Change late = b->SetStatus(row->id, Status::kLost, "价格", -1, QDate(2026, 12, 11));
  ASSERT_EQ(late.outcome, Outcome::kConflict) << late.error;
  EXPECT_EQ(late.conflict->by, "kelvora_alice");
  EXPECT_EQ(late.conflict->status, Status::kWon);
  EXPECT_NE(late.error.find("已被 kelvora_alice 于"), std::string::npos) << late.error;
  EXPECT_NE(late.error.find("改为 中标"), std::string::npos) << late.error;
  // Having seen it, bob may change it.
  EXPECT_EQ(
      b->SetStatus(row->id, Status::kLost, "价格", late.conflict->rowVersion, QDate(2026, 12, 11))
          .outcome,
      Outcome::kDone);
}

TEST(PostgresRegister, AServerThatIsNotThereIsSaidWithinTheBound) {
  std::string conninfo = As("kelvora_alice");
  // Replaces the port's value up to the next space, so "port=5433 user=..." becomes "port=1
  // user=...". Another entry must follow the port in the text.
  const auto at = conninfo.find("port=");
  conninfo.replace(at, conninfo.find(' ', at) - at, "port=1");
  std::string error;
  EXPECT_FALSE(Register::Open(conninfo, error));
  EXPECT_NE(error.find("报价台账连不上"), std::string::npos) << error;
}

TEST(PostgresRegister, AServiceOfLibpqsServiceFileIsAConnection) {
  // The service names the server and the user; the password stays in the
  // password file.
  const QString file = testing::State() + QStringLiteral("/pg_service.conf");
  QFile service(file);
  ASSERT_TRUE(service.open(QIODevice::WriteOnly | QIODevice::Truncate));
  service.write("[kelvora_sales_test]\n");
  // A service file takes one key=value on a line, so the connection text is split at its spaces; a
  // value with a space in it would be torn apart.
  for (const QString& pair : QString::fromStdString(As("kelvora_bob")).split(QChar(' ')))
    service.write(pair.toUtf8() + "\n");
  // Closing writes out what QFile still buffers, before libpq reads the file.
  service.close();
  qputenv("PGSERVICEFILE", file.toLocal8Bit());
  std::string error;
  // A bare name with no key=value in it is taken as a service. That the user is bob shows the
  // entry was really read from the file.
  auto reg = Register::Open("kelvora_sales_test", error);
  ASSERT_TRUE(reg) << error;
  EXPECT_EQ(reg->backend(), Backend::kPostgres);
  EXPECT_EQ(reg->user(), "kelvora_bob");
  QFile::remove(file);
}

TEST(PostgresRegister, AConnectionWithoutTlsIsRefusedByTheServer) {
  std::string error;
  // In libpq a later value of a keyword replaces an earlier one, so the appended sslmode counts
  // whatever the text says before it.
  EXPECT_FALSE(Register::Open(As("kelvora_alice") + " sslmode=disable", error));
  EXPECT_NE(error.find("no encryption"), std::string::npos) << error;
}

TEST(PostgresRegister, ASalesmanReadsThePriceListWhichThePriceRoleAndTheOwnerWrite) {
  using namespace std::chrono;
  const std::string alice = testing::FreshConnection();
  const std::string bob = testing::OtherUsersConnection(alice);
  // Prices cannot be deleted once written, so a type of its own keeps this test clear of rows left
  // by earlier runs.
  const std::string type = testing::UniqueNumber("QZ-2");
  const prices::PriceRow row{Row::Wire, type, "元/kg", "48", 2026y / December / 1, "供应商报价"};
  std::string error;
  auto a = Register::Open(alice, error);
  auto b = Register::Open(bob, error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_FALSE(a->AddPrices({row}, error));
  EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
  ASSERT_TRUE(b->AddPrices({row}, error)) << error;
  const auto seen = a->ReadPrices(error);
  ASSERT_TRUE(seen) << error;
  // The row holds from 1 December on, so 24 December still finds 48.
  const prices::PriceRow* found = seen->PriceOn(Row::Wire, type, 2026y / December / 24);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->price, "48");
  // The owner's role writes it too; and nobody, not the owner, changes a price.
  auto owner = Register::Open(As("kelvora_admin") + " options='-c role=kelvora_owner'", error);
  // The options give the session the owner's role from its start, so its statements run with the
  // owner's rights.
  ASSERT_TRUE(owner) << error;
  prices::PriceRow later = row;
  // The same type from another day is a new row beside the first, not a change of it.
  later.from = 2026y / December / 24;
  later.price = "52.8";
  EXPECT_TRUE(owner->AddPrices({later}, error)) << error;
  struct Case {
    std::string who;
    const char* sql;
    const char* said;
  };
  // Alice and bob are stopped by missing grants. The owner has every right on the table, so there
  // a rule in the database itself must refuse, with the register's own message. TRUNCATE has its
  // own case because row triggers do not fire for it.
  for (const Case& c : {
           Case{alice,
                "INSERT INTO kelvora.prices (item, type, type_key, unit, price,"
                " effective_from, source, created_at, created_by) VALUES ('导线', 'x',"
                " 'x', '', '1', '2026-12-01', '', '', '')",
                "permission denied"},
           Case{alice, "DELETE FROM kelvora.prices", "permission denied"},
           Case{bob, "UPDATE kelvora.prices SET price = '1'", "permission denied"},
           Case{bob, "DELETE FROM kelvora.prices", "permission denied"},
           Case{bob, "DELETE FROM kelvora.revisions", "permission denied"},
           Case{As("kelvora_admin") + " options='-c role=kelvora_owner'",
                "UPDATE kelvora.prices SET price = '1'", "价格表的价格不能改写"},
           Case{As("kelvora_admin") + " options='-c role=kelvora_owner'",
                "DELETE FROM kelvora.prices", "价格表的价格不能改写"},
           Case{As("kelvora_admin") + " options='-c role=kelvora_owner'", "TRUNCATE kelvora.prices",
                "价格表的价格不能改写"},
       }) {
    SCOPED_TRACE(c.sql);
    std::string reason;
    EXPECT_FALSE(RunSql(c.who, QString::fromUtf8(c.sql), &reason));
    EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
  }
}

TEST(PostgresRegister, APriceRoleNamedAsAnotherIsRefused) {
  std::string error;
  // One role for both uses would give every salesman the right to write prices.
  EXPECT_FALSE(Register::SetUp(As("kelvora_admin"), "kelvora_owner", "kelvora_sales",
                               "kelvora_sales", error));
  EXPECT_NE(error.find("价格角色名"), std::string::npos) << error;
}

}  // namespace
}  // namespace kelvora::ledger
