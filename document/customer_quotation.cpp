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

using quotation::QtText;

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

// The currency as the language names it: the text of the currency box in
// Chinese, the code of a currency the box knows in English ("USD"), both
// together in both languages. A currency the box does not know keeps its
// text.
std::string CurrencyName(std::string_view typed, Language language) {
  std::string_view code;
  if (typed == kStartCurrency.name) code = kStartCurrency.code;
  for (const Currency& c : kCurrencies) {
    if (c.name == typed) code = c.code;
  }
  if (code.empty() || language == Language::kZh) return std::string(typed);
  if (language == Language::kEn) return std::string(code);
  return std::string(typed) + " " + std::string(code);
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

// A two-decimal figure above zero: what a customer may be asked to pay.
bool AboveZero(std::string_view twoDecimals) {
  return twoDecimals.front() != '-' &&
         twoDecimals.find_first_of("123456789") != std::string_view::npos;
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
    if (QtText(text).size() > kMaxFieldLength) {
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
  const auto unit = TwoDecimals(sheet.Text(Field::TxtRMBCost));
  if (!unit) {
    reason = "人民币报价“" + quotation::CutText(sheet.Text(Field::TxtRMBCost), 60) + "”不是数";
    return std::nullopt;
  }
  // The foreign quotation counts where the document quotes it.
  const bool foreignQuoted = offer.quoted != quotation::kQuotedRmb;
  const auto foreign = TwoDecimals(sheet.Text(Field::TxtWhj));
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
  if (std::string refusal = quotation::RefusalOf(offer); !refusal.empty()) {
    reason = std::move(refusal);
    return std::nullopt;
  }
  const std::int64_t quantity = quotation::WholeValue(offer.quantity);
  Figures figures;
  figures.quantity = std::to_string(quantity);
  figures.unitPrice = Grouped(*unit);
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
  figures.validUntil = figures.date.addDays(quotation::WholeValue(offer.validDays));
  return figures;
}

namespace {

// The page's geometry in millimetres. Everything stands in a column kWidth
// wide, centred in the area: an x is measured from the column's left edge,
// a y from the area's top. A height is the most a text may take (what lies
// beyond is cut), a gap the room between two things, a weight a rule's.
constexpr qreal kWidth = 170;
constexpr qreal kRuleWeight = 0.3;  // every rule but the sender's

// The faces' sizes in points.
constexpr qreal kBodyPoints = 10;    // the texts, and their labels in bold
constexpr qreal kSmallPoints = 8.5;  // the sender's contacts, the notes
constexpr qreal kNamePoints = 15;    // the sender's name, bold
constexpr qreal kTitlePoints = 20;   // the title, bold

// The sender: the name, the address on a line of its own, then the
// telephone and the e-mail on one line; a heavier rule under them.
struct SenderBlock {
  qreal top;
  qreal nameHeight;
  qreal lineGap;  // above each line under the name
  qreal lineHeight;
  QStringView contactGap;  // between the telephone and the e-mail
  qreal ruleGap;           // from the last line to the rule
  qreal ruleWeight;
  qreal below;  // from the rule to the title
};
constexpr SenderBlock kSenderBlock{.top = 18,
                                   .nameHeight = 30,
                                   .lineGap = 1,
                                   .lineHeight = 10,
                                   .contactGap = u"    ",
                                   .ruleGap = 3,
                                   .ruleWeight = 0.5,
                                   .below = 6};

// The title, centred.
struct TitleBlock {
  qreal height;
  qreal below;
};
constexpr TitleBlock kTitleBlock{.height = 20, .below = 5};

// The offer's block: two rows of two fields, the number and the date, then
// the customer and the validity; each field a label in bold, then its value.
struct OfferBlock {
  qreal labelWidth;      // in one language
  qreal bothLabelWidth;  // in both
  qreal labelHeight;
  qreal valueHeight;
  qreal leftWidth;  // the number's and the customer's field, at the left edge
  qreal rightX;     // the dates' field, to the right edge
  qreal rowGap;
  qreal below;  // from the customer's row to the line table
};
constexpr OfferBlock kOfferBlock{.labelWidth = 26,
                                 .bothLabelWidth = 40,
                                 .labelHeight = 12,
                                 .valueHeight = 40,
                                 .leftWidth = 95,
                                 .rightX = 100,
                                 .rowGap = 2,
                                 .below = 8};
static_assert(kOfferBlock.leftWidth <= kOfferBlock.rightX, "the offer's fields stand apart");

// The line table, between rules: the head, then the product beside one row
// of figures for each currency.
struct Column {
  Label caption;
  qreal width;
  Qt::AlignmentFlag alignment;  // of the caption and the cells
};
constexpr std::array<Column, 5> kColumns{{
    {kProduct, 60, Qt::AlignLeft},
    {kQuantity, 18, Qt::AlignRight},
    {kCurrency, 28, Qt::AlignRight},
    {kUnitPrice, 28, Qt::AlignRight},
    {kAmount, 28, Qt::AlignRight},
}};
constexpr qreal kColumnGap = 2;

// Each column's x: the widths and the gaps of the columns before it. The
// widths are whole millimetres, so the sums are exact.
constexpr std::array<qreal, kColumns.size()> kColumnX = [] {
  std::array<qreal, kColumns.size()> x{};
  for (std::size_t c = 1; c < x.size(); ++c) x[c] = x[c - 1] + kColumns[c - 1].width + kColumnGap;
  return x;
}();
static_assert(kColumnX.back() + kColumns.back().width == kWidth,
              "the line table spans the column exactly");

struct LineTable {
  qreal inset;  // from a rule to the text under it
  qreal headHeight;
  qreal headBelow;  // from the head's text to its rule
  qreal productHeight;
  qreal cellHeight;
  qreal rowGap;  // under each row of figures, the last too
  qreal below;   // from the last rule to the notes
};
constexpr LineTable kLineTable{.inset = 1.5,
                               .headHeight = 14,
                               .headBelow = 3,
                               .productHeight = 30,
                               .cellHeight = 12,
                               .rowGap = 1.5,
                               .below = 2};

// The notes of the tax and the exchange rate, on one line.
struct NotesBlock {
  QStringView gap;  // between the two notes
  qreal height;
  qreal below;
};
constexpr NotesBlock kNotesBlock{.gap = u"    ", .height = 20, .below = 8};

// The remarks, which end where the signature begins.
struct RemarksBlock {
  qreal labelHeight;
  qreal labelAdvance;  // from the label's top to the remarks'
  qreal leastHeight;   // of the remarks, also when the page is full
  qreal below;
};
constexpr RemarksBlock kRemarksBlock{
    .labelHeight = 12, .labelAdvance = 6, .leastHeight = 10, .below = 8};

// Room for the signature or stamp, at the right, with the line to sign on.
struct SignatureBlock {
  qreal top;  // at the least
  qreal x;
  qreal labelHeight;
  qreal lineDrop;  // from the label's top to the line
};
constexpr SignatureBlock kSignatureBlock{.top = 240, .x = 95, .labelHeight = 12, .lineDrop = 22};

// The page in millimetres on the painter's device.
class Page {
 public:
  Page(QPainter& painter, const QPointF& origin)
      : painter_(painter), perMm_(painter.device()->logicalDpiX() / 25.4), origin_(origin) {}

  qreal mm(qreal v) const { return v * perMm_; }
  qreal Millimetres(qreal pixels) const { return pixels / perMm_; }

  // Draws text in the box (millimetres) and returns the height it took.
  qreal Text(qreal x, qreal y, qreal width, const QString& text, const QFont& font, int flags,
             qreal maxHeight) {
    painter_.setFont(font);
    const QRectF box(origin_.x() + mm(x), origin_.y() + mm(y), mm(width), mm(maxHeight));
    QRectF used;
    painter_.drawText(box, flags | Qt::TextWordWrap, text, &used);
    return std::min(used.height(), box.height()) / perMm_;
  }

  void Rule(qreal x1, qreal y, qreal x2, qreal weight) {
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
  const auto own = [](std::string_view text) { return Isolated(QtText(text)); };
  const Language lang = content.language;
  const Figures& f = content.figures;
  const QFont body = look::DocumentFont(kBodyPoints);
  const QFont bold = look::DocumentFont(kBodyPoints, true);
  const QFont small = look::DocumentFont(kSmallPoints);
  Page page(painter, area.topLeft());
  painter.setPen(Qt::black);
  const qreal left = std::max<qreal>(0, (page.Millimetres(area.width()) - kWidth) / 2);
  const qreal right = left + kWidth;

  // The sender.
  const SenderBlock& s = kSenderBlock;
  qreal y = s.top;
  y += page.Text(left, y, kWidth, own(content.sender.name), look::DocumentFont(kNamePoints, true),
                 Qt::AlignLeft, s.nameHeight);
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
    y += s.lineGap + page.Text(left, y + s.lineGap, kWidth, contact.takeFirst(), small,
                               Qt::AlignLeft, s.lineHeight);
  }
  if (!contact.isEmpty()) {
    y += s.lineGap + page.Text(left, y + s.lineGap, kWidth, contact.join(s.contactGap), small,
                               Qt::AlignLeft, s.lineHeight);
  }
  y += s.ruleGap;
  page.Rule(left, y, right, s.ruleWeight);
  y += s.below;

  // The title, the number, the dates, the customer.
  y += page.Text(left, y, kWidth, Say(kTitle, lang), look::DocumentFont(kTitlePoints, true),
                 Qt::AlignHCenter, kTitleBlock.height);
  y += kTitleBlock.below;
  const OfferBlock& o = kOfferBlock;
  const auto field = [&](qreal x, qreal at, qreal width, const Label& label, const QString& value) {
    const qreal labelWidth = lang == Language::kZhEn ? o.bothLabelWidth : o.labelWidth;
    const qreal labelHeight = page.Text(x, at, labelWidth, Say(label, lang) + Colon(lang), bold,
                                        Qt::AlignLeft, o.labelHeight);
    return std::max(labelHeight, page.Text(x + labelWidth, at, width - labelWidth, value, body,
                                           Qt::AlignLeft, o.valueHeight));
  };
  constexpr qreal rightWidth = kWidth - o.rightX;
  const qreal number = field(left, y, o.leftWidth, kNumber, own(content.offer.number));
  y += std::max(number,
                field(left + o.rightX, y, rightWidth, kDate, QtText(Dated(content.date, lang)))) +
       o.rowGap;
  const qreal customer = field(left, y, o.leftWidth, kCustomer, own(content.offer.customer));
  const qreal valid =
      field(left + o.rightX, y, rightWidth, kValidUntil, QtText(Dated(f.validUntil, lang)));
  y += std::max(customer, valid) + o.below;

  // The line: product, quantity, then the price in each currency.
  const LineTable& t = kLineTable;
  page.Rule(left, y, right, kRuleWeight);
  qreal headHeight = 0;
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    headHeight = std::max(headHeight, page.Text(left + kColumnX[c], y + t.inset, kColumns[c].width,
                                                Say(kColumns[c].caption, lang), bold,
                                                kColumns[c].alignment, t.headHeight));
  }
  y += headHeight + t.headBelow;
  page.Rule(left, y, right, kRuleWeight);
  const QString product = own(content.offer.product).replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The cells of the columns after the product's.
  const std::array<std::array<QString, kColumns.size() - 1>, 2> rows{{
      {QtText(f.quantity), Say(kRmb, lang), QtText(f.unitPrice), QtText(f.amount)},
      {QtText(f.quantity), own(f.currency), QtText(f.foreignUnitPrice), QtText(f.foreignAmount)},
  }};
  y += t.inset;
  const qreal productHeight = page.Text(left + kColumnX[0], y, kColumns[0].width, product, body,
                                        kColumns[0].alignment, t.productHeight);
  qreal rowsHeight = 0;
  for (const auto& row : rows) {
    qreal height = 0;
    for (std::size_t c = 1; c < kColumns.size(); ++c) {
      height = std::max(height, page.Text(left + kColumnX[c], y + rowsHeight, kColumns[c].width,
                                          row[c - 1], body, kColumns[c].alignment, t.cellHeight));
    }
    rowsHeight += height + t.rowGap;
  }
  y += std::max(productHeight, rowsHeight) + t.inset;
  page.Rule(left, y, right, kRuleWeight);
  y += t.below;
  const Label taxNote{"含税 %1%", "incl. %1% VAT"};
  const QString tax = Say(taxNote, lang).arg(own(f.tax));
  const QString code = own(f.currency);
  const QString rate = Say(kRate, lang) + Colon(lang) + QStringLiteral("1 ") + code +
                       QStringLiteral(" = ") + own(f.rate) + QLatin1Char(' ') + Say(kRmb, lang);
  y += page.Text(left, y, kWidth, tax + kNotesBlock.gap.toString() + rate, small, Qt::AlignLeft,
                 kNotesBlock.height) +
       kNotesBlock.below;

  // The remarks, then room for the signature or stamp.
  const RemarksBlock& r = kRemarksBlock;
  const SignatureBlock& g = kSignatureBlock;
  if (!content.offer.remarks.empty()) {
    page.Text(left, y, kWidth, Say(kRemarks, lang) + Colon(lang), bold, Qt::AlignLeft,
              r.labelHeight);
    y += r.labelAdvance;
    y += page.Text(left, y, kWidth, own(content.offer.remarks), body, Qt::AlignLeft,
                   std::max<qreal>(r.leastHeight, g.top - y)) +
         r.below;
  }
  y = std::max<qreal>(y, g.top);
  page.Text(left + g.x, y, kWidth - g.x, Say(kSignature, lang) + Colon(lang), bold, Qt::AlignLeft,
            g.labelHeight);
  page.Rule(left + g.x, y + g.lineDrop, right, kRuleWeight);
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
    writer.setTitle(Say(kTitle, content.language) + QLatin1Char(' ') +
                    QtText(content.offer.number));
    writer.setCreator(QtText(identity::kTitle));
    QPainter painter(&writer);
    Paint(painter, content, QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height())));
  }
  return quotation::WriteQuotationBytes(path, bytes.data().toStdString(), error);
}

}  // namespace kelvora::document
