// The customer's document as pages: every text is laid out in the width of
// its box by QTextLayout, line by line, and each part of the page is a row
// of such texts; the rows are cut into bands at the lines of their texts
// where a row is taller than a page, and the bands are put on pages in
// order, the table's head first on each page the table goes on to. A text
// is always drawn whole, so the text layer of a PDF holds exactly what the
// page shows.

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/customer_quotation.h"
#include "identity/app_identity.h"
#include "quotation/qt_text.h"
#include "quotation/system_files.h"
#include "resources/appearance.h"

namespace kelvora::document {
namespace {

using quotation::QtText;

// One label of the page in both languages.
struct Label {
  const char* zh;
  const char* en;
};

constexpr Label kTitle{"报价单", "QUOTATION"};
constexpr Label kNumber{"报价单号", "Quotation No."};
constexpr Label kDate{"日期", "Date"};
constexpr Label kValidUntil{"有效期至", "Valid until"};
constexpr Label kCustomer{"客户", "Customer"};
constexpr Label kCustomerContact{"联系人", "Contact"};
constexpr Label kCustomerAddress{"地址", "Address"};
constexpr Label kReference{"询价单号", "Your ref."};
constexpr Label kAddress{"地址", "Address"};
constexpr Label kTelephone{"电话", "Tel."};
constexpr Label kMobile{"手机", "Mobile"};
constexpr Label kEmail{"电子邮件", "E-mail"};
constexpr Label kContact{"联系人", "Contact"};
constexpr Label kCreditCode{"统一社会信用代码", "Credit code"};
constexpr Label kBank{"开户银行", "Bank"};
constexpr Label kAccount{"账号", "Account"};
constexpr Label kIndex{"序号", "No."};
constexpr Label kDescription{"产品及说明", "Description"};
constexpr Label kUnit{"单位", "Unit"};
constexpr Label kQuantity{"数量", "Qty"};
constexpr Label kUnitPrice{"含税单价", "Unit price"};
constexpr Label kAmount{"金额", "Amount"};
constexpr Label kRmb{"人民币", "CNY"};
constexpr Label kTotal{"合计", "Total"};
constexpr Label kNet{"不含税金额", "Net amount"};
constexpr Label kTax{"税额", "VAT"};
constexpr Label kWords{"人民币大写", "Amount in words"};
constexpr Label kTaxNote{"以上价格含增值税 %1%。", "Prices include %1% VAT."};
constexpr Label kRateNote{"汇率：1 %1 = %2 人民币", "Exchange rate: 1 %1 = %2 CNY"};
constexpr Label kRemarks{"备注", "Remarks"};
constexpr Label kSupplier{"供方（签章）", "Supplier (seal)"};
constexpr Label kBuyer{"需方确认（签章）", "Accepted by the buyer (seal)"};
constexpr Label kSignedOn{"日期：", "Date:"};
constexpr Label kPageOf{"第 %1 页 共 %2 页", "Page %1 of %2"};

// The faces' sizes in points.
constexpr qreal kBodyPoints = 10;      // the texts, the Chinese labels in bold
constexpr qreal kSmallPoints = 8.5;    // the sender's contacts, details, notes
constexpr qreal kEnglishPoints = 7.5;  // the English line under a Chinese label
constexpr qreal kNamePoints = 15;      // the sender's name, bold
constexpr qreal kTitlePoints = 20;     // the title, bold
constexpr qreal kLeastFigurePoints = 3;
constexpr qreal kFigureStep = 0.5;  // the figures step down by

// The page's geometry in millimetres: a column kWidth wide, centred in the
// area, from kTop below its top to kBottom above its bottom; the page's
// number kFoot above the bottom.
constexpr qreal kWidth = 170;
constexpr qreal kTop = 18;
constexpr qreal kBottom = 25;
constexpr qreal kFoot = 18;
constexpr qreal kRuleWeight = 0.3;
constexpr qreal kHairWeight = 0.15;      // between the lines of the table
constexpr qreal kHeavyWeight = 0.5;      // under the sender
constexpr qreal kGap = 2;                // between a label and its value
constexpr qreal kColumnGap = 3;          // between two columns of the line table
constexpr qreal kFieldGap = 4;           // between the two columns of fields
constexpr qreal kRowGap = 1;             // under each row of fields
constexpr qreal kCellInset = 1.5;        // from a rule of the table to its texts
constexpr qreal kLeastDescription = 45;  // of the description's column
constexpr qreal kMostUnit = 20;          // of the unit's column
constexpr qreal kLogoHeight = 25;
constexpr qreal kLogoWidth = 60;
constexpr qreal kSeal = 42;       // the room for a round seal in each box
constexpr qreal kBoxGap = 6;      // between the two boxes
constexpr qreal kSectionGap = 4;  // between the parts of the page

struct Face {
  qreal points;
  bool bold = false;
};

// `text` as the page draws it: a line break of the user's as a line
// separator within one paragraph, a tab as a blank, and no other control
// character, which no face draws.
QString Drawn(QString text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) {
      out += QChar(QChar::LineSeparator);
    } else if (c == QLatin1Char('\t')) {
      out += QLatin1Char(' ');
    } else if (c.category() != QChar::Other_Control) {
      out += c;
    }
  }
  return out;
}

QString Own(std::string_view text) {
  return Drawn(Isolated(QtText(text)));
}

// The Chinese of a bold text is drawn in the Hei face at its own weight,
// the rest in the Latin face's bold.
bool HeiCharacter(char32_t code) {
  return code >= 0x2E80;
}

QString Named(char32_t code) {
  return QStringLiteral("“%1”(U+%2)")
      .arg(QString::fromUcs4(&code, 1),
           QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper());
}

