/*
 * Loads a price list in one pass of open, bounded read, size check and parse, where a failure at
 * any step is worded by PriceFileError and the caller's result is assigned only after the last
 * check.
 */
#include "quotation/price_file.h"

#include <QDate>
#include <QFile>

#include "quotation/system_files.h"

namespace kelvora::quotation {

// An invalid QDate has month 0 and day 0, which chrono does not count as valid, so callers check
// the date first.
prices::Day DayOf(const QDate& date) {
  return prices::Day{std::chrono::year(date.year()),
                     std::chrono::month(static_cast<unsigned>(date.month())),
                     std::chrono::day(static_cast<unsigned>(date.day()))};
}

std::string PriceFileError(std::string_view file, std::string_view reason) {
  return "价格表 " + std::string(file) + "：" + std::string(reason);
}

bool ReadPriceFile(const std::string& path, prices::PriceImport& read, std::string& error) {
  QFile file(QString::fromStdString(path));
  std::string reason;
  if (!OpenRegularFile(file, reason)) {
    error = PriceFileError(path, reason);
    return false;
  }
  // One byte past the limit tells a file of exactly 67108864 bytes, which passes, from a larger
  // one, without reading the larger one whole.
  const QByteArray bytes = file.read(kMaxPriceFileBytes + 1);
  // An empty array comes back both for an empty file and for a failed read; only error() tells
  // them apart.
  if (file.error() != QFileDevice::NoError) {
    error = PriceFileError(path, "无法读取（" + file.errorString().toStdString() + "）");
    return false;
  }
  if (bytes.size() > kMaxPriceFileBytes) {
    error = PriceFileError(path, "文件大于 64 MiB");
    return false;
  }
  prices::PriceImport parsed =
      prices::ReadPriceCsv({bytes.constData(), static_cast<std::size_t>(bytes.size())});
  if (!parsed.failure.empty()) {
    error = PriceFileError(path, parsed.failure);
    return false;
  }
  read = std::move(parsed);
  return true;
}

}  // namespace kelvora::quotation
