#pragma once

// The price list's CSV file (prices/price_csv.h) read from the disk, for
// the window and kelvora-quote alike.

#include <string>

#include "prices/price_csv.h"

class QDate;

namespace kelvora::quotation {

// Larger price list files are refused.
inline constexpr long long kMaxPriceFileBytes = 64LL * 1024 * 1024;

// Reads the regular file at `path` (UTF-8) as a price list. False, with
// `error` naming the file and the reason ("价格表 p.csv：…"), when it
// cannot be read or is no price list; otherwise `read` holds the rows
// taken and those refused.
bool ReadPriceFile(const std::string& path, prices::PriceImport& read, std::string& error);

// The price list's day of a valid date.
prices::Day DayOf(const QDate& date);

// "价格表 p.csv：REASON"
std::string PriceFileError(std::string_view file, std::string_view reason);

}  // namespace kelvora::quotation
