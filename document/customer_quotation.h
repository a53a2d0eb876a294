#pragma once

// The quotation the customer receives: A4 pages, made from a priced sheet
// and its offer, in Chinese, English or both. It shows the sender, the
// customer, its lines with their quantities, unit prices with tax and
// amounts in RMB and in the chosen currency, the totals, the terms, the
// validity and the remarks; never a cost line, a material, the total cost or
// the margin, which are the maker's own. ContentOf gathers what the pages
// show; Paint (document/quotation_page.cpp) lays it out and draws it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>
#include <QString>

#include "quotation/offer.h"
#include "sheet/cost_sheet.h"

class QPainter;
class QRectF;

namespace kelvora::document {

enum class Language { kZh, kEn, kZhEn };

// Each language by its name on the command line and its caption in the
// window.
struct LanguageName {
  std::string_view name;
  Language language;
  std::string_view caption;
};
inline constexpr std::array<LanguageName, 3> kLanguages{{
    {"zh", Language::kZh, "中文"},
    {"en", Language::kEn, "English"},
    {"zh-en", Language::kZhEn, "中文 + English"},
}};
std::optional<Language> LanguageNamed(std::string_view name);

// The maker as the document names it, kept in the user's settings
// (document/settings_store.h).
struct Sender {
  std::string name;
  std::string address;
  std::string telephone;
  std::string email;
  std::string contact{};  // the salesperson
  std::string mobile{};
  std::string
      creditCode{};  // 统一社会信用代码; a wrong one is said (CreditCodeProblem), not refused
  std::string bank{};     // 开户银行
  std::string account{};  // 银行账号
  std::string logo{};     // a PNG or SVG file, drawn at the top left

  bool operator==(const Sender&) const = default;
};

// One value of the sender: its key in the settings and on the command line,
// and its caption in the window.
struct SenderKey {
  std::string_view name;
  std::string Sender::*member;
  std::string_view caption;
};
inline constexpr std::array<SenderKey, 10> kSenderKeys{{
    {"name", &Sender::name, "名称"},
    {"address", &Sender::address, "地址"},
    {"telephone", &Sender::telephone, "电话"},
    {"email", &Sender::email, "电子邮件"},
    {"contact", &Sender::contact, "联系人"},
    {"mobile", &Sender::mobile, "手机"},
    {"creditCode", &Sender::creditCode, "统一社会信用代码"},
    {"bank", &Sender::bank, "开户银行"},
    {"account", &Sender::account, "银行账号"},
    {"logo", &Sender::logo, "标志（PNG 或 SVG）"},
}};

// Sets one value: false, with the reason, for an unknown key or a text
// longer than the field limit.
bool SetSenderText(Sender& sender, std::string_view key, std::string_view text,
                   std::string& reason);

// The figures of the document, as it shows them.
struct Figures {
  QDate date;             // of the offer
  std::string quantity;   // as a number: "0003" is 3
  std::string unitPrice;  // RMB with tax, two decimals, grouped: "1,234.50"
  std::string amount;     // quantity x unit price
  std::string foreignUnitPrice;
  std::string foreignAmount;
  std::string currency;  // as the language names it: "美元" or "USD"
  std::string rate;      // the exchange rate as typed
  std::string tax;       // the tax rate as typed
  QDate validUntil;
};

// The figures, or nothing with the reason: a mark of error on the RMB or
// the foreign quotation, an RMB quotation that is empty or not a number, a
// foreign one that is not a number, either price not above zero as the
// page shows it (0.004 is 0.00), a tax rate that is not a number, an offer
// value refused. No document shows a wrong price. An offer that quotes in
// RMB alone asks nothing of the foreign quotation, whose figures are then
// empty where it is no number. The offer is dated by its own date; one
// without (made before offers kept theirs) by `date`, the day it is made.
std::optional<Figures> FiguresOf(const CostSheet& sheet, const quotation::Offer& offer,
                                 Language language, const QDate& date, std::string& reason);

// Grouped two-decimal figures, exact: "1,687.50" for 3 x "562.50". `price`
// is a two-decimal text as FormatTwoDecimals writes it.
std::string Times(std::int64_t quantity, std::string_view price);
std::string Grouped(std::string_view twoDecimals);

// `text` as a run of its own in a line of other texts: a text that holds a
// right-to-left letter or a direction control (U+202A to U+202E, U+2066 to
// U+2069) is put between U+2068 FIRST STRONG ISOLATE and U+2069 POP
// DIRECTIONAL ISOLATE, line by line (and piece by piece between paragraph
// separators, which end every isolate), and a closing U+2069 of its own that
// no opening one of its own matches, which would end that isolate early, is
// left out. Every other text is returned as it is.
QString Isolated(const QString& text);

// One row of the document's table: the sheet's own product first, then
// the offer's further lines. Figures are texts as the page shows them
// (grouped, two decimals); a currency the document does not quote is left
// empty.
struct Line {
  std::string description;  // the product or the typed text
  std::string details;      // technical details, several lines, under it
  std::string unit;         // as the language names it: "台", "set"
  std::string quantity;     // as a number: "3"
  std::string unitPrice;    // RMB with tax
  std::string amount;
  std::string foreignUnitPrice;
  std::string foreignAmount;

