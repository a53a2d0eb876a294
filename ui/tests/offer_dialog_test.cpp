// The window's 客户报价单… dialog: prefilled from the quotation's offer, an
// edit a change of the quotation that a save keeps, refusals said in the
// dialog, the document exported or printed through the window's service.

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "document/settings_store.h"
#include "document/tests/broken_settings.h"
#include "document/tests/pdf_listing.h"
#include "quotation/quotation_file.h"
#include "quotation/tests/full_disk.h"
#include "ui/offer_dialog.h"
#include "ui/printing.h"
#include "ui/quotation_keeper.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::TypeOver;

using kelvora::Field;
using kelvora::ui::OfferDialog;
namespace quotation = kelvora::quotation;

namespace {

// Keeps the page it is given as a PDF, and says it was printed.
class KeptPrints : public kelvora::ui::PrintService {
 public:
  // Holds a reference to the caller's bytes, which must outlive the service. Each job replaces
  // what the one before it left there.
  explicit KeptPrints(QByteArray& kept) : kept_(kept) {}
  kelvora::ui::PrintResult Print(const QString& jobName,
                                 const kelvora::ui::PageDrawer& draw) override {
    // Default-made margins are zero, so the drawer gets the whole A4 sheet and any border in the
    // result is the document's own.
    kept_ = kelvora::ui::RenderPdf(
        jobName, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), draw);
    return {};
  }

 private:
  QByteArray& kept_;
};

}  // namespace

// Quotations are written to files and opened through the window's keeper, so the dialog fills from
// what a file really gives back. Edits go into the dialog's widgets, and their effect is read from
// the window's model. Printed pages land in printed_, proposed file names in suggested_. The
// window is opened for each test, but the settings folder is set up once for the suite, so a
// sender typed in one test can still be there in the next.
class OfferDialogTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;
  QTemporaryDir dir_;
  QTemporaryDir settings_;
  QByteArray printed_;
  QStringList suggested_;

  OfferDialog& dialog() { return window_->offerDialog(); }
  // Finds a field by its object name, which is the key of the value it edits; the sender's keys
  // start with "sender.". Answers null when no line edit has that name.
  QLineEdit* edit(const char* name) {
    return dialog().findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  // A failed write is only logged and the path is returned all the same, so it comes to light
  // where the test opens the file. All tests share the folder, and a name used again, such as
  // priced.kvq, is written again.
  QString writeQuotation(const QString& name, const quotation::Quotation& q) {
    std::string error;
    const QString path = dir_.filePath(name);
    if (!quotation::WriteFile(path.toStdString(), q, error)) qWarning("%s", error.c_str());
    return path;
  }
  // Start-up texts plus the two prices a document needs: 864 in RMB and 125.22 in the foreign
  // currency. They are set as texts, not calculated, and the tests below count on these very
  // figures. With std::nullopt the quotation has no offer at all.
  quotation::Quotation priced(std::optional<quotation::Offer> offer) {
    quotation::Quotation q{quotation::StartUpTexts(), std::move(offer)};
    q.texts[kelvora::Index(Field::TxtRMBCost)] = "864";
    q.texts[kelvora::Index(Field::TxtWhj)] = "125.22";
    return q;
  }

 private slots:
  // The sender is kept in settings of the test's own.
  void initTestCase() { kelvora::ui::testing::FreshUserSettings(settings_.path()); }
  void init() {
    QVERIFY(window_.Open());
    // Emptied before each test, so that an empty value at the end means this test printed nothing.
    printed_.clear();
    suggested_.clear();
    window_->setPrintService(std::make_unique<KeptPrints>(printed_));
  }
  // Qt Test calls this after a failed or skipped test as well, so the next init() does not meet a
  // window left open.
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }
  // On Windows nothing of this suite's is left in the registry for the
  // suites after it.
  void cleanupTestCase() {
#ifdef _WIN32
    // QSettings::setPath() has no effect on the native format under Windows, so the folder made
    // for this suite cannot hold these values there and they have to be cleared by hand.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvora"),
              QStringLiteral("Kelvora"))
        .clear();
