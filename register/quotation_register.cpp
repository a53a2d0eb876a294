// The register on a Qt Sql connection: opening (the checks, the schema and
// its migrations), recording saves and exports, status changes checked by
// row version, and the queries.

#include "register/quotation_register.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#ifdef KELVORA_SQLITE_ROWS
#include <dlfcn.h>
#include <sqlite3.h>
#endif

#include "quotation/qt_text.h"
#include "quotation/quotation_file.h"
#include "register/dialect.h"
#include "register/price_rows.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace kelvora::ledger {
namespace {

using quotation::QtText;

// The local time with its offset written out, as 2026-12-25T14:30:00+08:00. A plain local
// QDateTime would print without the offset, and a reader in another zone could not tell which
// moment was meant.
QString Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

// An invalid day gives a null text; where a column is to hold NULL for it, DayValue() is used
// instead.
QString Day(const QDate& day) {
  return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

// A text as a value to bind: never NULL, which a null QString would bind as.
QVariant Text(std::string_view text) {
  return text.empty() ? QVariant(QStringLiteral("")) : QVariant(QtText(text));
}
// An absent amount is bound as a typed NULL, not as 0, so that OptionalMoney() and ColumnMoney()
// can tell "no amount" from an amount of zero when the row is read back.
QVariant Money(const std::optional<std::int64_t>& value) {
  return value ? QVariant(static_cast<qlonglong>(*value))
               : QVariant(QMetaType::fromType<qlonglong>());
}
QVariant DayValue(const QDate& day) {
  return day.isValid() ? QVariant(Day(day)) : QVariant(QMetaType::fromType<QString>());
}

// A revision's figures, from its customer to its validity, in the order
// both the insert and the update of a revision bind them.
QVariantList FigureValues(const Record& row) {
  // Fifteen values bound by position. One added or moved here must be added or moved in the column
  // lists of both the UPDATE and the INSERT in TryWrite(), or the later values land in the wrong
  // columns.
  return {Text(row.customer),
          Text(row.product),
          QVariant(static_cast<qlonglong>(row.quantity)),
          Text(row.currency),
          Money(row.unitPrice),
          Money(row.amount),
          Money(row.foreignUnitPrice),
          Money(row.foreignAmount),
          Text(row.totalCost),
          Text(row.margin),
          Text(row.taxRate),
          Text(row.exchangeRate),
          DayValue(row.date),
          QVariant(row.validDays),
          DayValue(row.validUntil)};
}

// The system's name of the user the program runs as.
std::string SystemUser() {
#ifdef _WIN32
  QString user = qEnvironmentVariable("USERNAME");
#else
  QString user;
  // The account is looked up by effective user id first; the environment, which a shell can set to
  // anything, is asked only when that gives no name.
  if (const passwd* entry = ::getpwuid(::geteuid())) user = QString::fromLocal8Bit(entry->pw_name);
  if (user.isEmpty()) user = qEnvironmentVariable("USER");
#endif
  // The name is never empty: it is stored as the author of each change, and TryWrite() compares it
  // to tell a user's own draft from another's.
  return user.isEmpty() ? std::string("?") : user.toStdString();
}

// Shortens a stored time for a message: 2026-12-25T14:30:05+08:00 becomes 2026-12-25 14:30. A text
// that cannot be read as a time is returned as it is.
std::string ShortTime(const std::string& iso) {
  const QDateTime t = QDateTime::fromString(QtText(iso), Qt::ISODate);
  return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() : iso;
}

// The statuses that settle a quotation. SetStatus() uses this to keep a caller who gives no row
// version from overwriting another user's decision.
bool Decided(Status s) {
  return s == Status::kWon || s == Status::kLost || s == Status::kCancelled;
}

// The columns of a revision as the lists read them, in Record's order.
const QString kColumns = QStringLiteral(
    "r.id, r.number, r.revision, r.customer, r.product, r.quantity, r.currency, r.unit_price,"
    " r.amount, r.foreign_unit_price, r.foreign_amount, r.total_cost, r.margin, r.tax_rate,"
    " r.exchange_rate, r.offer_date, r.valid_days, r.valid_until, r.status, r.status_note,"
    " r.sent_on, r.path, r.created_at, r.created_by, r.updated_at, r.updated_by, r.row_version");
// Keeps a revision only when no greater one has the same number: of revisions 1, 2 and 3, only 3
// remains. The condition names the alias `r`, so a query that uses it must call its revisions
// table that.
const QString kLatestOnly = QStringLiteral(
    "NOT EXISTS (SELECT 1 FROM revisions n WHERE n.number = r.number AND n.revision > r.revision)");

// A day as the register keeps it, 2026-12-25; read by hand, since the
// lists read three a row.
QDate StoredDay(const QVariant& v) {
  // NULL, a wrong length or a misplaced dash gives an invalid day: 2026-1-5 has eight characters
  // and is refused here.
  if (v.isNull()) return {};
  const QString t = v.toString();
  if (t.size() != 10 || t[4] != QChar('-') || t[7] != QChar('-')) return {};
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8};
  const int lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      const char16_t c = t[i].unicode();
      if (c < u'0' || c > u'9') return {};
      // Builds each part digit by digit: for 2026-12-25 the parts become 2026, 12 and 25. A date
      // that does not exist, such as 2026-02-30, passes the digits but comes out of QDate as
      // invalid.
      parts[p] = parts[p] * 10 + (c - u'0');
    }
  }
  return QDate(parts[0], parts[1], parts[2]);
}

std::optional<std::int64_t> OptionalMoney(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return v.toLongLong();
}

// The columns the lists read: what the window shows and needs to change a
// status, no more, since a list reads every row.
const QString kListColumns = QStringLiteral(
    "r.id, r.number, r.revision, r.customer, r.product, r.quantity, r.currency, r.amount,"
    " r.foreign_amount, r.margin, r.offer_date, r.valid_until, r.status, r.status_note, r.path,"
    " r.updated_by, r.row_version");