// A text laid out in a box of a width, on the painter's device.
class Text {
 public:
  Text(QPaintDevice* device, const QString& text, Face face, qreal width, Qt::Alignment alignment,
       bool wrap)
      : device_(device),
        face_(face),
        layout_(text, look::DocumentFont(face.points, face.bold), device) {
    QTextOption option(alignment);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout_.setTextOption(option);
    if (face.bold) layout_.setFormats(HeiRanges(text, face.points));
    layout_.setCacheEnabled(true);
    // A line wrapped at words looks ahead to the next place a line may
    // end, however far that is; in a run of characters with no such place
    // every line would read to the end of the run, and a long text would
    // take seconds. A line whose next such place is further than any line
    // holds is broken where it is full instead, as it would be anyway.
    const std::vector<qsizetype> breaks = wrap ? LineBreaks(text) : std::vector<qsizetype>();
    auto next = breaks.begin();
    layout_.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      if (wrap) {
        const qsizetype start = line.textStart();
        next = std::upper_bound(next, breaks.end(), start);
        const bool far = next == breaks.end() || *next - start > kLongestWord;
        const auto mode =
            far ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
        if (option.wrapMode() != mode) {
          option.setWrapMode(mode);
          layout_.setTextOption(option);
        }
      }
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout_.endLayout();
    height_ = y;
  }

  int Lines() const { return layout_.lineCount(); }
  qreal LineTop(int i) const { return layout_.lineAt(i).y(); }
  qreal LineBottom(int i) const { return layout_.lineAt(i).y() + layout_.lineAt(i).height(); }
  qreal Height() const { return height_; }
  qreal Widest() const {
    qreal widest = 0;
    for (int i = 0; i < Lines(); ++i)
      widest = std::max(widest, layout_.lineAt(i).naturalTextWidth());
    return widest;
  }
  void DrawLine(QPainter& painter, int i, const QPointF& at) const {
    layout_.lineAt(i).draw(&painter, at);
  }

  // The first character that no face has, named; or the empty text.
  QString Missing() const {
    // Line by line: the layout's own list joins the runs of one face over
    // all lines, copying each run's glyphs again for every line it grows by.
    bool lacks = false;
    for (int i = 0; i < layout_.lineCount() && !lacks; ++i) {
      const QList<QGlyphRun> runs = layout_.lineAt(i).glyphRuns();
      lacks = std::any_of(runs.begin(), runs.end(), [](const QGlyphRun& run) {
        const QList<quint32> glyphs = run.glyphIndexes();
        return std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end();
      });
    }
    if (!lacks) return {};
    // Which one: each character on its own, once however often it comes.
    QSet<uint> seen;
    for (const uint code : layout_.text().toUcs4()) {
      const auto c = static_cast<char32_t>(code);
      const QChar::Category category = QChar::category(c);
      if (QChar::isSpace(c) || category == QChar::Other_Format ||
          category == QChar::Other_Control || seen.contains(code)) {
        continue;
      }
      seen.insert(code);
      const Text alone(device_, QString::fromUcs4(&c, 1), face_, 1e6, Qt::AlignLeft, false);
      const QList<QGlyphRun> own = alone.layout_.glyphRuns();
      for (const QGlyphRun& run : own) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (glyphs.contains(0u)) return Named(c);
      }
    }
    return {};
  }

 private:
  // More characters than a line of the page holds at the smallest size.
  static constexpr qsizetype kLongestWord = 1000;

  // Where a line may end: the positions after which a line may be broken,
  // the end of the text among them.
  static std::vector<qsizetype> LineBreaks(const QString& text) {
    std::vector<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
      breaks.push_back(at);
    }
    return breaks;
  }

  static QList<QTextLayout::FormatRange> HeiRanges(const QString& text, qreal points) {
    QTextCharFormat hei;
    hei.setFont(look::DocumentHeiFont(points));
    QList<QTextLayout::FormatRange> ranges;
    for (qsizetype at = 0; at < text.size();) {
      const qsizetype start = at;
      const bool inHei = HeiCharacter(text.at(at).isHighSurrogate() && at + 1 < text.size()
                                          ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                                          : text.at(at).unicode());
      while (at < text.size()) {
        char32_t code = text.at(at).unicode();
        qsizetype size = 1;
        if (text.at(at).isHighSurrogate() && at + 1 < text.size()) {
          code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
          size = 2;
        }
        if (HeiCharacter(code) != inHei) break;
        at += size;
      }
      if (inHei) {
        ranges.append({static_cast<int>(start), static_cast<int>(at - start), hei});
      }
    }
    return ranges;
  }

  QPaintDevice* device_;
  Face face_;
  QTextLayout layout_;
  qreal height_ = 0;
};

// A text placed in a row, its box's top left corner from the row's.
struct Placed {
  const Text* text;
  QPointF at;
};

// What a row draws beside its texts (rules, frames, a picture), from its
// top left corner, `height` high.
using Decor = std::function<void(QPainter& painter, const QPointF& topLeft, qreal height)>;

struct Row {
  std::vector<Placed> texts;
  qreal height = 0;
  Decor decor;
  bool table = false;         // a row of the line table: its head comes first on a new page
  bool keepWithNext = false;  // never the last on a page
  bool whole = true;          // begins a new page rather than be cut, where it fits one
};

// A horizontal slice of a row that no line of its texts straddles.
struct Band {
  const Row* row;
  qreal from;  // from the row's top
  qreal to;
  bool last;  // the row's decor is drawn with its last band
};

class Document {
 public:
  Document(QPaintDevice* device, const Content& content, const QRectF& area);

