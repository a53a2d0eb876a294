#pragma once

// The quotation register (报价台账): every revision of every quotation that
// was given an offer, kept in a database, found and followed up.
//
//   quotation file / QuotationModel --RecordOf--> Record
//       --Outbox (a file each, sent in order off the caller's thread)-->
//       Register::Record / MarkSent / SetStatus --> the database
//   Register::Latest / Totals / Revisions / History --> the window, kelvora-quote
//
// One interface, two backends chosen by the connection text: SQLite (the
// embedded default, one user, a file in the program's data folder) and
// PostgreSQL (a team: a libpq connection string or service name). The SQL
// that differs between them is kept in one place (register/dialect.h).
//
// The rules of a revision:
//   - a save records the quotation's current revision as 草稿 (draft): a
//     draft is replaced by the next save of the same user and file, keeping
//     its revision (another user's draft, or another file's, is followed by
//     a revision of its own, so two saves racing end as two revisions);
//   - exporting or printing the customer's document marks the revision
//     已发出 (sent) on that day;
//   - a revision that is no longer a draft never changes: the next save of
//     that quotation records revision + 1, and says so in a note
//     ("已发出的第 1 版保持不变，本次保存为第 2 版");
//   - 已过期 is never stored: a sent revision past its 有效期至 is shown so.
// Every change of status is kept in a history (from, to, when, who, note),
// and every row carries a row version: a change made against an older one
// is refused and says who changed the row to what.
//
// Text is UTF-8 std::string here; dates are days (QDate) or ISO texts.
// (The namespace is `ledger`, since `register` is a word of C++.)

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prices/price_list.h"

namespace kelvora::quotation {
class QuotationModel;
struct Quotation;
}  // namespace kelvora::quotation

