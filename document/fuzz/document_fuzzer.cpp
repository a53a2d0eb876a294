// The customer's page from any sheet, offer, sender, language and date: the
// figures are refused with a reason, or each is a grouped two-decimal
// figure and each amount is exactly the quantity times its unit price; and
// the page is drawn, into an image at a low resolution or a PDF in memory,
// whatever its texts hold: numbers at their edges, texts longer than a
// field keeps, controls, marks of direction, bytes that are no UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/customer_quotation.h"
#include "quotation/quotation_file.h"

namespace {

using namespace std::string_view_literals;
using kelvora::Field;
using kelvora::document::Content;
using kelvora::document::Figures;
using kelvora::document::Sender;
using kelvora::quotation::Offer;

[[noreturn]] void Broken(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

// What texts are made of: numbers at the edges of what the sheet and the
// offer read, controls, marks of direction and joiners, right-to-left
// scripts, and bytes that are no UTF-8 (a surrogate, an overlong form, one
// beyond U+10FFFF, a cut sequence, lone bytes).
constexpr std::string_view kPieces[] = {
    // Numbers, and what numbers are made of.
    "0", "-0", "1", "7", "9", "-", "+", ".", "e", "E", " ", "\xe3\x80\x80", "0.005", "-0.005",
    "2.675", "562.505", "1e308", "-1e308", "1.7976931348623157e308", "1e309", "4.9e-324",
    "1e-999999999", "1e999999999", "100000000000000000000", "&HFFFF", "&O17", "nan", "inf",
    // The offer's whole numbers at their ends and beyond.
    "999999999", "1000000000", "3650", "3651", "0000000001", "18446744073709551616",
    "9223372036854775807",
    // Controls.
    "\t", "\n", "\r", "\r\n", "\0"sv, "\x1b[31m", "\x7f", "\xc2\x9b",
    // Direction: embeddings, overrides, isolates, marks; Hebrew, Arabic.
    "\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069",
    "\u200e", "\u200f", "\u061c", "\u05e2\u05d1\u05e8\u05d9\u05ea",
    "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "\u0661\u0662",
    // Combining marks, joiners, breaks, noncharacters, beyond the BMP.
    "\u0300", "\u0301\u0302\u0303", "\u200d", "\u200b", "\u00ad", "\ufeff", "\u2028", "\u2029",
    "\ufffd", "\uffff", "\U0001f600", "\U0001f1e8\U0001f1f3", "\U0010ffff",
    // No UTF-8.
    "\xed\xa0\x80", "\xed\xbf\xbf", "\xc0\x80", "\xf4\x90\x80\x80", "\xe4\xb8", "\xff", "\x80",
    // Chinese, the currencies of the list, Latin, what Qt's texts give a meaning.
    "\u4e2d\u6587", "\u62a5\u4ef7\u5355", "\u7f8e\u5143$", "\u7f8e\u5143", "\u6e2f\u5143hk",
    "\u6b27\u5143", "\u4eba\u6c11\u5e01\uffe5", "\u53f0\u5e01", "W", "iiii", "Hansa Trafo GmbH",
    "%1", "%2", "&", "<b>", "</b>"};

// A text of the input: any bytes, pieces joined, a piece alone, or a piece
// repeated to about the longest text a field keeps and a little beyond.
std::string TextOf(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return in.ConsumeRandomLengthString(80);
    case 1: {
      std::string text;
      for (int n = in.ConsumeIntegralInRange(0, 12); n > 0; --n) {
        text += in.PickValueInArray(kPieces);
      }
      return text;
    }
    case 2: {
      std::string piece = in.ConsumeBool() ? std::string(in.PickValueInArray(kPieces))
                                           : in.ConsumeRandomLengthString(8);
      if (piece.empty()) piece = "x";
      const auto size = in.ConsumeIntegralInRange<std::size_t>(1, kelvora::kMaxFieldLength + 2);
      std::string text;
      while (text.size() < size) text += piece;
      return text;
    }
    default:
      return std::string(in.PickValueInArray(kPieces));
  }
}

// The fields the page reads, and the ones that feed them.
constexpr Field kPriced[] = {Field::TxtRMBCost, Field::TxtWhj,       Field::Combo1,
                             Field::TxthLv,     Field::TxtSLv,       Field::TxtMlv,
                             Field::TxtCost,    Field::TxtWirePrice, Field::TxtWireWg};

Field FieldOf(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray(kPriced);
  return static_cast<Field>(in.ConsumeIntegralInRange<std::size_t>(0, kelvora::kFieldCount - 1));
}

// The sheet as a file leaves it (texts put back without a recalculation),
// then edited as the user types, each edit recalculated.
void Fill(kelvora::CostSheet& sheet, FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    kelvora::quotation::FieldTexts texts = kelvora::quotation::StartUpTexts();
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
      texts[kelvora::Index(FieldOf(in))] = TextOf(in);
    }
    sheet.Restore(texts);
  }
  for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
    if (in.ConsumeIntegralInRange(0, 7) == 7) {
      sheet.ChooseComboEntry(in.ConsumeIntegralInRange<std::size_t>(0, 6));
    } else {
      const Field field = FieldOf(in);
      sheet.SetText(field, TextOf(in));
    }
  }
}