#endif
  }

  void ctrl_e_shows_the_dialog_prefilled_from_the_quotation() {
    const quotation::Offer offer{.customer = "Ostwind AG",
                                 .product = "S11-M-100/10",
                                 .quantity = "4",
                                 .number = "KQ-9",
                                 .date = "2026-12-01",
                                 .remarks = "交货：30 天\n付款：预付"};
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("kept.kvq", priced(offer))));
    // From a field, as the user works: the field does not take the key.
    QLineEdit* field = EditOf(&*window_, Field::TxtWireWg);
    QVERIFY(window_.Focus(Field::TxtWireWg));
    // On some platforms a line edit takes Ctrl+E itself, to go to the end of the line. Sending the
    // key to the field covers the case in which the shortcut could be swallowed.
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
    QCOMPARE(edit("customer")->text(), QStringLiteral("Ostwind AG"));
    QCOMPARE(edit("quantity")->text(), QStringLiteral("4"));
    // The offer above sets no validity, so the 30 is a default.
    QCOMPARE(edit("validDays")->text(), QStringLiteral("30"));
    QCOMPARE(edit("number")->text(), QStringLiteral("KQ-9"));
    QCOMPARE(dialog().findChild<QPlainTextEdit*>(QStringLiteral("remarks"))->toPlainText(),
             QStringLiteral("交货：30 天\n付款：预付"));
    QCOMPARE(dialog().findChild<QDateEdit*>(QStringLiteral("date"))->date(), QDate(2026, 12, 1));
    // Looking is no change.
    QVERIFY(!window_->isWindowModified());
    dialog().close();
  }

  // The offer keeps the day it was made, whenever it is shown again; 今天
  // dates it anew, which is an edit of the quotation.
  void the_offer_keeps_its_day_until_today_renews_it() {
    quotation::Offer offer;
    offer.date = "2026-12-01";
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("dated.kvq", priced(offer))));
    window_->ShowOfferDialog();
    auto* date = dialog().findChild<QDateEdit*>(QStringLiteral("date"));
    QCOMPARE(date->date(), QDate(2026, 12, 1));
    dialog().close();
    // The date box found before the dialog was closed is read again below, so closing must only
    // hide the dialog: a new one would leave the pointer dangling.
    window_->ShowOfferDialog();
    QCOMPARE(date->date(), QDate(2026, 12, 1));
    QVERIFY(!window_->isWindowModified());
    dialog().findChild<QPushButton*>(QStringLiteral("today"))->click();
    // ISODate writes year, month and day as in 2026-12-01, the form in which the offer holds its
    // date.
    QCOMPARE(QString::fromStdString(window_->model().offer()->date),
             QDate::currentDate().toString(Qt::ISODate));
    QVERIFY(window_->isWindowModified());
    dialog().close();
  }

  void the_longest_texts_a_file_holds_are_shown_whole() {
    quotation::Offer offer;
    // A QLineEdit cuts whatever exceeds its maxLength without a word, so the dialog's limit must
    // not lie below the longest text a file can hold.
    offer.customer.assign(kelvora::kMaxFieldLength, 'x');
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("long.kvq", priced(offer))));
    window_->ShowOfferDialog();
    QCOMPARE(edit("customer")->text().size(), kelvora::kMaxFieldLength);
    // The edit of one field makes the dialog store the offer. The customer, which was not touched,
    // must come through that at its full length.
    TypeOver(edit("product"), QStringLiteral("S11"));
    QCOMPARE(window_->model().offer()->customer.size(),
             static_cast<std::size_t>(kelvora::kMaxFieldLength));
    dialog().close();
  }

  void a_sheet_without_an_offer_gets_a_new_one_numbered_now() {
    window_->ShowOfferDialog();
    QCOMPARE(edit("quantity")->text(), QStringLiteral("1"));
    // The number begins with the day and a hyphen, as in 20261201-. What follows depends on the
    // moment, so only the start is compared.
    QVERIFY(edit("number")->text().startsWith(
        QDate::currentDate().toString(QStringLiteral("yyyyMMdd-"))));
    // The values shown are proposals. The model gets an offer with the first edit, so merely
    // looking at the dialog leaves the quotation as it was.
    QVERIFY(!window_->model().offer());
    dialog().close();
  }

  void an_edit_is_a_change_that_the_save_keeps() {
    // The file has no offer, so the first edit has to create one before it can change it.
    const QString path = writeQuotation("edited.kvq", priced(std::nullopt));
    QVERIFY(window_->quotationKeeper().Open(path));
    window_->ShowOfferDialog();
    TypeOver(edit("customer"), QStringLiteral("上海东方电气"));
    QVERIFY(window_->isWindowModified());
    QVERIFY((window_->model().HasFile() && window_->model().Modified()));
    QVERIFY(window_->quotationKeeper().Save());
    QVERIFY(!window_->isWindowModified());
    // Read back from the disk and not from the model, which would hold the new customer even if
    // the save had written nothing.
    quotation::Quotation back;
    std::string error;
    QVERIFY2(quotation::ReadFile(path.toStdString(), back, error), error.c_str());
    QVERIFY(back.offer);
    QCOMPARE(QString::fromStdString(back.offer->customer), QStringLiteral("上海东方电气"));
    // Saving an offer must leave the sheet's own texts alone.
    QCOMPARE(back.texts, priced(std::nullopt).texts);
    dialog().close();
  }

  void an_open_dialog_follows_the_quotation_that_is_opened() {
    window_->ShowOfferDialog();
    TypeOver(edit("customer"), QStringLiteral("Erster Kunde"));
    quotation::Offer other;
    other.customer = "Zweiter Kunde";
    // The edit above is unsaved, so opening another file raises the question whether to keep it.
    // This answers in place of a message box, which would wait for a user and be reported by
    // cleanup().
    window_->quotationKeeper().setQuestion([] { return QMessageBox::Discard; });
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("other.kvq", priced(other))));
    // The dialog was not shown again in between: opening the quotation alone must refill it.
    QCOMPARE(edit("customer")->text(), QStringLiteral("Zweiter Kunde"));
    dialog().close();
  }

  void a_value_out_of_range_is_said_and_not_taken() {
    window_->ShowOfferDialog();
    // A valid quantity goes in first, so there is a known value for the refused one to leave in
    // place.
    TypeOver(edit("quantity"), QStringLiteral("12"));
    QCOMPARE(QString::fromStdString(window_->model().offer()->quantity), QStringLiteral("12"));
    // 0 is the first value below the range. The offer keeps 12 while the note names the key and
    // its limits.
    TypeOver(edit("quantity"), QStringLiteral("0"));
    QVERIFY2(dialog().note().contains(QStringLiteral("quantity 须是 1 到 999999999 的整数")),
             qPrintable(dialog().note()));
    QCOMPARE(QString::fromStdString(window_->model().offer()->quantity), QStringLiteral("12"));
    dialog().close();
  }

  // poppler's tools, which read the documents back, run on Linux alone.