namespace kelvora::ledger {

// The stored statuses of a revision.
enum class Status : std::uint8_t { kDraft, kSent, kWon, kLost, kCancelled };

// What a revision is shown as: its status, or 已过期 for a sent revision
// past its validity.
enum class Shown : std::uint8_t { kDraft, kSent, kWon, kLost, kCancelled, kExpired };

// Each status by its name in the database and on the command line, and its
// caption in the window.
struct StatusName {
  std::string_view name;
  Shown shown;
  std::string_view caption;
};
inline constexpr std::array<StatusName, 6> kStatusNames{{
    {"draft", Shown::kDraft, "草稿"},
    {"sent", Shown::kSent, "已发出"},
    {"won", Shown::kWon, "中标"},
    {"lost", Shown::kLost, "未中标"},
    {"cancelled", Shown::kCancelled, "作废"},
    {"expired", Shown::kExpired, "已过期"},  // computed, never stored
}};

std::string_view NameOf(Status status);
std::string_view CaptionOf(Status status);
std::string_view CaptionOf(Shown shown);
// A status by its name or its caption ("sent", "已发出"); nothing for
// "expired", which is no status that can be set.
std::optional<Status> StatusNamed(std::string_view nameOrCaption);
// The same, 已过期 included: what a filter may ask for.
std::optional<Shown> ShownNamed(std::string_view nameOrCaption);

// One revision of a quotation as the register keeps it. Money is held in
// hundredths (fen, cents), exactly as the customer's page shows it: the
// unit price with tax at two decimals, the amount quantity x that price.
struct Record {
  std::string id;  // UUID of the revision, "3f2c…" without braces
  std::string number;
  int revision = 0;  // from 1; 0 in a record not yet registered
  std::string customer;
  std::string product;
  std::int64_t quantity = 0;
  std::string currency;                          // the currency box's text ("美元")
  std::optional<std::int64_t> unitPrice;         // RMB with tax, in fen
  std::optional<std::int64_t> amount;            // quantity x unitPrice
  std::optional<std::int64_t> foreignUnitPrice;  // in cents of `currency`
  std::optional<std::int64_t> foreignAmount;
  std::string totalCost;     // as the sheet shows them
  std::string margin;        // 毛利率 %
  std::string taxRate;       // %
  std::string exchangeRate;  // RMB for one unit of the currency
  QDate date;                // the offer's day
  int validDays = 0;
  QDate validUntil;  // date + validDays
  Status status = Status::kDraft;
  std::string statusNote;  // the reason it was lost, the competitor
  QDate sentOn;
  std::string path;                  // the quotation file, when it has one (UTF-8, absolute)
  std::string fileText;              // the whole quotation file; empty in Latest()'s rows
  std::string createdAt, createdBy;  // ISO time with offset; the user
  std::string updatedAt, updatedBy;
  std::int64_t rowVersion = 0;
};

// What the revision is shown as on `today`.
Shown ShownOn(const Record& record, const QDate& today);

// Money in hundredths as the window shows it: "1,687.50", "-0.05".
std::string MoneyText(std::int64_t hundredths);

// The record of a quotation that has an offer, as it is now: its figures,
// its offer, its file's path and its file text (a model's own bytes while
// unchanged since it was saved or opened, else the text a save now writes).
// Nothing, with the reason, for a quotation without an offer (or one
// without a number).
std::optional<Record> RecordOf(const quotation::QuotationModel& model, std::string& reason);
std::optional<Record> RecordOf(const quotation::Quotation& quotation, std::string_view path,
                               std::string& reason);
// The same from a quotation file's text (a file being imported, a stored
// revision): refused as the file reader refuses it.
std::optional<Record> RecordOfFileText(std::string_view fileText, std::string_view path,
                                       std::string& reason);

// Whether two quotation file texts hold the same quotation, whenever each
// was saved: a file still as its stored revision, a save that changes
// nothing.
bool SameQuotation(std::string_view fileText, std::string_view otherFileText);
// What a quotation says, apart from when it was saved (a hash of its text
// as saved at one fixed time, or of the text itself where it is no
// quotation): a save of the same quotation again records nothing new.
QString ContentHash(std::string_view fileText);

// The settings key under which the window keeps the connection
// (document/settings_store.h); kelvora-quote reads the same key, so both
// use one register.
inline constexpr std::string_view kConnectionSetting = "register/connection";

// How a connection text is read:
//   ""                           the default, SQLite in DefaultSqliteFile()
//   "sqlite:PATH", or a PATH ending in .sqlite/.db  SQLite at PATH
//   "host=… dbname=… sslmode=require"  a libpq connection string
//   "service=NAME", or NAME alone     a libpq service (pg_service.conf)
// Passwords come from libpq's password file or the service file, never
// from the program.
enum class Backend : std::uint8_t { kSqlite, kPostgres };
struct Connection {
  Backend backend = Backend::kSqlite;
  std::string target;  // the SQLite file, or the libpq connection string
};
Connection ParseConnection(std::string_view text);
// AppLocalDataLocation/register.sqlite (UTF-8).
std::string DefaultSqliteFile();

// Why a SQLite file at `path` must not be used: a folder on a network file
// system, whose locking SQLite cannot trust. Empty when it may be used.
std::string NetworkRefusal(const std::string& path);
// The detection itself, for one file system's type: on Linux the f_type of
// statfs(2); on Windows a GetDriveType value (DRIVE_REMOTE is remote).
bool IsNetworkFileSystem(std::int64_t type);

// The schema this program writes; a database of a newer one is refused.
// Version 2 added the price list.
inline constexpr int kSchemaVersion = 2;

// What a filter of the latest revisions asks; every part optional.
struct Filter {
  std::string search;    // in the number, customer or product, any case
  std::string customer;  // in the customer alone
  std::optional<Shown> shown;
  QDate from, to;           // the offer's day, both included
  int expiringWithin = -1;  // sent, not yet expired, valid until within N days
};

// Whether the latest revision `record` passes `filter` on `today`: the
// same rule as Latest(), for a window that filters rows it holds.
bool Matches(const Record& record, const Filter& filter, const QDate& today);

// The sum of the amounts of one shown status.
struct StatusTotal {
  Shown shown;
  int count = 0;
  std::int64_t amount = 0;  // RMB, hundredths
};

// One change of status.
struct HistoryEntry {
  std::string revisionId;
  int revision = 0;
  std::optional<Status> from;  // none: the revision was recorded
  Status to = Status::kDraft;
  std::string at;  // ISO time with offset
  std::string by;
  std::string note;
};

// What a save or an export did.
struct Recorded {
  std::string number;
  int revision = 0;
  std::string id;
  bool created = false;  // a new revision (false: the draft was replaced, or nothing changed)
  // What the window says under its menu bar, or empty:
  // "已发出的第 1 版保持不变，本次保存为第 2 版".
  std::string note;
};

// A change refused because someone changed the row first.
struct Conflict {
  std::string by;                  // who changed it
  std::string at;                  // when
  Status status = Status::kDraft;  // to what
  std::string note;
  std::int64_t rowVersion = 0;
  // "报价 20261225-1430 第 1 版已被 wang 于 2026-12-26 10:02 改为 中标"
  std::string message;
};

enum class Outcome : std::uint8_t { kDone, kConflict, kRefused, kFailed };
struct Change {
  Outcome outcome = Outcome::kFailed;
  std::string error;                 // kRefused, kFailed: why
  std::optional<Conflict> conflict;  // kConflict
  std::optional<Record> record;      // kDone: the row as it now is
};

// Waits of an open register, so that no caller blocks for long on a
// database that does not answer.
struct Waits {
  int connectSeconds = 5;             // PostgreSQL's connect_timeout
  int busyMilliseconds = 5000;        // SQLite's busy timeout; PostgreSQL's lock_timeout
  int statementMilliseconds = 10000;  // PostgreSQL's statement_timeout
};

class Register {
 public:
  virtual ~Register() = default;

