#pragma once

// kelvora-quote and the register's price list: filling from it, importing
// a CSV file into it (checked, written only with --apply), exporting it on
// a day, and the re-costing preview of the open quotations.

#include <QDate>

#include <iosfwd>
#include <optional>
#include <string>

#include "prices/price_list.h"

namespace kelvora::quote {

// The register's price list; nothing, said on `err`, when it cannot be read.
std::optional<prices::PriceList> RegisterPrices(const std::string& connection, std::ostream& err);

// Checks the price list file `path` against the register's list: every
// refused row (of the file, or a type and day the register has a price of)
// is one line on `err`; with `apply` the other rows are added, all in one
// transaction. An exit status: 1 when a row was refused or nothing could
// be written.
int ImportPrices(const std::string& connection, const std::string& path, bool apply,
                 std::ostream& out, std::ostream& err);

// The register's list on `day` as a CSV file (WritePriceCsv) on `out`.
int ExportPrices(const std::string& connection, prices::Day day, std::ostream& out,
                 std::ostream& err);

// The re-costing preview of the register's open quotations (drafts and
// sent ones not expired on `today`) from its price list on `day`, in the
// format (text, csv, json); nothing is written.
int RecostReport(const std::string& connection, prices::Day day, double floor,
                 const std::string& format, const QDate& today, std::ostream& out,
                 std::ostream& err);

}  // namespace kelvora::quote