#ifndef _WIN32
  void export_writes_the_document_where_the_user_says() {
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("priced.kvq", priced(std::nullopt))));
    window_->ShowOfferDialog();
    TypeOver(edit("customer"), QStringLiteral("Hansa Trafo GmbH"));
    // The slash must appear unchanged in the document, but it cannot stand in a file name, where
    // KQ/7 becomes KQ-7.
    TypeOver(edit("number"), QStringLiteral("KQ/7"));
    TypeOver(edit("quantity"), QStringLiteral("3"));
    TypeOver(edit("sender.name"), QStringLiteral("Kelvora Transformer Co."));
    const QString pdf = dir_.filePath("out.pdf");
    // Stands in for the file dialog: it records the name proposed and answers with a path of the
    // test's own.
    dialog().setPdfChooser([this, pdf](const QString& suggested) {
      suggested_ << suggested;
      return pdf;
    });
    QVERIFY2(dialog().ExportPdf(), qPrintable(dialog().note()));
    // The proposal lies in the folder of the opened quotation, which is why dir_ appears here.
    QCOMPARE(suggested_, QStringList{dir_.filePath(QStringLiteral("报价单-KQ-7.pdf"))});
    // The "-" makes pdftotext write to its standard output, which is the text searched below.
    const QString text =
        kelvora::testing::Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // With a quantity of 3, 864.00 is the price of one and 2,592.00 the total in RMB; 375.66 is 3
    // times 125.22 in the foreign currency.
    for (const char* shown :
         {"Hansa Trafo GmbH", "KQ/7", "864.00", "2,592.00", "375.66", "Kelvora Transformer Co."}) {
      QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
    }
    // The sender is kept for the next document and for kelvora-quote.
    dialog().close();
    QCOMPARE(QString::fromStdString(kelvora::document::SettingsStore().ReadSender().name),
             QStringLiteral("Kelvora Transformer Co."));
  }

