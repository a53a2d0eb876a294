// What the customer's page holds: its lines, their totals in figures and in
// words, the terms and both parties, from the sheet, its offer and the
// sender.

#include <QFileInfo>

#include <string>
#include <vector>

#include "calc/numeric_error.h"
#include "document/amounts.h"
#include "document/customer_quotation.h"
#include "quotation/qt_text.h"
#include "quotation/shown_text.h"
#include "sheet/fields.h"

namespace kelvora::document {
namespace {

using quotation::OfferLine;

Quoted QuotedOf(std::string_view choice) {
  if (choice == quotation::kQuotedRmb) return Quoted::kRmb;
  if (choice == quotation::kQuotedForeign) return Quoted::kForeign;
  return Quoted::kBoth;
}

// 台 and 套 are "set" on the English page; every other unit as typed.
std::string UnitName(std::string_view unit, Language language) {
  if (language == Language::kZh || (unit != "台" && unit != "套")) return std::string(unit);
  if (language == Language::kEn) return "set";
  return std::string(unit) + "/set";
}

// The rules of Incoterms 2020, which a delivery term may begin with.
constexpr std::array<std::string_view, 11> kIncoterms{"EXW", "FCA", "CPT", "CIP", "DAP", "DPU",
                                                      "DDP", "FAS", "FOB", "CFR", "CIF"};

// A delivery that begins with a rule and its place names the rules' edition.
std::string DeliveryText(const std::string& typed) {
  for (const std::string_view rule : kIncoterms) {
    if (typed.rfind(rule, 0) == 0 && (typed.size() == rule.size() || typed[rule.size()] == ' ') &&
        typed.find("Incoterms") == std::string::npos) {
      return typed + " (Incoterms 2020)";
    }
  }
  return typed;
}

// The line's RMB and foreign unit prices as two-decimal figures, or nothing
// with the reason.
struct Prices {
  std::string rmb;
  std::string foreign;  // empty where it is not quoted
};
std::optional<Prices> PricesOf(const OfferLine& line, std::size_t number, const CostSheet& sheet,
                               Quoted quoted, std::string& reason) {
  const std::string which = "第 " + std::to_string(number) + " 行的";
  const auto rmb = PriceFigure(line.unitPrice);
  if (!rmb) {
    reason = which + "含税单价“" + quotation::CutText(line.unitPrice, 60) + "”不是数";
    return std::nullopt;
  }
  if (!AboveZero(*rmb)) {
    reason = which + "含税单价“" + *rmb + "”不大于零";
    return std::nullopt;
  }
  Prices prices{*rmb, {}};
  if (quoted == Quoted::kRmb) return prices;
  // A file's own foreign price stands where it is in the sheet's currency.
  std::string foreign = line.foreignUnitPrice;
  if (foreign.empty() || line.currency != sheet.Text(Field::Combo1)) {
    try {
      foreign = ForeignQuotationOf(line.unitPrice, sheet.Text(Field::TxthLv));
    } catch (const NumericError& e) {
      reason = which + "外币单价无法计算（" + std::string(ErrorText(e.kind())) + "）";
      return std::nullopt;
    }
  }
  const auto figure = PriceFigure(foreign);
  if (!figure) {
    reason = which + "外币单价“" + quotation::CutText(foreign, 60) + "”不是数";
    return std::nullopt;
  }
  if (!AboveZero(*figure)) {
    reason = which + "外币单价“" + *figure + "”不大于零";
    return std::nullopt;
  }
  prices.foreign = *figure;
  return prices;
}

}  // namespace

std::optional<Content> ContentOf(const CostSheet& sheet, const quotation::Offer& offer,
                                 const Sender& sender, Language language, const QDate& date,
                                 std::string& reason) {
  auto figures = FiguresOf(sheet, offer, language, date, reason);
  if (!figures) return std::nullopt;
  Content content;
  content.quoted = QuotedOf(offer.quoted);
  const bool rmb = content.quoted != Quoted::kForeign;
  const bool foreign = content.quoted != Quoted::kRmb;
  content.date = figures->date;
  Line first{offer.product,
             offer.details,
             UnitName(offer.unit, language),
             figures->quantity,
             {},
             {},
             {},
             {}};
  if (rmb) {
    first.unitPrice = figures->unitPrice;
    first.amount = figures->amount;
  }
  if (foreign) {
    first.foreignUnitPrice = figures->foreignUnitPrice;
    first.foreignAmount = figures->foreignAmount;
  }
  content.lines.push_back(std::move(first));
  for (std::size_t i = 0; i < offer.lines.size(); ++i) {
    const OfferLine& typed = offer.lines[i];
    const auto prices = PricesOf(typed, i + 2, sheet, content.quoted, reason);
    if (!prices) return std::nullopt;
    const std::int64_t quantity = quotation::WholeValue(typed.quantity);
    Line line{typed.description,
              typed.details,
              UnitName(typed.unit, language),
              std::to_string(quantity),
              {},
              {},
              {},
              {}};
    if (rmb) {
      line.unitPrice = Grouped(prices->rmb);
      line.amount = Grouped(Times(quantity, prices->rmb));
    }
    if (foreign) {
      line.foreignUnitPrice = Grouped(prices->foreign);
      line.foreignAmount = Grouped(Times(quantity, prices->foreign));
    }
    content.lines.push_back(std::move(line));
  }

  // The totals: each quoted currency's sum, RMB with its tax, in words.
  const auto total = [&](std::string Line::*amount) -> std::optional<std::string> {
    std::vector<std::string> amounts;
    for (const Line& line : content.lines) amounts.push_back(line.*amount);
    auto sum = Sum(amounts);
    if (!sum) reason = "合计超过 " + Grouped(kLargestTotal);
    return sum;
  };
  if (rmb) {
    const auto sum = total(&Line::amount);
    if (!sum) return std::nullopt;
    const auto split = SplitTax(*sum, figures->tax);
    if (!split) {
      reason = "税率“" + quotation::CutText(figures->tax, 60) + "”小于零";
      return std::nullopt;
    }
    content.totals.total = Grouped(*sum);
    content.totals.net = Grouped(split->net);
    content.totals.tax = Grouped(split->tax);
    content.totals.words = ChineseCapitals(*sum).value_or("");
  }
  if (foreign) {
    const auto sum = total(&Line::foreignAmount);
    if (!sum) return std::nullopt;
    content.totals.foreignTotal = Grouped(*sum);
    if (language != Language::kZh) {
      content.totals.foreignWords =
          EnglishWords(*sum, CurrencyInWords(sheet.Text(Field::Combo1))).value_or("");
    }
  }

  // The terms that are given, in the order printed.
  const struct {
    std::string_view zh;
    std::string_view en;
    std::string text;
  } terms[] = {
      {"交货期", "Lead time", offer.leadTime},
      {"付款方式", "Payment terms", offer.payment},
      {"交货方式/地点", "Delivery", DeliveryText(offer.delivery)},
      {"质保期", "Warranty", offer.warranty},
  };
  for (const auto& term : terms) {
    if (!term.text.empty()) content.terms.push_back(Term{term.zh, term.en, term.text});
  }

  if (!sender.logo.empty()) {
    // No file's name holds a NUL, which the file system would not be asked.
    const QFileInfo logo(
        sender.logo.find('\0') == std::string::npos ? quotation::QtText(sender.logo) : QString());
    const QString suffix = logo.suffix().toLower();
    if (!logo.isFile() || !logo.isReadable() ||
        (suffix != QStringLiteral("png") && suffix != QStringLiteral("svg"))) {
      reason = "标志“" + quotation::CutText(sender.logo, 60) + "”不是可读的 PNG 或 SVG 文件";
      return std::nullopt;
    }
  }
  content.figures = std::move(*figures);
  content.offer = offer;
  content.sender = sender;
  content.language = language;
  return content;
}

}  // namespace kelvora::document
