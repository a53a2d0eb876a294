// The register on SQLite files: the contract, and what only a file has (the
// check at open, a damaged file, a network folder, the schema's version),
// the records, the connection texts and the outbox.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

#include "quotation/quotation_file.h"
#include "register/outbox.h"
#include "register_contract.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvora::ledger {
namespace testing {

// Made at the first call and kept until the process ends, so the registers of all tests that ask
// for a fresh connection lie side by side in one folder and outlive the test that made them.
QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

// The count goes up before it is used, so the first call names register-1.sqlite and the next
// register-2.sqlite. No file is made here; that is left to opening the register.
std::string FreshConnection() {
  static int count = 0;
  return "sqlite:" +
         Folder().filePath(QStringLiteral("register-%1.sqlite").arg(++count)).toStdString();
}

std::string OtherUsersConnection(const std::string& connection) {
  return connection;
}

}  // namespace testing

namespace {

using testing::Priced;
using testing::RecordOfModel;

// Read as UTF-8 because the tests pass Chinese names. The path is just put together: neither the
// file nor a folder in the name is created.
std::string PathIn(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(QString::fromUtf8(name)).toStdString();
}

// A file that cannot be opened gives the same empty result as an empty one, so a test that
// compares two readings should first check that the earlier one holds something.
QByteArray Bytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets the schema's version in a register file behind the program's back.
void SetSchemaVersion(const std::string& path, int version) {
  {
    // The connection and the query live in this inner block because Qt wants both gone before
    // removeDatabase is called on the name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(QString::fromStdString(path));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(version)));
    // Leaving WAL mode brings the log's contents into the main file and removes the log, so that
    // Bytes then sees the whole register. It needs the file to itself: the callers have let go of
    // their Register before they come here.
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

TEST(SqliteRegister, ANewFileGetsTheSchemaAndAReopenKeepsWhatItHolds) {
  QTemporaryDir dir;
  // The folder 报价 does not exist yet, so opening has to create it before SQLite can create the
  // file.
  const std::string path = PathIn(dir, "报价/台账.sqlite");  // a folder it makes, Chinese names
  std::string error;
  quotation::QuotationModel model;
  Priced(model, "M-1");
  {
    // This register is closed at the end of the block, so the second Open below reads from the
    // file what the first one left there.
    auto reg = Register::Open("sqlite:" + path, error);
    ASSERT_TRUE(reg) << error;
    EXPECT_EQ(reg->backend(), Backend::kSqlite);
    ASSERT_TRUE(reg->RecordSave(RecordOfModel(model), "m1", error)) << error;
  }
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
  auto reg = Register::Open("sqlite:" + path, error);
  ASSERT_TRUE(reg) << error;
  const auto latest = reg->LatestOf("M-1", error);
  ASSERT_TRUE(latest) << error;
  EXPECT_EQ(latest->revision, 1);
  // The test sets no author: the name comes from the register, which reports the same one as its
  // user.
  EXPECT_FALSE(latest->createdBy.empty());
  EXPECT_EQ(latest->createdBy, reg->user());
}

// Where the build reads the lists' rows through SQLite itself, it does so
// once a register is open, whenever it was asked first: the calls are found in the library the
// driver loaded, and the rows read there are those of a register of its own.
TEST(SqliteRegister, ListsReadTheirRowsThroughSqliteItselfWhereBuiltSo) {
  // Asked before any connection (when the library may not be loaded yet),
  // which must not keep the answer from later registers.
  (void)ListsReadSqliteItself();
  QTemporaryDir dir;
  std::string error;
  quotation::QuotationModel model;
  Priced(model, "M-2");
  auto reg = Register::Open("sqlite:" + PathIn(dir, "台账.sqlite"), error);
  ASSERT_TRUE(reg) << error;
  ASSERT_TRUE(reg->RecordSave(RecordOfModel(model), "m2", error)) << error;
#ifdef KELVORA_SQLITE_ROWS
  EXPECT_TRUE(ListsReadSqliteItself());
#else
  EXPECT_FALSE(ListsReadSqliteItself());
#endif
  // No filter is set, and the day lies within the quotation's validity of 2026-12-01 plus 30 days.
  const auto latest = reg->Latest({}, QDate(2026, 12, 26), error);
  ASSERT_TRUE(latest) << error;
  ASSERT_EQ(latest->size(), 1u);
  EXPECT_EQ(latest->front().number, "M-2");
}

TEST(SqliteRegister, ARegisterOfANewerSchemaIsRefusedAndNotWritten) {
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "register.sqlite");
  std::string error;
  // The Register returned here is a temporary, destroyed at the end of the statement, so the file
  // is closed again before its version is changed.
  ASSERT_TRUE(Register::Open("sqlite:" + path, error)) << error;
  SetSchemaVersion(path, kSchemaVersion + 1);
  // Read after the version was raised, so that a difference later on can come just from the
  // refused Open.
  const QByteArray before = Bytes(path);
  ASSERT_FALSE(before.isEmpty());
  EXPECT_FALSE(Register::Open("sqlite:" + path, error));
  EXPECT_NE(error.find("比本程序所知的第 " + std::to_string(kSchemaVersion) + " 版新"),
            std::string::npos)
      << error;
  EXPECT_EQ(Bytes(path), before);
  // A log file beside the register would show that Open had gone into WAL mode before it looked at
  // the version.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path + "-wal")));
}

TEST(SqliteRegister, ADamagedFileIsMovedAsideWithANoteAndANewRegisterStarted) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // A register whose pages were overwritten after its header.
  QTemporaryDir made;
  const std::string good = PathIn(made, "good.sqlite");
  {
    std::string error;
    auto reg = Register::Open("sqlite:" + good, error);
    ASSERT_TRUE(reg) << error;
    // Twenty quotations make the file larger than the 8192 bytes asserted below, so that there are
    // pages after the first 4096 bytes to overwrite.
    for (int i = 0; i < 20; ++i) {
      quotation::QuotationModel model;
      Priced(model, "D-" + std::to_string(i));
      ASSERT_TRUE(reg->RecordSave(RecordOfModel(model), std::to_string(i) + "d", error));
    }
  }
  // The version stays what it was; the call is made for its change of journal mode. Without it
  // part of the register could still be in the log, and Bytes would miss it.
  SetSchemaVersion(good, kSchemaVersion);  // back out of WAL, into the one file
  QByteArray overwritten = Bytes(good);
  ASSERT_GT(overwritten.size(), 8192);
  // The first 4096 bytes stay as they were, SQLite's file header among them, so the file still
  // looks like a database at its start and the damage has to be found further in.
  for (qsizetype i = 4096; i < overwritten.size(); ++i) overwritten[i] = '\x5a';
  const std::vector<Case> cases = {
      {"no database at all", QByteArray(8192, 'x')},
      {"pages overwritten", overwritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "register.sqlite");
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    std::string error, notice;
    auto reg = Register::Open("sqlite:" + path, error, &notice);
    ASSERT_TRUE(reg) << error;
    EXPECT_NE(notice.find("已损坏"), std::string::npos) << notice;
    // Exactly one file must have been moved aside, the notice must give its name, and its bytes
    // must be the damaged ones unchanged, so that a user can still try to rescue something from
    // it.
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("register.sqlite.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_NE(notice.find(aside[0].toStdString()), std::string::npos);
    EXPECT_EQ(Bytes(dir.filePath(aside[0]).toStdString()), c.bytes);
    quotation::QuotationModel model;
    Priced(model, "new-1");
    // The register now at the old path is a working one, not just an empty file: it takes a new
    // quotation.
    EXPECT_TRUE(reg->RecordSave(RecordOfModel(model), "n1", error)) << error;
  }
}

TEST(SqliteRegister, NetworkFileSystemsAreRefused) {
  struct Case {
    std::int64_t type;
    bool network;
  };
#ifdef _WIN32
  // Just the remote drive is refused. A drive whose type Windows cannot tell counts as local, as
  // does the type 0 in the list for other systems.
  const std::vector<Case> cases = {{DRIVE_REMOTE, true},     {DRIVE_FIXED, false},
                                   {DRIVE_REMOVABLE, false}, {DRIVE_CDROM, false},
                                   {DRIVE_RAMDISK, false},   {DRIVE_UNKNOWN, false}};
#else
  const std::vector<Case> cases = {
      {0x6969, true},      {0x517B, true},      {0xFF534D42, true},  {0xFE534D42, true},
      {0x564C, true},      {0x73757245, true},  {0x5346414F, true},  {0x01021997, true},
      {0x00C36400, true},  {0xEF53, false},     {0x01021994, false}, {0x9123683E, false},
      {0x58465342, false}, {0x65735546, false}, {0, false},
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IsNetworkFileSystem(c.type), c.network);
  }
  QTemporaryDir dir;
  // An empty text means no refusal. The register file does not exist yet, so the answer has to be
  // found for a path that is still to be created.
  EXPECT_EQ(NetworkRefusal(PathIn(dir, "register.sqlite")), "");
#ifdef _WIN32
  std::string error;
  // With the prefix sqlite: taken off, the rest is //server/share/register.sqlite, a network path
  // by its form alone; no such server has to exist for the refusal.
  EXPECT_FALSE(Register::Open("sqlite://server/share/register.sqlite", error));
  EXPECT_NE(error.find("多人共用请用 PostgreSQL"), std::string::npos) << error;
#endif
}

TEST(Connections, AreReadAsLibpqAndSqliteTexts) {
  struct Case {
    const char* text;
    Backend backend;
    std::string target;
  };
  // Blank text means the default file. A path with a drive letter is a file even without the
  // prefix, text with an equals sign goes to libpq unchanged, and a bare word such as sales is
  // read as service=sales.
  const std::vector<Case> cases = {
      {"", Backend::kSqlite, DefaultSqliteFile()},
      {"  ", Backend::kSqlite, DefaultSqliteFile()},
      {"sqlite:/srv/r.sqlite", Backend::kSqlite, "/srv/r.sqlite"},
      {"C:/台账/r.db", Backend::kSqlite, "C:/台账/r.db"},
      {"host=db port=5433 dbname=kelvora sslmode=require", Backend::kPostgres,
       "host=db port=5433 dbname=kelvora sslmode=require"},
      {"service=sales", Backend::kPostgres, "service=sales"},
      {"sales", Backend::kPostgres, "service=sales"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Connection got = ParseConnection(c.text);
    EXPECT_EQ(got.backend, c.backend);
    EXPECT_EQ(got.target, c.target);
  }
  EXPECT_TRUE(DefaultSqliteFile().ends_with("/register.sqlite"));
}

TEST(Statuses, AreNamedAndShownAndExpiredIsComputed) {
  for (const StatusName& s : kStatusNames) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(ShownNamed(s.name), s.shown);
    EXPECT_EQ(ShownNamed(s.caption), s.shown);
    EXPECT_EQ(CaptionOf(s.shown), s.caption);
    // Expired has a name and a caption to be shown by, but it cannot be set: it follows from the
    // date, so its caption gives no status.
    EXPECT_EQ(StatusNamed(s.caption).has_value(), s.shown != Shown::kExpired);
  }
  Record r;
  r.status = Status::kSent;
  r.validUntil = QDate(2026, 12, 31);
  // The last day of validity still counts: valid until 31 December, the offer is expired from 1
  // January. A won quotation stays won after that day.
  EXPECT_EQ(ShownOn(r, QDate(2026, 12, 31)), Shown::kSent);
  EXPECT_EQ(ShownOn(r, QDate(2027, 1, 1)), Shown::kExpired);
  r.status = Status::kWon;
  EXPECT_EQ(ShownOn(r, QDate(2027, 1, 1)), Shown::kWon);
}

TEST(Records, HoldTheFiguresOfTheCustomersPageExactly) {
  struct Case {
    const char* usage;
    const char* quantity;
    std::int64_t unitPrice;  // fen
    std::int64_t amount;
  };
  // TxtRMBCost as the sheet computes it, times the quantity, to the fen.
  for (const Case& c : {Case{"10", "3", 81000, 243000}, Case{"0.37", "7", 2998, 20986},
                        Case{"10", "999999999", 81000, 80999999919000}}) {
    SCOPED_TRACE(c.quantity);
    quotation::QuotationModel model;
    Priced(model, "F-1", c.usage);
    // The offer is changed on a copy and set again as a whole, so the model works out its figures
    // anew from the new quantity.
    quotation::Offer offer = *model.offer();
    offer.quantity = c.quantity;
    model.SetOffer(offer);
    const Record r = RecordOfModel(model);
    EXPECT_EQ(r.unitPrice, c.unitPrice) << model.sheet().Text(Field::TxtRMBCost);
    // Amounts are whole fen: 81000 times 3 is 243000, and 2998 times 7 is 20986. The largest case,
    // 81000 times 999999999, is far beyond 32 bits and must still come out exact to the last fen.
    EXPECT_EQ(r.amount, c.amount);
    // The date 2026-12-01 plus 30 valid days.
    EXPECT_EQ(r.validUntil, QDate(2026, 12, 31));
    EXPECT_TRUE(r.foreignAmount);
  }
  EXPECT_EQ(MoneyText(243000), "2,430.00");
  // Less than one yuan still shows a zero before the point and two digits after it, with the sign
  // in front.
  EXPECT_EQ(MoneyText(-5), "-0.05");
  EXPECT_EQ(MoneyText(100), "1.00");

  // The same quotation saved at two moments is the same; an edit is not.
  quotation::QuotationModel model;
  Priced(model, "F-2");
  // One quotation is written out twice with different times, so the two texts differ in nothing
  // but the moment of saving, which SameQuotation has to leave out of account.
  const quotation::Quotation q = model.Current();
  const std::string early = quotation::Serialize(q, QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
  const std::string late = quotation::Serialize(q, QDateTime(QDate(2026, 6, 1), QTime(17, 0)));
  EXPECT_NE(early, late);
  EXPECT_TRUE(SameQuotation(early, late));
  model.SetText(Field::TxtWireWg, "11");
  EXPECT_FALSE(SameQuotation(early, quotation::Serialize(model.Current(), QDateTime())));

  // A quotation just saved or opened is recorded as its file's bytes.
  {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "q.kvq");
    std::string error;
    ASSERT_TRUE(model.SaveTo(path, error)) << error;
    EXPECT_EQ(RecordOfModel(model).fileText, Bytes(path).toStdString());
  }

  // A model without an offer has nothing to record: RecordOf gives no record and says why. Text
  // that is not complete JSON is turned down in the same way, with a reason.
  quotation::QuotationModel none;
  std::string reason;
  EXPECT_FALSE(RecordOf(none, reason));
  EXPECT_EQ(reason, "报价单还没有客户报价");
  EXPECT_FALSE(RecordOfFileText("{", "", reason));
  EXPECT_FALSE(reason.empty());
}

TEST(SqliteRegister, CountsTheSentOffersThatExpireWithinDays) {
  QTemporaryDir dir;
  std::string error;
  auto reg = Register::Open("sqlite:" + PathIn(dir, "r.sqlite"), error);
  ASSERT_TRUE(reg) << error;
  const QDate today(2026, 12, 10);
  // Valid until today - 1, today, today + 7, today + 8.
  for (const int validDays : {9, 10, 17, 18}) {
    // Counted from 2026-11-30, the four offers are valid until 9, 10, 17 and 18 December, with
    // today the 10th.
    quotation::QuotationModel model;
    Priced(model, "E-" + std::to_string(validDays), "10", "X", "2026-11-30",
           std::to_string(validDays));
    const Record r = RecordOfModel(model);
    ASSERT_TRUE(reg->RecordSent(r, today, r.id, error)) << error;
  }
  quotation::QuotationModel draft;
  Priced(draft, "E-draft", "10", "X", "2026-11-30", "10");
  // Valid until today as well, but saved and not sent, so it must not appear in the counts below.
  ASSERT_TRUE(reg->RecordSave(RecordOfModel(draft), "draft", error));
  // Both ends are included: within 7 days come the offers of the 10th and the 17th, within 0 days
  // just the 10th, within 8 days the 18th too. The one that ran out on the 9th is in none of them.
  EXPECT_EQ(reg->ExpiringCount(7, today, error), 2);
  EXPECT_EQ(reg->ExpiringCount(0, today, error), 1);
  EXPECT_EQ(reg->ExpiringCount(8, today, error), 3);
}

// The outbox: a register that cannot be reached keeps the records, which
// are sent in order, once, when it can.
class OutboxTest : public ::testing::Test {
 protected:
  std::string Folder() const { return PathIn(dir_, "outbox"); }
  // A register under a "folder" that is a file: it cannot be opened.
  std::string Unreachable() {
    QFile f(dir_.filePath(QStringLiteral("blocked")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // A file stands where the folder should be, so the folder cannot be made and opening fails.
    // Removing that file makes the same connection work, which the sender thread's test relies on.
    return "sqlite:" + PathIn(dir_, "blocked/register.sqlite");
  }
  std::string Reachable() const { return "sqlite:" + PathIn(dir_, "register.sqlite"); }

  // Builds the entry from a priced quotation, with 2026-12-10 as its day. The usage sets the
  // price, so entries with one number and different usages are different quotations. If no entry
  // can be made, the failure is reported and an empty one returned, so the test can go on.
  Entry EntryFor(const std::string& number, const std::string& usage,
                 Entry::Kind kind = Entry::Kind::kSave) {
    quotation::QuotationModel model;
    Priced(model, number, usage);
    std::string reason;
    auto e = EntryOf(model, kind, QDate(2026, 12, 10), reason);
    EXPECT_TRUE(e) << reason;
    return e.value_or(Entry{});
  }

  // GoogleTest builds a new fixture for each test, so the outbox folder and the registers start
  // out empty every time.
  QTemporaryDir dir_;
};

TEST_F(OutboxTest, RecordsWaitWhileTheRegisterIsAwayAndAreSentInOrderOnce) {
  // Start is not called in this test, so the sending is done by the test's own calls of SendNow.
  Outbox outbox({Folder(), Unreachable(), std::chrono::minutes(1), {}, &Register::Open});
  std::string error;
  ASSERT_TRUE(outbox.Enqueue(EntryFor("O-1", "10"), error)) << error;
  ASSERT_TRUE(outbox.Enqueue(EntryFor("O-1", "11", Entry::Kind::kSent), error)) << error;
  ASSERT_TRUE(outbox.Enqueue(EntryFor("O-1", "12"), error)) << error;
  EXPECT_TRUE(outbox.SendNow(error).empty());
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(outbox.Waiting(), 3);
  EXPECT_EQ(Outbox::WaitingNote(3), "报价台账暂时连不上：已记下 3 份，连上后自动登记");
  EXPECT_EQ(Outbox::WaitingNote(0), "");

  // A copy of the first, as a kill between the commit and the removal leaves.
  const QStringList names =
      QDir(QString::fromStdString(Folder())).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(names.size(), 3);
  // The path and the bytes are kept now because sending removes the entry's file from the folder.
  const QString first = QDir(QString::fromStdString(Folder())).filePath(names[0]);
  const QByteArray firstBytes = Bytes(first.toStdString());

  // The outbox stays the same and so do its waiting entries; just the register they go to changes.
  outbox.SetConnection(Reachable());
  const std::vector<Recorded> sent = outbox.SendNow(error);
  ASSERT_EQ(sent.size(), 3u) << error;
  // The draft becomes revision 1. The sent entry takes its place under the same number and fixes
  // it, so the save after it can no longer replace revision 1 and becomes revision 2, which its
  // note tells the user.
  EXPECT_EQ(sent[0].revision, 1);
  EXPECT_EQ(sent[1].revision, 1);  // the draft replaced, then sent
  EXPECT_EQ(sent[2].revision, 2);
  EXPECT_EQ(sent[2].note, "已发出的第 1 版保持不变，本次保存为第 2 版");
  EXPECT_EQ(outbox.Waiting(), 0);

  QFile again(first);
  ASSERT_TRUE(again.open(QIODevice::WriteOnly));
  again.write(firstBytes);
  again.close();
  // The file was put back without the outbox being told, and is counted all the same.
  EXPECT_EQ(outbox.Waiting(), 1);
  EXPECT_EQ(outbox.SendNow(error).size(), 1u);
  auto reg = Register::Open(Reachable(), error);
  ASSERT_TRUE(reg);
  // Sending the copy succeeds and clears it from the folder, but the register must recognise what
  // it already holds: still two revisions, not three.
  EXPECT_EQ(reg->Revisions("O-1", error)->size(), 2u);
}

TEST_F(OutboxTest, AnEntryTheRegisterCannotReadIsSetAsideAndHoldsUpNoOther) {
  Outbox outbox({Folder(), Reachable(), std::chrono::minutes(1), {}, &Register::Open});
  std::string error;
  Entry broken = EntryFor("B-1", "10");
  // Well-formed JSON, but not a quotation. Enqueue accepts it, and it is turned down when it is to
  // be recorded.
  broken.fileText = "{\"format\": \"something else\"}";
  ASSERT_TRUE(outbox.Enqueue(broken, error));
  ASSERT_TRUE(outbox.Enqueue(EntryFor("B-2", "10"), error));
  EXPECT_EQ(outbox.SendNow(error).size(), 1u);
  // Waiting leaves out the entry set aside under the ending .refused, so it is not tried again and
  // does not keep the user's note showing.
  EXPECT_EQ(outbox.Waiting(), 0);
  EXPECT_EQ(QDir(QString::fromStdString(Folder()))
                .entryList({QStringLiteral("*.refused")}, QDir::Files)
                .size(),
            1);
}

TEST_F(OutboxTest, EntriesReadBackAsTheyWereWritten) {
  Entry e = EntryFor("J-1", "10", Entry::Kind::kSent);
  e.id = "4b1c6c3e-0000-4000-8000-000000000001";
  e.path = "/home/报价/J-1.kvq";
  Entry back;
  std::string reason;
  ASSERT_TRUE(ParseEntry(SerializeEntry(e), back, reason)) << reason;
  EXPECT_EQ(back.id, e.id);
  EXPECT_EQ(back.kind, e.kind);
  EXPECT_EQ(back.path, e.path);
  EXPECT_EQ(back.fileText, e.fileText);
  EXPECT_EQ(back.day, e.day);
  // Nothing at all, an object without fields, the right format with the entry's own fields
  // missing, and a version of 9: each must be turned down rather than read as a half-filled entry.
  for (const char* bad :
       {"", "{}", "{\"format\": \"kelvora-register-entry\", \"version\": 1}",
        "{\"format\": \"kelvora-register-entry\", \"version\": 9, \"id\": \"x\"}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseEntry(bad, back, reason));
  }
}

TEST_F(OutboxTest, TheSenderThreadRecordsAtOnceAndRetriesWhileAnyWait) {
  int argc = 1;
  char name[] = "register_tests";
  char* argv[] = {name, nullptr};
  // Signals from the sender thread reach this one through its event loop, which needs an
  // application object. It is declared before the outbox and so outlives it.
  QCoreApplication app(argc, argv);
  // Tries again every 50 milliseconds, so that the test does not wait long once the register can
  // be reached.
  Outbox outbox({Folder(), Unreachable(), std::chrono::milliseconds(50), {}, &Register::Open});
  std::vector<int> waiting;
  std::vector<std::string> notes;
  // With app as the receiver the functions run in this thread, inside processEvents, so the two
  // vectors need no lock. They are connected before Start so that no signal is missed.
  QObject::connect(&outbox, &Outbox::waitingChanged, &app, [&](int n) { waiting.push_back(n); });
  QObject::connect(
      &outbox, &Outbox::recorded, &app,
      [&](const std::string&, int, const std::string& note) { notes.push_back(note); });
  outbox.Start();
  std::string error;
  ASSERT_TRUE(outbox.Enqueue(EntryFor("W-1", "10", Entry::Kind::kSent), error));
  ASSERT_TRUE(outbox.Enqueue(EntryFor("W-1", "11"), error));
  EXPECT_EQ(outbox.Waiting(), 2);
  // The folder made reachable behind the outbox's back: the retry finds it.
  QFile::remove(dir_.filePath(QStringLiteral("blocked")));
  // Bounds the wait, so that a sender that does not deliver fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (notes.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], "已发出的第 1 版保持不变，本次保存为第 2 版");
  // The last change of the waiting count may still be queued when the second note arrives; this
  // delivers it before the count is checked.
  QCoreApplication::processEvents();
  ASSERT_FALSE(waiting.empty());
  EXPECT_EQ(waiting.back(), 0);
  EXPECT_EQ(outbox.Waiting(), 0);
}

}  // namespace
}  // namespace kelvora::ledger
