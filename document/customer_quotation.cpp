/*
 * Turns a priced sheet and its offer into the figures of the first line, and wraps a text so that
 * its direction cannot disturb its neighbours. FiguresOf makes all its checks before it fills a
 * figure, and the first that fails gives the reason. The WritePdf here calls ContentOf, which
 * starts with FiguresOf, and hands the finished content to the overload that takes it. Nothing is
 * kept between calls.
 */
#include "document/customer_quotation.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <algorithm>
#include <string>

#include "calc/numeric_text.h"
#include "document/amounts.h"
#include "identity/app_identity.h"
#include "quotation/qt_text.h"
#include "quotation/quotation_file.h"
#include "quotation/refusals.h"
#include "quotation/shown_text.h"
#include "quotation/system_files.h"
#include "resources/appearance.h"
#include "sheet/fields.h"

namespace kelvora::document {
namespace {

using quotation::QtText;

// The currency as the language names it: the text of the currency box in
// Chinese, the code of a currency the box knows in English ("USD"), both
// together in both languages. A currency the box does not know keeps its
// text.
std::string CurrencyName(std::string_view typed, Language language) {
  std::string_view code;
  // An empty code means that no known currency matched. The start currency is compared apart from
  // the list, and a match in kCurrencies replaces its code.
  if (typed == kStartCurrency.name) code = kStartCurrency.code;
  for (const Currency& c : kCurrencies) {
    if (c.name == typed) code = c.code;
  }
  if (code.empty() || language == Language::kZh) return std::string(typed);
  if (language == Language::kEn) return std::string(code);
  return std::string(typed) + " " + std::string(code);
}

}  // namespace

QString Isolated(const QString& text) {
  constexpr char32_t kFirstStrongIsolate = 0x2068;
  constexpr char32_t kPopIsolate = 0x2069;
  // Arabic digits (AN) count as well as letters: they too can be reordered among the texts beside
  // them.
  const auto directional = [](char32_t code) {
    switch (QChar::direction(code)) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirLRE:
      case QChar::DirLRO:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirPDF:
      case QChar::DirLRI:
      case QChar::DirRLI:
      case QChar::DirFSI:
      case QChar::DirPDI:
        return true;
      default:
        return false;
    }
  };
  // Whole code points, since a character beyond the BMP is two units in a QString and its
  // direction belongs to the pair.
  const QList<uint> codes = text.toUcs4();
  std::u32string isolated;
  bool changed = false;
  // One piece after the other, each up to a line break or a paragraph
  // separator.
  for (auto piece = codes.begin(); piece != codes.end();) {
    const auto end = std::find_if(piece, codes.end(),
                                  [](uint code) { return QChar::direction(code) == QChar::DirB; });
    if (std::none_of(piece, end, directional)) {
      isolated.append(piece, end);
    } else {
      changed = true;
      isolated += kFirstStrongIsolate;
      // Embeddings and overrides need no count: the pop that closes an isolate also ends those
      // left open inside it.
      std::size_t depth = 0;  // the piece's own isolates still open
      for (auto at = piece; at != end; ++at) {
        const QChar::Direction direction = QChar::direction(*at);
        if (direction == QChar::DirLRI || direction == QChar::DirRLI ||
            direction == QChar::DirFSI) {
          ++depth;
        } else if (direction == QChar::DirPDI) {
          if (depth == 0) continue;
          --depth;
        }
        isolated += static_cast<char32_t>(*at);
      }
      // One pop for each isolate the piece left open and one for the wrapper: a lone U+2067 before
      // "abc" leaves depth 1, so two pops follow.
      isolated.append(depth + 1, kPopIsolate);
    }
    if (end == codes.end()) break;
    // The separator stays outside the isolates, which could not reach across it.
    isolated += static_cast<char32_t>(*end);
    piece = end + 1;
  }
  return changed ? QString::fromUcs4(isolated.data(), static_cast<qsizetype>(isolated.size()))
                 : text;
}