#endif
  // An export that the disk cannot take is said in the dialog with the
  // reason, and the document that was there stays as it was.
  void an_export_onto_a_full_disk_is_said_and_keeps_the_old_document_data() {
    // left is the number of bytes still free when the export starts, and fits is what ExportPdf()
    // has to answer.
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("fits");
    QTest::newRow("no room") << qint64{0} << false;
    // A new file can be begun in this room but not finished, which is a different failure from
    // having no room at all.
    QTest::newRow("4 KiB left") << qint64{4096} << false;
    QTest::newRow("room enough") << qint64{1024 * 1024} << true;
  }
  void an_export_onto_a_full_disk_is_said_and_keeps_the_old_document() {
    QFETCH(qint64, left);
    QFETCH(bool, fits);
    kelvora::testing::FullDisk disk(2 * 1024 * 1024);
    // The small disk has to be mounted, and where that is not possible the test is skipped with
    // the reason.
    if (!disk.mounted()) QSKIP(disk.why().c_str());
    // The quotation lies in the ordinary temporary folder, so the export is the only thing that
    // runs out of room.
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("priced.kvq", priced(std::nullopt))));
    const QString pdf = disk.path(QStringLiteral("out.pdf"));
    const QByteArray old("%PDF-1.4 the old document");
    {
      QFile f(pdf);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(old), qint64{old.size()});
    }
    // Filled only after the old document has been written, which would otherwise find no room
    // itself.
    disk.Fill(left);
    window_->ShowOfferDialog();
    dialog().setPdfChooser([pdf](const QString&) { return pdf; });
    QCOMPARE(dialog().ExportPdf(), fits);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (fits) {
      QVERIFY(dialog().note().startsWith(QStringLiteral("已导出：")));
      // The header and the end mark together show that the file was written to its end and not cut
      // short.
      QVERIFY(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"));
    } else {
      QVERIFY2(dialog().note().contains(QDir::toNativeSeparators(pdf) +
                                        QStringLiteral("：无法保存（磁盘已满）")),
               qPrintable(dialog().note()));
      // Byte for byte the old document: an export that opened the target for writing at once would
      // have emptied it before the disk gave out.
      QCOMPARE(bytes, old);
    }
    // Hidden files are listed too, so a temporary file left over from the export would be found,
    // after a success as well as after a failure.
    QCOMPARE(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("filler"), QStringLiteral("out.pdf")}));
    dialog().close();
  }

  void a_sheet_without_a_price_gets_no_document() {
    window_->ShowOfferDialog();
    // The chooser notes each call. suggested_ staying empty shows that the refusal comes before
    // the user is asked for a file.
    dialog().setPdfChooser([this](const QString& suggested) {
      suggested_ << suggested;
      return dir_.filePath("never.pdf");
    });
    QVERIFY(!dialog().ExportPdf());
    QVERIFY(!dialog().PrintDocument());
    QVERIFY2(dialog().note().contains(QStringLiteral("还没有人民币报价")),
             qPrintable(dialog().note()));
    QVERIFY(suggested_.isEmpty());
    QVERIFY(printed_.isEmpty());
    QVERIFY(!QFile::exists(dir_.filePath("never.pdf")));
    dialog().close();
  }

  void a_character_no_face_has_gets_no_document_and_is_named() {
    quotation::Offer offer;
    offer.customer = "Ostwind \U0010FFFD AG";  // a private character no face draws
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("noface.kvq", priced(offer))));
    window_->ShowOfferDialog();
    dialog().setPdfChooser([this](const QString&) { return dir_.filePath("never.pdf"); });
    // The character lies above U+FFFF and takes two QChars, so the message must join the pair to
    // name one character and one code point.
    const QString refusal = QStringLiteral("“\U0010FFFD”(U+10FFFD) 没有可用的字体");
    QVERIFY(!dialog().ExportPdf());
    QVERIFY2(dialog().note().contains(refusal), qPrintable(dialog().note()));
    QVERIFY(!QFile::exists(dir_.filePath("never.pdf")));
    // Printing is held to the same check as exporting: it fails with the same words, and nothing
    // reaches the print service.
    QVERIFY(!dialog().PrintDocument());
    QVERIFY2(dialog().note().contains(refusal), qPrintable(dialog().note()));
    QVERIFY(printed_.isEmpty());
    dialog().close();
  }

