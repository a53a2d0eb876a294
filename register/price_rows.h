#pragma once

// The register's price list on its connection: the table `prices` of
// schema version 2, read whole into a prices::PriceList and added to in
// one transaction. Its rows are never updated nor deleted (the database
// refuses both).

#include <QSqlDatabase>

#include <optional>
#include <string>
#include <vector>

#include "prices/price_list.h"
#include "register/dialect.h"

namespace kelvora::ledger {

std::optional<prices::PriceList> ReadPriceRows(const QSqlDatabase& db, std::string& error);

// Adds `rows` as `user`, all or none.
bool InsertPriceRows(const QSqlDatabase& db, const Dialect& dialect, const std::string& user,
                     const std::vector<prices::PriceRow>& rows, std::string& error);

}  // namespace kelvora::ledger
