/*
 * Holds the SQL and driver settings of SQLite and PostgreSQL as two constant tables, from which
 * DialectOf picks one by backend. Both schemas come from the same table statements with only the
 * key and number types filled in, so a column added there reaches both. A migration list takes the
 * schema one version up, from 0 to 1 or from 1 to 2, and an empty list means there is no further
 * step. Triggers in the database itself keep prices from being changed. The grants are for
 * PostgreSQL alone and name tables and a sequence that the migrations must have created first.
 */
#include "register/dialect.h"

#include <QSqlError>

namespace kelvora::ledger {
namespace {

// Version 1, with the type of a counted key and of a 64-bit number.
QStringList SchemaOne(const QString& serialKey, const QString& big) {
  // The order matters: revisions comes before the tables that refer to it. QString::arg fills the
  // lowest marker present, so a single argument replaces every %2 in a text that has no %1. The
  // version row starts at 0, and raising it is not among these statements.
  return {
      QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
      QStringLiteral("INSERT INTO schema_version (version) VALUES (0)"),
      QStringLiteral("CREATE TABLE revisions ("
                     " id TEXT PRIMARY KEY, number TEXT NOT NULL, revision INTEGER NOT NULL,"
                     " customer TEXT NOT NULL, product TEXT NOT NULL, quantity %2 NOT NULL,"
                     " currency TEXT NOT NULL, unit_price %2, amount %2, foreign_unit_price %2,"
                     " foreign_amount %2, total_cost TEXT NOT NULL, margin TEXT NOT NULL,"
                     " tax_rate TEXT NOT NULL, exchange_rate TEXT NOT NULL,"
                     " offer_date TEXT NOT NULL, valid_days INTEGER NOT NULL,"
                     " valid_until TEXT NOT NULL, status TEXT NOT NULL,"
                     " status_note TEXT NOT NULL, sent_on TEXT, path TEXT NOT NULL,"
                     " content_hash TEXT NOT NULL, created_at TEXT NOT NULL,"
                     " created_by TEXT NOT NULL, updated_at TEXT NOT NULL,"
                     " updated_by TEXT NOT NULL, row_version %2 NOT NULL,"
                     " UNIQUE (number, revision))")
          .arg(big),
      QStringLiteral("CREATE INDEX revisions_valid_until ON revisions (status, valid_until)"),
      // The file texts apart, so that the lists read a small table.
      QStringLiteral("CREATE TABLE revision_texts (id TEXT PRIMARY KEY REFERENCES revisions (id),"
                     " file_text TEXT NOT NULL)"),
      QStringLiteral("CREATE TABLE status_history (seq %1, revision_id TEXT NOT NULL"
                     " REFERENCES revisions (id), number TEXT NOT NULL, revision INTEGER NOT NULL,"
                     " from_status TEXT, to_status TEXT NOT NULL, at TEXT NOT NULL,"
                     " by_user TEXT NOT NULL, note TEXT NOT NULL)")
          .arg(serialKey),
      QStringLiteral("CREATE INDEX status_history_number ON status_history (number, seq)"),
      // What each record of an outbox became, so a record sent twice is
      // recorded once.
      QStringLiteral("CREATE TABLE submissions (id TEXT PRIMARY KEY, revision_id TEXT NOT NULL,"
                     " number TEXT NOT NULL, revision INTEGER NOT NULL, created INTEGER NOT NULL,"
                     " note TEXT NOT NULL)"),
  };
}

// Version 2: the price list. A price is never changed nor removed: a new
// price is a new row from its day, and an item's type has one price a day.
QStringList PricesTable(const QString& serialKey) {
  // Uniqueness goes by type_key, not by the type as written, so two spellings with the same key
  // clash on the same day.
  return {
      QStringLiteral("CREATE TABLE prices (seq %1, item TEXT NOT NULL, type TEXT NOT NULL,"
                     " type_key TEXT NOT NULL, unit TEXT NOT NULL, price TEXT NOT NULL,"
                     " effective_from TEXT NOT NULL, source TEXT NOT NULL,"
                     " created_at TEXT NOT NULL, created_by TEXT NOT NULL,"
                     " UNIQUE (item, type_key, effective_from))")
          .arg(serialKey),
  };
}

QStringList SqliteMigration(int from) {
  if (from == 0)
    return SchemaOne(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                     QStringLiteral("INTEGER"));
  if (from == 1) {
    QStringList steps = PricesTable(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    for (const QString& change : {QStringLiteral("UPDATE"), QStringLiteral("DELETE")}) {
      // A SQLite trigger covers one kind of event, so there are two, prices_no_update and
      // prices_no_delete. The message goes between single quotes as it stands and must therefore
      // contain no apostrophe.
      steps << QStringLiteral(
                   "CREATE TRIGGER prices_no_%1 BEFORE %2 ON prices BEGIN"
                   " SELECT RAISE(ABORT, '%3'); END")
                   .arg(change.toLower(), change, QString::fromUtf8(kPriceKept));
    }
    return steps;
  }
  return {};
}

QStringList PostgresMigration(int from) {
  if (from == 0)
    return SchemaOne(QStringLiteral("BIGSERIAL PRIMARY KEY"), QStringLiteral("BIGINT"));
  // The function must exist before the triggers that call it. Row triggers do not fire on
  // TRUNCATE, which is why that has a statement trigger of its own. RAISE reads a percent sign as
  // a placeholder, so the message must not contain one.
  if (from == 1) {
    // The owner included: the table's rights would not hold the owner back.
    return PricesTable(QStringLiteral("BIGSERIAL PRIMARY KEY"))
           << QStringLiteral(
                  "CREATE FUNCTION prices_kept() RETURNS trigger LANGUAGE plpgsql AS"
                  " $$ BEGIN RAISE EXCEPTION '%1'; END $$")
                  .arg(QString::fromUtf8(kPriceKept))
           << QStringLiteral(
                  "CREATE TRIGGER prices_kept BEFORE UPDATE OR DELETE ON prices"
                  " FOR EACH ROW EXECUTE FUNCTION prices_kept()")
           << QStringLiteral(
                  "CREATE TRIGGER prices_kept_truncate BEFORE TRUNCATE ON prices"
                  " FOR EACH STATEMENT EXECUTE FUNCTION prices_kept()");
  }
  return {};
}

bool SqliteDuplicate(const QSqlError& error) {
  return error.databaseText().contains(QStringLiteral("UNIQUE constraint failed")) ||
         error.nativeErrorCode() == QStringLiteral("2067") ||
         error.nativeErrorCode() == QStringLiteral("1555");
}

// Goes by the code alone, since the server's message text depends on its language setting.
bool PostgresDuplicate(const QSqlError& error) {
  return error.nativeErrorCode() == QStringLiteral("23505");
}

// PostgreSQL's LIKE minds upper and lower case, so it needs ILIKE; SQLite's LIKE already ignores
// case, but for ASCII letters only.
const Dialect kSqlite{Backend::kSqlite,       QStringLiteral("QSQLITE"),
                      SqliteMigration,        QStringLiteral("BEGIN IMMEDIATE"),
                      QStringLiteral("LIKE"), SqliteDuplicate};
const Dialect kPostgres{Backend::kPostgres,      QStringLiteral("QPSQL"), PostgresMigration,
                        QStringLiteral("BEGIN"), QStringLiteral("ILIKE"), PostgresDuplicate};

}  // namespace

// The reference stays valid for the whole run. Both tables are built at program start, so static
// initialisers in other files must not call this.
const Dialect& DialectOf(Backend backend) {
  return backend == Backend::kSqlite ? kSqlite : kPostgres;
}

// PostgreSQL names a serial column's sequence after table and column, here prices_seq_seq. Without
// the right to use it an INSERT would fail, as the key is drawn from it.
QStringList PriceGrants(const QString& price) {
  const QString schema = QString::fromLatin1(kPostgresSchema);
  return {
      QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, price),
      QStringLiteral("GRANT SELECT ON %1.schema_version, %1.prices TO %2").arg(schema, price),
      QStringLiteral("GRANT INSERT ON %1.prices TO %2").arg(schema, price),
      QStringLiteral("GRANT USAGE ON SEQUENCE %1.prices_seq_seq TO %2").arg(schema, price),
  };
}

// No DELETE is granted, and prices can only be read. ALL TABLES covers the tables that exist when
// the grant runs, so a table from a later migration needs the grants run again.
QStringList SalesGrants(const QString& sales) {
  const QString schema = QString::fromLatin1(kPostgresSchema);
  return {
      QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, sales),
      QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, sales),
      QStringLiteral("GRANT INSERT, UPDATE ON %1.revisions, %1.revision_texts TO %2")
          .arg(schema, sales),
      QStringLiteral("GRANT INSERT ON %1.status_history, %1.submissions TO %2").arg(schema, sales),
      QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, sales),
  };
}

}  // namespace kelvora::ledger
