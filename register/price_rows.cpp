/*
 * Moves prices between the table `prices` and the price types in memory. The read gives the whole
 * list or a reason: one row that cannot be understood stops it, so a list with gaps is never
 * returned. The insert first checks every row, and looks for repeats among them, without touching
 * the database; it then writes them all in one transaction and rolls back at the first failure. It
 * begins that transaction itself, so the caller must not hold one open on the same connection.
 * Both leave the reason for a failure in `error`.
 */
#include "register/price_rows.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <map>
#include <tuple>

namespace kelvora::ledger {
namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// Never NULL, which an empty QString would bind as.
QVariant Text(std::string_view text) {
  return text.empty() ? QVariant(QStringLiteral("")) : QVariant(Q(text));
}

std::string Failure(const QSqlError& e) {
  QString text = e.databaseText().trimmed();
  if (text.isEmpty()) text = e.text().trimmed();
  return "报价台账出错：" + text.toStdString();
}

}  // namespace

std::optional<prices::PriceList> ReadPriceRows(const QSqlDatabase& db, std::string& error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // The columns are read by position below, from 0 for seq to 6 for source, so a change of their
  // order here must be made there too.
  if (!q.exec(QStringLiteral("SELECT seq, item, type, unit, price, effective_from, source"
                             " FROM prices ORDER BY seq"))) {
    error = Failure(q.lastError());
    return std::nullopt;
  }
  prices::PriceList list;
  while (q.next()) {
    prices::PriceRow row;
    const auto item = prices::ItemNamed(q.value(1).toString().toStdString());
    const auto day = prices::ReadDay(q.value(5).toString().toStdString());
    row.type = q.value(2).toString().toStdString();
    row.unit = q.value(3).toString().toStdString();
    row.price = q.value(4).toString().toStdString();
    row.source = q.value(6).toString().toStdString();
    // Only what this program wrote is read; a row written past it is said.
    if (!item || !day || !prices::PriceRefusal(row.price).empty()) {
      error = "报价台账的价格表第 " + q.value(0).toString().toStdString() + " 条无法读出";
      return std::nullopt;
    }
    row.item = *item;
    row.from = *day;
    list.Add(std::move(row));
  }
  // next() returns false at the end and on a failure alike; without this check a list cut short
  // would pass for the whole one.
  if (q.lastError().isValid()) {
    error = Failure(q.lastError());
    return std::nullopt;
  }
  return list;
}

bool InsertPriceRows(const QSqlDatabase& db, const Dialect& dialect, const std::string& user,
                     const std::vector<prices::PriceRow>& rows, std::string& error) {
  error.clear();
  // Each row checked, and a row repeated among them named, before the
  // database is asked.
  std::map<std::tuple<int, std::string, int>, std::size_t> seen;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const prices::PriceRow& row = rows[i];
    const std::string key = prices::TypeKey(row.type);
    if (key.empty()) {
      error = "价格表：" + prices::ItemName(row.item) + " 的价格没有规格";
      return false;
    }
    if (const std::string why = prices::PriceRefusal(row.price); !why.empty()) {
      error = "价格表：" + PriceName(row) + " 的" + why;
      return false;
    }
    if (!row.from.ok()) {
      error = "价格表：" + prices::ItemName(row.item) + " " + key + " 的生效日期不是日期";
      return false;
    }
    // The day as a count from 1970-01-01, so that 1970-01-02 gives 1: a plain number that the map
    // can order.
    const auto dayKey =
        static_cast<int>(std::chrono::sys_days(row.from).time_since_epoch().count());
    // The key holds TypeKey()'s text, not the type as written, so two spellings with the same key,
    // item and day count as one row given twice.
    if (!seen.emplace(std::tuple(static_cast<int>(row.item), key, dayKey), i).second) {
      error = "价格表：" + PriceName(row) + " 的单价给出了两次";
      return false;
    }
  }
  QSqlQuery q(db);
  // The text is taken from the error before ROLLBACK runs, since that statement replaces the last
  // error of `q`.
  const auto fail = [&q, &error](const QSqlError& e) {
    error = Failure(e);
    q.exec(QStringLiteral("ROLLBACK"));
    return false;
  };
  if (!q.exec(dialect.begin)) {
    error = Failure(q.lastError());
    return false;
  }
  const QDateTime now = QDateTime::currentDateTime();
  const QString at = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
  QSqlQuery insert(db);
  insert.prepare(
      QStringLiteral("INSERT INTO prices (item, type, type_key, unit, price, effective_from,"
                     " source, created_at, created_by) VALUES (?,?,?,?,?,?,?,?,?)"));
  for (const prices::PriceRow& row : rows) {
    insert.bindValue(0, Text(prices::ItemName(row.item)));
    insert.bindValue(1, Text(row.type));
    insert.bindValue(2, Text(prices::TypeKey(row.type)));
    insert.bindValue(3, Text(row.unit));
    insert.bindValue(4, Text(row.price));
    insert.bindValue(5, Text(prices::DayText(row.from)));
    insert.bindValue(6, Text(row.source));
    insert.bindValue(7, at);
    insert.bindValue(8, Text(user));
    if (!insert.exec()) {
      const QSqlError e = insert.lastError();
      insert.finish();
      // A row already in the table refuses the whole batch: the rows inserted before it are rolled
      // back with it, and the message names the one that clashed.
      if (dialect.duplicate(e)) {
        q.exec(QStringLiteral("ROLLBACK"));
        error = "价格表中已有 " + PriceName(row) + " 的单价：价格不改写，新价格请用新的生效日期";
        return false;
      }
      return fail(e);
    }
  }
  insert.finish();
  if (!q.exec(QStringLiteral("COMMIT"))) return fail(q.lastError());
  return true;
}

}  // namespace kelvora::ledger