  int Pages() const { return static_cast<int>(pages_.size()); }
  void DrawPage(QPainter& painter, int page) const;
  QString Missing() const {
    for (const auto& text : texts_) {
      if (QString missing = text->Missing(); !missing.isEmpty()) return missing;
    }
    return {};
  }

 private:
  qreal mm(qreal v) const { return v * perMm_; }
  QString Say(const Label& label) const {
    return QString::fromUtf8(lang_ == Language::kEn ? label.en : label.zh);
  }
  QString Colon() const {
    return lang_ == Language::kEn ? QStringLiteral(":") : QStringLiteral("：");
  }

  const Text* Make(const QString& text, Face face, qreal width, Qt::Alignment alignment,
                   bool wrap = true) {
    texts_.push_back(std::make_unique<Text>(device_, text, face, width, alignment, wrap));
    return texts_.back().get();
  }

  // A label as a stack in its box: in one language one line, closed by a
  // colon where `colon`; in both the Chinese, then the English under it,
  // smaller, without colons. Never wrapped. From the box's top left.
  std::vector<Placed> Stack(const Label& label, Face face, qreal width, Qt::Alignment alignment,
                            bool colon) {
    std::vector<Placed> placed;
    switch (lang_) {
      case Language::kZh:
        placed.push_back({Make(QString::fromUtf8(label.zh) + (colon ? Colon() : QString()), face,
                               width, alignment, false),
                          {}});
        break;
      case Language::kEn:
        placed.push_back({Make(QString::fromUtf8(label.en) + (colon ? Colon() : QString()), face,
                               width, alignment, false),
                          {}});
        break;
      case Language::kZhEn: {
        const Text* top = Make(QString::fromUtf8(label.zh), face, width, alignment, false);
        placed.push_back({top, {}});
        placed.push_back({Make(QString::fromUtf8(label.en), Face{kEnglishPoints, false}, width,
                               alignment, false),
                          QPointF(0, top->Height())});
        break;
      }
    }
    return placed;
  }
  static qreal StackWidth(const std::vector<Placed>& stack) {
    qreal widest = 0;
    for (const Placed& p : stack) widest = std::max(widest, p.text->Widest());
    return widest;
  }
  static qreal StackHeight(const std::vector<Placed>& stack) {
    qreal height = 0;
    for (const Placed& p : stack) height = std::max(height, p.at.y() + p.text->Height());
    return height;
  }
  static void Move(std::vector<Placed>& placed, const QPointF& by) {
    for (Placed& p : placed) p.at += by;
  }

  struct Field {
    Label label;
    QString value;
  };
  void Fields(const std::vector<Field>& left, const std::vector<Field>& right, qreal x, qreal width,
              Face face);
  void Letterhead(const Sender& sender);
  void Title();
  void OfferFields(const Content& content);
  void Table(const Content& content);
  void Notes(const Content& content);
  void Terms(const Content& content);
  void Boxes();
  void Gap(qreal millimetres) {
    Row gap;
    gap.height = mm(millimetres);
    rows_.push_back(std::move(gap));
  }
  // A rule across the column, `below` under the top of a row of its own.
  void Rule(qreal weight, qreal below, qreal height) {
    Row rule;
    rule.height = mm(height);
    const qreal w = mm(weight);
    const qreal y = mm(below);
    const qreal full = mm(kWidth);
    rule.decor = [w, y, full](QPainter& painter, const QPointF& topLeft, qreal) {
      painter.setPen(QPen(Qt::black, w));
      painter.drawLine(topLeft + QPointF(0, y), topLeft + QPointF(full, y));
    };
    rows_.push_back(std::move(rule));
  }
  void Paginate();
  void DrawBand(QPainter& painter, const Band& band, qreal y) const;

  QPaintDevice* device_;
  Language lang_;
  qreal perMm_;
  QRectF column_;  // the column on every page, from the top to the bottom of what it may hold
  qreal footTop_;
  std::vector<std::unique_ptr<Text>> texts_;
  std::vector<Row> rows_;
  Row head_;  // the line table's head, again on each page the table goes on to
  bool repeatHead_ = true;
  std::vector<std::vector<std::pair<Band, qreal>>> pages_;  // each band at its y
};

Document::Document(QPaintDevice* device, const Content& content, const QRectF& area)
    : device_(device), lang_(content.language), perMm_(device->logicalDpiY() / 25.4) {
  const qreal left = area.left() + std::max<qreal>(0, (area.width() - mm(kWidth)) / 2);
  column_ = QRectF(left, area.top() + mm(kTop), mm(kWidth),
                   std::max(mm(60), area.height() - mm(kTop) - mm(kBottom)));
  footTop_ = area.bottom() - mm(kFoot);
  Letterhead(content.sender);
  Title();
  OfferFields(content);
  Table(content);
  Notes(content);
  Terms(content);
  Boxes();
  Paginate();
}

