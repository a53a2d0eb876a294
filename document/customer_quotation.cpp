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

// The page's short name for the one conversion of a UTF-8 text.
constexpr auto& Q = quotation::QtText;

// One label of the page in both languages.
struct Label {
  const char* zh;
  const char* en;
};

QString Say(const Label& label, Language language) {
  switch (language) {
    case Language::kZh:
      return QString::fromUtf8(label.zh);
    case Language::kEn:
      return QString::fromUtf8(label.en);
    case Language::kZhEn:
      break;
  }
  return QString::fromUtf8(label.zh) + QLatin1Char(' ') + QString::fromUtf8(label.en);
}

// After a label: the full-width colon in Chinese, a colon and a blank
// otherwise.
QString Colon(Language language) {
  return language == Language::kZh ? QStringLiteral("：") : QStringLiteral(": ");
}

constexpr Label kTitle{"报价单", "QUOTATION"};
constexpr Label kNumber{"报价单号", "Quotation No."};
constexpr Label kDate{"日期", "Date"};
constexpr Label kValidUntil{"有效期至", "Valid until"};
constexpr Label kCustomer{"客户", "Customer"};
constexpr Label kProduct{"产品", "Product"};
constexpr Label kQuantity{"数量", "Quantity"};
constexpr Label kCurrency{"币种", "Currency"};
constexpr Label kUnitPrice{"含税单价", "Unit price incl. tax"};
constexpr Label kAmount{"金额", "Amount"};
constexpr Label kRmb{"人民币", "CNY"};
constexpr Label kRate{"汇率", "Exchange rate"};
constexpr Label kRemarks{"备注", "Remarks"};
constexpr Label kSignature{"签字盖章", "Signature and stamp"};
constexpr Label kAddress{"地址", "Address"};
constexpr Label kTelephone{"电话", "Tel."};
constexpr Label kEmail{"电子邮件", "E-mail"};

// The currencies of the list (and the start-up text) by their codes.
struct CurrencyCode {
  std::string_view text;
  std::string_view code;
};
constexpr std::array<CurrencyCode, 6> kCurrencyCodes{{
    {"美元$", "USD"},
    {"港元hk", "HKD"},
    {"欧元", "EUR"},
    {"人民币￥", "CNY"},
    {"台币", "TWD"},
    {"美元", "USD"},
}};

std::string CurrencyName(std::string_view typed, Language language) {
  const auto known = std::find_if(kCurrencyCodes.begin(), kCurrencyCodes.end(),
                                  [typed](const CurrencyCode& c) { return c.text == typed; });
  if (known == kCurrencyCodes.end() || language == Language::kZh) return std::string(typed);
  if (language == Language::kEn) return std::string(known->code);
  return std::string(typed) + " " + std::string(known->code);
}

// The text as a two-decimal figure ("562.50"), or nothing when it is not a
// number the sheet reads whole or lies beyond the double range.
std::optional<std::string> TwoDecimals(std::string_view text) {
  if (!ReadWholeNumber(text)) return std::nullopt;
  std::string figure = FormatTwoDecimals(text);
  const std::size_t point = figure.find('.');
  if (point == std::string::npos || point + 3 != figure.size()) return std::nullopt;
  return figure;
}

std::string Dated(const QDate& date, Language language) {
  if (language == Language::kZh) return date.toString(QStringLiteral("yyyy年M月d日")).toStdString();
  return date.toString(Qt::ISODate).toStdString();
}

}  // namespace

std::optional<Language> LanguageNamed(std::string_view name) {
  for (const LanguageName& l : kLanguages) {
    if (l.name == name) return l.language;
  }
  return std::nullopt;
}

bool SetSenderText(Sender& sender, std::string_view key, std::string_view text,
                   std::string& reason) {
  for (const SenderKey& k : kSenderKeys) {
    if (k.name != key) continue;
    if (Q(text).size() > kMaxFieldLength) {
      reason = quotation::TooLong(key, kMaxFieldLength);
      return false;
    }
    sender.*k.member = std::string(text);
    return true;
  }
  reason = quotation::NoSuchKey(key);
  return false;
}