  bool operator==(const Line&) const = default;
};

// Which currency the document quotes in; the other, where there is one, is
// at most a note with the rate.
enum class Quoted { kBoth, kRmb, kForeign };

// Under the lines: the total of each quoted currency, for RMB also its
// part without tax and the tax, and each total in words.
struct Totals {
  std::string total;         // 合计 in RMB
  std::string net;           // 不含税金额: total / (1 + rate), to the fen, half up
  std::string tax;           // 税额: total - net
  std::string words;         // 柒仟捌佰贰拾肆元零陆分
  std::string foreignTotal;  // in the foreign currency
  std::string foreignWords;  // SAY US DOLLARS ... ONLY

  bool operator==(const Totals&) const = default;
};

// One term of the offer printed as a labelled line when it is given.
struct Term {
  std::string_view zh;  // "交货期"
  std::string_view en;  // "Lead time"
  std::string text;

  bool operator==(const Term&) const = default;
};

// Everything the page shows.
struct Content {
  Figures figures;          // of the first line, the sheet's own
  std::vector<Line> lines;  // at least the first
  Quoted quoted = Quoted::kBoth;
  Totals totals;
  std::vector<Term> terms;  // only those given, in the order printed
  quotation::Offer offer;   // the customer's texts, the remarks
  Sender sender;
  Language language = Language::kZh;
  QDate date;  // of the offer: figures.date
};

// The page of the sheet and its offer, or nothing with the reason: FiguresOf's,
// a further line whose price in a quoted currency is not above zero, a
// total above kLargestTotal (document/amounts.h), a tax rate outside 0 to
// 100 where RMB is quoted, a logo that is no readable file. The lines
// after the first are the offer's: a line taken from a file keeps that
// file's foreign price where it is in the sheet's currency; every other is
// priced from its RMB price with the sheet's conversion and rate, as
// TxtWhj is. The unit is "set" for 台 and 套 on the English page.
std::optional<Content> ContentOf(const CostSheet& sheet, const quotation::Offer& offer,
                                 const Sender& sender, Language language, const QDate& date,
                                 std::string& reason);

// Draws the document on a painter whose device is an A4 page (a PDF writer
// or a printer): a column 170 mm wide, centred in `area` (device pixels;
// the printable area of a printer), from 18 mm below its top to 25 mm
// above its bottom, and under it the page's number ("第 1 页 共 2 页").
// Every text wraps inside its box and is drawn whole: what does not fit on
// a page goes on to the next, which the table's head begins again. On a
// paged device (QPagedPaintDevice) every page is drawn, each after the
// first begun by newPage(); on any other device (an image) only the first.
// Each text of the user's is laid out as a run of its own (see Isolated),
// so none reorders the texts beside it. Returns the number of pages the
// document takes, or 0 when the device refused a new page.
int Paint(QPainter& painter, const Content& content, const QRectF& area);

// Draws page `page` (from 0) of the document alone, on any device; returns
// the number of pages, as Paint.
int PaintPage(QPainter& painter, const Content& content, const QRectF& area, int page);

// The most pages a document takes on A4: some hundred lines with their
// details and every term. A text of tens of thousands of lines would make
// a thousand pages, and seconds of work, for no customer.
inline constexpr int kMaxPages = 200;

// The first character of the page that no face of the machine has, as the
// refusal names it: "“垚”(U+579A) 没有可用的字体"; or the empty text when
// every character can be drawn. A logo that cannot be read is refused too,
// and a document of more than kMaxPages pages on A4: "共 1067 页，多于 200
// 页". No document draws an empty box for a character.
std::string Undrawable(const Content& content);

// Writes the document as a PDF/A-1b at `path`, atomically, titled by its
// number, its author the sender. False with the reason: what Undrawable
// refuses, a write the disk refused.
bool WritePdf(const std::string& path, const Content& content, std::string& error);
// The same for the sheet's page; a refused sheet is a failure naming `path`.
bool WritePdf(const std::string& path, const CostSheet& sheet, const quotation::Offer& offer,
              const Sender& sender, Language language, const QDate& date, std::string& error);

}  // namespace kelvora::document