// A text column as UTF-8, encoded straight into a string of its size: a
// list reads nine a row, and toStdString() would make each twice. The
// size counts a surrogate pair as six, at most two too many.
std::string Utf8(const QVariant& v) {
  const QString t = v.toString();
  std::size_t size = 0;
  // Counts the bytes each UTF-16 unit may need: "a" is 1, "é" is 2, "报" is 3. A character outside
  // the basic plane is two units, counted as 6 and encoded as 4; the resize below cuts off what
  // was not used.
  for (const QChar c : t) size += c.unicode() < 0x80 ? 1u : c.unicode() < 0x800 ? 2u : 3u;
  std::string out(size, '\0');
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  const char* end = encoder.appendToBuffer(out.data(), t);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// Turns a stored name back into a status. The entry for expired is passed over, since that is
// worked out from a sent quotation and the day. The cast needs Shown and Status to agree in number
// for the others. A name that is not known reads as a draft.
Status StoredStatus(const QVariant& v) {
  const QString name = v.toString();
  for (const StatusName& s : kStatusNames) {
    if (s.shown != Shown::kExpired &&
        name == QLatin1StringView(s.name.data(), static_cast<qsizetype>(s.name.size())))
      return static_cast<Status>(s.shown);
  }
  return Status::kDraft;
}

// A row of kListColumns, or of kColumns when `whole`.
Record ReadRow(const QSqlQuery& q, bool whole) {
  Record r;
  int c = 0;
  // Each call takes the next column, so the order of the statements below is the order of the
  // column list. An `if (whole)` marks a column that only kColumns has; a column added to a list
  // needs its read at the same place.
  const auto next = [&q, &c] { return q.value(c++); };
  r.id = Utf8(next());
  r.number = Utf8(next());
  r.revision = next().toInt();
  r.customer = Utf8(next());
  r.product = Utf8(next());
  r.quantity = next().toLongLong();
  r.currency = Utf8(next());
  if (whole) r.unitPrice = OptionalMoney(next());
  r.amount = OptionalMoney(next());
  if (whole) r.foreignUnitPrice = OptionalMoney(next());
  r.foreignAmount = OptionalMoney(next());
  if (whole) r.totalCost = Utf8(next());
  r.margin = Utf8(next());
  if (whole) {
    r.taxRate = Utf8(next());
    r.exchangeRate = Utf8(next());
  }
  r.date = StoredDay(next());
  if (whole) r.validDays = next().toInt();
  r.validUntil = StoredDay(next());
  r.status = StoredStatus(next());
  r.statusNote = Utf8(next());
  if (whole) r.sentOn = StoredDay(next());
  r.path = Utf8(next());
  if (whole) {
    r.createdAt = Utf8(next());
    r.createdBy = Utf8(next());
    r.updatedAt = Utf8(next());
  }
  r.updatedBy = Utf8(next());
  r.rowVersion = next().toLongLong();
  return r;
}

#ifdef KELVORA_SQLITE_ROWS
// The lists' rows read from SQLite itself, on the connection Qt opened:
// its texts are UTF-8 already, which Qt's driver would turn into QStrings
// and back, a column at a time. Where Qt's SQLite driver uses the system's
// library, as on Linux; elsewhere the rows are read through Qt.
//
// The calls are taken from the library the driver loaded, not linked: a
// run that never opens the register (most of kelvora-quote's) then neither
// loads nor binds SQLite at its start.
// clang-format off
#define KELVORA_SQLITE_CALLS(X) \
  X(sqlite3_prepare_v2)         \
  X(sqlite3_bind_text)          \
  X(sqlite3_step)               \
  X(sqlite3_finalize)           \
  X(sqlite3_errmsg)             \
  X(sqlite3_column_text)        \
  X(sqlite3_column_bytes)       \
  X(sqlite3_column_type)        \
  X(sqlite3_column_int)         \
  X(sqlite3_column_int64)
// clang-format on

struct SqliteCalls {
// One pointer for each name in the list above, typed from the declaration in sqlite3.h, so a call
// through it is checked by the compiler as a direct call would be.
#define KELVORA_SQLITE_CALL(name) decltype(&::name) name = nullptr;
  KELVORA_SQLITE_CALLS(KELVORA_SQLITE_CALL)
#undef KELVORA_SQLITE_CALL
};

// The calls of the system's SQLite, each there, when the library is loaded
// (the driver loads it with its first connection); else none.
std::optional<SqliteCalls> FindSqlite() {
  // RTLD_NOLOAD only finds a library that is already in the process and never brings one in, so
  // before the driver has loaded SQLite this gives null.
  void* library = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return std::nullopt;
  SqliteCalls calls;
  bool all = true;
#define KELVORA_SQLITE_CALL(name)                                            \
  calls.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  all = all && calls.name != nullptr;
  KELVORA_SQLITE_CALLS(KELVORA_SQLITE_CALL)
#undef KELVORA_SQLITE_CALL
  // The driver holds the library for as long as the process may use it.
  ::dlclose(library);
  // One missing symbol drops the whole set: the readers below call through the pointers without
  // testing them.
  if (!all) return std::nullopt;
  return calls;
}

// The calls once found, or none yet, and the rows go through Qt: asked
// before any connection, it looks again the next time.
const SqliteCalls* LoadedSqlite() {
  // The fast path is one atomic load. The release store below pairs with this acquire, so a thread
  // that sees the pointer also sees the filled table behind it.
  static std::atomic<const SqliteCalls*> found{nullptr};
  if (const SqliteCalls* calls = found.load(std::memory_order_acquire)) return calls;
  static std::mutex guard;
  static std::optional<SqliteCalls> kept;
  const std::lock_guard lock(guard);
  // The search is repeated under the lock until it succeeds. Once set, `kept` is never changed, so
  // the pointer handed out stays good for the rest of the run.
  if (!kept) kept = FindSqlite();
  if (kept) found.store(&*kept, std::memory_order_release);
  return kept ? &*kept : nullptr;
}

// Only once LoadedSqlite() gave the calls.
const SqliteCalls& Sqlite() {
  return *LoadedSqlite();
}

// The raw connection behind Qt's, still owned by Qt: it must not be closed here, nor used after
// the connection closes. Null, which sends the caller back to reading through Qt, when there is no
// driver, when the handle is of another type, or when the calls were not found.
sqlite3* SqliteHandle(const QSqlDatabase& db) {
  if (!db.driver()) return nullptr;
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  // The QVariant holds the pointer itself, so its data is the address of a sqlite3*, which is read
  // once to get the handle.
  return LoadedSqlite() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
}

// The view points into SQLite's own memory and holds only until the statement steps on or is
// finalized, so a caller that keeps the text must copy it. NULL gives an empty view.
std::string_view ColumnText(sqlite3_stmt* s, int c) {
  const auto* text = reinterpret_cast<const char*>(Sqlite().sqlite3_column_text(s, c));
  if (!text) return {};
  // Asked after column_text(), which may convert the value: the size is then that of the UTF-8
  // text the pointer refers to.
  return {text, static_cast<std::size_t>(Sqlite().sqlite3_column_bytes(s, c))};
}

std::optional<std::int64_t> ColumnMoney(sqlite3_stmt* s, int c) {
  // The type is tested first because column_int64() gives 0 for NULL, which would turn a missing
  // amount into zero.
  if (Sqlite().sqlite3_column_type(s, c) == SQLITE_NULL) return std::nullopt;
  return Sqlite().sqlite3_column_int64(s, c);
}

// A day as StoredDay() reads it, from its UTF-8 text.
QDate ColumnDay(sqlite3_stmt* s, int c) {
  const std::string_view t = ColumnText(s, c);
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return {};
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (t[i] < '0' || t[i] > '9') return {};
      parts[p] = parts[p] * 10 + (t[i] - '0');
    }
  }
  return QDate(parts[0], parts[1], parts[2]);
}

// Follows the same rules as StoredStatus(), so that a list reads the same statuses by either way;
// a change to one belongs in the other.
Status ColumnStatus(sqlite3_stmt* s, int c) {
  const std::string_view name = ColumnText(s, c);
  for (const StatusName& n : kStatusNames) {
    if (n.shown != Shown::kExpired && name == n.name) return static_cast<Status>(n.shown);
  }
  return Status::kDraft;
}

// A row of kListColumns, as ReadRow() reads it.
Record ReadListRow(sqlite3_stmt* s) {
  Record r;
  int c = 0;
  // Copies the text out before the next step makes the view stale, and moves on to the next
  // column.
  const auto text = [s, &c] { return std::string(ColumnText(s, c++)); };
  r.id = text();
  r.number = text();
  // The columns follow kListColumns exactly, seventeen from id to row_version. Nothing checks the
  // names, so a shift by one would put values into the wrong fields without an error.
  r.revision = Sqlite().sqlite3_column_int(s, c++);
  r.customer = text();
  r.product = text();
  r.quantity = Sqlite().sqlite3_column_int64(s, c++);
  r.currency = text();
  r.amount = ColumnMoney(s, c++);
  r.foreignAmount = ColumnMoney(s, c++);
  r.margin = text();
  r.date = ColumnDay(s, c++);
  r.validUntil = ColumnDay(s, c++);
  r.status = ColumnStatus(s, c++);
  r.statusNote = text();
  r.path = text();
  r.updatedBy = text();
  r.rowVersion = Sqlite().sqlite3_column_int64(s, c++);
  return r;
}

// The rows of `sql` that match `filter`; nothing, with the reason, when
// SQLite fails.
std::optional<std::vector<Record>> SqliteListRows(sqlite3* db, const QString& sql,
                                                  const QVariantList& values, const Filter& filter,
                                                  const QDate& today, std::string& error) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* statement = nullptr;
  // Reads SQLite's message at once: in the `return failed()` below it is taken before the
  // statement is finalized on the way out.
  const auto failed = [db, &error] {
    error = std::string("报价台账出错：") + Sqlite().sqlite3_errmsg(db);
    return std::nullopt;
  };
  if (Sqlite().sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement,
                                  nullptr) != SQLITE_OK)
    return failed();
  // Finalizes the statement on each way out from here. When the preparation fails there is no
  // statement to free, which is why this may come after that check.
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement,
                                                                    Sqlite().sqlite3_finalize);
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    // Each value is bound as text. That fits what Latest() passes: patterns, days and status
    // names, all of them strings. A number added to the filter would be bound as text here too.
    const QByteArray value = values[i].toString().toUtf8();
    // Parameters are counted from 1 in SQLite, hence i + 1. SQLITE_TRANSIENT makes SQLite copy the
    // bytes, since `value` is gone at the end of each turn of the loop.
    if (Sqlite().sqlite3_bind_text(statement, i + 1, value.constData(),
                                   static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      return failed();
  }
  std::vector<Record> rows;
  int step = SQLITE_ROW;
  while ((step = Sqlite().sqlite3_step(statement)) == SQLITE_ROW) {
    Record r = ReadListRow(statement);
    if (Matches(r, filter, today)) rows.push_back(std::move(r));
  }
  // The loop also ends on an error, such as a busy database. Only SQLITE_DONE means that every row
  // was read, so anything else gives up the rows already collected.
  if (step != SQLITE_DONE) return failed();
  return rows;
}
#endif

