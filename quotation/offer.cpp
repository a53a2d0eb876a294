#include "quotation/offer.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <algorithm>

#include "calc/numeric_text.h"
#include "quotation/qt_text.h"
#include "quotation/refusals.h"
#include "sheet/fields.h"

namespace kelvora::quotation {
namespace {

// Counts characters as the window does (UTF-16 units), so that what one
// program writes the other reads.
qsizetype Length(std::string_view text) {
  return QtText(text).size();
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

// 2026-12-25: exactly ten characters, a day of the calendar.
QDate Day(std::string_view text) {
  if (text.size() != 10) return {};
  return QDate::fromString(QtText(text), Qt::ISODate);
}

}  // namespace

std::string LineRefusal(std::size_t index, std::string_view refusal) {
  return "lines 第 " + std::to_string(index + 1) + " 行的 " + std::string(refusal);
}

const OfferKey* OfferKeyNamed(std::string_view name) {
  for (const OfferKey& key : kOfferKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

const LineKey* LineKeyNamed(std::string_view name) {
  for (const LineKey& key : kLineKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

std::string RefusalOf(const OfferKey& key, std::string_view text) {
  if (Length(text) > kMaxFieldLength) return TooLong(key.name, kMaxFieldLength);
  if (key.max != 0 && Digits(text, key.max) < key.min) {
    return NotWholeNumberIn(key.name, key.min, key.max);
  }
  // A day, or none: an offer made before offers kept their day.
  if (key.day && !text.empty() && !Day(text).isValid()) return NotADate(key.name);
  if (!key.choices.empty() &&
      std::find(key.choices.begin(), key.choices.end(), text) == key.choices.end()) {
    std::string choices;
    for (std::size_t i = 0; i < key.choices.size(); ++i) {
      if (i > 0) choices += i + 1 == key.choices.size() ? " 或 " : "、";
      choices.append(key.choices[i]);
    }
    return NotOneOf(key.name, choices);
  }
  return {};
}

std::string RefusalOf(const LineKey& key, std::string_view text) {
  if (Length(text) > kMaxFieldLength) return TooLong(key.name, kMaxFieldLength);
  if (key.max != 0 && Digits(text, key.max) < 1) return NotWholeNumberIn(key.name, 1, key.max);
  if (key.price && !(key.optional && text.empty()) && !ReadWholeNumber(text)) {
    return NotANumber(key.name);
  }
  return {};
}

namespace {

// Sets the text of `found`, a key of the offer or of one of its lines;
// false, with the reason and nothing changed, for an unknown key (`key`)
// or a refused text.
template <typename Holder, typename Key>
bool SetKeyed(Holder& holder, const Key* found, std::string_view key, std::string_view text,
              std::string& reason) {
  if (!found) {
    reason = NoSuchKey(key);
    return false;
  }
  std::string refusal = RefusalOf(*found, text);
  if (!refusal.empty()) {
    reason = std::move(refusal);
    return false;
  }
  holder.*found->member = std::string(text);
  return true;
}

}  // namespace

bool SetOfferText(Offer& offer, std::string_view key, std::string_view text, std::string& reason) {
  return SetKeyed(offer, OfferKeyNamed(key), key, text, reason);
}

bool SetLineText(OfferLine& line, std::string_view key, std::string_view text,
                 std::string& reason) {
  return SetKeyed(line, LineKeyNamed(key), key, text, reason);
}

std::string RefusalOf(const Offer& offer) {
  for (const OfferKey& key : kOfferKeys) {
    std::string refusal = RefusalOf(key, offer.*key.member);
    if (!refusal.empty()) return refusal;
  }
  if (offer.lines.size() > kMaxOfferLines) {
    return "lines 多于 " + std::to_string(kMaxOfferLines) + " 行";
  }
  for (std::size_t i = 0; i < offer.lines.size(); ++i) {
    for (const LineKey& key : kLineKeys) {
      const std::string refusal = RefusalOf(key, offer.lines[i].*key.member);
      if (!refusal.empty()) return LineRefusal(i, refusal);
    }
  }
  return {};
}

std::int64_t WholeValue(std::string_view checkedText) {
  return Digits(checkedText, INT64_MAX / 10);
}

QDate DayOf(std::string_view checkedText) {
  return Day(checkedText);
}

Offer NewOffer(const QDateTime& now) {
  Offer offer;
  offer.number = now.toString(QStringLiteral("yyyyMMdd-HHmm")).toStdString();
  offer.date = now.date().toString(Qt::ISODate).toStdString();
  return offer;
}

}  // namespace kelvora::quotation
