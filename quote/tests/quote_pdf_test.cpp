// kelvora-quote's customer documents: --pdf, --lang, --offer and --sender.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <sstream>

#include "document/customer_quotation.h"
#include "document/settings_store.h"
#include "document/tests/broken_settings.h"
#include "document/tests/pdf_listing.h"
#include "quotation/quotation_file.h"
#include "quotation/quotation_model.h"
#include "quotation/refusals.h"
#include "quotation/tests/full_disk.h"
#include "quote/pdf_maker.h"
#include "quote/quote_tool.h"
#include "quote/tests/run_quote.h"

namespace kelvora::quote {
namespace {

using kelvora::testing::Outcome;

#ifndef _WIN32
// The "-" makes pdftotext write the text to standard output, so no text file is left beside the
// document.
QString PdfText(const QString& path) {
  return kelvora::testing::Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}
#endif

// The documents' fonts and the user's settings: a toolkit, and settings of
// the test's own.
class QuotePdfTest : public ::testing::Test {
 protected:
  // Qt's application object refers to argc and argv for as long as it lives, so both are static
  // and outlast this function.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "quote_pdf_tests";
    static char* argv[] = {name, nullptr};
    // QSettings::setPath does not affect QSettings objects that already exist, so the path is set
    // before the application is made and before a test touches the settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    // Ownership is given up here: the application has to serve every test of the suite, and no
    // teardown deletes it.
    app_ = maker_.MakeApplication(argc, argv).release();
  }

  // The program's run, its documents made as the plugin makes them.
  static Outcome Quote(const QStringList& args, const std::string& input = {}) {
    // The second member of the pair is the reason for having no maker; it stays empty because
    // there is one.
    return kelvora::testing::Quote(args, input, {&maker_, {}});
  }

  // Uses EXPECT, since gtest's ASSERT macros cannot return from a function that yields a value. A
  // failed write is therefore reported, but the path still comes back and the test goes on.
  QString Write(const QString& name, const quotation::Quotation& quotation) {
    const QString path = dir_.filePath(name);
    std::string error;
    EXPECT_TRUE(quotation::WriteFile(path.toStdString(), quotation, error)) << error;
    return path;
  }