void Document::Fields(const std::vector<Field>& left, const std::vector<Field>& right, qreal x,
                      qreal width, Face face) {
  const bool two = !right.empty();
  const qreal columnWidth = two ? (width - mm(kFieldGap)) / 2 : width;
  const Face labelFace{face.points, true};
  const std::array<const std::vector<Field>*, 2> columns{&left, &right};
  // Each column's labels as wide as its widest.
  std::array<std::vector<std::vector<Placed>>, 2> stacks;
  std::array<qreal, 2> labelWidth{0, 0};
  for (std::size_t c = 0; c < 2; ++c) {
    for (const Field& f : *columns[c]) {
      stacks[c].push_back(Stack(f.label, labelFace, columnWidth, Qt::AlignLeft, true));
      labelWidth[c] = std::max(labelWidth[c], StackWidth(stacks[c].back()));
    }
  }
  const std::size_t rows = std::max(left.size(), right.size());
  for (std::size_t r = 0; r < rows; ++r) {
    Row row;
    for (std::size_t c = 0; c < 2; ++c) {
      if (r >= columns[c]->size()) continue;
      const qreal fieldX = x + static_cast<qreal>(c) * (columnWidth + mm(kFieldGap));
      const qreal labelBox = labelWidth[c] + mm(kGap);
      std::vector<Placed>& stack = stacks[c][r];
      Move(stack, QPointF(fieldX, 0));
      const Text* value = Make((*columns[c])[r].value, face,
                               std::max(mm(10), columnWidth - labelBox), Qt::AlignLeft);
      row.height = std::max({row.height, StackHeight(stack), value->Height()});
      row.texts.insert(row.texts.end(), stack.begin(), stack.end());
      row.texts.push_back({value, QPointF(fieldX + labelBox, 0)});
    }
    row.height += mm(kRowGap);
    row.whole = false;
    rows_.push_back(std::move(row));
  }
}

void Document::Letterhead(const Sender& s) {
  qreal x = 0;
  QImage logo;
  QSizeF logoSize;
  if (!s.logo.empty()) {
    QImageReader reader(QString::fromStdString(s.logo));
    reader.setAutoTransform(true);
    logoSize = reader.size();
    if (logoSize.isEmpty()) logoSize = QSizeF(mm(kLogoWidth), mm(kLogoHeight));
    logoSize.scale(QSizeF(mm(kLogoWidth), mm(kLogoHeight)), Qt::KeepAspectRatio);
    reader.setScaledSize(logoSize.toSize());
    logo = reader.read();
    if (!logo.isNull()) x = logoSize.width() + mm(5);
  }
  const std::size_t first = rows_.size();
  const qreal width = mm(kWidth) - x;
  if (!s.name.empty()) {
    Row name;
    const Text* text = Make(Own(s.name), Face{kNamePoints, true}, width, Qt::AlignLeft);
    name.texts.push_back({text, QPointF(x, 0)});
    name.height = text->Height() + mm(1);
    rows_.push_back(std::move(name));
  }
  std::vector<Field> left;
  std::vector<Field> right;
  const auto add = [](std::vector<Field>& fields, const Label& label, const std::string& text) {
    if (!text.empty()) fields.push_back({label, Own(text)});
  };
  add(left, kAddress, s.address);
  add(left, kTelephone, s.telephone);
  add(left, kMobile, s.mobile);
  add(left, kEmail, s.email);
  add(right, kContact, s.contact);
  add(right, kCreditCode, s.creditCode);
  add(right, kBank, s.bank);
  add(right, kAccount, s.account);
  if (left.empty()) std::swap(left, right);
  Fields(left, right, x, width, Face{kSmallPoints});
  if (!logo.isNull()) {
    qreal used = 0;
    for (std::size_t r = first; r < rows_.size(); ++r) used += rows_[r].height;
    if (used < logoSize.height()) Gap((logoSize.height() - used) / perMm_);
    rows_[first].decor = [logo, logoSize](QPainter& painter, const QPointF& topLeft, qreal) {
      painter.drawImage(QRectF(topLeft, logoSize), logo);
    };
  }
  Rule(kHeavyWeight, 2, 2 + kSectionGap);
}

void Document::Title() {
  Row title;
  const Text* top =
      Make(lang_ == Language::kEn ? QString::fromUtf8(kTitle.en) : QString::fromUtf8(kTitle.zh),
           Face{kTitlePoints, true}, mm(kWidth), Qt::AlignHCenter, false);
  title.texts.push_back({top, {}});
  title.height = top->Height();
  if (lang_ == Language::kZhEn) {
    const Text* en = Make(QString::fromUtf8(kTitle.en), Face{kBodyPoints, true}, mm(kWidth),
                          Qt::AlignHCenter, false);
    title.texts.push_back({en, QPointF(0, title.height)});
    title.height += en->Height();
  }
  title.height += mm(kSectionGap);
  rows_.push_back(std::move(title));
}

void Document::OfferFields(const Content& content) {
  std::vector<Field> customer;
  const auto add = [](std::vector<Field>& fields, const Label& label, const std::string& text) {
    if (!text.empty()) fields.push_back({label, Own(text)});
  };
  add(customer, kCustomer, content.offer.customer);
  add(customer, kCustomerContact, content.offer.contact);
  add(customer, kCustomerAddress, content.offer.address);
  add(customer, kReference, content.offer.reference);
  const auto dated = [this](const QDate& date) {
    return lang_ == Language::kZh ? date.toString(QStringLiteral("yyyy年M月d日"))
                                  : date.toString(Qt::ISODate);
  };
  std::vector<Field> offer;
  add(offer, kNumber, content.offer.number);
  offer.push_back({kDate, dated(content.date)});
  offer.push_back({kValidUntil, dated(content.figures.validUntil)});
  if (customer.empty()) std::swap(customer, offer);
  Fields(customer, offer, 0, mm(kWidth), Face{kBodyPoints});
  Gap(kSectionGap);
}