std::optional<Figures> FiguresOf(const CostSheet& sheet, const quotation::Offer& offer,
                                 Language language, const QDate& date, std::string& reason) {
  for (const Field f : {Field::TxtRMBCost, Field::TxtWhj}) {
    if (f == Field::TxtWhj && offer.quoted == quotation::kQuotedRmb) continue;
    if (const auto mark = MarkOn(sheet, f)) {
      reason = std::string(f == Field::TxtRMBCost ? "人民币报价" : "外汇报价") + "有错误（" +
               std::string(ErrorText(*mark)) + "）";
      return std::nullopt;
    }
  }
  if (sheet.Text(Field::TxtRMBCost).empty()) {
    reason = "还没有人民币报价";
    return std::nullopt;
  }
  const auto unit = PriceFigure(sheet.Text(Field::TxtRMBCost));
  if (!unit) {
    reason = "人民币报价“" + quotation::CutText(sheet.Text(Field::TxtRMBCost), 60) + "”不是数";
    return std::nullopt;
  }
  // The foreign quotation counts where the document quotes it.
  const bool foreignQuoted = offer.quoted != quotation::kQuotedRmb;
  // Read even where only RMB is quoted: a number still fills the foreign figures below, and
  // anything else leaves them empty.
  const auto foreign = PriceFigure(sheet.Text(Field::TxtWhj));
  if (!foreign && foreignQuoted) {
    reason = "外汇报价“" + quotation::CutText(sheet.Text(Field::TxtWhj), 60) + "”不是数";
    return std::nullopt;
  }
  // A price of nothing, or one the seller would pay, is never quoted.
  if (!AboveZero(*unit)) {
    reason = "人民币报价“" + *unit + "”不大于零";
    return std::nullopt;
  }
  if (foreignQuoted && !AboveZero(*foreign)) {
    reason = "外汇报价“" + *foreign + "”不大于零";
    return std::nullopt;
  }
  if (!ReadWholeNumber(sheet.Text(Field::TxtSLv))) {
    reason = "税率“" + quotation::CutText(sheet.Text(Field::TxtSLv), 60) + "”不是数";
    return std::nullopt;
  }
  // Must come before WholeValue reads the quantity and the validity, so that a refused value never
  // reaches the arithmetic.
  if (std::string refusal = quotation::RefusalOf(offer); !refusal.empty()) {
    reason = std::move(refusal);
    return std::nullopt;
  }
  const std::int64_t quantity = quotation::WholeValue(offer.quantity);
  Figures figures;
  figures.quantity = std::to_string(quantity);
  figures.unitPrice = Grouped(*unit);
  // Multiplied before grouping, because Times takes the plain two-decimal text: 4 x "1234.50" is
  // 4938.00, shown as "4,938.00".
  figures.amount = Grouped(Times(quantity, *unit));
  if (foreign) {
    figures.foreignUnitPrice = Grouped(*foreign);
    figures.foreignAmount = Grouped(Times(quantity, *foreign));
  }
  figures.currency = CurrencyName(sheet.Text(Field::Combo1), language);
  figures.rate = sheet.Text(Field::TxthLv);
  figures.tax = sheet.Text(Field::TxtSLv);
  const QDate day = quotation::DayOf(offer.date);
  figures.date = day.isValid() ? day : date;
  // Counted from the date chosen above, not from the day of making: 30 days from 2026-12-25 end on
  // 2027-01-24. An invalid date gives an invalid end.
  figures.validUntil = figures.date.addDays(quotation::WholeValue(offer.validDays));
  return figures;
}

bool WritePdf(const std::string& path, const CostSheet& sheet, const quotation::Offer& offer,
              const Sender& sender, Language language, const QDate& date, std::string& error) {
  std::string reason;
  // A refused sheet returns before the writing overload is called, so nothing is written at the
  // path.
  const auto content = ContentOf(sheet, offer, sender, language, date, reason);
  if (!content) {
    error = path + "：不能制作报价单（" + reason + "）";
    return false;
  }
  return WritePdf(path, *content, error);
}

}  // namespace kelvora::document