QString Isolated(const QString& text) {
  constexpr char32_t kFirstStrongIsolate = 0x2068;
  constexpr char32_t kPopIsolate = 0x2069;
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
      isolated.append(depth + 1, kPopIsolate);
    }
    if (end == codes.end()) break;
    isolated += static_cast<char32_t>(*end);
    piece = end + 1;
  }
  return changed ? QString::fromUcs4(isolated.data(), static_cast<qsizetype>(isolated.size()))
                 : text;
}

std::string Grouped(std::string_view twoDecimals) {
  std::string out;
  std::string_view digits = twoDecimals;
  if (!digits.empty() && digits.front() == '-') {
    out += '-';
    digits.remove_prefix(1);
  }
  const std::size_t point = std::min(digits.find('.'), digits.size());
  for (std::size_t i = 0; i < point; ++i) {
    if (i > 0 && (point - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  out.append(digits.substr(point));
  return out;
}

std::string Times(std::int64_t quantity, std::string_view price) {
  const bool negative = !price.empty() && price.front() == '-';
  std::string digits;
  for (const char c : price) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // Schoolbook multiplication by a number below 10^18: exact.
  std::string reversed;  // the product's digits, lowest first
  std::uint64_t carry = 0;
  const auto q = static_cast<std::uint64_t>(quantity);
  for (std::size_t i = digits.size(); i-- > 0;) {
    const std::uint64_t v = static_cast<std::uint64_t>(digits[i] - '0') * q + carry;
    reversed += static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  for (; carry > 0; carry /= 10) reversed += static_cast<char>('0' + carry % 10);
  while (reversed.size() < 3) reversed += '0';
  while (reversed.size() > 3 && reversed.back() == '0') reversed.pop_back();
  const bool zero = reversed.find_first_not_of('0') == std::string::npos;
  std::string product;
  if (negative && !zero) product += '-';
  for (std::size_t i = reversed.size(); i-- > 0;) {
    product += reversed[i];
    if (i == 2) product += '.';
  }
  return product;
}

std::optional<Figures> FiguresOf(const CostSheet& sheet, const quotation::Offer& offer,
                                 Language language, const QDate& date, std::string& reason) {
  for (const Field f : {Field::TxtRMBCost, Field::TxtWhj}) {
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
  const auto unit = TwoDecimals(sheet.Text(Field::TxtRMBCost));
  if (!unit) {
    reason = "人民币报价“" + quotation::CutText(sheet.Text(Field::TxtRMBCost), 60) + "”不是数";
    return std::nullopt;
  }
  const auto foreign = TwoDecimals(sheet.Text(Field::TxtWhj));
  if (!foreign) {
    reason = "外汇报价“" + quotation::CutText(sheet.Text(Field::TxtWhj), 60) + "”不是数";
    return std::nullopt;
  }
  for (const quotation::OfferKey& key : quotation::kOfferKeys) {
    std::string refusal = quotation::RefusalOf(key, offer.*key.member);
    if (!refusal.empty()) {
      reason = std::move(refusal);
      return std::nullopt;
    }
  }
  const std::int64_t quantity = quotation::WholeValue(offer.quantity);
  Figures figures;
  figures.unitPrice = Grouped(*unit);
  figures.amount = Grouped(Times(quantity, *unit));
  figures.foreignUnitPrice = Grouped(*foreign);
  figures.foreignAmount = Grouped(Times(quantity, *foreign));
  figures.currency = CurrencyName(sheet.Text(Field::Combo1), language);
  figures.rate = sheet.Text(Field::TxthLv);
  figures.tax = sheet.Text(Field::TxtSLv);
  figures.validUntil = date.addDays(quotation::WholeValue(offer.validDays));
  return figures;
}

namespace {

// The page in millimetres on the painter's device.
class Page {
 public:
  Page(QPainter& painter, const QPointF& origin)
      : painter_(painter), perMm_(painter.device()->logicalDpiX() / 25.4), origin_(origin) {}

  qreal mm(qreal v) const { return v * perMm_; }
  qreal Millimetres(qreal pixels) const { return pixels / perMm_; }

  // Draws text in the box (millimetres) and returns the height it took.
  qreal Text(qreal x, qreal y, qreal width, const QString& text, const QFont& font,
             int flags = Qt::AlignLeft, qreal maxHeight = 200) {
    painter_.setFont(font);
    const QRectF box(origin_.x() + mm(x), origin_.y() + mm(y), mm(width), mm(maxHeight));
    QRectF used;
    painter_.drawText(box, flags | Qt::TextWordWrap, text, &used);
    return std::min(used.height(), box.height()) / perMm_;
  }

  void Rule(qreal x1, qreal y, qreal x2, qreal weight = 0.3) {
    painter_.setPen(QPen(Qt::black, mm(weight)));
    painter_.drawLine(origin_ + QPointF(mm(x1), mm(y)), origin_ + QPointF(mm(x2), mm(y)));
  }

 private:
  QPainter& painter_;
  qreal perMm_;
  QPointF origin_;
};

}  // namespace

void Paint(QPainter& painter, const Content& content, const QRectF& area) {
  const auto own = [](std::string_view text) { return Isolated(Q(text)); };
  const Language lang = content.language;
  const Figures& f = content.figures;
  const QFont body = look::DocumentFont(10);
  const QFont bold = look::DocumentFont(10, true);
  const QFont small = look::DocumentFont(8.5);
  Page page(painter, area.topLeft());
  painter.setPen(Qt::black);
  constexpr qreal kWidth = 170;
  const qreal left = std::max<qreal>(0, (page.Millimetres(area.width()) - kWidth) / 2);
  const qreal right = left + kWidth;

  // The sender.
  qreal y = 18;
  y += page.Text(left, y, kWidth, own(content.sender.name), look::DocumentFont(15, true),
                 Qt::AlignLeft, 30);
  // The address on a line of its own, then the telephone and the e-mail.
  const std::array<std::pair<const Label*, const std::string*>, 3> lines{{
      {&kAddress, &content.sender.address},
      {&kTelephone, &content.sender.telephone},
      {&kEmail, &content.sender.email},
  }};
  QStringList contact;
  for (const auto& [label, text] : lines) {
    if (!text->empty()) contact << Say(*label, lang) + Colon(lang) + own(*text);
  }
  const bool hasAddress = !content.sender.address.empty();
  if (hasAddress) {
    y += 1 + page.Text(left, y + 1, kWidth, contact.takeFirst(), small, Qt::AlignLeft, 10);
  }
  if (!contact.isEmpty()) {
    y += 1 + page.Text(left, y + 1, kWidth, contact.join(QStringLiteral("    ")), small,
                       Qt::AlignLeft, 10);
  }
  y += 3;
  page.Rule(left, y, right, 0.5);
  y += 6;

  // The title, the number, the dates, the customer.
  y += page.Text(left, y, kWidth, Say(kTitle, lang), look::DocumentFont(20, true), Qt::AlignHCenter,
                 20);
  y += 5;
  const auto field = [&](qreal x, qreal at, qreal width, const Label& label, const QString& value) {
    const qreal labelWidth = lang == Language::kZhEn ? 40 : 26;
    const qreal labelHeight =
        page.Text(x, at, labelWidth, Say(label, lang) + Colon(lang), bold, Qt::AlignLeft, 12);
    return std::max(labelHeight, page.Text(x + labelWidth, at, width - labelWidth, value, body,
                                           Qt::AlignLeft, 40));
  };
  const qreal number = field(left, y, 95, kNumber, own(content.offer.number));
  y += std::max(number, field(left + 100, y, 70, kDate, Q(Dated(content.date, lang)))) + 2;
  const qreal customer = field(left, y, 95, kCustomer, own(content.offer.customer));
  const qreal valid = field(left + 100, y, 70, kValidUntil, Q(Dated(f.validUntil, lang)));
  y += std::max(customer, valid) + 8;

  // The line: product, quantity, then the price in each currency.
  const std::array<qreal, 5> columns{left, left + 62, left + 82, left + 112, left + 142};
  const std::array<qreal, 5> widths{60, 18, 28, 28, 28};
  const std::array<const Label*, 5> heads{&kProduct, &kQuantity, &kCurrency, &kUnitPrice, &kAmount};
  page.Rule(left, y, right);
  qreal headHeight = 0;
  for (std::size_t c = 0; c < heads.size(); ++c) {
    headHeight =
        std::max(headHeight, page.Text(columns[c], y + 1.5, widths[c], Say(*heads[c], lang), bold,
                                       c < 1 ? Qt::AlignLeft : Qt::AlignRight, 14));
  }
  y += headHeight + 3;
  page.Rule(left, y, right);
  const QString product = own(content.offer.product).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const std::array<std::array<QString, 4>, 2> rows{{
      {own(content.offer.quantity), Say(kRmb, lang), Q(f.unitPrice), Q(f.amount)},
      {own(content.offer.quantity), own(f.currency), Q(f.foreignUnitPrice), Q(f.foreignAmount)},
  }};
  y += 1.5;
  const qreal productHeight = page.Text(columns[0], y, widths[0], product, body, Qt::AlignLeft, 30);
  qreal rowsHeight = 0;
  for (const auto& row : rows) {
    qreal height = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
      height = std::max(height, page.Text(columns[c + 1], y + rowsHeight, widths[c + 1], row[c],
                                          body, Qt::AlignRight, 12));
    }
    rowsHeight += height + 1.5;
  }
  y += std::max(productHeight, rowsHeight) + 1.5;
  page.Rule(left, y, right);
  y += 2;
  const Label taxNote{"含税 %1%", "incl. %1% VAT"};
  const QString tax = Say(taxNote, lang).arg(own(f.tax));
  const QString code = own(f.currency);
  const QString rate = Say(kRate, lang) + Colon(lang) + QStringLiteral("1 ") + code +
                       QStringLiteral(" = ") + own(f.rate) + QLatin1Char(' ') + Say(kRmb, lang);
  y +=
      page.Text(left, y, kWidth, tax + QStringLiteral("    ") + rate, small, Qt::AlignLeft, 20) + 8;

  // The remarks, then room for the signature or stamp.
  if (!content.offer.remarks.empty()) {
    page.Text(left, y, kWidth, Say(kRemarks, lang) + Colon(lang), bold, Qt::AlignLeft, 12);
    y += 6;
    y += page.Text(left, y, kWidth, own(content.offer.remarks), body, Qt::AlignLeft,
                   std::max<qreal>(10, 240 - y)) +
         8;
  }
  y = std::max<qreal>(y, 240);
  page.Text(left + 95, y, 75, Say(kSignature, lang) + Colon(lang), bold, Qt::AlignLeft, 12);
  page.Rule(left + 95, y + 22, right);
}

std::optional<Content> ContentOf(const CostSheet& sheet, const quotation::Offer& offer,
                                 const Sender& sender, Language language, const QDate& date,
                                 std::string& reason) {
  auto figures = FiguresOf(sheet, offer, language, date, reason);
  if (!figures) return std::nullopt;
  return Content{std::move(*figures), offer, sender, language, date};
}

bool WritePdf(const std::string& path, const CostSheet& sheet, const quotation::Offer& offer,
              const Sender& sender, Language language, const QDate& date, std::string& error) {
  std::string reason;
  const auto content = ContentOf(sheet, offer, sender, language, date, reason);
  if (!content) {
    error = path + "：不能制作报价单（" + reason + "）";
    return false;
  }
  return WritePdf(path, *content, error);
}

bool WritePdf(const std::string& path, const Content& content, std::string& error) {
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&bytes);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(600);
    writer.setTitle(Say(kTitle, content.language) + QLatin1Char(' ') + Q(content.offer.number));
    writer.setCreator(Q(identity::kTitle));
    QPainter painter(&writer);
    Paint(painter, content, QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height())));
  }
  return quotation::WriteQuotationBytes(path, bytes.data().toStdString(), error);
}

}  // namespace kelvora::document