// The line table: one row per line, each currency in its own columns. The
// columns of figures are as wide as their widest figure, the totals' too;
// where they would leave the description too little room, their face steps
// down in size, for every figure of the table alike, so that none is ever
// cut or wrapped.
void Document::Table(const Content& content) {
  const bool rmb = content.quoted != Quoted::kForeign;
  const bool foreign = content.quoted != Quoted::kRmb;
  const QString rmbName = lang_ == Language::kZhEn ? QStringLiteral("人民币 CNY") : Say(kRmb);
  const QString foreignName = Own(content.figures.currency);
  enum Kind { kIndexColumn, kDescriptionColumn, kUnitColumn, kFigureColumn };
  struct Column {
    Kind kind;
    Label caption;
    QString currency;  // a line under the caption
    std::function<QString(const Line&)> cell;
    QString total;  // the figure of the totals in this column, the widest
    qreal width = 0;
    Qt::Alignment alignment = Qt::AlignRight;
  };
  const Totals& totals = content.totals;
  std::vector<Column> columns;
  columns.push_back({kIndexColumn, kIndex, {}, {}, {}, 0, Qt::AlignHCenter});
  columns.push_back({kDescriptionColumn, kDescription, {}, {}, {}, 0, Qt::AlignLeft});
  columns.push_back(
      {kUnitColumn, kUnit, {}, [](const Line& l) { return Own(l.unit); }, {}, 0, Qt::AlignHCenter});
  columns.push_back(
      {kFigureColumn, kQuantity, {}, [](const Line& l) { return Own(l.quantity); }, {}});
  std::size_t rmbAmount = 0;
  std::size_t foreignAmount = 0;
  if (rmb) {
    columns.push_back({kFigureColumn,
                       kUnitPrice,
                       rmbName,
                       [](const Line& l) { return QtText(l.unitPrice); },
                       {}});
    rmbAmount = columns.size();
    columns.push_back(
        {kFigureColumn, kAmount, rmbName, [](const Line& l) { return QtText(l.amount); },
         QtText(std::max(
             {totals.total, totals.net, totals.tax},
             [](const std::string& a, const std::string& b) { return a.size() < b.size(); }))});
  }
  if (foreign) {
    columns.push_back({kFigureColumn,
                       kUnitPrice,
                       foreignName,
                       [](const Line& l) { return QtText(l.foreignUnitPrice); },
                       {}});
    foreignAmount = columns.size();
    columns.push_back({kFigureColumn, kAmount, foreignName,
                       [](const Line& l) { return QtText(l.foreignAmount); },
                       QtText(totals.foreignTotal)});
  }
  if (!rmb || rmbAmount == 0) rmbAmount = columns.size();
  if (!foreign || foreignAmount == 0) foreignAmount = columns.size();

  // The head's stacks, whose widths the columns keep whatever the figures.
  const Face headFace{kBodyPoints, true};
  const auto headStack = [&](const Column& c, qreal width) {
    std::vector<Placed> stack = Stack(c.caption, headFace, width, c.alignment, false);
    if (!c.currency.isEmpty()) {
      const qreal y = StackHeight(stack);
      // The user's text: wrapped, no wider than a unit's column unless the
      // figures make it so.
      stack.push_back({Make(c.currency, Face{kEnglishPoints, false},
                            width < mm(kWidth) ? width : mm(kMostUnit), c.alignment),
                       QPointF(0, y)});
    }
    return stack;
  };
  std::vector<qreal> headWidth;
  for (const Column& c : columns) headWidth.push_back(StackWidth(headStack(c, mm(kWidth))));
  const qreal indexWidth = [&] {
    const Text* widest = Make(QString::number(content.lines.size()), Face{kBodyPoints}, mm(kWidth),
                              Qt::AlignLeft, false);
    return std::max(headWidth[0], widest->Widest());
  }();
  columns[0].width = indexWidth;
  qreal unitWidth = headWidth[2];
  for (const Line& l : content.lines) {
    unitWidth =
        std::max(unitWidth,
                 Make(Own(l.unit), Face{kBodyPoints}, mm(kWidth), Qt::AlignLeft, false)->Widest());
  }
  columns[2].width = std::min(std::max(headWidth[2], mm(kMostUnit)), unitWidth);
  const qreal gaps = mm(kColumnGap) * static_cast<qreal>(columns.size() - 1);
  qreal points = kBodyPoints;
  for (;; points -= kFigureStep) {
    qreal used = gaps + columns[0].width + columns[2].width;
    for (std::size_t c = 3; c < columns.size(); ++c) {
      qreal widest = headWidth[c];
      const auto measure = [&](const QString& figure) {
        if (figure.isEmpty()) return;
        widest = std::max(widest,
                          Make(figure, Face{points}, mm(kWidth), Qt::AlignLeft, false)->Widest());
      };
      for (const Line& l : content.lines) measure(columns[c].cell(l));
      measure(columns[c].total);
      columns[c].width = widest + mm(0.2);
      used += columns[c].width;
    }
    columns[1].width = mm(kWidth) - used;
    if (columns[1].width >= mm(kLeastDescription) || points - kFigureStep < kLeastFigurePoints) {
      break;
    }
  }
  columns[1].width = std::max(columns[1].width, mm(10));
  std::vector<qreal> x{0};
  for (std::size_t c = 1; c < columns.size(); ++c) {
    x.push_back(x[c - 1] + columns[c - 1].width + mm(kColumnGap));
  }
  const Face figureFace{points};

  // The head, between two rules.
  head_.table = true;
  head_.keepWithNext = true;
  qreal headHeight = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::vector<Placed> stack = headStack(columns[c], columns[c].width);
    Move(stack, QPointF(x[c], mm(kCellInset)));
    headHeight = std::max(headHeight, StackHeight(stack));
    head_.texts.insert(head_.texts.end(), stack.begin(), stack.end());
  }
  head_.height = headHeight + mm(kCellInset);
  const qreal rule = mm(kRuleWeight);
  const qreal hair = mm(kHairWeight);
  const qreal full = mm(kWidth);
  head_.decor = [rule, full](QPainter& painter, const QPointF& topLeft, qreal height) {
    painter.setPen(QPen(Qt::black, rule));
    painter.drawLine(topLeft, topLeft + QPointF(full, 0));
    painter.drawLine(topLeft + QPointF(0, height), topLeft + QPointF(full, height));
  };
  {
    Row head = head_;
    head.keepWithNext = true;
    rows_.push_back(std::move(head));
  }

  // The lines.
  for (std::size_t i = 0; i < content.lines.size(); ++i) {
    const Line& line = content.lines[i];
    Row row;
    row.table = true;
    const qreal top = mm(kCellInset);
    const Text* index =
        Make(QString::number(i + 1), Face{kBodyPoints}, columns[0].width, Qt::AlignHCenter, false);
    row.texts.push_back({index, QPointF(x[0], top)});
    const Text* description =
        Make(Own(line.description), Face{kBodyPoints}, columns[1].width, Qt::AlignLeft);
    row.texts.push_back({description, QPointF(x[1], top)});
    qreal height = description->Height();
    if (!line.details.empty()) {
      const Text* details =
          Make(Own(line.details), Face{kSmallPoints}, columns[1].width, Qt::AlignLeft);
      row.texts.push_back({details, QPointF(x[1], top + height + mm(0.5))});
      height += mm(0.5) + details->Height();
    }
    const Text* unit = Make(Own(line.unit), Face{kBodyPoints}, columns[2].width, Qt::AlignHCenter);
    row.texts.push_back({unit, QPointF(x[2], top)});
    height = std::max({height, index->Height(), unit->Height()});
    for (std::size_t c = 3; c < columns.size(); ++c) {
      const Text* figure =
          Make(columns[c].cell(line), figureFace, columns[c].width, Qt::AlignRight, false);
      row.texts.push_back({figure, QPointF(x[c], top)});
      height = std::max(height, figure->Height());
    }
    row.height = height + 2 * mm(kCellInset);
    row.decor = [hair, full](QPainter& painter, const QPointF& topLeft, qreal h) {
      painter.setPen(QPen(Qt::black, hair));
      painter.drawLine(topLeft + QPointF(0, h), topLeft + QPointF(full, h));
    };
    rows_.push_back(std::move(row));
  }

  // The totals under the amounts, each labelled at the right of the
  // columns before the prices; a rule under the last.
  struct TotalRow {
    Label label;
    std::string rmb;
    std::string foreign;
  };
  const std::array<TotalRow, 3> rows{{
      {kTotal, rmb ? totals.total : std::string(), foreign ? totals.foreignTotal : std::string()},
      {kNet, rmb ? totals.net : std::string(), {}},
      {kTax, rmb ? totals.tax : std::string(), {}},
  }};
  const qreal labelRight = x[4] - mm(kColumnGap);
  std::vector<Row> totalRows;
  for (const TotalRow& t : rows) {
    if (t.rmb.empty() && t.foreign.empty()) continue;
    Row row;
    const qreal top = mm(kCellInset);
    std::vector<Placed> stack = Stack(t.label, Face{kBodyPoints, true}, labelRight, Qt::AlignRight,
                                      lang_ != Language::kZhEn);
    Move(stack, QPointF(0, top));
    row.height = StackHeight(stack);
    row.texts.insert(row.texts.end(), stack.begin(), stack.end());
    const auto put = [&](std::size_t c, const std::string& figure) {
      if (figure.empty() || c >= columns.size()) return;
      const Text* text = Make(QtText(figure), figureFace, columns[c].width, Qt::AlignRight, false);
      row.texts.push_back({text, QPointF(x[c], top)});
      row.height = std::max(row.height, text->Height());
    };
    put(rmbAmount, t.rmb);
    put(foreignAmount, t.foreign);
    row.height += 2 * mm(kCellInset);
    totalRows.push_back(std::move(row));
  }
  if (!totalRows.empty()) {
    totalRows.back().decor = [rule, full](QPainter& painter, const QPointF& topLeft, qreal h) {
      painter.setPen(QPen(Qt::black, rule));
      painter.drawLine(topLeft + QPointF(0, h), topLeft + QPointF(full, h));
    };
    for (Row& row : totalRows) rows_.push_back(std::move(row));
  } else {
    Rule(kRuleWeight, 0, 0);
  }
  Gap(kSectionGap / 2);

  // The totals in words.
  std::vector<Field> words;
  if (rmb && lang_ != Language::kEn && !totals.words.empty()) {
    words.push_back({kWords, Own(totals.words)});
  }
  if (!words.empty()) Fields(words, {}, 0, mm(kWidth), Face{kBodyPoints});
  if (foreign && lang_ != Language::kZh && !totals.foreignWords.empty()) {
    Row row;
    const Text* text =
        Make(Own(totals.foreignWords), Face{kBodyPoints, true}, mm(kWidth), Qt::AlignLeft);
    row.texts.push_back({text, {}});
    row.height = text->Height() + mm(kRowGap);
    rows_.push_back(std::move(row));
  }
}