  static inline PdfMaker maker_;
  static inline QCoreApplication* app_ = nullptr;
  // Shared by the whole suite, unlike dir_ and out_, which are new for each test because gtest
  // builds a new fixture object each time. A setting written by one test is still there for the
  // next.
  static inline QTemporaryDir settings_;
  QTemporaryDir dir_;
  // Kept apart from dir_, which holds the input sheets, so that a test can require this folder to
  // be empty after a refused run.
  QTemporaryDir out_;
};

// poppler's tools, which read the documents back, run on Linux alone (a
// Windows program under Wine cannot start them); the Windows program's
// documents are read back by quote/tests/pdf_output_test.sh.
// A document without the moment it was made, which every PDF writer puts in.
// A PDF without what differs between two writings of one page: its
// creation time, in the document's information and its metadata, and its
// document id.
QByteArray Undated(QByteArray pdf) {
  // The metadata may carry a date as an element or as an attribute, so both forms are matched.
  static const QRegularExpression kVarying(
      QStringLiteral(R"(/CreationDate \([^)]*\)|<xmp:\w+Date>[^<]*</xmp:\w+Date>|/ID \[[^\]]*\]|)"
                     R"(<xmpMM:\w+ID>[^<]*</xmpMM:\w+ID>|uuid:[0-9a-f-]+|xmp:\w+Date="[^"]*")"));
  // Latin-1 maps each byte to one character and back, so the compressed streams inside the PDF
  // survive the trip through QString unchanged.
  return QString::fromLatin1(pdf).remove(kVarying).toLatin1();
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that
// compare two results must first check that there is something in them.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Documents made at once, more of them than the run keeps waiting, are
// byte for byte the ones made one by one on the main thread; what the run
// says of each sheet, on either stream, comes in the order of the sheets.
TEST_F(QuotePdfTest, DocumentsMadeAtOnceAreThoseMadeOneByOneAndAreSaidInOrder) {
  // With 8 threads this is 19 sheets, with sheet 9 missing and sheets 1 and 18 unpriced. With a
  // single thread it is still 5, and the special sheets 1, 2 and 4 stay distinct and leave 0 and 3
  // to be made.
  const int count = 2 * QThread::idealThreadCount() + 3;
  const int unpricedFirst = 1;
  const int missing = count / 2;
  const int unpricedLast = count - 1;
  QStringList files;
  // One fragment for each expected line of standard error, collected in sheet order: the sheet's
  // name where reading fails, the document's name where only the document is refused.
  std::vector<std::string> said;
  for (int i = 0; i < count; ++i) {
    if (i == missing) {
      files << dir_.filePath("missing.kvq");
      said.push_back("missing.kvq");
      continue;
    }
    quotation::Quotation q{quotation::StartUpTexts(), quotation::Offer{}};
    const bool priced = i != unpricedFirst && i != unpricedLast;
    // Each price differs, so a document written under another sheet's name would not compare
    // equal. Without this line the sheet keeps the start-up texts, which hold no price to quote.
    if (priced) q.texts[Index(Field::TxtRMBCost)] = std::to_string(80 + i);
    q.offer->customer = "客户 " + std::to_string(i);
    q.offer->quantity = std::to_string(1 + i % 4);
    q.offer->number = "KQ-" + std::to_string(i);
    // Number and date stand in the file, so both ways of making the document read the same ones.
    q.offer->date = "2026-12-25";
    files << Write(QStringLiteral("s%1.kvq").arg(i), q);
    if (!priced) said.push_back(QStringLiteral("s%1.pdf").arg(i).toStdString());
  }
  const Outcome run = Quote(QStringList{"--pdf", out_.path(), "--format", "csv"} + files);
  // Three failed sheets are enough for this status, though all the others succeed.
  EXPECT_EQ(run.status, kExitFileFailed);
  std::vector<std::string> lines;
  // Splits at each line feed; text after the last one would be dropped, so a message without its
  // line end shows up as a missing line.
  for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.err.substr(at, end - at));
  }
  // Must be an ASSERT: the loop below indexes lines by the positions in said.
  ASSERT_EQ(lines.size(), said.size()) << run.err;
  for (std::size_t k = 0; k < said.size(); ++k) {
    EXPECT_NE(lines[k].find(said[k]), std::string::npos) << k << ": " << lines[k];
  }
  // The rows after the header, one for each sheet read, in order.
  std::size_t row = run.out.find("\r\n");
  // row is the position of the line end before the row to check, so row + 2 is where that row's
  // first cell, the file's path, begins.
  for (int i = 0; i < count; ++i) {
    // A sheet that could not be read has no row. The unpriced ones do have one, since only their
    // document was refused.
    if (i == missing) continue;
    const std::string file = files[i].toStdString();
    ASSERT_EQ(run.out.compare(row + 2, file.size(), file), 0) << i << "\n" << run.out;
    row = run.out.find("\r\n", row + 2);
  }

  // Read from the same settings the run used, so both sets of documents carry the same sender.
  const document::Sender sender = document::SettingsStore().ReadSender();
  QTemporaryDir one;
  for (int i = 0; i < count; ++i) {
    if (i == missing || i == unpricedFirst || i == unpricedLast) continue;
    SCOPED_TRACE(i);
    quotation::QuotationModel model;
    std::string error;
    ASSERT_TRUE(model.Open(files[i].toStdString(), error)) << error;
    const QString name = QStringLiteral("s%1.pdf").arg(i);
    // The run was given no --lang, so the comparison also holds its default to Chinese alone.
    ASSERT_TRUE(document::WritePdf(one.filePath(name).toStdString(), model.sheet(), *model.offer(),
                                   sender, document::Language::kZh, QDate::currentDate(), error))
        << error;
    const QByteArray made = Contents(out_.filePath(name));
    // Stops two unreadable files, both empty arrays, from passing as equal.
    ASSERT_TRUE(made.startsWith("%PDF-"));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both PDFs in full on a failure.
    EXPECT_TRUE(Undated(made) == Undated(Contents(one.filePath(name))));
  }
}

#ifndef _WIN32
TEST_F(QuotePdfTest, ANewSheetBecomesTheCustomersDocument) {
  const Outcome run = Quote(
      {"--new", "--set", "TxtWirePrice=48", "--set", "TxtWireWg=10.25", "--set", "TxtMlv=37.5",
       "--offer", "customer=Hansa Trafo GmbH", "--offer", "product=S11-M-100/10 油浸式变压器",
       "--offer", "quantity=3", "--pdf", out_.path(), "--lang", "zh-en", "--format", "json"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const QString pdf = out_.filePath("new.pdf");
  const QString text = PdfText(pdf);
  // Worked through: 48 x 10.25 = 492.00 cost; / 0.625 for the 37.5% margin = 787.20; x 1.17 for
  // the start-up tax rate = 921.02; x 3 = 2,763.06. At the start-up exchange rate of 6.9, 921.02
  // becomes 133.48, and three of them 400.44.
  for (const char* shown : {"Hansa Trafo GmbH", "S11-M-100/10 油浸式变压器", "921.02", "2,763.06",
                            "133.48", "400.44", "报价单", "QUOTATION"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
  }
  // The quantity stands in the line.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)3\\s"))))
      << text.toStdString();
  // Neither the total cost nor the margin.
  EXPECT_FALSE(text.contains(QStringLiteral("492"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("37.5"))) << text.toStdString();
  // Numbered by the time it was first given an offer.
  EXPECT_TRUE(text.contains(QDate::currentDate().toString(QStringLiteral("yyyyMMdd-"))));
  const auto faces =
      kelvora::testing::EmbeddedCells(kelvora::testing::Run(QStringLiteral("pdffonts"), {pdf}));
  // Without a minimum count, an empty font list would let the loop below pass without checking a
  // single face.
  ASSERT_GE(faces.size(), 2);
  for (const auto& [face, embedded] : faces) EXPECT_EQ(embedded, "yes") << face.toStdString();
}

TEST_F(QuotePdfTest, TheFilesOfferComesFirstAndIsKeptWithOutOfferOverIt) {
  quotation::Quotation kept{quotation::StartUpTexts(), quotation::Offer{}};
  // With no --set in the run, the prices are taken as they stand in the file and not worked out
  // from the cost lines.
  kept.texts[Index(Field::TxtRMBCost)] = "1000";
  kept.texts[Index(Field::TxtWhj)] = "144.93";
  kept.offer->customer = "Ostwind AG";
  kept.offer->quantity = "2";
  kept.offer->number = "KQ-7";
  const QString file = Write("ostwind.kvq", kept);
  // Saving elsewhere leaves the input file alone, so what is read back can only come from --out.
  QTemporaryDir saved;
  const Outcome run = Quote(
      {"--offer", "quantity=5", "--pdf", out_.path(), "--lang", "en", "--out", saved.path(), file});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const QString text = PdfText(out_.filePath("ostwind.pdf"));
  // The quantity of 5 from the command line replaces the file's 2: 5 x 1000 = 5,000.00 and 5 x
  // 144.93 = 724.65. Customer and number were not overridden and come from the file.
  for (const char* shown : {"Ostwind AG", "KQ-7", "1,000.00", "5,000.00", "724.65"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
  }
  quotation::Quotation back;
  std::string error;
  ASSERT_TRUE(quotation::ReadFile(saved.filePath("ostwind.kvq").toStdString(), back, error))
      << error;
  // offer is an optional, so it has to be checked before the lines below dereference it.
  ASSERT_TRUE(back.offer);
  EXPECT_EQ(back.offer->customer, "Ostwind AG");
  EXPECT_EQ(back.offer->quantity, "5");
}

TEST_F(QuotePdfTest, ARefusedDocumentIsOneLineAndTheOthersAreWritten) {
  quotation::Quotation good{quotation::StartUpTexts(), std::nullopt};
  good.texts[Index(Field::TxtRMBCost)] = "80";
  quotation::Quotation unpriced{quotation::StartUpTexts(), std::nullopt};
  const QString a = Write("unpriced.kvq", unpriced);
  const QString b = Write("good.kvq", good);
  // The refused sheet comes first, so good.pdf can exist only if the run went on after the
  // refusal.
  const Outcome run = Quote({"--pdf", out_.path(), "--format", "csv", a, b});
  EXPECT_EQ(run.status, kExitFileFailed);
  ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("unpriced.pdf"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("还没有人民币报价"), std::string::npos) << run.err;
  EXPECT_FALSE(QFile::exists(out_.filePath("unpriced.pdf")));
  EXPECT_TRUE(PdfText(out_.filePath("good.pdf")).contains(QStringLiteral("80.00")));
}

TEST_F(QuotePdfTest, TheSenderComesFromTheSettingsAndSenderOverridesIt) {
  document::Sender sender;
  sender.name = "江苏某某变压器有限公司";
  sender.telephone = "025-5555 0100";
  // Goes to the suite's temporary settings folder, not to the user's own settings.
  ASSERT_TRUE(document::SettingsStore().WriteSender(sender));
  // Overrides the telephone alone; the name has to come from the stored sender, which shows that
  // the two are merged key by key.
  const Outcome run = Quote({"--new", "--set", "TxtWirePrice=48", "--set", "TxtWireWg=10",
                             "--sender", "telephone=+86 25 1234 5678", "--pdf", out_.path()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const QString text = PdfText(out_.filePath("new.pdf"));
  EXPECT_TRUE(text.contains(QStringLiteral("江苏某某变压器有限公司"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("+86 25 1234 5678"))) << text.toStdString();
  // The override is for this run only.
  EXPECT_EQ(document::SettingsStore().ReadSender().telephone, "025-5555 0100");
}
#endif

#ifndef _WIN32
// Settings that cannot be read never block the run: it says so once and
// writes the documents with the sender's defaults and every --sender.
TEST_F(QuotePdfTest, SettingsThatCannotBeReadAreSaidOnceAndTheRunGoesOn) {
  using kelvora::testing::BrokenSettings;
  for (const BrokenSettings::Kind kind : {BrokenSettings::kFifo, BrokenSettings::kFolder,
                                          BrokenSettings::kDevice, BrokenSettings::kBehindAFile}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Lives for one round of the loop, so each kind of breakage is set up afresh and is in place
    // while the run below reads the settings.
    const BrokenSettings broken(kind);
    if (!broken.why().empty()) GTEST_SKIP() << broken.why();
    quotation::Quotation priced{quotation::StartUpTexts(), std::nullopt};
    priced.texts[Index(Field::TxtRMBCost)] = "80";
    const QString file = Write("priced.kvq", priced);
    const Outcome run =
        Quote({"--new", "--set", "TxtWirePrice=48", "--set", "TxtWireWg=10", "--sender",
               "telephone=+86 25 1234 5678", "--pdf", out_.path(), "--format", "csv", file});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // The run makes two documents, one for --new and one for the file, yet the trouble with the
    // settings is said once and not once per document.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // rfind with position 0 tests for a prefix: the message must open the line.
    EXPECT_EQ(run.err.rfind("kelvora-quote: 设置无法保存：", 0), 0u) << run.err;
    const QString text = PdfText(out_.filePath("new.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("+86 25 1234 5678"))) << text.toStdString();
    EXPECT_TRUE(QFile::exists(out_.filePath("priced.pdf")));
  }
  // After the last kind, later tests find the suite's own settings folder again, whatever path the
  // loop left set.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
}
#endif

// --pdf onto a full disk: the document is written whole, or the old one
// stays as it was and the program fails with the reason.
TEST_F(QuotePdfTest, APdfOntoAFullDiskIsWholeOrTheOldOneStays) {
  // The sheet lies in dir_, off the small disk, so reading it does not depend on the room left
  // there.
  const QString file = Write("q.kvq", {quotation::StartUpTexts(), std::nullopt});
  const std::string old = "%PDF-1.4 the old document";
  // The first three leave too little room for the document; 1 MiB is enough. The explicit qint64
  // gives the list's elements one type.
  for (const qint64 left : {qint64{0}, qint64{4096}, qint64{16384}, qint64{1024 * 1024}}) {
    SCOPED_TRACE(left);
    testing::FullDisk disk(2 * 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const QString pdf = disk.path("q.pdf");
    {
      // The inner scope closes this file, so the old document has reached the disk before Fill
      // takes up the remaining room.
      QFile f(pdf);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(old.data(), static_cast<qint64>(old.size())),
                static_cast<qint64>(old.size()));
    }
    disk.Fill(left);
    // The edit is what gives the sheet a price: 10.25 at the start-up unit price of 45 is a cost
    // of 461.25. Unedited, the document would be refused for having no price and the disk would
    // not be tested.
    const Outcome run = Quote({"--set", "TxtWireWg=10.25", "--pdf", disk.path(QString()), file});
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (left == 1024 * 1024) {
      EXPECT_EQ(run.status, kExitOk) << run.err;
      // The old text begins with "%PDF-" too, so it is the ending that proves the new document
      // took its place. trimmed() drops a line end after the marker.
      EXPECT_TRUE(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"));
    } else {
      EXPECT_EQ(run.status, kExitFileFailed);
      EXPECT_NE(run.err.find(pdf.toStdString() + "：无法保存（磁盘已满）"), std::string::npos)
          << run.err;
      EXPECT_EQ(bytes.toStdString(), old);
    }
    // Hidden files are listed as well, so a temporary file left by a failed write would show up;
    // "filler" is what Fill wrote.
    EXPECT_EQ(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "q.pdf"}));
  }
}

// A price that is no number is quoted in the refusal, cut at 60 whole
// characters and shown as a terminal may receive it: the line stays UTF-8.
TEST_F(QuotePdfTest, ARefusedPriceIsQuotedInWholeCharactersAndShown) {
  // Gives n + 1 characters in 3n + 1 bytes. The one-byte "a" shifts the three-byte characters, so
  // that a cut at 60 bytes would fall inside one: they end at bytes 58 and 61.
  auto row = [](int n) {
    std::string text = "a";
    for (int i = 0; i < n; ++i) text += "价";
    return text;
  };
  // The emoji is one character but four bytes and two UTF-16 units: 59 x's and the emoji are 60
  // characters and 61 units. Counting units instead of characters would cut that case, which has
  // to stay whole.
  const struct {
    const char* what;
    std::string price;
    std::string quoted;
  } cases[] = {
      {"31 characters, whole", row(30), row(30)},
      {"60 characters, whole", row(59), row(59)},
      {"61 characters, cut", row(60), row(59) + "…"},
      {"60 with a four-byte character last, whole", std::string(59, 'x') + "😀",
       std::string(59, 'x') + "😀"},
      {"61 with a four-byte character at the cut", std::string(59, 'x') + "😀y",
       std::string(59, 'x') + "😀…"},
      {"a title sequence", "\x1b]0;PWNED\x07", R"(\x1b]0;PWNED\x07)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quotation::Quotation priced{quotation::StartUpTexts(), std::nullopt};
    priced.texts[Index(Field::TxtRMBCost)] = c.price;
    // Each case overwrites p.kvq, and arguments are evaluated before the call, so the sheet is on
    // disk when the run starts.
    const Outcome run = Quote({"--pdf", out_.path(), "--format", "csv", Write("p.kvq", priced)});
    EXPECT_EQ(run.status, kExitFileFailed);
    EXPECT_NE(run.err.find("人民币报价“" + c.quoted + "”不是数"), std::string::npos) << run.err;
    // fromUtf8 puts a replacement character in place of malformed bytes, so text with half a
    // character in it would not come back equal.
    EXPECT_EQ(QString::fromUtf8(run.err).toStdString(), run.err) << "valid UTF-8";
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(QuotePdfTest, BadOptionsAreUsageErrorsBeforeAnythingIsWritten) {
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--offer", "quantity=0"}, "--offer quantity：quantity 须是 1 到 999999999 的整数"},
      {{"--offer", "validDays=ten"}, "--offer validDays：validDays 须是"},
      {{"--offer", "colour=blue"}, "--offer colour：没有 colour 这一项"},
      {{"--offer", "customer"}, "--offer customer：不是 KEY=TEXT"},
      {{"--sender", "fax=1"}, "--sender fax：没有 fax 这一项"},
      {{"--lang", "fr"}, "未知的语言“fr”：可用 zh、en、zh-en"},
      {{"--set", "Nonsense=1"}, "--set Nonsense=1：不是 FIELD=TEXT，或字段未知"},
      {{"--set", "TxtWireWg"}, "--set TxtWireWg：不是 FIELD=TEXT，或字段未知"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // The cases are const, so the arguments are copied before the valid rest is appended; the bad
    // option is then the sole reason for the refusal.
    QStringList args = c.args;
    args << "--pdf" << out_.path() << "--new";
    const Outcome run = Quote(args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // A folder that does not exist is a usage error as well; --pdf does not create it.
  EXPECT_EQ(Quote({"--new", "--pdf", dir_.filePath("missing")}).status, kExitUsage);
  // Checked once after the loop, since all the cases share out_: a document from any of them would
  // still be here.
  EXPECT_TRUE(QDir(out_.path()).isEmpty());
}

// Lines go after the file's own, in the order given; a file added as a
// line is priced as this program prices it, and the new texts of the offer
// are set by their keys.
TEST_F(QuotePdfTest, LinesAreAddedInTheirOrderAndKeptWithTheOffer) {
  quotation::Quotation other{quotation::StartUpTexts(), quotation::Offer{}};
  other.texts[Index(Field::TxtRMBCost)] = "16200";
  other.texts[Index(Field::TxtWhj)] = "2347.83";
  other.offer->product = "S11-M-200/10";
  other.offer->details = "200 kVA\n10/0.4 kV";
  other.offer->quantity = "2";
  const QString otherFile = Write("s11-200.kvq", other);
  quotation::Quotation own{quotation::StartUpTexts(), quotation::Offer{}};
  own.texts[Index(Field::TxtRMBCost)] = "1000";
  own.texts[Index(Field::TxtWhj)] = "144.93";
  // Has a description and a price but no quantity or unit, so the comparison further down also
  // shows that unset members come back as they were.
  quotation::OfferLine kept;
  kept.description = "备件";
  kept.unitPrice = "50";
  own.offer->lines = {kept};
  const QString file = Write("own.kvq", own);
  QTemporaryDir saved;
  // --line and --line-from are interleaved on purpose: their order must hold across both options
  // and not just within each.
  const Outcome run = Quote(
      {"--line", R"({"description": "运费", "unit": "项", "quantity": "1", "unitPrice": "800"})",
       "--line-from", otherFile, "--line", R"({"description": "安装", "unitPrice": "300"})",
       "--offer", "leadTime=合同生效后 30 天", "--offer", "quoted=rmb", "--offer",
       "reference=RFQ-88", "--pdf", out_.path(), "--out", saved.path(), file});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(QFile::exists(out_.filePath("own.pdf")));
  quotation::Quotation back;
  std::string error;
  ASSERT_TRUE(quotation::ReadFile(saved.filePath("own.kvq").toStdString(), back, error)) << error;
  ASSERT_TRUE(back.offer);
  EXPECT_EQ(back.offer->leadTime, "合同生效后 30 天");
  EXPECT_EQ(back.offer->quoted, "rmb");
  EXPECT_EQ(back.offer->reference, "RFQ-88");
  // One line from the file and three from the command line; an ASSERT, because the elements are
  // indexed below.
  ASSERT_EQ(back.offer->lines.size(), 4u);
  EXPECT_EQ(back.offer->lines[0], kept);
  EXPECT_EQ(back.offer->lines[1].description, "运费");
  EXPECT_EQ(back.offer->lines[1].unit, "项");
  // Built from the other file's offer and prices: its product becomes the description, its two
  // prices the unit prices, its Combo1 text the currency. The source is the file's name without
  // its folder.
  const quotation::OfferLine& fromFile = back.offer->lines[2];
  EXPECT_EQ(fromFile.description, "S11-M-200/10");
  EXPECT_EQ(fromFile.details, "200 kVA\n10/0.4 kV");
  EXPECT_EQ(fromFile.quantity, "2");
  EXPECT_EQ(fromFile.unitPrice, "16200");
  EXPECT_EQ(fromFile.foreignUnitPrice, "2347.83");
  EXPECT_EQ(fromFile.currency, "美元");
  EXPECT_EQ(fromFile.source, "s11-200.kvq");
  EXPECT_EQ(back.offer->lines[3].description, "安装");
}

TEST_F(QuotePdfTest, ALineThatCannotBeTakenWritesNothing) {
  quotation::Quotation unpriced{quotation::StartUpTexts(), std::nullopt};
  const QString unpricedFile = Write("unpriced.kvq", unpriced);
  // Text that cannot be a line is a usage error, while a file that is missing or has no price to
  // take is a failed file; hence the status in each case.
  const struct {
    QStringList args;
    int status;
    std::string says;
  } cases[] = {
      {{"--line", "运费"}, kExitUsage, "--line 运费：不是 JSON 对象"},
      {{"--line", R"({"description": "运费"})"}, kExitUsage, "unitPrice 须是数"},
      {{"--line", R"({"unitPrice": "800", "quantity": "0"})"},
       kExitUsage,
       "quantity 须是 1 到 999999999 的整数"},
      {{"--line-from", dir_.filePath("missing.kvq")}, kExitFileFailed, "missing.kvq"},
      {{"--line-from", unpricedFile},
       kExitFileFailed,
       quotation::QuotationError(unpricedFile.toStdString(), "没有可用的人民币报价（“”）")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // New for each case, so a sheet saved by one case cannot be blamed on the next.
    QTemporaryDir saved;
    QStringList args = c.args;
    args << "--pdf" << out_.path() << "--out" << saved.path() << "--new";
    const Outcome run = Quote(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The --new sheet is valid by itself, but one unusable line keeps it from being printed or
    // saved as well.
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(QDir(saved.path()).isEmpty());
  }
  EXPECT_TRUE(QDir(out_.path()).isEmpty());
}

TEST_F(QuotePdfTest, AWrongCreditCodeIsSaidAndTheDocumentWritten) {
  for (const char* code : {"91320100123456789F", "91320100123456789G"}) {
    SCOPED_TRACE(code);
    const Outcome run = Quote({"--new", "--set", "TxtWireWg=10", "--sender",
                               QStringLiteral("creditCode=") + code, "--pdf", out_.path()});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // The last of the 18 characters, code[17], is the check character: the two codes differ there
    // alone, F fits and G does not. The message must appear for G and be absent for F, while the
    // status is a success both times.
    EXPECT_EQ(run.err.find("校验码不符") != std::string::npos, code[17] == 'G') << run.err;
    // Removing succeeds only if the document was written, and it clears the way so that the second
    // round cannot pass on the first one's file.
    EXPECT_TRUE(QFile::remove(out_.filePath("new.pdf")));
  }
}

// The keys --offer and --sender take are listed in the help from their
// tables, each table's in its order: a key added to one is in the help.
TEST_F(QuotePdfTest, TheHelpNamesEveryKeyOfTheOfferAndOfTheSender) {
  const Outcome run = Quote({"--help"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // The help as one line: the parser wraps a description at any character.
  const std::string help = QString::fromStdString(run.out)
                               .remove(QRegularExpression(QStringLiteral("\n +")))
                               .toStdString();
  // Builds the list as the help prints it, for example "KEY（a、b、c）". Taking key by reference lets
  // its address tell the last entry, which gets the closing bracket instead of a separator.
  const auto keys = [](const auto& table) {
    std::string list = "KEY（";
    for (const auto& key : table) {
      list += std::string(key.name) + (&key == &table.back() ? "）" : "、");
    }
    return list;
  };
  const std::size_t offer = help.find("--offer <KEY=TEXT>");
  const std::size_t sender = help.find("--sender <KEY=TEXT>");
  ASSERT_LT(offer, sender) << help;
  const std::size_t offerKeys = help.find(keys(quotation::kOfferKeys), offer);
  // A list that is not found gives npos, the largest value, so this one comparison fails both for
  // a missing list and for one that stands under --sender.
  EXPECT_LT(offerKeys, sender) << help;
  // The search starts at --sender, so a match in the text of --offer cannot satisfy it.
  EXPECT_NE(help.find(keys(document::kSenderKeys), sender), std::string::npos) << help;
}

}  // namespace
}  // namespace kelvora::quote
