// The statuses, the record made from a quotation, and the filter's rule.

#include <QCryptographicHash>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <algorithm>

#include "calc/numeric_text.h"
#include "quotation/qt_text.h"
#include "quotation/quotation_file.h"
#include "quotation/quotation_model.h"
#include "register/quotation_register.h"

namespace kelvora::ledger {
namespace {

// The enum value is the index, so the rows of kStatusNames must stay in the order of Shown: kSent
// is 1 and finds the "sent" row. Reordering either one alone gives wrong names without an error.
const StatusName& NameRow(Shown shown) {
  return kStatusNames[static_cast<std::size_t>(shown)];
}

// A text of the sheet as a two-decimal figure in hundredths: "562.5" is
// 56250. Nothing for a text that is no number read whole, or one beyond
// what a 64-bit count of hundredths holds.
std::optional<std::int64_t> Hundredths(std::string_view text) {
  if (!ReadWholeNumber(text)) return std::nullopt;
  const std::string figure = FormatTwoDecimals(text);
  const std::size_t point = figure.find('.');
  // Exactly two digits must follow the point, as in "562.50" (point at 3, size 6). The loop below
  // ignores the point, so any other form would come out at the wrong scale.
  if (point == std::string::npos || point + 3 != figure.size()) return std::nullopt;
  // The sign is taken here because the loop skips everything but digits: "-0.05" collects 5 and is
  // returned as -5.
  const bool negative = figure.front() == '-';
  std::int64_t value = 0;
  for (const char c : figure) {
    if (c < '0' || c > '9') continue;
    // "562.50" builds up as 5, 56, 562, 5625, 56250. Overflow in either step gives nothing instead
    // of a wrapped amount.
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value))
      return std::nullopt;
  }
  return negative ? -value : value;
}

// A missing price gives a missing amount, and so does a product beyond 64 bits; the price is
// tested before it is dereferenced. Quantity 3 at 56250 gives 168750, which is 1,687.50.
std::optional<std::int64_t> TimesQuantity(std::int64_t quantity,
                                          std::optional<std::int64_t> price) {
  std::int64_t product = 0;
  if (!price || __builtin_mul_overflow(quantity, *price, &product)) return std::nullopt;
  return product;
}