void Document::Notes(const Content& content) {
  const Figures& f = content.figures;
  const auto note = [&](const char* tax, const char* rate) {
    QString text = QString::fromUtf8(tax).arg(Own(f.tax));
    if (!f.currency.empty() && !f.rate.empty()) {
      text += QStringLiteral("  ") + QString::fromUtf8(rate).arg(Own(f.currency), Own(f.rate));
    }
    Row row;
    const Text* t = Make(text, Face{kSmallPoints}, mm(kWidth), Qt::AlignLeft);
    row.texts.push_back({t, {}});
    row.height = t->Height() + mm(kRowGap);
    rows_.push_back(std::move(row));
  };
  if (lang_ != Language::kEn) note(kTaxNote.zh, kRateNote.zh);
  if (lang_ != Language::kZh) note(kTaxNote.en, kRateNote.en);
  Gap(kSectionGap);
}

void Document::Terms(const Content& content) {
  std::vector<Field> fields;
  for (const Term& t : content.terms) {
    if (t.text.empty()) continue;
    fields.push_back({Label{t.zh.data(), t.en.data()}, Own(t.text)});
  }
  if (!content.offer.remarks.empty()) fields.push_back({kRemarks, Own(content.offer.remarks)});
  if (fields.empty()) return;
  Fields(fields, {}, 0, mm(kWidth), Face{kBodyPoints});
  Gap(kSectionGap);
}