// Each value through SetOfferText, as the dialog and the file reader set
// it; a refusal leaves the offer as it was.
Offer OfferOf(FuzzedDataProvider& in) {
  Offer offer = in.ConsumeBool() ? kelvora::quotation::NewOffer(QDateTime(
                                       QDate(2026, 12, 25), QTime(14, 30), QTimeZone(8 * 3600)))
                                 : Offer{};
  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
    const kelvora::quotation::OfferKey& known = in.PickValueInArray(kelvora::quotation::kOfferKeys);
    const std::string_view key =
        in.ConsumeIntegralInRange(0, 15) == 15 ? std::string_view("colour") : known.name;
    // A number is a text too; a whole number in its range and just beyond
    // it is what the quantity and the validity mostly get.
    const std::string text =
        known.max != 0 && in.ConsumeBool()
            ? std::to_string(in.ConsumeIntegralInRange(known.min - 1, known.max + 1))
            : TextOf(in);
    const Offer before = offer;
    std::string reason;
    if (!kelvora::quotation::SetOfferText(offer, key, text, reason) &&
        (reason.empty() || offer != before)) {
      Broken("a refused value of the offer changed it or gave no reason", std::string(key));
    }
  }
  // Further lines, each value through SetLineText as the file reader and
  // the dialog set it.
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    kelvora::quotation::OfferLine line;
    line.unitPrice = "1";
    for (int v = in.ConsumeIntegralInRange(0, 4); v > 0; --v) {
      const kelvora::quotation::LineKey& key = in.PickValueInArray(kelvora::quotation::kLineKeys);
      const std::string text =
          key.max != 0 && in.ConsumeBool()
              ? std::to_string(in.ConsumeIntegralInRange<std::int64_t>(0, key.max + 1))
              : TextOf(in);
      const kelvora::quotation::OfferLine before = line;
      std::string reason;
      if (!kelvora::quotation::SetLineText(line, key.name, text, reason) &&
          (reason.empty() || line != before)) {
        Broken("a refused value of a line changed it or gave no reason", std::string(key.name));
      }
    }
    offer.lines.push_back(std::move(line));
  }
  return offer;
}

Sender SenderOf(FuzzedDataProvider& in) {
  Sender sender;
  if (in.ConsumeBool()) {
    sender = {"Kelvora", "No. 8 Jinqiao Road", "+86 21 5555 0100", "a@b.example"};
  }
  for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
    const std::string_view key = in.PickValueInArray(kelvora::document::kSenderKeys).name;
    const Sender before = sender;
    std::string reason;
    if (!kelvora::document::SetSenderText(sender, key, TextOf(in), reason) &&
        (reason.empty() || sender != before)) {
      Broken("a refused value of the sender changed it or gave no reason", std::string(key));
    }
  }
  return sender;
}

