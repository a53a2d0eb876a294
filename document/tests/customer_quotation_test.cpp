/*
 * Follows a customer's quotation from the cost sheet to the page: the figures and dates taken from
 * the sheet and the offer, the reasons for refusing one, the painted image, and the PDF read back
 * with poppler's tools. FiguresOf and ContentOf work without fonts, while the tests that paint or
 * write a PDF first create the one application object. Many of them take a finished Content and
 * overwrite its texts, which reaches the layout without passing the checks on the input again.
 * Helpers extract text, count pages and look for ink in the margins, so a page is judged by what a
 * reader would see.
 */
#include "document/customer_quotation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "document/tests/pdf_listing.h"
#include "identity/app_identity.h"
#include "quotation/qt_text.h"
#include "quotation/quotation_file.h"

namespace kelvora::document {
namespace {

using quotation::Offer;
using quotation::QtText;

// The faces and the PDF writer need the toolkit's font database.
void EnsureApplication() {
  // Creates the application on the first call and leaves it alive for the rest of the process,
  // since there can be just one. The toolkit keeps references to argc and argv, so these are
  // static too. A test that paints or writes a PDF calls this before it does so.
  static int argc = 1;
  static char name[] = "document_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// A sheet as a quotation file leaves it: the texts as they were saved.
using Texts = std::vector<std::pair<Field, std::string>>;
// Fields not given keep their start-up texts. Restore takes the texts as they are and does not
// work the prices out again, so a test can give a quotation such as 562.505 that does not agree
// with the cost fields.
std::unique_ptr<CostSheet> SheetOf(const Texts& texts) {
  quotation::FieldTexts all = quotation::StartUpTexts();
  for (const auto& [field, text] : texts) all[Index(field)] = text;
  auto sheet = std::make_unique<CostSheet>();
  sheet->Restore(all);
  return sheet;
}

// Sets neither a date nor a choice of currency, so the document takes the day it is handed and
// quotes both currencies. The quantity is text, which lets a test pass "0003" or "0".
Offer OfferFor(std::string quantity) {
  Offer offer;
  offer.customer = "Hansa Trafo GmbH";
  offer.product = "S11-M-100/10";
  offer.quantity = std::move(quantity);
  offer.number = "20261225-1430";
  return offer;
}

// The day of export for all these tests. It lies close to the end of the year, so the dates of
// validity fall into the next one.
const QDate kDate(2026, 12, 25);

TEST(CustomerQuotation, PricesTheLineExactlyToTheFen) {
  // The unit price is rounded first and then multiplied: 0.005 becomes 0.01, and 999999999 of them
  // make 9,999,999.99, not 4,999,999.995 rounded. Working on the digits keeps 562.505 a true half,
  // which a binary fraction cannot hold. The last row's amount is above the largest total, so
  // FiguresOf alone does not apply that limit.
  const struct {
    const char* rmb;
    const char* foreign;
    const char* quantity;
    const char* unit;
    const char* amount;
    const char* foreignUnit;
    const char* foreignAmount;
  } cases[] = {
      {"864", "125.22", "3", "864.00", "2,592.00", "125.22", "375.66"},
      // Halves of a fen round away from zero, on the digits as written.
      {"562.505", "81.525", "1", "562.51", "562.51", "81.53", "81.53"},
      {"562.504999", "81.5249", "2", "562.50", "1,125.00", "81.52", "163.04"},
      // The amount is the quantity times the unit price the customer reads.
      {"0.005", "0.006", "999999999", "0.01", "9,999,999.99", "0.01", "9,999,999.99"},
      {"1234567.891", "1e3", "999999999", "1,234,567.89", "1,234,567,888,765,432.11", "1,000.00",
       "999,999,999,000.00"},
      {" 7 ", "0.5", "0003", "7.00", "21.00", "0.50", "1.50"},
      {"100000000000000000000", "1", "10", "100,000,000,000,000,000,000.00",
       "1,000,000,000,000,000,000,000.00", "1.00", "10.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rmb) + " x " + c.quantity);
    std::string reason;
    const auto figures =
        FiguresOf(*SheetOf({{Field::TxtRMBCost, c.rmb}, {Field::TxtWhj, c.foreign}}),
                  OfferFor(c.quantity), Language::kEn, kDate, reason);
    ASSERT_TRUE(figures) << reason;
    EXPECT_EQ(figures->unitPrice, c.unit);
    EXPECT_EQ(figures->amount, c.amount);
    EXPECT_EQ(figures->foreignUnitPrice, c.foreignUnit);
    EXPECT_EQ(figures->foreignAmount, c.foreignAmount);
    // The quantity is shown as a plain number: "0003" becomes "3".
    EXPECT_EQ(figures->quantity, std::to_string(std::stoll(c.quantity)));
  }
}

TEST(CustomerQuotation, NamesTheCurrencyAndTheValidity) {
  // English shows the code, Chinese the text as the sheet has it, and the two together show both.
  // A currency without a known code, such as Pfund, stays as typed even in English.
  const struct {
    const char* combo;
    Language language;
    const char* name;
  } cases[] = {
      {"美元", Language::kEn, "USD"},    {"港元hk", Language::kEn, "HKD"},
      {"欧元", Language::kEn, "EUR"},    {"人民币￥", Language::kEn, "CNY"},
      {"台币", Language::kEn, "TWD"},    {"Pfund", Language::kEn, "Pfund"},
      {"美元$", Language::kZh, "美元$"}, {"美元$", Language::kZhEn, "美元$ USD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combo);
    std::string reason;
    Offer offer = OfferFor("1");
    // Seven days after 25 December 2026 is 1 January 2027.
    offer.validDays = std::string("7");
    const auto figures = FiguresOf(*SheetOf({{Field::TxtRMBCost, "10"}, {Field::Combo1, c.combo}}),
                                   offer, c.language, kDate, reason);
    ASSERT_TRUE(figures) << reason;
    EXPECT_EQ(figures->currency, c.name);
    EXPECT_EQ(figures->validUntil, QDate(2027, 1, 1));
  }
}

// The page is dated by the offer, however often it is made again; an offer
// without a day is dated by the day of the export.
TEST(CustomerQuotation, ThePageIsDatedByTheOffer) {
  // An offer that names no number of days is valid for 30: 1 December gives 31 December. The first
  // row would show 24 January 2027 if the validity were counted from the day of export instead of
  // the offer's own day.
  const struct {
    const char* date;
    QDate shown;
    QDate validUntil;
  } cases[] = {
      {"2026-12-01", QDate(2026, 12, 1), QDate(2026, 12, 31)},
      {"", kDate, kDate.addDays(30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    Offer offer = OfferFor("1");
    offer.date = c.date;
    std::string reason;
    const auto content = ContentOf(*SheetOf({{Field::TxtRMBCost, "10"}}), offer, Sender{},
                                   Language::kZh, kDate, reason);
    ASSERT_TRUE(content) << reason;
    EXPECT_EQ(content->date, c.shown);
    EXPECT_EQ(content->figures.validUntil, c.validUntil);
  }
}

TEST(CustomerQuotation, RefusesASheetWithoutARightPrice) {
  // This sheet is filled through SetText, which works out the dependent fields, because the error
  // has to come from the calculation. The rows below restore finished texts instead, which can be
  // wrong but carry no such error.
  CostSheet marked;
  marked.SetText(Field::TxtWirePrice, "48");
  marked.SetText(Field::TxtWireWg, "10");
  marked.SetText(Field::TxtMlv, "100");  // a margin of 100 % divides by zero
  std::string reason;
  EXPECT_FALSE(FiguresOf(marked, OfferFor("1"), Language::kZh, kDate, reason));
  EXPECT_EQ(reason, "人民币报价有错误（除数为零）");
  // Texts that are no number are quoted as typed, while numbers that are too small are quoted as
  // rounded, so 0.004 is reported as 0.00. "1e999" is written like a number but is too large for a
  // double, and is refused in the same words as "12.5kg".
  const struct {
    const char* name;
    Texts texts;
    const char* quantity;
    const char* reason;
  } cases[] = {
      {"no RMB quotation yet", {}, "1", "还没有人民币报价"},
      {"an RMB quotation that is no number",
       {{Field::TxtRMBCost, "12.5kg"}},
       "1",
       "人民币报价“12.5kg”不是数"},
      {"a foreign quotation that is no number",
       {{Field::TxtRMBCost, "12.5"}, {Field::TxtWhj, "n/a"}},
       "1",
       "外汇报价“n/a”不是数"},
      {"beyond every double", {{Field::TxtRMBCost, "1e999"}}, "1", "人民币报价“1e999”不是数"},
      {"an RMB price below zero",
       {{Field::TxtRMBCost, "-53918.18"}},
       "1",
       "人民币报价“-53918.18”不大于零"},
      {"an RMB price of nothing", {{Field::TxtRMBCost, "0"}}, "1", "人民币报价“0.00”不大于零"},
      {"an RMB price that shows as nothing",
       {{Field::TxtRMBCost, "0.004"}},
       "1",
       "人民币报价“0.00”不大于零"},
      {"a foreign price below zero",
       {{Field::TxtRMBCost, "12.5"}, {Field::TxtWhj, "-0.5"}},
       "1",
       "外汇报价“-0.50”不大于零"},
      {"a foreign price of nothing",
       {{Field::TxtRMBCost, "12.5"}, {Field::TxtWhj, "0.004"}},
       "1",
       "外汇报价“0.00”不大于零"},
      {"no tax rate", {{Field::TxtRMBCost, "12.5"}, {Field::TxtSLv, ""}}, "1", "税率“”不是数"},
      {"a tax rate that is no number",
       {{Field::TxtRMBCost, "12.5"}, {Field::TxtSLv, "13 %"}},
       "1",
       "税率“13 %”不是数"},
      {"a quantity of none",
       {{Field::TxtRMBCost, "12.5"}},
       "0",
       "quantity 须是 1 到 999999999 的整数"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(FiguresOf(*SheetOf(c.texts), OfferFor(c.quantity), Language::kZh, kDate, reason));
    EXPECT_EQ(reason, c.reason);
  }

  EnsureApplication();
  QTemporaryDir dir;
  const std::string path = dir.filePath("refused.pdf").toStdString();
  std::string error;
  // The same refusal must come through the PDF writer, with the reason inside a longer message and
  // no file left behind.
  EXPECT_FALSE(WritePdf(path, marked, OfferFor("1"), Sender{}, Language::kZh, kDate, error));
  EXPECT_NE(error.find("人民币报价有错误"), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

// poppler's tools, which read the documents back, run on Linux alone (a
// Windows program under Wine cannot start them); the Windows program's
// documents are read back by quote/tests/pdf_output_test.sh.
#ifndef _WIN32
QString Stripped(QString text) {
  // Extracted text has spaces and line breaks wherever the layout put them, so texts are compared
  // with white space removed on both sides.
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  return text;
}

// Whether the text holds a Chinese, Japanese or Korean character, or a
// full-width form.
bool HasCjk(const QString& text) {
  // Works on UTF-16 units. A character above U+FFFF is stored as two surrogates and counts as a
  // hit whatever its script, which keeps the check on the strict side for an English page.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
        (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate()) {
      return true;
    }
  }
  return false;
}

TEST(CustomerQuotation, TheDocumentShowsTheOfferAndNothingOfTheCosts) {
  EnsureApplication();
  CostSheet sheet;
  sheet.SetText(Field::TxtWireType, "QZ-2 Geheim");
  sheet.SetText(Field::TxtWirePrice, "48");
  sheet.SetText(Field::TxtWireWg, "10.25");
  sheet.SetText(Field::TxtMlv, "37.5");
  // 492.00 of cost at a margin of 37.5 % and 17 % tax.
  ASSERT_EQ(sheet.Text(Field::TxtCost), "492.00");
  // 48 x 10.25 = 492.00. Divided by 1 - 0.375 that is 787.20, and with 17 % tax 921.024, shown as
  // 921.02. At the rate of 6.9 this is 133.48. These checks stop the test early if the sheet's own
  // arithmetic changes, before the page is blamed for it.
  ASSERT_EQ(sheet.Text(Field::TxtRMBCost), "921.02");
  ASSERT_EQ(sheet.Text(Field::TxtWhj), "133.48");
  const Sender sender{"Kelvora Transformers", "No. 8 Jinqiao Road", "+86 21 5555 0100",
                      "sales@kelvora.example"};
  const struct {
    Language language;
    const char* customer;
    std::vector<const char*> labels;
  } cases[] = {
      {Language::kZh,
       "上海东方电气",
       {"报价单", "数量", "含税单价", "以上价格含增值税 17%。", "有效期至", "第 1 页 共 1 页"}},
      {Language::kEn,
       "Hansa Trafo GmbH",
       {"QUOTATION", "Qty", "Prices include 17% VAT.", "USD", "Page 1 of 1"}},
      {Language::kZhEn,
       "Hansa 汉莎",
       {"报价单", "QUOTATION", "数量", "Qty", "美元 USD", "以上价格含增值税 17%。",
        "Prices include 17% VAT.", "第 1 页 共 1 页    Page 1 of 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.customer);
    Offer offer = OfferFor("3");
    offer.customer = c.customer;
    offer.remarks = "Delivery: 30 days\nPayment: 30 % in advance";
    QTemporaryDir dir;
    const QString path = dir.filePath("quotation.pdf");
    std::string error;
    ASSERT_TRUE(WritePdf(path.toStdString(), sheet, offer, sender, c.language, kDate, error))
        << error;
    const QString text = testing::Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The amounts are three times the rounded unit prices: 3 x 921.02 = 2,763.06 and 3 x 133.48 =
    // 400.44. The offer has no date of its own, so the validity is 30 days from 25 December.
    for (const QString& shown :
         {QString::fromUtf8(c.customer), QStringLiteral("S11-M-100/10"), QStringLiteral("3"),
          QStringLiteral("921.02"), QStringLiteral("2,763.06"), QStringLiteral("133.48"),
          QStringLiteral("400.44"), QStringLiteral("6.9"), QStringLiteral("20261225-1430"),
          QStringLiteral("Kelvora Transformers"), QStringLiteral("sales@kelvora.example"),
          QStringLiteral("Payment: 30 % in advance"),
          c.language == Language::kZh ? QStringLiteral("2027年1月24日")
                                      : QStringLiteral("2027-01-24")}) {
      EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
    }
    for (const char* label : c.labels) {
      EXPECT_TRUE(Stripped(text).contains(Stripped(QString::fromUtf8(label))))
          << label << "\n"
          << text.toStdString();
    }
    // The maker's own figures: the material, the cost, the margin.
    for (const char* internal : {"QZ-2", "Geheim", "492", "37.5", "10.25", "毛", "成本"}) {
      EXPECT_FALSE(text.contains(QString::fromUtf8(internal))) << internal;
    }
    // The Chinese currency name on the sheet must come out as USD here, since the customer and the
    // sender are in Latin letters already.
    if (c.language == Language::kEn) {
      EXPECT_FALSE(HasCjk(text)) << text.toStdString();
    }
    const auto faces = testing::EmbeddedCells(testing::Run(QStringLiteral("pdffonts"), {path}));
    // Without this an empty list of fonts would pass the loop below unchecked.
    ASSERT_FALSE(faces.isEmpty());
    for (const auto& [face, embedded] : faces) EXPECT_EQ(embedded, "yes") << face.toStdString();
  }
}
#endif

// Every text and rule of every page lies in its column, 170 mm wide and
// centred in the area, from 18 mm below the area's top; nothing is drawn
// beside it, also where each text is longer than a page and the area is a
// printer's, narrower than the page and off its corner.
TEST(CustomerQuotation, EveryPageStaysInItsColumn) {
  EnsureApplication();
  constexpr double kDpi = 100;
  constexpr double kPerMm = kDpi / 25.4;
  // Mixes words that can wrap with a run of 300 letters that cannot, so both ways of breaking a
  // line are put to the test against the column.
  const std::string longText = [] {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "Hansa Trafo GmbH 汉莎变压器 ";
    return text + std::string(300, 'W');
  }();
  Offer offer = OfferFor("999999999");
  offer.customer = offer.product = offer.remarks = longText;
  offer.number = std::string(64, 'N');
  const Sender sender{longText, longText, longText, longText};
  // The largest prices whose amounts stay within the largest total.
  const auto sheet = SheetOf({{Field::TxtRMBCost, "9999999999.99"},
                              {Field::TxtWhj, "9876543210.98"},
                              {Field::TxthLv, std::string(80, '9')},
                              {Field::Combo1, longText},
                              {Field::TxtSLv, std::string(80, '7')}});
  const QRectF page(0, 0, std::floor(210 * kPerMm), std::floor(297 * kPerMm));
  const struct {
    const char* name;
    QRectF area;
  } areas[] = {
      {"the whole page", page},
      {"a printer's area", page.adjusted(23, 31, -17, -29)},
  };
  for (const LanguageName& l : kLanguages) {
    std::string reason;
    auto content = ContentOf(*sheet, offer, sender, l.language, kDate, reason);
    ASSERT_TRUE(content) << reason;
    // The copies are added after ContentOf has worked out the totals. Four such lines given in the
    // offer would come to about 4e19 and be refused as above the largest total.
    for (int i = 0; i < 3; ++i) content->lines.push_back(content->lines.front());
    content->lines.back().details = longText;
    for (const auto& a : areas) {
      SCOPED_TRACE(std::string(a.name) + " in " + std::string(l.name));
      // The number of pages is known once a page has been painted: PaintPage returns it, and the
      // loop's end moves from 1 to the real count after the first round.
      int pages = 1;
      for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        QImage image(page.size().toSize(), QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(kDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kDpi / 0.0254));
        image.fill(Qt::white);
        {
          QPainter painter(&image);
          pages = PaintPage(painter, *content, a.area, p);
        }
        ASSERT_GE(pages, 2);
        // A rule's square cap reaches half its weight past its ends.
        const double tolerance = 0.5 * kPerMm;
        // The column is centred in the area, not on the page. For the whole page at 100 dpi it
        // starts (826 - 669.3) / 2 = 78.4 pixels from the left. The printer's area is 40 pixels
        // narrower and starts 23 further in, which moves the column 3 pixels to the right.
        const double left = a.area.left() + (a.area.width() - 170 * kPerMm) / 2;
        const double right = left + 170 * kPerMm;
        const double top = a.area.top() + 18 * kPerMm;
        int leftmost = image.width();
        int rightmost = -1;
        for (int y = 0; y < image.height(); ++y) {
          const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
          for (int x = 0; x < image.width(); ++x) {
            if (line[x] == qRgb(255, 255, 255)) continue;
            ASSERT_GE(y, top - tolerance) << "ink above the column at " << x << ", " << y;
            ASSERT_LT(y, a.area.bottom() - 12 * kPerMm)
                << "ink below the foot at " << x << ", " << y;
            ASSERT_GE(x, left - tolerance) << "ink left of the column at " << x << ", " << y;
            ASSERT_LT(x, right + tolerance) << "ink right of the column at " << x << ", " << y;
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
          }
        }
        if (p == 0) {
          // The rules span the column from edge to edge.
          EXPECT_NEAR(leftmost, left, tolerance);
          // A pixel's index is its left edge, so one is added to get the right edge of the ink.
          EXPECT_NEAR(rightmost + 1, right, tolerance);
        }
      }
    }
  }
}

TEST(CustomerQuotation, ASenderTextIsSetByItsKey) {
  // A refused change must leave the sender as it was: an unknown key is named in the reason, and a
  // name of 65536 characters does not replace the old one.
  Sender sender{"江苏某某变压器有限公司", "南京市", "025-5555", "a@b.example"};
  std::string reason;
  EXPECT_TRUE(SetSenderText(sender, "telephone", "+86 25 1234", reason));
  EXPECT_EQ(sender.telephone, "+86 25 1234");
  EXPECT_FALSE(SetSenderText(sender, "fax", "1", reason));
  EXPECT_EQ(reason, "没有 fax 这一项");
  EXPECT_FALSE(SetSenderText(sender, "name", std::string(65536, 'x'), reason));
  EXPECT_EQ(sender.name, "江苏某某变压器有限公司");
}

TEST(CustomerQuotation, ATextWithDirectionsOfItsOwnIsIsolated) {
  // A text is wrapped between U+2068 and U+2069 just when it holds a character with a direction to
  // contain. In the row with two isolates left open, two closing marks end them and a third ends
  // the wrapping. A closing mark with nothing to close is dropped, or it would end the wrapping
  // early and let the override after it out.
  const struct {
    const char16_t* text;
    const char16_t* isolated;
  } cases[] = {
      // Nothing to isolate: the page is drawn as it always was.
      {u"Hansa Trafo GmbH", u"Hansa Trafo GmbH"},
      {u"上海东方电气 30 % (预付)", u"上海东方电气 30 % (预付)"},
      {u"", u""},
      {u"+86 \u202E21 5555", u"\u2068+86 \u202E21 5555\u2069"},
      {u"\u05E9\u05DC\u05D5\u05DD", u"\u2068\u05E9\u05DC\u05D5\u05DD\u2069"},
      {u"\u0661\u0662", u"\u2068\u0661\u0662\u2069"},  // Arabic-Indic digits
      // Its own isolates still open are closed before the one around it.
      {u"\u2067a\u2066b", u"\u2068\u2067a\u2066b\u2069\u2069\u2069"},
      {u"\u2067a\u2069b", u"\u2068\u2067a\u2069b\u2069"},
      // A closing isolate it never opened would end the one around it.
      {u"a\u2069\u202Eb", u"\u2068a\u202Eb\u2069"},
      // Each line, and each piece between paragraph separators, apart.
      {u"\u202Ea\nb", u"\u2068\u202Ea\u2069\nb"},
      {u"a\u2029\u202Eb", u"a\u2029\u2068\u202Eb\u2069"},
      {u"\U00010900\n\u202Bb", u"\u2068\U00010900\u2069\n\u2068\u202Bb\u2069"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(Isolated(text), QString::fromUtf16(c.isolated));
  }
}

#ifndef _WIN32
// An override left open lasts to the end of its paragraph, so without isolation the text that
// shares its line would be drawn in reverse. Each case puts a direction into one text and looks
// for a neighbouring one in its normal order. The cases with a stray closing mark or a paragraph
// separator try to get out of the isolation first.
TEST(CustomerQuotation, ADirectionInOneTextNeverReordersTheNext) {
  EnsureApplication();
  const struct {
    const char* name;
    void (*put)(Sender&, Offer&, std::string& currency);
    const char* next;  // as the page must show it, in order
  } cases[] = {
      {"an override in the telephone",
       [](Sender& s, Offer&, std::string&) { s.telephone = "+86 \u202E21 5555"; },
       "sales@kelvora.example"},
      {"an embedding in the telephone",
       [](Sender& s, Offer&, std::string&) { s.telephone = "\u202B\u05E9\u05DC\u05D5\u05DD 21"; },
       "sales@kelvora.example"},
      {"an isolate in the telephone",
       [](Sender& s, Offer&, std::string&) { s.telephone = "+86 \u2067\u05D0 21"; },
       "sales@kelvora.example"},
      {"a closing isolate, then an override, in the telephone",
       [](Sender& s, Offer&, std::string&) { s.telephone = "+86\u2069\u202E 21 5555"; },
       "sales@kelvora.example"},
      {"a paragraph separator, then an override, in the telephone",
       [](Sender& s, Offer&, std::string&) { s.telephone = "+86\u2029\u202E 21 5555"; },
       "sales@kelvora.example"},
      {"an override in the address",
       [](Sender& s, Offer&, std::string&) { s.address = "\u202ENo. 8 Jinqiao Road"; },
       "+86 21 5555 0100"},
      {"an override in the e-mail",
       [](Sender& s, Offer&, std::string&) { s.email = "\u202Esales@kelvora.example"; },
       "+86 21 5555 0100"},
      {"an override in the customer",
       [](Sender&, Offer& o, std::string&) { o.customer = "\u202EHansa Trafo GmbH"; },
       "S11-M-100/10"},
      {"an override in the product",
       [](Sender&, Offer& o, std::string&) { o.product = "\u202ES11-M-100/10"; },
       "Prices include 17% VAT."},
      {"an override in a remark",
       [](Sender&, Offer& o, std::string&) {
         o.remarks = "\u202EDelivery: 30 days\nPayment: 30 % in advance";
       },
       "Payment: 30 % in advance"},
      {"an isolate in a remark",
       [](Sender&, Offer& o, std::string&) {
         o.remarks = "\u2067Delivery \u05D0: 30 days\nPayment: 30 % in advance";
       },
       "Payment: 30 % in advance"},
      {"an embedding in a remark",
       [](Sender&, Offer& o, std::string&) {
         o.remarks = "\u202BDelivery: 30 days\nPayment: 30 % in advance";
       },
       "Payment: 30 % in advance"},
      {"an override in the currency",
       [](Sender&, Offer&, std::string& currency) { currency = "\u202EPfund"; }, "= 6.9 CNY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so a direction put into one does not carry over to the next.
    Sender sender{"Kelvora Transformers", "No. 8 Jinqiao Road", "+86 21 5555 0100",
                  "sales@kelvora.example"};
    Offer offer = OfferFor("3");
    std::string currency = "美元";
    c.put(sender, offer, currency);
    const auto sheet = SheetOf({{Field::TxtRMBCost, "921.02"},
                                {Field::TxtWhj, "133.48"},
                                {Field::TxthLv, "6.9"},
                                {Field::Combo1, currency}});
    QTemporaryDir dir;
    const QString path = dir.filePath("quotation.pdf");
    std::string error;
    ASSERT_TRUE(WritePdf(path.toStdString(), *sheet, offer, sender, Language::kEn, kDate, error))
        << error;
    const QString text = testing::Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // A neighbour drawn in reverse is extracted with its characters in another order, so a plain
    // search is enough to notice it.
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.next))) << c.next << "\n" << text.toStdString();
  }
}
#endif

#ifndef _WIN32
// The document of a priced sheet, its lines and terms made by hand.
Content ContentIn(Language language) {
  // The sender has a name and nothing else, which keeps other texts off the page. Callers replace
  // lines, remarks or the sender afterwards, and the totals stay those of the three pieces priced
  // here unless a test sets them too.
  std::string reason;
  auto content = ContentOf(
      *SheetOf({{Field::TxtRMBCost, "921.02"}, {Field::TxtWhj, "133.48"}, {Field::TxthLv, "6.9"}}),
      OfferFor("3"), Sender{"江苏某某变压器有限公司", "", "", ""}, language, kDate, reason);
  EXPECT_TRUE(content) << reason;
  return content.value_or(Content{});
}

int PdfPages(const QString& path) {
  const QString info = testing::Run(QStringLiteral("pdfinfo"), {path});
  const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  // 0 when the count cannot be read. PageTexts then gives an empty list, and the checks on the
  // number of pages or the text fail instead of passing on nothing.
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Each page's text, in the order it is drawn.
QStringList PageTexts(const QString& path) {
  // Pages are extracted one at a time so that each foot can be checked against its own page
  // number. The raw order keeps a text that wraps within a table cell together, where a layout by
  // lines would mix it with the columns beside it.
  QStringList pages;
  for (int p = 1, n = PdfPages(path); p <= n; ++p) {
    pages << testing::Run(QStringLiteral("pdftotext"),
                          {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(p),
                           QStringLiteral("-l"), QString::number(p), path, QStringLiteral("-")});
  }
  return pages;
}

// Renders every page at 100 dpi and says where ink lies outside the
// column (20 mm at each side, 18 mm at the top, 12 mm at the bottom, less
// half a rule's weight), or nothing.
QString InkInTheMargins(const QString& path) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("page"));
  testing::Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"),
                                            QStringLiteral("-gray"), path, prefix});
  const QStringList images =
      QDir(dir.path()).entryList({QStringLiteral("page*.pgm")}, QDir::Files, QDir::Name);
  // A rendering that gave no image is reported as a fault, since an empty answer means that the
  // margins are clear.
  if (images.isEmpty()) return QStringLiteral("no page rendered");
  constexpr double kPerMm = 100 / 25.4;
  for (const QString& name : images) {
    const QImage image(dir.filePath(name));
    if (image.isNull()) return name + QStringLiteral(" unreadable");
    // 19.8 and 17.5 mm are slightly less than the margins of 20 and 18 mm, because the ends and
    // edges of a rule reach a little past them.
    const double left = 19.8 * kPerMm;
    const double right = image.width() - 19.8 * kPerMm;
    const double top = 17.5 * kPerMm;
    const double bottom = image.height() - 12 * kPerMm;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Pixels lighter than 200 are passed over, so the pale fringe that smoothing leaves around
        // a letter or a rule does not count as ink.
        if (qGray(image.pixel(x, y)) > 200) continue;
        if (x < left || x >= right || y < top || y >= bottom) {
          return QStringLiteral("%1: ink at %2, %3").arg(name).arg(x).arg(y);
        }
      }
    }
  }
  return {};
}

// What does not fit on a page goes on to the next, whole: a long customer,
// ten remarks of two lines, forty lines with a product of 300 characters.
TEST(CustomerQuotation, WhatDoesNotFitGoesOnToTheNextPageWhole) {
  EnsureApplication();
  const std::string customer = [] {
    const std::string part = "江苏东方变压器制造有限公司华东销售分部";  // 19 characters
    std::string text;
    for (int i = 0; i < 10; ++i) text += part;
    return text + "丙二";  // 192 + 9
  }() + "一二三四五六七";
  std::string remarks;
  for (int i = 1; i <= 10; ++i) {
    remarks += "第" + std::to_string(i) + "条：交货期为合同生效后三十个工作日，运费由需方承担\n";
    remarks += "Remark " + std::to_string(i) +
               ": delivery within thirty working days, freight "
               "paid by the buyer\n";
  }
  std::string product;
  while (product.size() < 300) product += "S11-M-1000/10-NX2 ";
  // The piece has 18 characters, so 17 of them make 306 and the last is cut to give exactly 300.
  product.resize(300);
  for (const LanguageName& l : kLanguages) {
    SCOPED_TRACE(l.name);
    Content content = ContentIn(l.language);
    content.offer.customer = customer;
    content.offer.remarks = remarks;
    content.lines.front().description = product;
    for (int i = 2; i <= 40; ++i) {
      // Copies the first line and replaces its texts, so the 40 lines share the same figures and
      // differ by number. A line lost at a page break is then missing by name.
      Line line = content.lines.front();
      line.description = "附件 Accessory " + std::to_string(i);
      line.details = "容量 Capacity " + std::to_string(i * 100) + " kVA\n10/0.4 kV Dyn11";
      content.lines.push_back(line);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("long.pdf");
    std::string error;
    ASSERT_TRUE(WritePdf(path.toStdString(), content, error)) << error;
    const QStringList pages = PageTexts(path);
    ASSERT_GE(pages.size(), 2);
    QString all;
    for (qsizetype p = 0; p < pages.size(); ++p) {
      const QString zh = QStringLiteral("第%1页共%2页").arg(p + 1).arg(pages.size());
      const QString en = QStringLiteral("Page%1of%2").arg(p + 1).arg(pages.size());
      QString page = Stripped(pages[p]);
      if (l.language != Language::kEn) {
        EXPECT_TRUE(page.contains(zh)) << p << page.toStdString();
      }
      if (l.language != Language::kZh) {
        EXPECT_TRUE(page.contains(en)) << p << page.toStdString();
      }
      // The foot stands between the end of one page and the start of the next. With it removed, a
      // text that runs over the break can be found in one piece.
      page.remove(zh).remove(en);
      all += page;
    }
    // The table goes on to the second page, under its head again.
    EXPECT_TRUE(pages[1].contains(l.language == Language::kEn ? "Description" : "产品及说明"))
        << pages[1].toStdString();
    all = Stripped(all);
    std::vector<std::string> typed{customer, product};
    for (const auto& piece : QtText(remarks).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      typed.push_back(piece.toStdString());
    }
    for (const Line& line : content.lines) {
      typed.push_back(line.description);
      typed.push_back(line.details);
    }
    for (const std::string& text : typed) {
      // Searching for the complete text proves that nothing is lost, doubled or moved within it,
      // wherever its lines were broken.
      EXPECT_TRUE(all.contains(Stripped(QtText(text)))) << text;
    }
    EXPECT_EQ(InkInTheMargins(path), QString());
  }
}

// A run of characters with no place to break a line is broken where each
// line is full, and the words around it still wrap whole: runs about the
// longest a word is looked ahead for, and the longest a field keeps, in the
// sender's name (bold) and in the remarks.
TEST(CustomerQuotation, ARunWithNoPlaceToBreakIsBrokenWhereTheLineIsFull) {
  EnsureApplication();
  std::string words;
  for (int i = 0; i < 20; ++i) words += "Alpha Bravo Charlie ";
  // Lengths one below, at and one above 1000, where the look-ahead for a word ends, and one close
  // to the longest text a field keeps.
  for (const std::size_t run : {999u, 1000u, 1001u, 64000u}) {
    SCOPED_TRACE(run);
    const std::string text = words + std::string(run, 'W') + " " + words;
    Content content = ContentIn(Language::kEn);
    content.sender.name = text;
    content.offer.remarks = text;
    QTemporaryDir dir;
    const QString path = dir.filePath("run.pdf");
    std::string error;
    ASSERT_TRUE(WritePdf(path.toStdString(), content, error)) << error;
    const QString all = PageTexts(path).join(QString());
    // The run in the remarks can cross several pages, so the feet are taken out before the text is
    // searched for.
    const QString unfooted =
        Stripped(all).remove(QRegularExpression(QStringLiteral("Page\\d+of\\d+")));
    EXPECT_EQ(unfooted.count(Stripped(QtText(text))), 2);
    // Each of the 80 words is on one line.
    EXPECT_EQ(all.count(QStringLiteral("Alpha")), 80);
    EXPECT_EQ(all.count(QStringLiteral("Charlie")), 80);
  }
}

// Quantities to 999,999,999 and amounts of 21 digits, in all four columns
// of figures, each whole on one line and inside the column.
TEST(CustomerQuotation, FiguresAreShownWhole) {
  EnsureApplication();
  const std::vector<const char*> figures{"999999999", "1,234,567,890,123.45",
                                         "123,456,789,012,345,678,901.23", "9,876,543,210,987.65",
                                         "987,654,321,098,765,432,109.87"};
  for (const LanguageName& l : kLanguages) {
    for (const Quoted quoted : {Quoted::kBoth, Quoted::kRmb, Quoted::kForeign}) {
      SCOPED_TRACE(std::string(l.name) + " " + std::to_string(static_cast<int>(quoted)));
      Content content = ContentIn(l.language);
      content.quoted = quoted;
      // The figures are put into the line directly and are not products of each other. Some are
      // larger than ContentOf would let through, so this tests the widths of the columns alone.
      content.lines = {Line{"S11-M-100/10", "", "台", figures[0], figures[1], figures[2],
                            figures[3], figures[4]}};
      content.totals.total = figures[2];
      content.totals.foreignTotal = figures[4];
      QTemporaryDir dir;
      const QString path = dir.filePath("figures.pdf");
      std::string error;
      ASSERT_TRUE(WritePdf(path.toStdString(), content, error)) << error;
      const QStringList lines =
          testing::Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split('\n');
      for (std::size_t f = 0; f < figures.size(); ++f) {
        // Indexes 1 and 2 are the RMB price and amount, 3 and 4 the foreign ones. The pair that is
        // not quoted is not on the page and is skipped.
        if ((quoted == Quoted::kForeign && (f == 1 || f == 2)) ||
            (quoted == Quoted::kRmb && (f == 3 || f == 4))) {
          continue;
        }
        const bool whole = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
          // The figure must equal a whole piece between spaces. One broken over two lines, or run
          // together with the figure beside it, is not found.
          return line.split(' ').contains(QString::fromUtf8(figures[f]));
        });
        EXPECT_TRUE(whole) << figures[f] << "\n" << lines.join('\n').toStdString();
      }
      EXPECT_EQ(InkInTheMargins(path), QString());
    }
  }
}

// Characters beyond the carried faces (traditional, rare, a unit sign)
// come from the faces of the machine (fonts-arphic-uming here), embedded.
TEST(CustomerQuotation, ACharacterBeyondTheCarriedFacesComesFromTheMachines) {
  EnsureApplication();
  const char* typed = "台灣電力 香港電燈 垚堃燊喆 ㎸";
  for (const LanguageName& l : kLanguages) {
    SCOPED_TRACE(l.name);
    Content content = ContentIn(l.language);
    content.offer.customer = typed;
    content.sender.name = typed;  // in the bold face
    // Here fontconfig offers the machine's faces, so the content can be drawn. With the carried
    // faces alone, the same 灣 refuses the document.
    ASSERT_EQ(Undrawable(content), "");
    QTemporaryDir dir;
    const QString path = dir.filePath("fallback.pdf");
    std::string error;
    ASSERT_TRUE(WritePdf(path.toStdString(), content, error)) << error;
    const QString text =
        Stripped(testing::Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    // Once as the customer and once as the sender, so the bold text needs its fallback as well as
    // the normal one.
    EXPECT_EQ(text.count(Stripped(QString::fromUtf8(typed))), 2) << text.toStdString();
    const auto faces = testing::EmbeddedCells(testing::Run(QStringLiteral("pdffonts"), {path}));
    ASSERT_GT(faces.size(), 2);
    for (const auto& [face, embedded] : faces) EXPECT_EQ(embedded, "yes") << face.toStdString();
  }
}

// A PDF/A-1b with its title, its creator and the sender as its author.
TEST(CustomerQuotation, TheDocumentIsAPdfANamingItsAuthor) {
  EnsureApplication();
  Content content = ContentIn(Language::kZhEn);
  // The ampersand and the angle brackets have to be escaped in the XML metadata. Written as they
  // are, they would make it malformed.
  content.sender.name = "江苏某某 & <变压器>";
  QTemporaryDir dir;
  const QString path = dir.filePath("meta.pdf");
  std::string error;
  ASSERT_TRUE(WritePdf(path.toStdString(), content, error)) << error;
  const QString info = testing::Run(QStringLiteral("pdfinfo"), {path});
  EXPECT_TRUE(info.contains(QStringLiteral("报价单 20261225-1430"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QString::fromUtf8(identity::kTitle))) << info.toStdString();
  const QString meta = testing::Run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), path});
  EXPECT_TRUE(meta.contains(QStringLiteral("pdfaid:part=\"1\""))) << meta.toStdString();
  EXPECT_TRUE(meta.contains(QStringLiteral("pdfaid:conformance=\"B\""))) << meta.toStdString();
  EXPECT_TRUE(meta.contains(QStringLiteral("<rdf:li>江苏某某 &amp; &lt;变压器&gt;</rdf:li>")))
      << meta.toStdString();
}

// The sender's logo stands at the top left of the first page, at most
// 25 mm high and 60 mm wide, its shape kept; the sender's name beside it.
// One that cannot be read refuses the document, naming it.
TEST(CustomerQuotation, TheLogoStandsAtTheTopLeftAtMost25MillimetresHigh) {
  EnsureApplication();
  QTemporaryDir dir;
  // The scale is the smaller of 60 / width and 25 / height. The 800 x 100 picture meets the width
  // first and is 7.5 mm high, and the 100 x 400 one meets the height and is 6.25 mm wide. The 20 x
  // 10 one is enlarged until it is 25 mm high.
  const struct {
    const char* name;
    QSize size;
    double width;  // mm, as drawn
    double height;
  } logos[] = {
      {"wide.png", QSize(800, 100), 60, 7.5},
      {"tall.png", QSize(100, 400), 6.25, 25},
      {"small.png", QSize(20, 10), 50, 25},
  };
  constexpr double kDpi = 100;
  constexpr double kPerMm = kDpi / 25.4;
  for (const auto& l : logos) {
    SCOPED_TRACE(l.name);
    QImage picture(l.size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = dir.filePath(QString::fromLatin1(l.name));
    ASSERT_TRUE(picture.save(path));
    Content content = ContentIn(Language::kZh);
    content.sender.logo = path.toStdString();
    ASSERT_EQ(Undrawable(content), "");
    QImage page(qRound(210 * kPerMm), qRound(297 * kPerMm), QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(kDpi / 0.0254));
    page.setDotsPerMeterY(qRound(kDpi / 0.0254));
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      PaintPage(painter, content, QRectF(page.rect()), 0);
    }
    QRect red;
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        // Joins the red pixels into one rectangle, starting from an empty one. Edge pixels blended
        // with white fail the test for red, which is why the checks below allow a pixel or two.
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) red |= QRect(x, y, 1, 1);
      }
    }
    EXPECT_NEAR(red.left(), 20 * kPerMm, 1);
    EXPECT_NEAR(red.top(), 18 * kPerMm, 1);
    EXPECT_NEAR(red.width(), l.width * kPerMm, 2);
    EXPECT_NEAR(red.height(), l.height * kPerMm, 2);
  }
  Content content = ContentIn(Language::kZh);
  // Set on the finished content, after ContentOf has checked the sender, as when a logo disappears
  // in between. Undrawable and WritePdf each have to notice it for themselves.
  content.sender.logo = dir.filePath("missing.png").toStdString();
  EXPECT_NE(Undrawable(content).find("标志“" + content.sender.logo + "”无法读取"),
            std::string::npos)
      << Undrawable(content);
  std::string error;
  EXPECT_FALSE(WritePdf(dir.filePath("refused.pdf").toStdString(), content, error));
  EXPECT_FALSE(QFile::exists(dir.filePath("refused.pdf")));
}
#endif