// Newest offer first, then by number, the greater first. A record is large:
// the order is found on its keys, then the records are moved into it where
// they are, each cycle of the order through one record aside, so that no
// second list of them is made.
void SortForLists(std::vector<Record>& rows) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes, not records, so each comparison and swap is cheap. Days compare from the latest
  // back, and a row without a valid day comes after those that have one.
  std::sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
    if (rows[a].date != rows[b].date) return rows[a].date > rows[b].date;
    return rows[a].number > rows[b].number;
  });
  // order[i] is the row that belongs at i; a row in place is marked with
  // its own index.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    // Opens a cycle: the first record is set aside, which leaves a gap to fill. With rows A, B, C
    // and the order 2, 0, 1, A is set aside, C moves to 0, B moves to 2, and A goes into the gap
    // at 1, giving C, A, B.
    Record aside = std::move(rows[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      rows[at] = std::move(rows[from]);
      // Marks the place as filled, so that the outer loop skips it and no cycle is walked twice.
      order[at] = at;
      at = from;
    }
    rows[at] = std::move(aside);
    order[at] = at;
  }
}

// LIKE's pattern for a text anywhere, its wildcards taken as they are.
QString Anywhere(std::string_view text) {
  QString t = QtText(text);
  // The backslash is doubled first; done later, it would double those put before % and _. The text
  // 50%_a becomes %50\%\_a%, which finds it as written. The queries must name the same sign in
  // their ESCAPE clause.
  t.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  t.replace(QStringLiteral("%"), QStringLiteral("\\%"));
  t.replace(QStringLiteral("_"), QStringLiteral("\\_"));
  return QStringLiteral("%") + t + QStringLiteral("%");
}

QAtomicInteger<quint64> connectionCount;

// A connection name of its own in the process: the toolkit keeps one list
// of names, which a second copy of this code (a plugin's beside a test's)
// shares, so the names tell the copies apart too.
QString ConnectionName(const char* kind) {
  // Puts together the kind, the address of this copy's counter in hexadecimal, and a running
  // number. The counter tells registers of one copy apart, the address tells the copies apart.
  return QStringLiteral("kelvora-%1-%2-%3")
      .arg(QLatin1String(kind))
      .arg(reinterpret_cast<quintptr>(&connectionCount), 0, 16)
      .arg(connectionCount.fetchAndAddRelaxed(1));
}

// A register on one Qt Sql connection, for both databases; what differs between them comes from
// the dialect. The connection lives in Qt's list under `name_`, and the object looks it up for
// each use instead of keeping a handle. One of the two Open functions must succeed before any
// other method is called. As Qt ties a connection to the thread that made it, a register is used
// on that thread alone.
class SqlRegister final : public Register {
 public:
  SqlRegister(const Dialect& dialect, const Waits& waits)
      : dialect_(dialect), name_(ConnectionName("register")), waits_(waits) {}
  ~SqlRegister() override {
    {
      // The inner block makes this handle go away before removeDatabase(), which wants no handle
      // or query of the connection left alive. The handle is invalid when the connection was never
      // added, as when the driver is missing.
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }

  bool OpenSqlite(const std::string& path, std::string& error, std::string* notice);
  bool OpenPostgres(const std::string& conninfo, std::string& error);
  // Creates or migrates the schema; `allowCreate` false refuses a database
  // without one.
  bool Migrate(std::string& error);

  Backend backend() const override { return dialect_.backend; }
  std::string user() const override { return user_; }

  std::optional<Recorded> RecordSave(const Record& record, std::string_view submission,
                                     std::string& error) override {
    // Without a day the revision keeps its status. RecordSent() takes the same way with a day,
    // which also turns a draft into a sent quotation.
    return Write(record, std::nullopt, submission, error);
  }
  std::optional<Recorded> RecordSent(const Record& record, const QDate& day,
                                     std::string_view submission, std::string& error) override {
    return Write(record, day, submission, error);
  }
  Change SetStatus(std::string_view id, Status to, std::string_view note, std::int64_t rowVersion,
                   const QDate& day) override;
  std::optional<std::vector<Record>> Latest(const Filter& filter, const QDate& today,
                                            std::string& error) override;
  std::optional<std::vector<StatusTotal>> Totals(const Filter& filter, const QDate& today,
                                                 std::string& error) override;
  std::optional<int> ExpiringCount(int days, const QDate& today, std::string& error) override;
  std::optional<std::vector<Record>> Revisions(std::string_view number,
                                               std::string& error) override;
  std::optional<Record> Revision(std::string_view id, std::string& error) override;
  std::optional<Record> LatestOf(std::string_view number, std::string& error) override;
  std::optional<std::vector<HistoryEntry>> History(std::string_view number,
                                                   std::string& error) override;
  std::optional<prices::PriceList> ReadPrices(std::string& error) override {
    error.clear();
    return ReadPriceRows(db(), error);
  }
  bool AddPrices(const std::vector<prices::PriceRow>& rows, std::string& error) override {
    return InsertPriceRows(db(), dialect_, user_, rows, error);
  }

  // The `false` stops Qt from opening a closed connection again behind the caller's back.
  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
  const QString& name() const { return name_; }

 private:
  // One attempt of a save or an export; `forceNew` records a revision of
  // its own however the latest stands (a save that lost a race).
  enum class Attempt { kDone, kRetry, kFailed };
  Attempt TryWrite(const Record& record, const std::optional<QDate>& sent,
                   const QString& submission, bool forceNew, Recorded& result, std::string& error);
  std::optional<Recorded> Write(const Record& record, const std::optional<QDate>& sent,
                                std::string_view submission, std::string& error);

  // `error` is written only on a failure and never cleared on success, so callers that judge by an
  // empty `error` have to clear it beforehand.
  bool Exec(QSqlQuery& q, std::string& error) {
    if (q.exec()) return true;
    error = Failure(q.lastError());
    return false;
  }
  bool Exec(const QString& sql, std::string& error) {
    QSqlQuery q(db());
    if (q.exec(sql)) return true;
    error = Failure(q.lastError());
    return false;
  }
  bool Begin(std::string& error) { return Exec(dialect_.begin, error); }
  bool Commit(std::string& error) { return Exec(QStringLiteral("COMMIT"), error); }
  // The outcome is dropped on purpose of the callers: `error` already holds the first failure, and
  // that is the one worth showing.
  void Rollback() {
    QSqlQuery q(db());
    q.exec(QStringLiteral("ROLLBACK"));
  }
  // The database's own words come first, and Qt's general text only where the database gave none.
  std::string Failure(const QSqlError& e) const {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.text().trimmed();
    return "报价台账出错：" + text.toStdString();
  }
  // `ok` lets a caller chain entries: one that comes in false makes the call do nothing, and a
  // failed insert sets it to false.
  void AddHistory(const Record& r, std::optional<Status> from, Status to, const QString& note,
                  const QString& at, std::string& error, bool& ok);
  // Nothing with an empty `error` means no such row; nothing with a text means the query failed.
  // Callers rely on the difference. `where` goes into the SQL as it stands, so outside text
  // belongs in `values`.
  std::optional<Record> ReadOne(const QString& where, const QVariantList& values,
                                std::string& error);

  // Held by reference, so the dialect must outlive the register.
  const Dialect& dialect_;
  QString name_;
  Waits waits_;
  // Set while opening, before the schema is looked at, and written as the author of each change
  // from then on.
  std::string user_;
};

// Opens the file in at most two rounds. Each adds the connection, opens it and has SQLite check
// the file; a good file goes on to Migrate(), a damaged one is moved aside, and the second round
// starts on a new file. A file that cannot be opened at all fails at once and is not moved. The
// network check comes before anything is created on disk.
bool SqlRegister::OpenSqlite(const std::string& path, std::string& error, std::string* notice) {
  if (std::string refusal = NetworkRefusal(path); !refusal.empty()) {
    error = std::move(refusal);
    return false;
  }
  const QString file = QtText(path);
  // SQLite creates a missing file but not the folder it lies in.
  QDir().mkpath(QFileInfo(file).absolutePath());
  // A file has no logins, so the author of a change is the user the system knows, where PostgreSQL
  // gives its own.
  user_ = SystemUser();
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      QSqlDatabase d = QSqlDatabase::addDatabase(dialect_.driver, name_);
      d.setDatabaseName(file);
      // How long SQLite keeps trying while another connection holds a lock, before the statement
      // fails as busy.
      d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(waits_.busyMilliseconds));
      if (!d.open()) {
        error = "报价台账 " + path + " 打不开：" + d.lastError().text().toStdString();
        return false;
      }
    }
    // The lists read a large table whole: from the mapped file, without a
    // read call for each page.
    std::string unused;
    // 268435456 bytes are 256 MiB, the most that is mapped. A refusal is ignored here and for the
    // cache below: both settings change only the speed.
    Exec(QStringLiteral("PRAGMA mmap_size = 268435456"), unused);
    // A negative size counts in KiB, not in pages: 32768 KiB are 32 MiB, whatever the page size of
    // the file.
    Exec(QStringLiteral("PRAGMA cache_size = -32768"), unused);
    QSqlQuery check(db());
    bool good = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next() &&
                check.value(0).toString() == QStringLiteral("ok");
    QString reason = good ? QString() : check.lastError().databaseText();
    check.finish();
    if (!good && reason.isEmpty() && check.isValid()) reason = check.value(0).toString();
    if (good) {
      return Migrate(error);
    }
    if (attempt > 0) break;
    // A damaged file is kept aside, never removed, and a new register begun.
    {
      QSqlDatabase d = db();
      d.close();
    }
    QSqlDatabase::removeDatabase(name_);
    const QString aside = file + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // When the file cannot be moved the opening stops here, so nothing new is begun over the
    // damaged file.
    if (!QFile::rename(file, aside)) {
      error = "报价台账 " + path + " 已损坏，且无法移开";
      return false;
    }
    // These two belong to the file they stand beside: the -wal may hold changes not yet in it.
    // They take the same new name so that the set stays together and the new register does not
    // meet them.
    for (const QString& part : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
      if (QFileInfo::exists(file + part)) QFile::rename(file + part, aside + part);
    }
    if (notice) {
      *notice = "报价台账 " + path + " 已损坏（" + reason.trimmed().toStdString() + "），已移到 " +
                aside.toStdString() + "，并新建了台账";
    }
  }
  error = "报价台账 " + path + " 已损坏";
  return false;
}

