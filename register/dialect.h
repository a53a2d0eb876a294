#pragma once

// What differs between SQLite and PostgreSQL, in one place: the driver, the
// schema's statements, how a writing transaction begins, how a refused
// duplicate is recognised, the case-blind comparison.

#include <QString>
#include <QStringList>

#include <vector>

#include "register/quotation_register.h"

class QSqlError;

namespace kelvora::ledger {

struct Dialect {
  Backend backend;
  QString driver;
  // The statements that bring a schema of version `from` to `from` + 1.
  QStringList (*migration)(int from);
  // Begins a transaction that writes: SQLite takes its write lock at once,
  // so two writers queue on the busy timeout instead of failing midway.
  QString begin;
  QString like;  // LIKE, or ILIKE
  // The row was refused as a duplicate of a unique key.
  bool (*duplicate)(const QSqlError& error);
};

const Dialect& DialectOf(Backend backend);

// PostgreSQL: the schema the tables live in.
inline constexpr const char* kPostgresSchema = "kelvora";

// The statements that give `sales` what a salesman may do (read, add,
// change status) and nothing else.
QStringList SalesGrants(const QString& sales);

// The statements that give `price` what keeping the price list takes: read
// it and add to it (never change or remove a price), nothing else.
QStringList PriceGrants(const QString& price);

// What the database says when a price would be changed or removed.
inline constexpr const char* kPriceKept = "价格表的价格不能改写或删除：新价格请按新的生效日期添加";

}  // namespace kelvora::ledger