// A document of more pages than any customer's is refused with its count,
// before anything is written; one page fewer is made. The texts are empty
// lines in the remarks, as many as take just over the most pages.
TEST(CustomerQuotation, ADocumentOfMoreThanTheMostPagesIsRefused) {
  EnsureApplication();
  std::string reason;
  const auto sheet =
      SheetOf({{Field::TxtRMBCost, "921.02"}, {Field::TxtWhj, "133.48"}, {Field::TxthLv, "6.9"}});
  // The remark begins and ends with a character and has empty lines between, so its height grows
  // by one line at a time while almost nothing has to be drawn.
  const auto withLines = [&](int lines) {
    Offer offer = OfferFor("3");
    offer.remarks = "首" + std::string(static_cast<std::size_t>(lines), '\n') + "尾";
    auto content = ContentOf(*sheet, offer, Sender{}, Language::kZh, kDate, reason);
    EXPECT_TRUE(content) << reason;
    return content.value_or(Content{});
  };
  // The pages of an A4 page at the screen's resolution, as the refusal
  // counts them.
  const auto pages = [](const Content& content) {
    // One pixel is enough: the image supplies the resolution, and PaintPage returns the count of
    // pages from the layout whatever fits on the device.
    QImage device(1, 1, QImage::Format_RGB32);
    QPainter painter(&device);
    const QSizeF a4 =
        QPageSize(QPageSize::A4).size(QPageSize::Millimeter) * (device.logicalDpiY() / 25.4);
    return PaintPage(painter, content, QRectF(QPointF(0, 0), a4), 0);
  };
  int fits = 0;  // the most lines on kMaxPages pages
  int over = 65000;
  // The search below needs a starting value that is really too long. If 65000 lines no longer
  // exceed the limit, it would end on a wrong boundary, so the test stops here.
  ASSERT_GT(pages(withLines(over)), kMaxPages);
  // Halves the gap while `fits` stays within the limit and `over` stays beyond it, and ends when
  // they are neighbours. From 65000 this takes about 16 layouts, not thousands.
  while (over - fits > 1) {
    const int middle = (fits + over) / 2;
    (pages(withLines(middle)) > kMaxPages ? over : fits) = middle;
  }
  EXPECT_EQ(Undrawable(withLines(fits)), "");
  // One more line adds one page at most, so the shortest document that is too long has exactly
  // kMaxPages + 1 pages. The refusal's count depends on that.
  const std::string refusal =
      "共 " + std::to_string(kMaxPages + 1) + " 页，多于 " + std::to_string(kMaxPages) + " 页";
  EXPECT_EQ(Undrawable(withLines(over)), refusal);
  QTemporaryDir dir;
  const QString path = dir.filePath("long.pdf");
  std::string error;
  EXPECT_FALSE(WritePdf(path.toStdString(), withLines(over), error));
  EXPECT_NE(error.find(refusal), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace kelvora::document
