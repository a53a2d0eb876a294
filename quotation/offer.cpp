#include "quotation/offer.h"

#include <QDateTime>
#include <QString>

#include "sheet/fields.h"

namespace kelvora::quotation {
namespace {

// Counts characters as the window does (UTF-16 units), so that what one
// program writes the other reads.
qsizetype Length(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size();
}

// The value of a whole number of digits alone (no sign, no blanks), or -1
// beyond `max` or for anything else.
std::int64_t Digits(std::string_view text, std::int64_t max) {
  if (text.empty()) return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > max) return -1;
  }
  return value;
}

}  // namespace

const OfferKey* OfferKeyNamed(std::string_view name) {
  for (const OfferKey& key : kOfferKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

std::string RefusalOf(const OfferKey& key, std::string_view text) {
  if (Length(text) > kMaxFieldLength) {
    return std::string(key.name) + " 长于 " + std::to_string(kMaxFieldLength) + " 个字符";
  }
  if (key.max != 0) {
    const std::int64_t value = Digits(text, key.max);
    if (value < key.min) {
      return std::string(key.name) + " 须是 " + std::to_string(key.min) + " 到 " +
             std::to_string(key.max) + " 的整数";
    }
  }
  return {};
}

bool SetOfferText(Offer& offer, std::string_view key, std::string_view text, std::string& reason) {
  const OfferKey* found = OfferKeyNamed(key);
  if (!found) {
    reason = "没有 " + std::string(key) + " 这一项";
    return false;
  }
  std::string refusal = RefusalOf(*found, text);
  if (!refusal.empty()) {
    reason = std::move(refusal);
    return false;
  }
  offer.*found->member = std::string(text);
  return true;
}

std::int64_t WholeValue(std::string_view checkedText) {
  return Digits(checkedText, INT64_MAX / 10);
}

Offer NewOffer(const QDateTime& now) {
  Offer offer;
  offer.number = now.toString(QStringLiteral("yyyyMMdd-HHmm")).toStdString();
  return offer;
}

}  // namespace kelvora::quotation
