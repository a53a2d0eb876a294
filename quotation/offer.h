#pragma once

// The offer: what a quotation says to the customer beside its 39 fields.
// It is kept in the quotation file as the object "offer":
//
//   "offer": {"customer": "…", "product": "…", "quantity": "3", "validDays": "30",
//             "number": "20261225-1430", "date": "2026-12-25", "remarks": "…"}
//
// Every value is a text, as typed; the two numbers are whole numbers in
// their ranges, the date a day as yyyy-MM-dd (or none), every text at most
// kMaxFieldLength characters.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QDate;
class QDateTime;

namespace kelvora::quotation {

struct Offer {
  std::string customer;
  std::string product;  // name or model, one line
  std::string quantity = "1";
  std::string validDays = "30";
  std::string number;   // the quotation number
  std::string date;     // the day the offer was made, 2026-12-25; none in a file of before
  std::string remarks;  // several lines: delivery, payment
  std::string customerContact = {};
  std::string customerAddress = {};
  std::string customerReference = {};  // their enquiry's number: 询价单号

  bool operator==(const Offer&) const = default;
};

// One value of the offer: its key in the file and on the command line, its
// caption in the window, whether it may hold several lines, for the two
// numbers the range a whole number must lie in (none: any text), and
// whether it is a day.
struct OfferKey {
  std::string_view name;
  std::string Offer::*member;
  std::string_view caption;
  bool lines = false;
  std::int64_t min = 0;
  std::int64_t max = 0;  // 0: a free text
  bool day = false;
};

inline constexpr std::int64_t kMaxQuantity = 999'999'999;
inline constexpr std::int64_t kMaxValidDays = 3650;

inline constexpr std::array<OfferKey, 7> kOfferKeys{{
    {"customer", &Offer::customer, "客户"},
    {"product", &Offer::product, "产品（名称或型号）"},
    {"quantity", &Offer::quantity, "数量", false, 1, kMaxQuantity},
    {"validDays", &Offer::validDays, "有效天数", false, 1, kMaxValidDays},
    {"number", &Offer::number, "报价单号"},
    {"date", &Offer::date, "日期", false, 0, 0, true},
    {"remarks", &Offer::remarks, "备注", true},
}};

const OfferKey* OfferKeyNamed(std::string_view name);

// Why `text` cannot be the key's value, in the words of quotation/refusals.h
// ("quantity 须是 1 到 999999999 的整数"), or the empty text when it can.
std::string RefusalOf(const OfferKey& key, std::string_view text);

// Sets one value: false, with the reason and the offer unchanged, when the
// key is unknown or the text refused.
bool SetOfferText(Offer& offer, std::string_view key, std::string_view text, std::string& reason);

// The whole number of a checked value ("3" -> 3).
std::int64_t WholeValue(std::string_view checkedText);

// The day of a checked date, or an invalid day for none.
QDate DayOf(std::string_view checkedText);

// An offer first given at `now`: the defaults, numbered by the date and
// time, "20261225-1430", and dated that day.
Offer NewOffer(const QDateTime& now);

}  // namespace kelvora::quotation