// A text contains another, in any case (ASCII letters folded; Chinese has
// none). A part without a Latin letter is found as it is, at memchr's pace.
bool Contains(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (std::none_of(part.begin(), part.end(), letter)) return text.find(part) != text.npos;
  // ASCII's own folding, inline: no locale, and a keystroke reads every row.
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (text.size() < part.size()) return false;
  const char first = fold(part.front());
  // The bound keeps text[i + k] inside the text for every k the inner loop reaches. That loop
  // starts at 1 because the first character has matched already.
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (fold(text[i]) != first) continue;
    std::size_t k = 1;
    while (k < part.size() && fold(text[i + k]) == fold(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

}  // namespace

// The cast works because Status and the first five values of Shown have the same order. A new
// status has to be put at the same position in both enums and in kStatusNames.
std::string_view NameOf(Status status) {
  return NameRow(static_cast<Shown>(status)).name;
}
std::string_view CaptionOf(Status status) {
  return CaptionOf(static_cast<Shown>(status));
}
std::string_view CaptionOf(Shown shown) {
  return NameRow(shown).caption;
}

// Names and captions are compared exactly, case included, so "Sent" finds nothing.
std::optional<Shown> ShownNamed(std::string_view nameOrCaption) {
  for (const StatusName& row : kStatusNames) {
    if (row.name == nameOrCaption || row.caption == nameOrCaption) return row.shown;
  }
  return std::nullopt;
}

std::optional<Status> StatusNamed(std::string_view nameOrCaption) {
  const auto shown = ShownNamed(nameOrCaption);
  // 已过期 has no counterpart in Status, so it must be turned away before the cast, which would
  // otherwise yield a value that is no enumerator.
  if (!shown || *shown == Shown::kExpired) return std::nullopt;
  return static_cast<Status>(*shown);
}

// The last day of validity still counts: valid until 2026-12-30, a sent revision is shown as sent
// on the 30th and expired from the 31st. Other statuses never expire, nor does a record without a
// valid end day.
Shown ShownOn(const Record& record, const QDate& today) {
  if (record.status == Status::kSent && record.validUntil.isValid() && today > record.validUntil)
    return Shown::kExpired;
  return static_cast<Shown>(record.status);
}

std::string MoneyText(std::int64_t hundredths) {
  const bool negative = hundredths < 0;
  // Through the unsigned value, so the most negative count has a magnitude too.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(hundredths)
                                     : static_cast<std::uint64_t>(hundredths);
  // Adding 100 and dropping the leading 1 keeps two digits: 5 becomes 105, then "05".
  const std::string cents = std::to_string(magnitude % 100 + 100).substr(1);
  const std::string whole = std::to_string(magnitude / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: "1687" gets one before the 6,
    // with three left, and none at the very start.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return (negative ? "-" : "") + grouped + "." + cents;
}

namespace {

// The record of `quotation` without its file text.
std::optional<Record> FiguresOf(const quotation::Quotation& quotation, std::string_view path,
                                std::string& reason) {
  if (!quotation.offer) {
    reason = "报价单还没有客户报价";
    return std::nullopt;
  }
  const quotation::Offer& offer = *quotation.offer;
  if (offer.number.empty()) {
    reason = "报价单没有报价单号";
    return std::nullopt;
  }
  // Every offer field must be acceptable before any is converted: the quantity and the days of
  // validity are turned into numbers further down without a check of their own.
  for (const quotation::OfferKey& key : quotation::kOfferKeys) {
    if (std::string refusal = quotation::RefusalOf(key, offer.*key.member); !refusal.empty()) {
      reason = std::move(refusal);
      return std::nullopt;
    }
  }
  const auto text = [&quotation](Field f) -> const std::string& {
    return quotation.texts[static_cast<std::size_t>(f)];
  };
  Record r;
  // Each call makes a new id, so two records of the same quotation cannot be matched by it.
  r.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  r.number = offer.number;
  r.customer = offer.customer;
  r.product = offer.product;
  r.quantity = quotation::WholeValue(offer.quantity);
  r.currency = text(Field::Combo1);
  // A price text that is no number leaves the price and its amount empty; the record is still
  // made.
  r.unitPrice = Hundredths(text(Field::TxtRMBCost));
  // The amount is multiplied from the price already rounded to fen, so it agrees with the unit
  // price shown beside it.
  r.amount = TimesQuantity(r.quantity, r.unitPrice);
  r.foreignUnitPrice = Hundredths(text(Field::TxtWhj));
  r.foreignAmount = TimesQuantity(r.quantity, r.foreignUnitPrice);
  r.totalCost = text(Field::TxtCost);
  r.margin = text(Field::TxtMlv);
  r.taxRate = text(Field::TxtSLv);
  r.exchangeRate = text(Field::TxthLv);
  r.date = quotation::DayOf(offer.date);
  // An offer day that cannot be read becomes today, so that the end of validity below always has a
  // day to count from.
  if (!r.date.isValid()) r.date = QDate::currentDate();
  r.validDays = static_cast<int>(quotation::WholeValue(offer.validDays));
  // An offer of 2026-12-24 valid for 30 days ends on 2027-01-23; with 0 days it ends on the
  // offer's own day.
  r.validUntil = r.date.addDays(r.validDays);
  r.path = std::string(path);
  return r;
}

}  // namespace

std::optional<Record> RecordOf(const quotation::Quotation& quotation, std::string_view path,
                               std::string& reason) {
  auto record = FiguresOf(quotation, path, reason);
  // The stamp is the present time, so two calls for one quotation can differ in their bytes;
  // ContentHash is what compares them regardless of the stamp.
  if (record) record->fileText = quotation::Serialize(quotation, quotation::SavedStampNow());
  return record;
}

std::optional<Record> RecordOf(const quotation::QuotationModel& model, std::string& reason) {
  auto record = FiguresOf(model.Current(), model.file(), reason);
  // Just saved or opened: the file's own bytes, so that the register knows
  // the file for what it recorded even when a second ticked over between.
  if (record) record->fileText = model.FileText();
  return record;
}

std::optional<Record> RecordOfFileText(std::string_view fileText, std::string_view path,
                                       std::string& reason) {
  quotation::Quotation quotation;
  if (!quotation::Parse(fileText, quotation, reason)) return std::nullopt;
  auto record = FiguresOf(quotation, path, reason);
  // The text as it was saved, stamp and all.
  if (record) record->fileText = std::string(fileText);
  return record;
}

bool Matches(const Record& record, const Filter& filter, const QDate& today) {
  // The cheap tests first: a keystroke filters every row.
  const Shown shown = ShownOn(record, today);
  if (filter.shown && shown != *filter.shown) return false;
  if (filter.from.isValid() && record.date < filter.from) return false;
  if (filter.to.isValid() && record.date > filter.to) return false;
  // ShownOn has already turned overdue revisions into kExpired, so only the far end needs a test.
  // Within 0 days means valid until today; a negative number switches the test off.
  if (filter.expiringWithin >= 0 &&
      (shown != Shown::kSent || record.validUntil > today.addDays(filter.expiringWithin)))
    return false;
  if (!filter.customer.empty() && !Contains(record.customer, filter.customer)) return false;
  // One of the three fields is enough for the search, but it comes on top of the customer filter
  // above: both must pass.
  return filter.search.empty() || Contains(record.number, filter.search) ||
         Contains(record.customer, filter.search) || Contains(record.product, filter.search);
}

QString ContentHash(std::string_view fileText) {
  quotation::Quotation q;
  std::string unused;
  QByteArray content;
  if (quotation::Parse(fileText, q, unused)) {
    // Writing the parsed quotation again with one constant time makes the stamp equal in every
    // text, so only the content can change the hash.
    const std::string fixed = quotation::Serialize(q, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    content = QByteArray(fixed.data(), static_cast<qsizetype>(fixed.size()));
  } else {
    content = QByteArray(fileText.data(), static_cast<qsizetype>(fileText.size()));
  }
  return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

bool SameQuotation(std::string_view fileText, std::string_view otherFileText) {
  return ContentHash(fileText) == ContentHash(otherFileText);
}

std::string PriceName(const prices::PriceRow& row) {
  return prices::ItemName(row.item) + " " + prices::TypeKey(row.type) + " 自 " +
         prices::DayText(row.from);
}

}  // namespace kelvora::ledger