// Two frames side by side, the supplier's and the buyer's, each with room
// for a round seal of 42 mm under its caption, the day at its foot.
void Document::Boxes() {
  Row row;
  const qreal width = (mm(kWidth) - mm(kBoxGap)) / 2;
  const qreal inset = mm(2);
  qreal captionHeight = 0;
  qreal dateHeight = 0;
  std::array<std::vector<Placed>, 2> dates;
  for (std::size_t b = 0; b < 2; ++b) {
    const qreal bx = static_cast<qreal>(b) * (width + mm(kBoxGap));
    std::vector<Placed> caption = Stack(b == 0 ? kSupplier : kBuyer, Face{kBodyPoints, true},
                                        width - 2 * inset, Qt::AlignLeft, false);
    Move(caption, QPointF(bx + inset, inset));
    captionHeight = std::max(captionHeight, StackHeight(caption));
    row.texts.insert(row.texts.end(), caption.begin(), caption.end());
    dates[b] = Stack(kSignedOn, Face{kBodyPoints, true}, width - 2 * inset, Qt::AlignLeft, false);
    Move(dates[b], QPointF(bx + inset, 0));
    dateHeight = std::max(dateHeight, StackHeight(dates[b]));
  }
  // The room for the seal reaches down to the box's bottom: the day is
  // written at its foot, where the seal may cover it.
  const qreal dateTop = captionHeight + inset + mm(kSeal) - dateHeight;
  for (std::vector<Placed>& d : dates) {
    Move(d, QPointF(0, dateTop));
    row.texts.insert(row.texts.end(), d.begin(), d.end());
  }
  const qreal boxHeight = dateTop + dateHeight + inset;
  row.height = boxHeight;
  const qreal rule = mm(kRuleWeight);
  const qreal gap = mm(kBoxGap);
  row.decor = [rule, width, gap, boxHeight](QPainter& painter, const QPointF& topLeft, qreal) {
    painter.setPen(QPen(Qt::black, rule));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(topLeft, QSizeF(width, boxHeight)));
    painter.drawRect(QRectF(topLeft + QPointF(width + gap, 0), QSizeF(width, boxHeight)));
  };
  rows_.push_back(std::move(row));
}

// Where a row may end a page: the tops of the lines of its texts that no
// other line runs through, in order. Lines sorted by their tops, a top is
// such a place when no line that begins above it ends below it.
std::vector<qreal> CutsOf(const Row& row) {
  std::vector<std::pair<qreal, qreal>> lines;  // top and bottom in the row
  for (const Placed& p : row.texts) {
    for (int i = 0; i < p.text->Lines(); ++i) {
      lines.push_back({p.at.y() + p.text->LineTop(i), p.at.y() + p.text->LineBottom(i)});
    }
  }
  std::sort(lines.begin(), lines.end());
  std::vector<qreal> cuts;
  qreal lowest = -std::numeric_limits<qreal>::infinity();  // the lowest bottom above
  for (std::size_t i = 0; i < lines.size();) {
    const qreal top = lines[i].first;
    if (lowest <= top) cuts.push_back(top);
    for (; i < lines.size() && lines[i].first == top; ++i)
      lowest = std::max(lowest, lines[i].second);
  }
  return cuts;
}

// Where a row may end a page that holds it from `from` down to `limit`:
// the lowest of its cuts in (from, limit]; `from` where there is none.
qreal Cut(const std::vector<qreal>& cuts, qreal from, qreal limit) {
  const auto after = std::upper_bound(cuts.begin(), cuts.end(), limit);
  if (after == cuts.begin() || *(after - 1) <= from) return from;
  return *(after - 1);
}

// The rows in order, each on the page where it begins when it fits there
// whole; a row of fields (a long customer, the remarks) goes on to the
// next page from the line where this one ends, and so does any row taller
// than a page. A page that the line table goes on to begins with its head.
void Document::Paginate() {
  const qreal bottom = column_.bottom();
  // A head taller than a third of the page (a currency of many lines) is
  // not drawn again: each page would hold little else.
  repeatHead_ = head_.height <= column_.height() / 3;
  const qreal most = column_.height() - (repeatHead_ ? head_.height : 0);
  pages_.emplace_back();
  qreal y = column_.top();
  bool fresh = true;  // nothing on the page yet but a repeated head
  const auto newPage = [&](const Row& row) {
    pages_.emplace_back();
    y = column_.top();
    fresh = true;
    if (repeatHead_ && row.table && !row.keepWithNext) {
      pages_.back().push_back({Band{&head_, 0, head_.height, true}, y});
      y += head_.height;
    }
  };
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    std::vector<qreal> cuts;  // found when the row is first cut
    bool cutsFound = false;
    for (qreal from = 0;;) {
      const qreal rest = row.height - from;
      qreal need = rest;
      if (row.keepWithNext && r + 1 < rows_.size()) {
        need += std::min(rows_[r + 1].height, mm(15));
      }
      if (y + need <= bottom || (fresh && rest <= bottom - y)) {
        pages_.back().push_back({Band{&row, from, row.height, true}, y});
        y += rest;
        fresh = false;
        break;
      }
      if (!row.whole || rest > most || fresh) {
        if (!cutsFound) {
          cuts = CutsOf(row);
          cutsFound = true;
        }
        qreal cut = Cut(cuts, from, from + (bottom - y));
        if (cut <= from && fresh) cut = from + (bottom - y);  // a line taller than a page
        if (cut > from) {
          pages_.back().push_back({Band{&row, from, cut, false}, y});
          from = cut;
        }
      }
      newPage(row);
    }
  }
}