bool SqlRegister::OpenPostgres(const std::string& conninfo, std::string& error) {
  {
    QSqlDatabase d = QSqlDatabase::addDatabase(dialect_.driver, name_);
    // The whole connection string goes to libpq as it is, after a bound on
    // the wait for the server that it may override. (The driver turns ';'
    // into a blank: a value cannot hold one.)
    d.setConnectOptions(QStringLiteral("connect_timeout=%1 ").arg(waits_.connectSeconds) +
                        QtText(conninfo));
    if (!d.open()) {
      error = "报价台账连不上：" + d.lastError().databaseText().trimmed().toStdString();
      return false;
    }
  }
  // Both limits are in milliseconds and last for the session: the first bounds the wait for a
  // lock, the second the whole run of a statement. They are set before the first query of the
  // register, so that the migration is bound by them too.
  if (!Exec(QStringLiteral("SET lock_timeout = %1").arg(waits_.busyMilliseconds), error) ||
      !Exec(QStringLiteral("SET statement_timeout = %1").arg(waits_.statementMilliseconds), error))
    return false;
  QSqlQuery who(db());
  if (!who.exec(QStringLiteral("SELECT current_user")) || !who.next()) {
    error = Failure(who.lastError());
    return false;
  }
  // The name the server acts under, not the system's. When the connection text sets a role, as
  // SetUp() does, this is that role.
  user_ = who.value(0).toString().toStdString();
  return Migrate(error);
}

// Brings the schema up to kSchemaVersion or leaves it alone. The order matters: find the version,
// refuse a newer one, set the connection up, and only then open a transaction for the steps. A
// register that is already current returns before that transaction.
bool SqlRegister::Migrate(std::string& error) {
  const bool postgres = dialect_.backend == Backend::kPostgres;
  const auto version = [this, postgres](std::string& err) -> std::optional<int> {
    QSqlQuery q(db());
    const QString exists = postgres ? QStringLiteral(
                                          "SELECT 1 FROM pg_tables WHERE schemaname = '%1' AND"
                                          " tablename = 'schema_version'")
                                          .arg(QString::fromLatin1(kPostgresSchema))
                                    : QStringLiteral(
                                          "SELECT 1 FROM sqlite_master WHERE type = 'table' AND"
                                          " name = 'schema_version'");
    if (!q.exec(exists)) {
      err = Failure(q.lastError());
      return std::nullopt;
    }
    // No table means an empty database, version 0, from which every step is run. A failed query
    // gives nothing instead, so that it is not mistaken for an empty database.
    if (!q.next()) return 0;
    if (!q.exec(QStringLiteral("SELECT version FROM schema_version")) || !q.next()) {
      err = Failure(q.lastError());
      return std::nullopt;
    }
    return q.value(0).toInt();
  };
  if (postgres) {
    QSqlQuery q(db());
    // Looked up first, so that a user without the right to create schemas can still open a
    // register that has one.
    if (!q.exec(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = '%1'")
                    .arg(QString::fromLatin1(kPostgresSchema)))) {
      error = Failure(q.lastError());
      return false;
    }
    if (!q.next() &&
        !Exec(QStringLiteral("CREATE SCHEMA %1").arg(QString::fromLatin1(kPostgresSchema)), error))
      return false;
    // The statements name their tables without a schema; this setting makes them find the
    // register's own for the rest of the session.
    if (!Exec(QStringLiteral("SET search_path TO %1").arg(QString::fromLatin1(kPostgresSchema)),
              error))
      return false;
  }
  auto current = version(error);
  if (!current) return false;
  // A newer structure may hold what this program does not know how to keep, so it is refused
  // before any setting or step is applied.
  if (*current > kSchemaVersion) {
    error = "报价台账的结构是第 " + std::to_string(*current) + " 版，比本程序所知的第 " +
            std::to_string(kSchemaVersion) + " 版新：请先升级 Kelvora（台账未作任何改动）";
    return false;
  }
  if (!postgres) {
    // Set only once the file is known to be ours to write.
    // WAL is kept in the file: asked again only of a file not yet in it,
    // since the change waits for every other reader to go.
    QSqlQuery mode(db());
    const bool wal = mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next() &&
                     mode.value(0).toString() == QStringLiteral("wal");
    // Ends the read before the mode is changed: SQLite does not leave or enter WAL while a
    // statement is still reading on the connection.
    mode.finish();
    // The journal mode stays with the file, but the other two hold only for this connection and
    // are set at each opening. They come before Begin(), since SQLite ignores a change of
    // foreign_keys inside a transaction.
    if ((!wal && !Exec(QStringLiteral("PRAGMA journal_mode = WAL"), error)) ||
        !Exec(QStringLiteral("PRAGMA synchronous = FULL"), error) ||
        !Exec(QStringLiteral("PRAGMA foreign_keys = ON"), error))
      return false;
  }
  if (*current == kSchemaVersion) return true;
  // Every step in one transaction, the version read again inside it: of
  // two programs migrating at once, the second finds the work done.
  if (!Begin(error)) return false;
  // Makes a second program wait here until the first has committed or rolled back, when PostgreSQL
  // frees the lock by itself. The number is the name of the lock, so it must stay the same for
  // programs to exclude each other.
  if (postgres && !Exec(QStringLiteral("SELECT pg_advisory_xact_lock(7715012026)"), error)) {
    Rollback();
    return false;
  }
  current = version(error);
  if (!current) {
    Rollback();
    return false;
  }
  // The step at `from` leads to from + 1: a database at version 1 skips the step at 0. When the
  // other program has done the work meanwhile, the loop runs no step at all.
  for (int from = *current; from < kSchemaVersion; ++from) {
    for (const QString& statement : dialect_.migration(from)) {
      if (!Exec(statement, error)) {
        Rollback();
        if (postgres) error += "（升级台账结构需要台账所有者的权限）";
        return false;
      }
    }
  }
  QSqlQuery set(db());
  // An UPDATE, so the row must already be there: the steps from version 0 have to create it. It
  // commits together with the steps, so the number never runs ahead of the tables.
  set.prepare(QStringLiteral("UPDATE schema_version SET version = ?"));
  set.addBindValue(kSchemaVersion);
  if (!Exec(set, error) || !Commit(error)) {
    Rollback();
    return false;
  }
  return true;
}