// The day the page is made: any day of the years 1 to 9999, or none.
QDate DateOf(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return QDate(2026, 12, 25);
    case 1:
      return QDate(9999, 12, 31);
    case 2:
      return QDate();
    default:
      return QDate::fromJulianDay(in.ConsumeIntegralInRange(QDate(1, 1, 1).toJulianDay(),
                                                            QDate(9999, 12, 31).toJulianDay()));
  }
}

// "-1,234,567.89": a sign, digits grouped by threes, two decimals.
bool IsGroupedFigure(std::string_view figure) {
  if (!figure.empty() && figure.front() == '-') figure.remove_prefix(1);
  const std::size_t point = figure.find('.');
  if (point == std::string_view::npos || point == 0 || figure.size() != point + 3) return false;
  for (std::size_t i = 0; i < figure.size(); ++i) {
    const char c = figure[i];
    const std::size_t fromPoint = point - i;
    const bool comma = i < point && fromPoint % 4 == 0;
    if (i == point ? c != '.' : comma ? c != ',' : (c < '0' || c > '9')) return false;
  }
  return figure[0] != ',' && (point == 1 || figure[0] != '0');
}

// Whether `amount` is exactly `quantity` times `unit`, both grouped
// two-decimal figures: the amount's digits divided by the quantity, by long
// division, leave nothing and give the unit's digits.
bool IsProduct(std::string_view amount, std::int64_t quantity, std::string_view unit) {
  const auto digits = [](std::string_view figure) {
    std::string d;
    for (const char c : figure) {
      if (c >= '0' && c <= '9') d += c;
    }
    const std::size_t first = d.find_first_not_of('0');
    return first == std::string::npos ? std::string() : d.substr(first);
  };
  const std::string product = digits(amount);
  const std::string factor = digits(unit);
  std::string quotient;
  std::uint64_t rest = 0;
  for (const char c : product) {
    rest = rest * 10 + static_cast<std::uint64_t>(c - '0');
    const std::uint64_t q = rest / static_cast<std::uint64_t>(quantity);
    if (!quotient.empty() || q != 0) quotient += static_cast<char>('0' + q);
    rest %= static_cast<std::uint64_t>(quantity);
  }
  const bool negative = !unit.empty() && unit.front() == '-';
  const bool signOk = (!amount.empty() && amount.front() == '-') == (negative && !factor.empty());
  return rest == 0 && quotient == factor && signOk;
}

void CheckFigures(const Figures& f, const Offer& offer) {
  for (const std::string* figure :
       {&f.unitPrice, &f.amount, &f.foreignUnitPrice, &f.foreignAmount}) {
    // A foreign quotation that is no number, in an offer quoting RMB alone.
    if (figure->empty() && offer.quoted == kelvora::quotation::kQuotedRmb &&
        figure != &f.unitPrice && figure != &f.amount) {
      continue;
    }
    if (!IsGroupedFigure(*figure)) Broken("a figure is not grouped with two decimals", *figure);
  }
  const std::int64_t quantity = kelvora::quotation::WholeValue(offer.quantity);
  if (quantity < 1 || quantity > kelvora::quotation::kMaxQuantity) {
    Broken("a page was made for a quantity out of its range", offer.quantity);
  }
  if (!IsProduct(f.amount, quantity, f.unitPrice) ||
      (!f.foreignAmount.empty() && !IsProduct(f.foreignAmount, quantity, f.foreignUnitPrice))) {
    Broken("an amount is not the quantity times the unit price",
           offer.quantity + " x " + f.unitPrice + " = " + f.amount + ", " + offer.quantity + " x " +
               f.foreignUnitPrice + " = " + f.foreignAmount);
  }
}

// Each line's amount is its quantity times its unit price in each quoted
// currency, and the totals are whole figures with their words.
void CheckLines(const Content& content) {
  const bool rmb = content.quoted != kelvora::document::Quoted::kForeign;
  const bool foreign = content.quoted != kelvora::document::Quoted::kRmb;
  for (const kelvora::document::Line& line : content.lines) {
    const std::int64_t quantity = kelvora::quotation::WholeValue(line.quantity);
    if ((rmb && !IsProduct(line.amount, quantity, line.unitPrice)) ||
        (foreign && !IsProduct(line.foreignAmount, quantity, line.foreignUnitPrice)) ||
        (!rmb && !line.amount.empty()) || (!foreign && !line.foreignAmount.empty())) {
      Broken("a line's amount is not its quantity times its price", line.description);
    }
  }
  const kelvora::document::Totals& t = content.totals;
  if (rmb && (!IsGroupedFigure(t.total) || !IsGroupedFigure(t.net) || !IsGroupedFigure(t.tax) ||
              t.words.empty())) {
    Broken("the RMB totals are not whole", t.total + " " + t.net + " " + t.tax);
  }
  if (foreign && !IsGroupedFigure(t.foreignTotal)) {
    Broken("the foreign total is not whole", t.foreignTotal);
  }
}

