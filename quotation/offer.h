#pragma once

// The offer: what a quotation says to the customer beside its 39 fields.
// It is kept in the quotation file as the object "offer":
//
//   "offer": {"customer": "…", "product": "…", "quantity": "3", "validDays": "30",
//             "number": "20261225-1430", "date": "2026-12-25", "remarks": "…",
//             "unit": "台", "details": "…", "contact": "…", "address": "…",
//             "reference": "…", "leadTime": "…", "payment": "…", "delivery": "…",
//             "warranty": "…", "quoted": "both",
//             "lines": [{"description": "运费", "unit": "项", "quantity": "1",
//                        "unitPrice": "800", ...}]}
//
// Every value is a text, as typed; the two numbers are whole numbers in
// their ranges, the date a day as yyyy-MM-dd (or none), `quoted` one of its
// choices, every text at most kMaxFieldLength characters. The first line of
// the customer's page is the sheet's own product (product, unit, details,
// quantity); `lines` are the lines after it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QDate;
class QDateTime;

namespace kelvora::quotation {

// One further line of the offer: typed, or taken from another quotation
// file, which priced it.
struct OfferLine {
  std::string description;
  std::string details;  // several lines: capacity, voltages, losses, standard
  std::string unit = "台";
  std::string quantity = "1";
  std::string unitPrice;         // RMB with tax, a number as typed
  std::string foreignUnitPrice;  // as the file it came from priced it; none when typed
  std::string currency;          // of foreignUnitPrice, the file's currency box
  std::string source;            // the name of the file it came from

  bool operator==(const OfferLine&) const = default;
};

// Which currency the document quotes in.
inline constexpr std::string_view kQuotedBoth = "both";
inline constexpr std::string_view kQuotedRmb = "rmb";
inline constexpr std::string_view kQuotedForeign = "foreign";
inline constexpr std::array<std::string_view, 3> kQuotedChoices{kQuotedBoth, kQuotedRmb,
                                                                kQuotedForeign};

struct Offer {
  std::string customer;
  std::string product;  // name or model, one line
  std::string quantity = "1";
  std::string validDays = "30";
  std::string number;       // the quotation number
  std::string date;         // the day the offer was made, 2026-12-25; none in a file of before
  std::string remarks;      // several lines: whatever the terms do not say
  std::string unit = "台";  // of the product
  std::string details{};    // of the product, several lines
  std::string contact{};    // the customer's contact person
  std::string address{};    // the customer's
  std::string reference{};  // the customer's, 询价单号
  std::string leadTime{};   // 交货期
  std::string payment{};    // 付款方式
  std::string delivery{};  // 交货方式/地点: an Incoterms 2020 rule and its place, or free text
  std::string warranty{};  // 质保期
  std::string quoted{kQuotedBoth};
  std::vector<OfferLine> lines{};  // after the product

  bool operator==(const Offer&) const = default;
};

// One value of the offer: its key in the file and on the command line, its
// caption in the window, whether it may hold several lines, for the two
// numbers the range a whole number must lie in (none: any text), whether
// it is a day, and the choices it must be one of (none: any text).
struct OfferKey {
  std::string_view name;
  std::string Offer::*member;
  std::string_view caption;
  bool lines = false;
  std::int64_t min = 0;
  std::int64_t max = 0;  // 0: a free text
  bool day = false;
  std::span<const std::string_view> choices{};
};

inline constexpr std::int64_t kMaxQuantity = 999'999'999;
inline constexpr std::int64_t kMaxValidDays = 3650;
// The most further lines an offer holds.
inline constexpr std::size_t kMaxOfferLines = 500;

inline constexpr std::array<OfferKey, 17> kOfferKeys{{
    {"customer", &Offer::customer, "客户"},
    {"product", &Offer::product, "产品（名称或型号）"},
    {"quantity", &Offer::quantity, "数量", false, 1, kMaxQuantity},
    {"validDays", &Offer::validDays, "有效天数", false, 1, kMaxValidDays},
    {"number", &Offer::number, "报价单号"},
    {"date", &Offer::date, "日期", false, 0, 0, true},
    {"remarks", &Offer::remarks, "备注", true},
    {"unit", &Offer::unit, "单位"},
    {"details", &Offer::details, "技术参数", true},
    {"contact", &Offer::contact, "联系人"},
    {"address", &Offer::address, "地址"},
    {"reference", &Offer::reference, "询价单号"},
    {"leadTime", &Offer::leadTime, "交货期"},
    {"payment", &Offer::payment, "付款方式"},
    {"delivery", &Offer::delivery, "交货方式/地点"},
    {"warranty", &Offer::warranty, "质保期"},
    {"quoted", &Offer::quoted, "报价币种", false, 0, 0, false, kQuotedChoices},
}};

const OfferKey* OfferKeyNamed(std::string_view name);

// One value of a further line, as OfferKey; a price is a number as the
// sheet reads one whole, and may be none only where `optional`.
struct LineKey {
  std::string_view name;
  std::string OfferLine::*member;
  std::string_view caption;
  bool lines = false;
  std::int64_t max = 0;  // a whole number from 1 to max; 0: no whole number
  bool price = false;
  bool optional = false;
};

inline constexpr std::array<LineKey, 8> kLineKeys{{
    {"description", &OfferLine::description, "描述"},
    {"details", &OfferLine::details, "技术参数", true},
    {"unit", &OfferLine::unit, "单位"},
    {"quantity", &OfferLine::quantity, "数量", false, kMaxQuantity},
    {"unitPrice", &OfferLine::unitPrice, "含税单价（人民币）", false, 0, true},
    {"foreignUnitPrice", &OfferLine::foreignUnitPrice, "外币单价", false, 0, true, true},
    {"currency", &OfferLine::currency, "外币"},
    {"source", &OfferLine::source, "来自"},
}};

const LineKey* LineKeyNamed(std::string_view name);

// Why `text` cannot be the key's value, in the words of quotation/refusals.h
// ("quantity 须是 1 到 999999999 的整数"), or the empty text when it can.
std::string RefusalOf(const OfferKey& key, std::string_view text);
std::string RefusalOf(const LineKey& key, std::string_view text);

// Sets one value: false, with the reason and the offer unchanged, when the
// key is unknown or the text refused.
bool SetOfferText(Offer& offer, std::string_view key, std::string_view text, std::string& reason);
bool SetLineText(OfferLine& line, std::string_view key, std::string_view text, std::string& reason);

// Why the offer cannot be kept as it is (a value refused, too many lines),
// or the empty text when it can: "lines 第 2 行的 quantity 须是 …".
std::string RefusalOf(const Offer& offer);
// A refusal of the line at `index` (from 0), as the file and the window say
// it: "lines 第 2 行的 quantity 须是 …".
std::string LineRefusal(std::size_t index, std::string_view refusal);

// The whole number of a checked value ("3" -> 3).
std::int64_t WholeValue(std::string_view checkedText);

// The day of a checked date, or an invalid day for none.
QDate DayOf(std::string_view checkedText);

// An offer first given at `now`: the defaults, numbered by the date and
// time, "20261225-1430", and dated that day.
Offer NewOffer(const QDateTime& now);

}  // namespace kelvora::quotation