// Adds one line to the status history inside the caller's transaction, so a change and its trace
// are kept or lost together. `at` comes from the caller, which gives the revision and its history
// the same time to the second.
void SqlRegister::AddHistory(const Record& r, std::optional<Status> from, Status to,
                             const QString& note, const QString& at, std::string& error, bool& ok) {
  if (!ok) return;
  QSqlQuery q(db());
  q.prepare(
      QStringLiteral("INSERT INTO status_history (revision_id, number, revision,"
                     " from_status, to_status, at, by_user, note) VALUES (?,?,?,?,?,?,?,?)"));
  q.addBindValue(Text(r.id));
  q.addBindValue(Text(r.number));
  q.addBindValue(r.revision);
  // A revision's first entry has no earlier status; NULL records that, and History() reads it back
  // as an empty `from`.
  q.addBindValue(from ? QVariant(QtText(NameOf(*from))) : QVariant(QMetaType::fromType<QString>()));
  q.addBindValue(QtText(NameOf(to)));
  q.addBindValue(at);
  q.addBindValue(Text(user_));
  q.addBindValue(note.isEmpty() ? QStringLiteral("") : note);
  ok = Exec(q, error);
}

std::optional<Record> SqlRegister::ReadOne(const QString& where, const QVariantList& values,
                                           std::string& error) {
  QSqlQuery q(db());
  // The LEFT JOIN keeps a revision whose text row is missing: it is still found, with an empty
  // file text, where an inner join would report it as not there.
  q.prepare(QStringLiteral("SELECT %1, t.file_text FROM revisions r LEFT JOIN revision_texts t"
                           " ON t.id = r.id WHERE %2")
                .arg(kColumns, where));
  for (const QVariant& v : values) q.addBindValue(v);
  if (!Exec(q, error)) return std::nullopt;
  if (!q.next()) {
    // Cleared so that "no such row" cannot be taken for a failure left over from an earlier call.
    error.clear();
    return std::nullopt;
  }
  Record r = ReadRow(q, true);
  // kColumns has 27 columns, 0 to 26, so the file text selected after them is at 27. A column
  // added to kColumns moves it, here and in Revisions().
  r.fileText = q.value(27).toString().toStdString();
  return r;
}

// One attempt in one transaction: look for the submission, read the latest revision, then keep it,
// replace it or add a new one, mark it sent if asked, note the submission and commit. Each way out
// ends the transaction. On kRetry nothing was kept, and Write() calls again.
SqlRegister::Attempt SqlRegister::TryWrite(const Record& record, const std::optional<QDate>& sent,
                                           const QString& submission, bool forceNew,
                                           Recorded& result, std::string& error) {
  if (!Begin(error)) return Attempt::kFailed;
  const auto fail = [this] {
    Rollback();
    return Attempt::kFailed;
  };
  {
    QSqlQuery done(db());
    done.prepare(
        QStringLiteral("SELECT s.revision_id, s.revision, s.created, s.note, r.status"
                       " FROM submissions s JOIN revisions r ON r.id = s.revision_id"
                       " WHERE s.id = ?"));
    done.addBindValue(submission);
    if (!Exec(done, error)) return fail();
    if (done.next()) {
      // This submission was recorded before, so the answer given then is given again from its row,
      // and nothing is written. That is what lets the same entry be sent twice without making a
      // second revision.
      result = {record.number, done.value(1).toInt(), done.value(0).toString().toStdString(),
                done.value(2).toInt() != 0, done.value(3).toString().toStdString()};
      Rollback();
      return Attempt::kDone;
    }
  }
  std::optional<Record> latest =
      ReadOne(QStringLiteral("r.number = ? AND ") + kLatestOnly, {Text(record.number)}, error);
  // Only a failed read stops here; no row with an empty `error` is the first save of this number.
  // The test needs `error` empty on entry, which Write() sees to.
  if (!latest && !error.empty()) return fail();
  const QString hash = ContentHash(record.fileText);
  const QString at = Now();
  QString latestHash;
  if (latest) {
    QSqlQuery h(db());
    h.prepare(QStringLiteral("SELECT content_hash FROM revisions WHERE id = ?"));
    h.addBindValue(Text(latest->id));
    if (!Exec(h, error)) return fail();
    if (h.next()) latestHash = h.value(0).toString();
  }
  Record row = record;
  // Whatever status, note or day of sending the caller's record carries is dropped: a revision
  // starts as a draft, and only the step further down or SetStatus() moves it on.
  row.status = Status::kDraft;
  row.statusNote.clear();
  row.sentOn = QDate();
  bool ok = true;
  std::string note;
  bool created = false;
  // Equal content is judged by the hash of the file text alone, whoever saved it and under
  // whichever path. A save then writes nothing but its submission, and the result names the
  // revision that was already there.
  if (latest && latestHash == hash && !forceNew) {
    // The same quotation again: nothing new, unless a draft is now sent.
    row = *latest;
  } else if (latest && latest->status == Status::kDraft && !forceNew &&
             latest->updatedBy == user_ && latest->path == record.path) {
    // The user's own draft of the same file: the save replaces it.
    row.id = latest->id;
    // The draft keeps its id and revision, so what refers to it stays true; the id the caller
    // brought is not used.
    row.revision = latest->revision;
    QSqlQuery u(db());
    u.prepare(QStringLiteral(
        "UPDATE revisions SET customer=?, product=?, quantity=?, currency=?, unit_price=?,"
        " amount=?, foreign_unit_price=?, foreign_amount=?, total_cost=?, margin=?, tax_rate=?,"
        " exchange_rate=?, offer_date=?, valid_days=?, valid_until=?, path=?, content_hash=?,"
        " updated_at=?, updated_by=?, row_version = row_version + 1"
        " WHERE id = ? AND row_version = ?"));
    QVariantList values = FigureValues(row);
    // The last two values belong to the WHERE clause: the id and the row version read above. If
    // that was 4 and someone has since made it 5, no row matches and nothing is overwritten.
    values << Text(row.path) << QVariant(hash) << QVariant(at) << Text(user_) << Text(row.id)
           << QVariant(static_cast<qlonglong>(latest->rowVersion));
    for (const QVariant& v : values) u.addBindValue(v);
    if (!Exec(u, error)) return fail();
    if (u.numRowsAffected() != 1) {
      // Changed by someone else since it was read: a revision of our own.
      Rollback();
      return Attempt::kRetry;
    }
    QSqlQuery t(db());
    t.prepare(QStringLiteral("UPDATE revision_texts SET file_text = ? WHERE id = ?"));
    t.addBindValue(Text(row.fileText));
    t.addBindValue(Text(row.id));
    if (!Exec(t, error)) return fail();
    // Follows the + 1 of the statement, so that the copy in memory agrees with the row.
    row.rowVersion = latest->rowVersion + 1;
  } else {
    int next = 1;
    {
      QSqlQuery m(db());
      // One more than the greatest there is, 1 for a number not seen before: after revisions 1, 2
      // and 3 comes 4. Another save may read the same maximum, which the duplicate check below
      // catches.
      m.prepare(QStringLiteral("SELECT MAX(revision) FROM revisions WHERE number = ?"));
      m.addBindValue(Text(record.number));
      if (!Exec(m, error)) return fail();
      if (m.next() && !m.value(0).isNull()) next = m.value(0).toInt() + 1;
    }
    row.revision = next;
    row.rowVersion = 1;
    row.createdAt = row.updatedAt = at.toStdString();
    row.createdBy = row.updatedBy = user_;
    QSqlQuery i(db());
    i.prepare(QStringLiteral(
        "INSERT INTO revisions (id, number, revision, customer, product, quantity, currency,"
        " unit_price, amount, foreign_unit_price, foreign_amount, total_cost, margin, tax_rate,"
        " exchange_rate, offer_date, valid_days, valid_until, status, status_note, sent_on, path,"
        " content_hash, created_at, created_by, updated_at, updated_by, row_version)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)"));
    // Three values, the fifteen figures and nine more make 27 placeholders; row_version is written
    // into the statement as 1.
    QVariantList values{Text(row.id), Text(row.number), QVariant(row.revision)};
    values << FigureValues(row);
    values << QVariant(QtText(NameOf(Status::kDraft))) << Text("") << DayValue(QDate())
           << Text(row.path) << QVariant(hash) << QVariant(at) << Text(user_) << QVariant(at)
           << Text(user_);
    for (const QVariant& v : values) i.addBindValue(v);
    if (!i.exec()) {
      // The transaction has to be ended before anything else is tried: PostgreSQL refuses every
      // further statement in one that has failed.
      if (dialect_.duplicate(i.lastError())) {
        // Another save took this revision first: ours is the next.
        Rollback();
        return Attempt::kRetry;
      }
      error = Failure(i.lastError());
      return fail();
    }
    QSqlQuery t(db());
    // The file text lives in a table of its own, so the lists, which read every latest revision,
    // do not carry it along.
    t.prepare(QStringLiteral("INSERT INTO revision_texts (id, file_text) VALUES (?, ?)"));
    t.addBindValue(Text(row.id));
    t.addBindValue(Text(row.fileText));
    if (!Exec(t, error)) return fail();
    AddHistory(row, std::nullopt, Status::kDraft, QStringLiteral(""), at, error, ok);
    if (!ok) return fail();
    created = true;
    const std::string done = sent ? "本次发出的是第 " : "本次保存为第 ";
    // Tells the user why a new revision appeared. With revision 2 already sent, the note says that
    // 2 stays as it is and that this save became 3. The first revision of a number gets no note.
    if (latest && latest->status != Status::kDraft) {
      note = std::string(CaptionOf(latest->status)) + "的第 " + std::to_string(latest->revision) +
             " 版保持不变，" + done + std::to_string(next) + " 版";
    } else if (latest) {
      // Another's draft, or one of another file, is theirs to replace.
      note = "第 " + std::to_string(latest->revision) + " 版是 " + latest->updatedBy +
             (latest->path == record.path ? std::string() : "（另一文件）") + "的草稿，" + done +
             std::to_string(next) + " 版";
    }
  }
  // Reached from all three branches above, so a sent export also moves on a draft that was merely
  // found again. A revision already sent or decided keeps its status and its first day.
  if (sent && row.status == Status::kDraft) {
    QSqlQuery s(db());
    s.prepare(
        QStringLiteral("UPDATE revisions SET status = ?, sent_on = ?, updated_at = ?,"
                       " updated_by = ?, row_version = row_version + 1 WHERE id = ?"));
    s.addBindValue(QtText(NameOf(Status::kSent)));
    s.addBindValue(Day(*sent));
    s.addBindValue(at);
    s.addBindValue(Text(user_));
    s.addBindValue(Text(row.id));
    if (!Exec(s, error)) return fail();
    AddHistory(row, Status::kDraft, Status::kSent, QStringLiteral(""), at, error, ok);
    if (!ok) return fail();
  }
  // Written in the same transaction as the revision: either both are there or neither is, so a
  // submission found later always stands for a finished record.
  QSqlQuery sub(db());
  sub.prepare(
      QStringLiteral("INSERT INTO submissions (id, revision_id, number, revision, created,"
                     " note) VALUES (?,?,?,?,?,?)"));
  sub.addBindValue(submission);
  sub.addBindValue(Text(row.id));
  sub.addBindValue(Text(row.number));
  sub.addBindValue(row.revision);
  sub.addBindValue(created ? 1 : 0);
  sub.addBindValue(Text(note));
  if (!sub.exec()) {
    // The next attempt finds the other sender's row at its first step and returns that answer, so
    // no revision of its own is made.
    if (dialect_.duplicate(sub.lastError())) {
      // The same record, sent at once by another sender: it is recorded.
      Rollback();
      return Attempt::kRetry;
    }
    error = Failure(sub.lastError());
    return fail();
  }
  // Until this succeeds nothing is recorded; a failed commit is rolled back and reported, and the
  // caller may send the same submission again.
  if (!Commit(error)) return fail();
  result = {row.number, row.revision, row.id, created, note};
  return Attempt::kDone;
}