// An A4 page at 24 dots an inch: 198 x 280 pixels.
constexpr int kImageDpi = 24;

void DrawImage(const Content& content, const QRectF& area) {
  const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
  QImage image(qRound(mm.width() / 25.4 * kImageDpi), qRound(mm.height() / 25.4 * kImageDpi),
               QImage::Format_RGB32);
  image.setDotsPerMeterX(qRound(kImageDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kImageDpi / 0.0254));
  image.fill(Qt::white);
  QPainter painter(&image);
  kelvora::document::Paint(painter, content, area.isNull() ? QRectF(image.rect()) : area);
}

void DrawPdf(const Content& content, const QRectF& area) {
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&bytes);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(72);
    QPainter painter(&writer);
    kelvora::document::Paint(painter, content,
                             area.isNull() ? QRectF(0, 0, writer.width(), writer.height()) : area);
  }
  if (!bytes.data().startsWith("%PDF-")) Broken("the page gave no PDF document");
}

}  // namespace

// The font configuration keeps allocations for the life of the process,
// as cmake/lsan.supp says for the tests; here so that the fuzzer run
// directly says the same.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The faces and the PDF writer need the toolkit's font database; it gets
  // a name of its own, never libFuzzer's flags.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {(*argv)[0], nullptr};
  static QGuiApplication* app = new QGuiApplication(qtArgc, qtArgv);
  (void)app;
  (void)argc;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  kelvora::CostSheet sheet;
  Fill(sheet, in);
  const Offer offer = OfferOf(in);
  const Sender sender = SenderOf(in);
  const auto language = in.PickValueInArray(kelvora::document::kLanguages).language;
  const QDate date = DateOf(in);
  // The printable area: the whole page, or any rectangle of a printer's.
  QRectF area;
  if (in.ConsumeIntegralInRange(0, 3) == 3) {
    area = QRectF(in.ConsumeFloatingPointInRange(-300.0, 300.0),
                  in.ConsumeFloatingPointInRange(-300.0, 300.0),
                  in.ConsumeFloatingPointInRange(-10.0, 600.0),
                  in.ConsumeFloatingPointInRange(-10.0, 900.0));
  }
  // Now and then a PDF document: it costs as much as a hundred images,
  // most of it in embedding the faces.
  const bool pdf = in.ConsumeIntegralInRange(0, 63) == 63;

  std::string reason;
  const auto figures = kelvora::document::FiguresOf(sheet, offer, language, date, reason);
  std::string contentReason;
  const auto content =
      kelvora::document::ContentOf(sheet, offer, sender, language, date, contentReason);
  // The page asks more than its figures (its further lines, its totals,
  // the logo), never less.
  if ((!figures && (content || reason != contentReason)) ||
      (figures && !content && contentReason.empty())) {
    Broken("the page and its figures disagree", reason + " / " + contentReason);
  }
  if (!content) {
    if (contentReason.empty()) Broken("a sheet got no page and no reason");
    return 0;
  }
  CheckFigures(content->figures, offer);
  CheckLines(*content);
  // A document longer than any customer's is refused before it is drawn,
  // as the window and kelvora-quote refuse it; one with a character no
  // face has, or a logo that cannot be read, is drawn all the same here.
  const std::string refusal = kelvora::document::Undrawable(*content);
  if (refusal.find("页，多于") != std::string::npos) return 0;
  if (pdf) {
    DrawPdf(*content, area);
  } else {
    DrawImage(*content, area);
  }
  return 0;
}