#ifndef _WIN32
  void print_sends_every_page_of_the_document() {
    quotation::Offer offer;
    offer.customer = "Ostwind AG";
    // Eighty lines are more than one page takes, and the document comes to two, as the page number
    // checked below says.
    for (int i = 1; i <= 80; ++i) offer.remarks += "Bemerkung " + std::to_string(i) + "\n";
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("pages.kvq", priced(offer))));
    window_->ShowOfferDialog();
    QVERIFY(dialog().PrintDocument());
    QFile file(dir_.filePath("pages.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(printed_);
    file.close();
    // pdftotext may put blanks between glyphs that stand apart, above all in Chinese text. All
    // blanks are removed, so the texts searched for are written without any: "Bemerkung 80"
    // becomes "Bemerkung80".
    const QString text =
        kelvora::testing::Run(QStringLiteral("pdftotext"), {file.fileName(), QStringLiteral("-")})
            .remove(QLatin1Char(' '));
    QVERIFY2(text.contains(QStringLiteral("第2页共2页")), qPrintable(text));
    // The last remark must be there, which shows that the second page was drawn and nothing fell
    // off the end.
    QVERIFY2(text.contains(QStringLiteral("Bemerkung80")), qPrintable(text));
    dialog().close();
  }

  void print_sends_the_document_through_the_print_service() {
    quotation::Offer offer;
    offer.customer = "Ostwind AG";
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("print.kvq", priced(offer))));
    window_->ShowOfferDialog();
    QVERIFY(dialog().PrintDocument());
    // Checked before the bytes are saved for pdftotext, so a service that was never called fails
    // here and not in the search for text.
    QVERIFY(!printed_.isEmpty());
    QFile file(dir_.filePath("printed.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(printed_);
    file.close();
    const QString text =
        kelvora::testing::Run(QStringLiteral("pdftotext"), {file.fileName(), QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Ostwind AG")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("864.00")), qPrintable(text));
    dialog().close();
  }

#endif
  void settings_that_cannot_be_kept_are_said_once_data() {
    using kelvora::testing::BrokenSettings;
    // The kind travels as an int, which Qt Test can store without the enum being declared as a
    // meta type; the test casts it back.
    QTest::addColumn<int>("kind");
    QTest::newRow("a FIFO") << int(BrokenSettings::kFifo);
    QTest::newRow("a folder") << int(BrokenSettings::kFolder);
    QTest::newRow("a path through a regular file") << int(BrokenSettings::kBehindAFile);
    QTest::newRow("a read-only file system") << int(BrokenSettings::kReadOnly);
    QTest::newRow("a full disk") << int(BrokenSettings::kFull);
  }
  void settings_that_cannot_be_kept_are_said_once() {
    QFETCH(int, kind);
    const kelvora::testing::BrokenSettings broken(
        static_cast<kelvora::testing::BrokenSettings::Kind>(kind));
    if (!broken.why().empty()) {
      // The settings path belongs to the whole process. It is set back before the skip, or the
      // tests that follow would work on the broken place.
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
      QSKIP(broken.why().c_str());
    }
    QLineEdit* field = EditOf(&*window_, Field::TxtWireWg);
    QVERIFY(window_.Focus(Field::TxtWireWg));
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
    // Two different numbers, so the settings fail twice in one run: the note must report each
    // failure, the message box only the first.
    for (const char* telephone : {"+86 25 1234", "+86 25 5678"}) {
      // Active again once a message box of the settings has been answered.
      QTest::qWait(20);
      dialog().activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog(), kelvora::ui::testing::kActivation));
      TypeOver(edit("sender.telephone"), QString::fromLatin1(telephone));
      // Leaving the field ends the edit, as when a user goes on to the next one.
      QTest::keyClick(edit("sender.telephone"), Qt::Key_Tab);
      QVERIFY2(dialog().note().startsWith(QStringLiteral("发件方未保存（设置无法保存：")),
               qPrintable(dialog().note()));
    }
    dialog().close();
    // One message box for the run, however often the settings failed.
    QTRY_COMPARE(window_.modals().shown().size(), 1);
    // Gives a second message box time to come up before the first is taken off the list.
    QTest::qWait(20);
    const QString said = window_.modals().TakeMessage();
    QVERIFY2(said.contains(QStringLiteral("|设置无法保存：")), qPrintable(said));
    // Showing the dialog once more must not bring the message back, as it is said once for the
    // whole run.
    window_->ShowOfferDialog();
    dialog().close();
    QTest::qWait(20);
    QVERIFY(window_.modals().shown().isEmpty());
    // Back to the suite's own folder, for the tests that follow.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  }

  // The further lines: one typed, one taken from a file, moved and
  // removed; each an edit of the quotation's offer.
  void lines_are_added_moved_and_removed() {
    quotation::Offer otherOffer;
    otherOffer.product = "S11-M-200/10";
    otherOffer.details = "200 kVA";
    otherOffer.quantity.assign(1, '2');  // not "2": g++ 12 takes that for an overlapping copy
    const QString other = writeQuotation("s11-200.kvq", priced(otherOffer));
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("lines.kvq", priced(std::nullopt))));
    window_->ShowOfferDialog();
    auto* table = dialog().findChild<QTableWidget*>(QStringLiteral("lines"));
    // Returns a copy made at each call, so it always shows the model's present state. There must
    // be an offer by then, which AddLine() sees to below.
    const auto lines = [this] { return window_->model().offer()->lines; };
    dialog().AddLine();
    QCOMPARE(table->rowCount(), 1);
    // Column 0 is the description, 1 the unit and 3 the unit price. The quantity, column 2, is
    // left at what the new line starts with.
    const QList<std::pair<int, QString>> cells{
        {0, QStringLiteral("运费")}, {1, QStringLiteral("项")}, {3, QStringLiteral("800")}};
    // Setting an item's text raises the same change signal as typing into the cell, so each pass
    // is an edit of the offer.
    for (const auto& [column, text] : cells) table->item(0, column)->setText(text);
    // This box belongs to the current line, which after AddLine() is the new one.
    dialog()
        .findChild<QPlainTextEdit*>(QStringLiteral("lineDetails"))
        ->setPlainText(QStringLiteral("上海到厂"));
    QCOMPARE(lines().size(), 1u);
    QCOMPARE(lines()[0].description, std::string("运费"));
    QCOMPARE(lines()[0].unit, std::string("项"));
    QCOMPARE(lines()[0].unitPrice, std::string("800"));
    QCOMPARE(lines()[0].details, std::string("上海到厂"));

    dialog().setQuotationChooser([other] { return other; });
    QVERIFY(dialog().AddLineFromFile());
    QCOMPARE(lines().size(), 2u);
    // The product of the file's offer becomes the description, and details and quantity come from
    // that offer too. The two prices come from its sheet, and the source is the file's name
    // without its folder.
    QCOMPARE(lines()[1].description, std::string("S11-M-200/10"));
    QCOMPARE(lines()[1].details, std::string("200 kVA"));
    QCOMPARE(lines()[1].quantity, std::string("2"));
    QCOMPARE(lines()[1].unitPrice, std::string("864"));
    QCOMPARE(lines()[1].foreignUnitPrice, std::string("125.22"));
    QCOMPARE(lines()[1].source, std::string("s11-200.kvq"));
    QCOMPARE(table->item(1, 5)->text(), QStringLiteral("s11-200.kvq"));

    // The line just taken from the file is the current one, so it moves from row 1 to row 0.
    dialog().MoveLine(-1);
    QCOMPARE(lines()[0].description, std::string("S11-M-200/10"));
    // The selection moves with the line. RemoveLine() below depends on it to take this line and
    // not the one that changed places with it.
    QCOMPARE(table->currentRow(), 0);
    // A price typed over the file's is converted as the sheet converts it.
    table->item(0, 3)->setText(QStringLiteral("900"));
    QCOMPARE(lines()[0].unitPrice, std::string("900"));
    // 125.22 belonged to 864 and would contradict 900, so the stored foreign price is emptied.
    QVERIFY(lines()[0].foreignUnitPrice.empty());
    // Takes the current line, the one from the file, so the freight line typed first is the one
    // that stays.
    dialog().RemoveLine();
    QCOMPARE(lines().size(), 1u);
    QCOMPARE(lines()[0].description, std::string("运费"));
    QVERIFY(window_->isWindowModified());
    dialog().close();
  }

  void a_line_that_cannot_be_taken_is_said_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("a quantity of none") << 2 << "0"
                                        << "lines 第 1 行的 quantity 须是 1 到";
    QTest::newRow("a price that is no number") << 3 << "800元"
                                               << "lines 第 1 行的 unitPrice 须是数";
  }
  void a_line_that_cannot_be_taken_is_said() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, said);
    window_->ShowOfferDialog();
    dialog().AddLine();
    auto* table = dialog().findChild<QTableWidget*>(QStringLiteral("lines"));
    // A copy taken before the edit. Comparing the whole line afterwards shows that no other value
    // changed either.
    const quotation::OfferLine before = window_->model().offer()->lines.at(0);
    table->item(0, column)->setText(text);
    QVERIFY2(dialog().note().contains(said), qPrintable(dialog().note()));
    QCOMPARE(window_->model().offer()->lines.at(0), before);
    dialog().close();
  }

  void a_file_that_cannot_be_a_line_is_said() {
    window_->ShowOfferDialog();
    const QString unpriced =
        writeQuotation("unpriced.kvq", {quotation::StartUpTexts(), std::nullopt});
    // One file does not exist and the other can be read but has no price. Both must be refused
    // with the file's name in the note.
    for (const QString& path : {dir_.filePath("missing.kvq"), unpriced}) {
      dialog().setQuotationChooser([path] { return path; });
      QVERIFY(!dialog().AddLineFromFile());
      QVERIFY2(dialog().note().contains(QFileInfo(path).fileName()), qPrintable(dialog().note()));
    }
    // Neither attempt may leave an empty row behind.
    QCOMPARE(dialog().findChild<QTableWidget*>(QStringLiteral("lines"))->rowCount(), 0);
    dialog().close();
  }

  // Every page, every value and every line command by the keyboard alone.
  void the_dialog_is_used_by_keyboard_alone() {
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("keys.kvq", priced(std::nullopt))));
    window_->ShowOfferDialog();
    dialog().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog(), kelvora::ui::testing::kActivation));
    // The keys go to whatever has the focus, and right after activation that may still be nothing,
    // which would pass a null pointer to keyClick().
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &dialog());
    auto* pages = dialog().findChild<QTabWidget*>(QStringLiteral("groups"));
    // The lines' page comes last, so it is the one in front for the line commands that follow.
    const QList<std::pair<Qt::Key, QString>> groups{{Qt::Key_T, QStringLiteral("条款(&T)")},
                                                    {Qt::Key_S, QStringLiteral("供方(&S)")},
                                                    {Qt::Key_C, QStringLiteral("客户(&C)")},
                                                    {Qt::Key_L, QStringLiteral("明细(&L)")}};
    for (const auto& [key, caption] : groups) {
      // The focus widget is asked for anew each time, because changing the page can move the
      // focus.
      QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
      QCOMPARE(pages->tabText(pages->currentIndex()), caption);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    // The new line's description is open for typing.
    auto* table = dialog().findChild<QTableWidget*>(QStringLiteral("lines"));
    // An open cell editor is a line edit inside the table, so this waits until the cell takes text
    // and not merely until the table has the focus.
    QTRY_VERIFY(QApplication::focusWidget() && table->isAncestorOf(QApplication::focusWidget()) &&
                qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("freight"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(window_->model().offer()->lines.size(), 1u);
    QTRY_COMPARE(window_->model().offer()->lines[0].description, std::string("freight"));
    // Enter ended the edit, and nothing else: no button was pressed.
    QCOMPARE(QApplication::activeWindow(), &dialog());
    // A button's letter clicks it, as a short press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    // The short press takes effect a moment after the key, so the removal is waited for.
    QTRY_VERIFY(window_->model().offer()->lines.empty());
    dialog().close();
  }

  void the_terms_the_customer_and_the_currency_are_kept_in_the_offer() {
    window_->ShowOfferDialog();
    // Each key serves twice: as the object name of the widget to type into and as the name by
    // which the offer's member is looked up.
    const QList<std::pair<const char*, QString>> texts{
        {"contact", QStringLiteral("王经理")},   {"address", QStringLiteral("台北市")},
        {"reference", QStringLiteral("RFQ-88")}, {"leadTime", QStringLiteral("30 天")},
        {"payment", QStringLiteral("预付 30%")}, {"delivery", QStringLiteral("FOB 上海")},
        {"warranty", QStringLiteral("12 个月")}, {"unit", QStringLiteral("套")}};
    for (const auto& [key, text] : texts) {
      // Checked first, so a key without a widget fails with its name instead of a crash in
      // TypeOver().
      QVERIFY2(edit(key), key);
      TypeOver(edit(key), text);
      // OfferKeyNamed() gives a pointer to a member, which .* applies to the offer. One line thus
      // checks that the widget for a key writes the member of that same key.
      QCOMPARE(
          QString::fromStdString(*window_->model().offer().*quotation::OfferKeyNamed(key)->member),
          text);
    }
    // The second entry is the one stored as "rmb".
    dialog().findChild<QComboBox*>(QStringLiteral("quoted"))->setCurrentIndex(1);
    QCOMPARE(window_->model().offer()->quoted, std::string("rmb"));
    dialog()
        .findChild<QPlainTextEdit*>(QStringLiteral("details"))
        ->setPlainText(QStringLiteral("100 kVA\n10/0.4 kV"));
    QCOMPARE(window_->model().offer()->details, std::string("100 kVA\n10/0.4 kV"));
    dialog().close();
  }

  // A wrong code is said beside it and kept all the same; a chosen logo is
  // kept with the sender.
  void the_sender_keeps_its_code_and_its_logo() {
    window_->ShowOfferDialog();
    auto* note = dialog().findChild<QLabel*>(QStringLiteral("creditCodeNote"));
    // The two codes differ only in their last character, the check character: G is reported as
    // wrong, F empties the note.
    TypeOver(edit("sender.creditCode"), QStringLiteral("91320100123456789G"));
    QVERIFY2(note->text().contains(QStringLiteral("校验码不符")), qPrintable(note->text()));
    TypeOver(edit("sender.creditCode"), QStringLiteral("91320100123456789F"));
    QVERIFY(note->text().isEmpty());
    // The wrong code is typed again so that it is the last one in the field. Had the matching one
    // stayed, the comparison at the end would not show that a wrong code is kept.
    TypeOver(edit("sender.creditCode"), QStringLiteral("91320100123456789G"));
    // The test makes no such file, so what is checked is the path being kept, not an image being
    // read.
    const QString logo = dir_.filePath("logo.png");
    dialog().setLogoChooser([logo] { return logo; });
    dialog().findChild<QPushButton*>(QStringLiteral("chooseLogo"))->click();
    QCOMPARE(edit("sender.logo")->text(), QDir::toNativeSeparators(logo));
    dialog().close();
    // A new store reads the settings after the dialog has closed, so the values must have been
    // written and not just held by the dialog.
    const kelvora::document::Sender kept = kelvora::document::SettingsStore().ReadSender();
    QCOMPARE(kept.creditCode, std::string("91320100123456789G"));
    QCOMPARE(QString::fromStdString(kept.logo), QDir::toNativeSeparators(logo));
  }

  void a_suggested_name_is_a_file_name() {
    QCOMPARE(OfferDialog::SuggestedName("20261225-1430"),
             QStringLiteral("报价单-20261225-1430.pdf"));
    // Each of the nine characters Windows forbids in file names, and the tab, turns into one
    // hyphen: ten characters, ten hyphens. The number above, which has none of them, passes
    // through unchanged.
    QCOMPARE(OfferDialog::SuggestedName("a/b\\c:d*e?f\"g<h>i|j\tk"),
             QStringLiteral("报价单-a-b-c-d-e-f-g-h-i-j-k.pdf"));
  }
};

KELVORA_WINDOW_TEST_MAIN(OfferDialogTest)
#include "offer_dialog_test.moc"