// Runs TryWrite() until it is done or fails for good. Only a lost race is tried again, and every
// attempt reads the state anew.
std::optional<Recorded> SqlRegister::Write(const Record& record, const std::optional<QDate>& sent,
                                           std::string_view submission, std::string& error) {
  error.clear();
  // Without a submission id the record's own id takes its place, so the same record handed in
  // twice is still recorded once.
  const QString id = submission.empty() ? QtText(record.id) : QtText(submission);
  bool forceNew = false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    Recorded result;
    switch (TryWrite(record, sent, id, forceNew, result, error)) {
      case Attempt::kDone:
        return result;
      case Attempt::kFailed:
        return std::nullopt;
      case Attempt::kRetry:
        // Stays set for the remaining attempts: after a lost race the save no longer tries to
        // replace a draft but takes a revision of its own. The look for the submission comes
        // earlier and is not affected by it.
        forceNew = true;
        error.clear();
        break;
    }
  }
  // Eight lost races in a row end the loop, so a save cannot go on for ever under heavy use.
  error = "报价台账出错：保存 " + record.number + " 时争用太多，请再试一次";
  return std::nullopt;
}

// Changes the status of one revision. Requests that are wrong in themselves are refused before the
// database is asked; then the row is read, checked for a conflict and updated under its row
// version, and the history is written, all in one transaction. A conflict comes back with the
// present state, so that the caller can show it and decide again.
Change SqlRegister::SetStatus(std::string_view id, Status to, std::string_view note,
                              std::int64_t rowVersion, const QDate& day) {
  Change change;
  if (to == Status::kDraft) {
    change.outcome = Outcome::kRefused;
    change.error = "已登记的一版不能改回草稿";
    return change;
  }
  if (to == Status::kLost && note.empty()) {
    change.outcome = Outcome::kRefused;
    change.error = "未中标须写明原因";
    return change;
  }
  // An alias, so a database failure in any call below lands in the result. The outcome then stays
  // as Change sets it by default.
  std::string& error = change.error;
  if (!Begin(error)) return change;
  // Ends the open transaction as well, so it can be returned directly from any place that has one.
  const auto conflictWith = [&change, this](const Record& now) {
    Conflict c{now.updatedBy, now.updatedAt, now.status, now.statusNote, now.rowVersion, {}};
    c.message = "报价 " + now.number + " 第 " + std::to_string(now.revision) + " 版已被 " +
                now.updatedBy + " 于 " + ShortTime(now.updatedAt) + " 改为 " +
                std::string(CaptionOf(now.status)) +
                (now.statusNote.empty() ? std::string() : "（" + now.statusNote + "）");
    change.outcome = Outcome::kConflict;
    change.conflict = std::move(c);
    change.error = change.conflict->message;
    Rollback();
    return change;
  };
  std::optional<Record> row = ReadOne(QStringLiteral("r.id = ?"), {Text(id)}, error);
  if (!row) {
    Rollback();
    // An empty `error` here means that the id is unknown, which is a refusal and not a database
    // failure.
    if (error.empty()) {
      change.outcome = Outcome::kRefused;
      error = "台账里没有这一版";
    }
    return change;
  }
  // A version of 0 or more says which state the caller has seen, and any difference is a conflict.
  // A negative one says that none was given.
  if (rowVersion >= 0 && row->rowVersion != rowVersion) return conflictWith(*row);
  // A decision someone made is changed only by one who has seen it.
  if (rowVersion < 0 && Decided(row->status) && row->updatedBy != user_) return conflictWith(*row);
  // Asking for what already holds succeeds without a write: no history entry, no new row version,
  // and the earlier author stays named.
  if (row->status == to && row->statusNote == note) {
    Rollback();
    change.outcome = Outcome::kDone;
    change.record = std::move(row);
    return change;
  }
  const QString at = Now();
  QSqlQuery u(db());
  u.prepare(
      QStringLiteral("UPDATE revisions SET status = ?, status_note = ?, sent_on = ?,"
                     " updated_at = ?, updated_by = ?, row_version = row_version + 1"
                     " WHERE id = ? AND row_version = ?"));
  // The first day of sending is kept: sent on 1 March and won on the 20th, the row still says 1
  // March. A draft that goes straight to won has no such day.
  const QDate sentOn = row->sentOn.isValid() ? row->sentOn : (to == Status::kSent ? day : QDate());
  u.addBindValue(QtText(NameOf(to)));
  u.addBindValue(Text(note));
  u.addBindValue(DayValue(sentOn));
  u.addBindValue(at);
  u.addBindValue(Text(user_));
  u.addBindValue(Text(id));
  u.addBindValue(static_cast<qlonglong>(row->rowVersion));
  if (!Exec(u, error)) {
    Rollback();
    return change;
  }
  // Someone changed the row between the read and this update. It is read again in a new
  // transaction, so the conflict shows what they made of it and not the state seen before.
  if (u.numRowsAffected() != 1) {
    Rollback();
    std::string unused;
    if (!Begin(error)) return change;
    if (auto now = ReadOne(QStringLiteral("r.id = ?"), {Text(id)}, unused))
      return conflictWith(*now);
    Rollback();
    return change;
  }
  bool ok = true;
  // Called before `row` is changed below, so its status is still the one being left.
  AddHistory(*row, row->status, to, QtText(note), at, error, ok);
  if (!ok || !Commit(error)) {
    Rollback();
    return change;
  }
  // Brings the record in memory to what was just committed, without another read. The raised
  // version is what the caller must give for its next change.
  row->status = to;
  row->statusNote = std::string(note);
  row->sentOn = sentOn;
  row->updatedAt = at.toStdString();
  row->updatedBy = user_;
  row->rowVersion += 1;
  change.outcome = Outcome::kDone;
  change.error.clear();
  change.record = std::move(row);
  return change;
}