  // Opens the register the connection names, creating or migrating its
  // schema in one transaction. Nothing, with a reason said as the user is
  // told it, when it cannot be reached, is of a newer schema (never
  // written then), or, for SQLite, lies on a network file system. A SQLite
  // file that fails its check is moved aside (register.sqlite.damaged-
  // TIME), a new register started and `notice` tells where it went.
  static std::unique_ptr<Register> Open(std::string_view connection, std::string& error,
                                        std::string* notice = nullptr, const Waits& waits = {});

  // PostgreSQL only, as a role that may create roles and schemas: creates
  // the schema owned by `ownerRole` and a role `salesRole` that may read,
  // add and change status, never delete or change the schema (both roles
  // without login: users are granted one of them).
  static bool SetUp(std::string_view connection, std::string_view ownerRole,
                    std::string_view salesRole, std::string& error);
  // The same, and a role `priceRole` (without login) that keeps the price
  // list: reads it and adds prices, nothing else. The sales role reads the
  // list; the owner's role and the price role write it.
  static bool SetUp(std::string_view connection, std::string_view ownerRole,
                    std::string_view salesRole, std::string_view priceRole, std::string& error);

  virtual Backend backend() const = 0;
  // The user the rows are written by: the system's user, or the database's.
  virtual std::string user() const = 0;

  // A save: records `record` as its quotation's current draft, under the
  // submission id `submission` (a UUID: the same id twice records once). A
  // save of what the latest revision holds already records nothing new.
  virtual std::optional<Recorded> RecordSave(const Record& record, std::string_view submission,
                                             std::string& error) = 0;
  // An export or print of the customer's document: records `record` as a
  // save does, then marks that revision 已发出 on `day`.
  virtual std::optional<Recorded> RecordSent(const Record& record, const QDate& day,
                                             std::string_view submission, std::string& error) = 0;
  // Sets the status of the revision `id`, as seen at `rowVersion` (the
  // row's version when it was read; -1: whatever it is now). 未中标 wants a
  // reason in `note`; no revision goes back to 草稿.
  virtual Change SetStatus(std::string_view id, Status to, std::string_view note,
                           std::int64_t rowVersion, const QDate& day) = 0;

  // The latest revision of each quotation that passes `filter` on `today`,
  // newest offer first (then by number, the greater first). A list reads
  // every row, so its rows hold only what the window shows and what a
  // status change needs: the file text, the unit prices, the cost, tax and
  // rate texts, validDays, sentOn and the creation and update times are left
  // out (Revision() has them).
  virtual std::optional<std::vector<Record>> Latest(const Filter& filter, const QDate& today,
                                                    std::string& error) = 0;
  // The sums of the latest revisions per shown status on `today`.
  virtual std::optional<std::vector<StatusTotal>> Totals(const Filter& filter, const QDate& today,
                                                         std::string& error) = 0;
  // How many sent revisions expire within `days` of `today` (not yet expired).
  virtual std::optional<int> ExpiringCount(int days, const QDate& today, std::string& error) = 0;
  // Every revision of the quotation `number`, the first first, with its file text.
  virtual std::optional<std::vector<Record>> Revisions(std::string_view number,
                                                       std::string& error) = 0;
  // One revision with its file text.
  virtual std::optional<Record> Revision(std::string_view id, std::string& error) = 0;
  // The latest revision of a quotation, or nothing (no error) when none.
  virtual std::optional<Record> LatestOf(std::string_view number, std::string& error) = 0;
  // The status history of the quotation `number`, oldest first.
  virtual std::optional<std::vector<HistoryEntry>> History(std::string_view number,
                                                           std::string& error) = 0;

  // The price list the register keeps (价格表), every price in the order
  // it was added: the team's one list, read as a prices::PriceList.
  virtual std::optional<prices::PriceList> ReadPrices(std::string& error) = 0;
  // Adds `rows` to the register's price list in one transaction: all or
  // none. A price is never changed: a row whose item, type (by its
  // TypeKey) and day the list holds already is refused, and so is a row
  // that is no price (no type, PriceRefusal), and nothing is added; `error`
  // names the row. On PostgreSQL only the owner's role and the price role
  // may add.
  virtual bool AddPrices(const std::vector<prices::PriceRow>& rows, std::string& error) = 0;
};

// How a program opens its register: Register::Open itself, or the same
// reached through a plugin, so that a program whose register starts after
// its window shows (the window) maps no Qt Sql at its start. The arguments
// and the answer are Register::Open's.
using Opener = std::unique_ptr<Register> (*)(std::string_view connection, std::string& error,
                                             std::string* notice, const Waits& waits);

// Whether, once an SQLite register is open, its lists read their rows
// through SQLite's own interface (where Qt's driver uses the system's
// SQLite, as on Linux) rather than through Qt.
bool ListsReadSqliteItself();

// "导线 QZ-2 1.0 自 2026-12-24": a price of the list as a message names it.
std::string PriceName(const prices::PriceRow& row);

}  // namespace kelvora::ledger