void Document::DrawBand(QPainter& painter, const Band& band, qreal y) const {
  const QPointF topLeft(column_.left(), y - band.from);
  for (const Placed& p : band.row->texts) {
    for (int i = 0; i < p.text->Lines(); ++i) {
      const qreal top = p.at.y() + p.text->LineTop(i);
      if (top < band.from || (!band.last && top >= band.to)) continue;
      p.text->DrawLine(painter, i, topLeft + p.at);
    }
  }
  if (band.last && band.row->decor) {
    band.row->decor(painter, QPointF(column_.left(), y - band.from), band.row->height);
  }
}

void Document::DrawPage(QPainter& painter, int page) const {
  painter.save();
  painter.setPen(Qt::black);
  for (const auto& [band, y] : pages_[static_cast<std::size_t>(page)]) DrawBand(painter, band, y);
  // The page's number, centred under the column.
  const QString zh = QString::fromUtf8(kPageOf.zh).arg(page + 1).arg(Pages());
  const QString en = QString::fromUtf8(kPageOf.en).arg(page + 1).arg(Pages());
  const QString foot = lang_ == Language::kZh   ? zh
                       : lang_ == Language::kEn ? en
                                                : zh + QStringLiteral("    ") + en;
  const Text text(device_, foot, Face{kSmallPoints}, mm(kWidth), Qt::AlignHCenter, false);
  text.DrawLine(painter, 0, QPointF(column_.left(), footTop_));
  painter.restore();
}

}  // namespace

int PaintPage(QPainter& painter, const Content& content, const QRectF& area, int page) {
  const Document document(painter.device(), content, area);
  if (page >= 0 && page < document.Pages()) document.DrawPage(painter, page);
  return document.Pages();
}

int Paint(QPainter& painter, const Content& content, const QRectF& area) {
  const Document document(painter.device(), content, area);
  auto* paged = dynamic_cast<QPagedPaintDevice*>(painter.device());
  for (int page = 0; page < document.Pages(); ++page) {
    if (page > 0) {
      if (!paged) break;
      if (!paged->newPage()) return 0;
    }
    document.DrawPage(painter, page);
  }
  return document.Pages();
}

std::string Undrawable(const Content& content) {
  if (!content.sender.logo.empty()) {
    QImageReader reader(QString::fromStdString(content.sender.logo));
    if (reader.read().isNull()) {
      return "标志“" + content.sender.logo + "”无法读取（" + reader.errorString().toStdString() +
             "）";
    }
  }
  QImage device(1, 1, QImage::Format_RGB32);
  const QSizeF a4 =
      QPageSize(QPageSize::A4).size(QPageSize::Millimeter) * (device.logicalDpiY() / 25.4);
  const Document document(&device, content, QRectF(QPointF(0, 0), a4));
  if (document.Pages() > kMaxPages) {
    return "共 " + std::to_string(document.Pages()) + " 页，多于 " + std::to_string(kMaxPages) +
           " 页";
  }
  const QString missing = document.Missing();
  if (missing.isEmpty()) return {};
  return (missing + QStringLiteral(" 没有可用的字体")).toStdString();
}

bool WritePdf(const std::string& path, const Content& content, std::string& error) {
  if (const std::string missing = Undrawable(content); !missing.empty()) {
    error = path + "：不能制作报价单（" + missing + "）";
    return false;
  }
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&bytes);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(600);
    const QString title = (content.language == Language::kEn ? QString::fromUtf8(kTitle.en)
                                                             : QString::fromUtf8(kTitle.zh)) +
                          QLatin1Char(' ') + QtText(content.offer.number);
    const QString creator = QtText(identity::kTitle);
    writer.setTitle(title);
    writer.setCreator(creator);
    // The author, the sender, has no entry of the writer's own: the
    // document's metadata is the writer's with the author in it.
    QFile metadata(QStringLiteral(":/qpdf/qpdfa_metadata.xml"));
    if (!content.sender.name.empty() && metadata.open(QIODevice::ReadOnly)) {
      QString xmp = QString::fromUtf8(metadata.readAll());
      const QString author = QStringLiteral(
                                 "      <dc:creator>\n        <rdf:Seq>\n          <rdf:li>%1</"
                                 "rdf:li>\n        </rdf:Seq>\n      </dc:creator>\n")
                                 .arg(QtText(content.sender.name).toHtmlEscaped());
      const qsizetype at = xmp.indexOf(QStringLiteral("</dc:title>"));
      if (at >= 0) {
        xmp.insert(at + qsizetype(sizeof("</dc:title>") - 1) + 1, author);
        writer.setDocumentXmpMetadata(
            xmp.arg(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), title.toHtmlEscaped(),
                    creator.toHtmlEscaped(), QDateTime::currentDateTime().toString(Qt::ISODate))
                .toUtf8());
      }
    }
    QPainter painter(&writer);
    if (Paint(painter, content, QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height()))) ==
        0) {
      error = path + "：无法制作报价单的下一页";
      return false;
    }
  }
  return quotation::WriteQuotationBytes(path, bytes.data().toStdString(), error);
}

}  // namespace kelvora::document