// Lists the latest revision of each number that passes the filter. The conditions add up with AND,
// and the values go in by position, so each condition appends its values right where it appends
// its text. File texts are not read.
std::optional<std::vector<Record>> SqlRegister::Latest(const Filter& filter, const QDate& today,
                                                       std::string& error) {
  QString sql =
      QStringLiteral("SELECT %1 FROM revisions r WHERE %2").arg(kListColumns, kLatestOnly);
  QVariantList values;
  // The database narrows, Matches() decides: one rule for both.
  if (!filter.search.empty()) {
    sql += QStringLiteral(
               " AND (r.number %1 ? ESCAPE '\\' OR r.customer %1 ? ESCAPE '\\'"
               " OR r.product %1 ? ESCAPE '\\')")
               .arg(dialect_.like);
    // Three placeholders, one for each column searched, so the same pattern is given three times.
    values << Anywhere(filter.search) << Anywhere(filter.search) << Anywhere(filter.search);
  }
  if (!filter.customer.empty()) {
    sql += QStringLiteral(" AND r.customer %1 ? ESCAPE '\\'").arg(dialect_.like);
    values << Anywhere(filter.customer);
  }
  if (filter.from.isValid()) {
    // Days are stored as year, month, day with leading zeros, so comparing the texts compares the
    // days. A row without an offer date fails either bound and is left out.
    sql += QStringLiteral(" AND r.offer_date >= ?");
    values << Day(filter.from);
  }
  if (filter.to.isValid()) {
    sql += QStringLiteral(" AND r.offer_date <= ?");
    values << Day(filter.to);
  }
  if (filter.shown) {
    const Shown s = *filter.shown;
    // Expired is never stored: such a quotation is still marked sent in the table, so sent rows
    // are fetched and Matches() picks out the expired ones.
    const Status stored = s == Shown::kExpired ? Status::kSent : static_cast<Status>(s);
    sql += QStringLiteral(" AND r.status = ?");
    values << QtText(NameOf(stored));
  }
  if (filter.expiringWithin >= 0) {
    // Both ends count: with 7 days on 2026-12-25 this takes validity from 2026-12-25 to
    // 2027-01-01.
    sql += QStringLiteral(" AND r.status = ? AND r.valid_until >= ? AND r.valid_until <= ?");
    values << QtText(NameOf(Status::kSent)) << Day(today)
           << Day(today.addDays(filter.expiringWithin));
  }
#ifdef KELVORA_SQLITE_ROWS
  // A null handle falls through to the reading by Qt below, which runs the same SQL with the same
  // values.
  if (sqlite3* handle = dialect_.backend == Backend::kSqlite ? SqliteHandle(db()) : nullptr) {
    auto rows = SqliteListRows(handle, sql, values, filter, today, error);
    if (rows) SortForLists(*rows);
    return rows;
  }
#endif
  QSqlQuery q(db());
  // The rows are walked once from first to last, so the driver need not keep those already passed.
  q.setForwardOnly(true);
  q.prepare(sql);
  for (const QVariant& v : values) q.addBindValue(v);
  if (!Exec(q, error)) return std::nullopt;
  std::vector<Record> rows;
  while (q.next()) {
    Record r = ReadRow(q, false);
    if (Matches(r, filter, today)) rows.push_back(std::move(r));
  }
  // next() ends the loop on a failure too; this keeps half a list from being returned as a whole
  // one.
  if (q.lastError().isValid()) {
    error = Failure(q.lastError());
    return std::nullopt;
  }
  // Sorted here: the database would sort through a temporary tree, or
  // read the rows in the index's order, a page at a time.
  SortForLists(rows);
  return rows;
}

// Adds up the rows of Latest(), so the totals follow the same filter and the same rule for expired
// as the list beside them.
std::optional<std::vector<StatusTotal>> SqlRegister::Totals(const Filter& filter,
                                                            const QDate& today,
                                                            std::string& error) {
  const auto rows = Latest(filter, today, error);
  if (!rows) return std::nullopt;
  std::vector<StatusTotal> totals;
  // One total for each status, also for those without a quotation, which stay at zero.
  for (const StatusName& name : kStatusNames) totals.push_back({name.shown, 0, 0});
  for (const Record& r : *rows) {
    // The status serves as an index into the totals, which needs kStatusNames to be in the order
    // of Shown's values.
    StatusTotal& t = totals[static_cast<std::size_t>(ShownOn(r, today))];
    ++t.count;
    // A quotation without an amount is counted but adds nothing to the sum.
    t.amount += r.amount.value_or(0);
  }
  return totals;
}

// The same condition as the one for `expiringWithin` in Latest(), counted by the database instead
// of read; a change to one belongs in the other. With 0 days only what ends today counts.
std::optional<int> SqlRegister::ExpiringCount(int days, const QDate& today, std::string& error) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM revisions r WHERE %1 AND r.status = ? AND"
                           " r.valid_until >= ? AND r.valid_until <= ?")
                .arg(kLatestOnly));
  q.addBindValue(QtText(NameOf(Status::kSent)));
  q.addBindValue(Day(today));
  q.addBindValue(Day(today.addDays(days)));
  if (!Exec(q, error) || !q.next()) return std::nullopt;
  return q.value(0).toInt();
}

// All revisions of a number, the oldest first, each with its file text. An unknown number gives an
// empty list, not a failure.
std::optional<std::vector<Record>> SqlRegister::Revisions(std::string_view number,
                                                          std::string& error) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral("SELECT %1, t.file_text FROM revisions r LEFT JOIN revision_texts t"
                           " ON t.id = r.id WHERE r.number = ? ORDER BY r.revision")
                .arg(kColumns));
  q.addBindValue(Text(number));
  if (!Exec(q, error)) return std::nullopt;
  std::vector<Record> rows;
  while (q.next()) {
    rows.push_back(ReadRow(q, true));
    rows.back().fileText = q.value(27).toString().toStdString();
  }
  return rows;
}

std::optional<Record> SqlRegister::Revision(std::string_view id, std::string& error) {
  error.clear();
  auto r = ReadOne(QStringLiteral("r.id = ?"), {Text(id)}, error);
  // Here an id that is not there is an error with a text; LatestOf() leaves `error` empty in that
  // case, since a number without a revision is an ordinary answer.
  if (!r && error.empty()) error = "台账里没有这一版";
  return r;
}

std::optional<Record> SqlRegister::LatestOf(std::string_view number, std::string& error) {
  error.clear();
  return ReadOne(QStringLiteral("r.number = ? AND ") + kLatestOnly, {Text(number)}, error);
}

std::optional<std::vector<HistoryEntry>> SqlRegister::History(std::string_view number,
                                                              std::string& error) {
  QSqlQuery q(db());
  q.prepare(
      QStringLiteral("SELECT revision_id, revision, from_status, to_status, at, by_user,"
                     " note FROM status_history WHERE number = ? ORDER BY seq"));
  q.addBindValue(Text(number));
  if (!Exec(q, error)) return std::nullopt;
  std::vector<HistoryEntry> entries;
  while (q.next()) {
    HistoryEntry e;
    e.revisionId = q.value(0).toString().toStdString();
    e.revision = q.value(1).toInt();
    if (!q.value(2).isNull()) e.from = StoredStatus(q.value(2));
    e.to = StoredStatus(q.value(3));
    e.at = q.value(4).toString().toStdString();
    e.by = q.value(5).toString().toStdString();
    e.note = q.value(6).toString().toStdString();
    entries.push_back(std::move(e));
  }
  return entries;
}

// A role's name as SQL may hold it: a plain lower-case identifier.
bool PlainIdentifier(std::string_view name) {
  // At most 63 characters, the longest name PostgreSQL keeps by default. A role cannot be bound as
  // a parameter and is written into the statements as text, so quotes and blanks must not get
  // through: sales_2 passes, Sales and 2sales do not.
  static const QRegularExpression shape(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
  return shape.match(QtText(name)).hasMatch();
}

}  // namespace

// Takes the connection text apart, picks the dialect and opens the matching database. Null with
// the reason in `error` when any step fails; the half-opened register is then destroyed, which
// closes its connection. `notice` is filled only when a damaged file was set aside and the opening
// still goes on.
std::unique_ptr<Register> Register::Open(std::string_view connection, std::string& error,
                                         std::string* notice, const Waits& waits) {
  error.clear();
  if (notice) notice->clear();
  const Connection c = ParseConnection(connection);
  auto r = std::make_unique<SqlRegister>(DialectOf(c.backend), waits);
  if (!QSqlDatabase::isDriverAvailable(DialectOf(c.backend).driver)) {
    error = "报价台账无法使用：缺少数据库驱动 " + DialectOf(c.backend).driver.toStdString();
    return nullptr;
  }
  const bool ok = c.backend == Backend::kSqlite ? r->OpenSqlite(c.target, error, notice)
                                                : r->OpenPostgres(c.target, error);
  if (!ok) return nullptr;
  return r;
}

// Prepares a PostgreSQL register: makes the two roles and the schema as the connecting user, then
// opens the register as the owner, so that Migrate() creates the tables in the owner's name, and
// last grants the sales role its rights. Roles and a schema already there are left as they are, so
// it may be run again.
bool Register::SetUp(std::string_view connection, std::string_view ownerRole,
                     std::string_view salesRole, std::string& error) {
  const Connection c = ParseConnection(connection);
  if (c.backend != Backend::kPostgres) {
    error = "只有 PostgreSQL 的台账需要设置角色";
    return false;
  }
  if (!PlainIdentifier(ownerRole) || !PlainIdentifier(salesRole) || ownerRole == salesRole) {
    error = "角色名须是两个不同的小写标识符（字母、数字、下划线）";
    return false;
  }
  const QString owner = QtText(ownerRole);
  const QString sales = QtText(salesRole);
  const QString schema = QString::fromLatin1(kPostgresSchema);
  QString name;
  bool ok = false;
  {
    // This block ends before removeDatabase() below, and the one around the query ends before the
    // connection is closed, so that no handle is left when the connection is removed.
    QSqlDatabase d =
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name = ConnectionName("setup"));
    d.setConnectOptions(QStringLiteral("connect_timeout=5 ") + QtText(c.target));
    if (!d.open()) {
      error = "报价台账连不上：" + d.lastError().databaseText().trimmed().toStdString();
    } else {
      ok = true;
      {
        QSqlQuery q(d);
        const auto run = [&q, &error](const QString& sql) {
          if (q.exec(sql)) return true;
          error = "报价台账设置失败：" + q.lastError().databaseText().trimmed().toStdString();
          return false;
        };
        const auto roleExists = [&q](const QString& role) {
          q.prepare(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"));
          q.addBindValue(role);
          return q.exec() && q.next();
        };
        for (const QString& role : {owner, sales}) {
          // NOLOGIN: nobody connects as these roles; a user gets their rights by being made a
          // member.
          if (ok && !roleExists(role)) ok = run(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
        }
        // The schema is made as the owner, whom the one setting up must be.
        q.prepare(QStringLiteral("SELECT pg_has_role(current_user, ?, 'MEMBER')"));
        q.addBindValue(owner);
        // PostgreSQL lets a user create a schema for another role, or act as that role, only as
        // its member, so membership comes before both.
        if (ok && !(q.exec() && q.next() && q.value(0).toBool()))
          ok = run(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(owner));
        q.exec(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = '%1'").arg(schema));
        if (ok && !q.next())
          ok = run(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(schema, owner));
      }
      d.close();
      if (ok) {
        // The schema made by the owner, as a register opened by it makes it.
        const std::string options = c.target + " options='-c role=" + std::string(ownerRole) + "'";
        std::string unused;
        auto opened = Open(options, error, &unused);
        ok = opened != nullptr;
        if (ok) {
          // Open() makes nothing but SqlRegister objects, which is what allows this cast.
          auto* sql = static_cast<SqlRegister*>(opened.get());
          QSqlQuery g(sql->db());
          for (const QString& grant : SalesGrants(sales)) {
            if (!g.exec(grant)) {
              error = "报价台账设置失败：" + g.lastError().databaseText().trimmed().toStdString();
              ok = false;
              break;
            }
          }
        }
      }
      if (ok) error.clear();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

// Adds a role for prices to the set-up with two roles, which runs first because the grants need
// its tables. Then the role is created on the plain connection, and its rights are granted on
// another one opened as the owner.
bool Register::SetUp(std::string_view connection, std::string_view ownerRole,
                     std::string_view salesRole, std::string_view priceRole, std::string& error) {
  if (!PlainIdentifier(priceRole) || priceRole == ownerRole || priceRole == salesRole) {
    error = "价格角色名须是与所有者、销售角色不同的小写标识符（字母、数字、下划线）";
    return false;
  }
  if (!SetUp(connection, ownerRole, salesRole, error)) return false;
  const Connection c = ParseConnection(connection);
  bool ok = false;
  {
    // As the one setting up, who may create roles; then as the owner, who
    // grants on the tables.
    std::unique_ptr<Register> admin = Open(c.target, error);
    if (!admin) return false;
    auto* sql = static_cast<SqlRegister*>(admin.get());
    QSqlQuery q(sql->db());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"));
    q.addBindValue(QtText(priceRole));
    if (!q.exec()) {
      error = "报价台账设置失败：" + q.lastError().databaseText().trimmed().toStdString();
      return false;
    }
    // Created only when missing, so a later run leaves an existing role as it is.
    if (!q.next() && !q.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(QtText(priceRole)))) {
      error = "报价台账设置失败：" + q.lastError().databaseText().trimmed().toStdString();
      return false;
    }
  }
  {
    const std::string options = c.target + " options='-c role=" + std::string(ownerRole) + "'";
    std::unique_ptr<Register> owner = Open(options, error);
    if (!owner) return false;
    auto* sql = static_cast<SqlRegister*>(owner.get());
    QSqlQuery g(sql->db());
    ok = true;
    for (const QString& grant : PriceGrants(QtText(priceRole))) {
      // The first grant that fails ends the loop and its reason is returned; those before it have
      // already taken effect.
      if (!g.exec(grant)) {
        error = "报价台账设置失败：" + g.lastError().databaseText().trimmed().toStdString();
        ok = false;
        break;
      }
    }
  }
  if (ok) error.clear();
  return ok;
}

bool ListsReadSqliteItself() {
#ifdef KELVORA_SQLITE_ROWS
  // False until a first connection has loaded SQLite, even where the lists will read it directly
  // later, so ask after a register has been opened.
  return LoadedSqlite() != nullptr;
#else
  return false;
#endif
}

}  // namespace kelvora::ledger
