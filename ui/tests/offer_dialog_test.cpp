// The window's 客户报价单… dialog: prefilled from the quotation's offer, an
// edit a change of the quotation that a save keeps, refusals said in the
// dialog, the document exported or printed through the window's service.

#include <QAction>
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

using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::TypeOver;

using kelvora::Field;
using kelvora::ui::OfferDialog;
namespace quotation = kelvora::quotation;

namespace {

// Keeps the page it is given as a PDF, and says it was printed.
class KeptPrints : public kelvora::ui::PrintService {
 public:
  explicit KeptPrints(QByteArray& kept) : kept_(kept) {}
  kelvora::ui::PrintResult Print(const QString& jobName,
                                 const kelvora::ui::PageDrawer& draw) override {
    kept_ = kelvora::ui::RenderPdf(
        jobName, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), draw);
    return {};
  }

 private:
  QByteArray& kept_;
};

}  // namespace

class OfferDialogTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;
  QTemporaryDir dir_;
  QTemporaryDir settings_;
  QByteArray printed_;
  QStringList suggested_;

  OfferDialog& dialog() { return window_->offerDialog(); }
  QLineEdit* edit(const char* name) {
    return dialog().findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  QString writeQuotation(const QString& name, const quotation::Quotation& q) {
    std::string error;
    const QString path = dir_.filePath(name);
    if (!quotation::WriteFile(path.toStdString(), q, error)) qWarning("%s", error.c_str());
    return path;
  }
  quotation::Quotation priced(std::optional<quotation::Offer> offer) {
    quotation::Quotation q{quotation::StartUpTexts(), std::move(offer)};
    q.texts[kelvora::Index(Field::TxtRMBCost)] = "864";
    q.texts[kelvora::Index(Field::TxtWhj)] = "125.22";
    return q;
  }

 private slots:
  void initTestCase() {
    // The sender is kept in settings of the test's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  }
  void init() {
    QVERIFY(window_.Open());
    printed_.clear();
    suggested_.clear();
    window_->setPrintService(std::make_unique<KeptPrints>(printed_));
  }
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }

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
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
    QCOMPARE(edit("customer")->text(), QStringLiteral("Ostwind AG"));
    QCOMPARE(edit("quantity")->text(), QStringLiteral("4"));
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
    window_->ShowOfferDialog();
    QCOMPARE(date->date(), QDate(2026, 12, 1));
    QVERIFY(!window_->isWindowModified());
    dialog().findChild<QPushButton*>(QStringLiteral("today"))->click();
    QCOMPARE(QString::fromStdString(window_->model().offer()->date),
             QDate::currentDate().toString(Qt::ISODate));
    QVERIFY(window_->isWindowModified());
    dialog().close();
  }

  void the_longest_texts_a_file_holds_are_shown_whole() {
    quotation::Offer offer;
    offer.customer.assign(kelvora::kMaxFieldLength, 'x');
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("long.kvq", priced(offer))));
    window_->ShowOfferDialog();
    QCOMPARE(edit("customer")->text().size(), kelvora::kMaxFieldLength);
    TypeOver(edit("product"), QStringLiteral("S11"));
    QCOMPARE(window_->model().offer()->customer.size(),
             static_cast<std::size_t>(kelvora::kMaxFieldLength));
    dialog().close();
  }

  void a_sheet_without_an_offer_gets_a_new_one_numbered_now() {
    window_->ShowOfferDialog();
    QCOMPARE(edit("quantity")->text(), QStringLiteral("1"));
    QVERIFY(edit("number")->text().startsWith(
        QDate::currentDate().toString(QStringLiteral("yyyyMMdd-"))));
    QVERIFY(!window_->model().offer());
    dialog().close();
  }

  void an_edit_is_a_change_that_the_save_keeps() {
    const QString path = writeQuotation("edited.kvq", priced(std::nullopt));
    QVERIFY(window_->quotationKeeper().Open(path));
    window_->ShowOfferDialog();
    TypeOver(edit("customer"), QStringLiteral("上海东方电气"));
    QVERIFY(window_->isWindowModified());
    QVERIFY((window_->model().HasFile() && window_->model().Modified()));
    QVERIFY(window_->quotationKeeper().Save());
    QVERIFY(!window_->isWindowModified());
    quotation::Quotation back;
    std::string error;
    QVERIFY2(quotation::ReadFile(path.toStdString(), back, error), error.c_str());
    QVERIFY(back.offer);
    QCOMPARE(QString::fromStdString(back.offer->customer), QStringLiteral("上海东方电气"));
    QCOMPARE(back.texts, priced(std::nullopt).texts);
    dialog().close();
  }

  void an_open_dialog_follows_the_quotation_that_is_opened() {
    window_->ShowOfferDialog();
    TypeOver(edit("customer"), QStringLiteral("Erster Kunde"));
    quotation::Offer other;
    other.customer = "Zweiter Kunde";
    window_->quotationKeeper().setQuestion([] { return QMessageBox::Discard; });
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("other.kvq", priced(other))));
    QCOMPARE(edit("customer")->text(), QStringLiteral("Zweiter Kunde"));
    dialog().close();
  }

  void a_value_out_of_range_is_said_and_not_taken() {
    window_->ShowOfferDialog();
    TypeOver(edit("quantity"), QStringLiteral("12"));
    QCOMPARE(QString::fromStdString(window_->model().offer()->quantity), QStringLiteral("12"));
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
    TypeOver(edit("number"), QStringLiteral("KQ/7"));
    TypeOver(edit("quantity"), QStringLiteral("3"));
    TypeOver(edit("sender.name"), QStringLiteral("Kelvora Transformer Co."));
    const QString pdf = dir_.filePath("out.pdf");
    dialog().setPdfChooser([this, pdf](const QString& suggested) {
      suggested_ << suggested;
      return pdf;
    });
    QVERIFY2(dialog().ExportPdf(), qPrintable(dialog().note()));
    QCOMPARE(suggested_, QStringList{dir_.filePath(QStringLiteral("报价单-KQ-7.pdf"))});
    const QString text =
        kelvora::testing::Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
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
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("fits");
    QTest::newRow("no room") << qint64{0} << false;
    QTest::newRow("4 KiB left") << qint64{4096} << false;
    QTest::newRow("room enough") << qint64{1024 * 1024} << true;
  }
  void an_export_onto_a_full_disk_is_said_and_keeps_the_old_document() {
    QFETCH(qint64, left);
    QFETCH(bool, fits);
    kelvora::testing::FullDisk disk(2 * 1024 * 1024);
    if (!disk.mounted()) QSKIP(disk.why().c_str());
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("priced.kvq", priced(std::nullopt))));
    const QString pdf = disk.path(QStringLiteral("out.pdf"));
    const QByteArray old("%PDF-1.4 the old document");
    {
      QFile f(pdf);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(old), qint64{old.size()});
    }
    disk.Fill(left);
    window_->ShowOfferDialog();
    dialog().setPdfChooser([pdf](const QString&) { return pdf; });
    QCOMPARE(dialog().ExportPdf(), fits);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (fits) {
      QVERIFY(dialog().note().startsWith(QStringLiteral("已导出：")));
      QVERIFY(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"));
    } else {
      QVERIFY2(dialog().note().contains(QDir::toNativeSeparators(pdf) +
                                        QStringLiteral("：无法保存（磁盘已满）")),
               qPrintable(dialog().note()));
      QCOMPARE(bytes, old);
    }
    QCOMPARE(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("filler"), QStringLiteral("out.pdf")}));
    dialog().close();
  }

  void a_sheet_without_a_price_gets_no_document() {
    window_->ShowOfferDialog();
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
    const QString refusal = QStringLiteral("“\U0010FFFD”(U+10FFFD) 没有可用的字体");
    QVERIFY(!dialog().ExportPdf());
    QVERIFY2(dialog().note().contains(refusal), qPrintable(dialog().note()));
    QVERIFY(!QFile::exists(dir_.filePath("never.pdf")));
    QVERIFY(!dialog().PrintDocument());
    QVERIFY2(dialog().note().contains(refusal), qPrintable(dialog().note()));
    QVERIFY(printed_.isEmpty());
    dialog().close();
  }

#ifndef _WIN32
  void print_sends_every_page_of_the_document() {
    quotation::Offer offer;
    offer.customer = "Ostwind AG";
    for (int i = 1; i <= 80; ++i) offer.remarks += "Bemerkung " + std::to_string(i) + "\n";
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("pages.kvq", priced(offer))));
    window_->ShowOfferDialog();
    QVERIFY(dialog().PrintDocument());
    QFile file(dir_.filePath("pages.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(printed_);
    file.close();
    const QString text =
        kelvora::testing::Run(QStringLiteral("pdftotext"), {file.fileName(), QStringLiteral("-")})
            .remove(QLatin1Char(' '));
    QVERIFY2(text.contains(QStringLiteral("第2页共2页")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Bemerkung80")), qPrintable(text));
    dialog().close();
  }

  void print_sends_the_document_through_the_print_service() {
    quotation::Offer offer;
    offer.customer = "Ostwind AG";
    QVERIFY(window_->quotationKeeper().Open(writeQuotation("print.kvq", priced(offer))));
    window_->ShowOfferDialog();
    QVERIFY(dialog().PrintDocument());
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
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
      QSKIP(broken.why().c_str());
    }
    QLineEdit* field = EditOf(&*window_, Field::TxtWireWg);
    QVERIFY(window_.Focus(Field::TxtWireWg));
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
    for (const char* telephone : {"+86 25 1234", "+86 25 5678"}) {
      // Active again once a message box of the settings has been answered.
      QTest::qWait(20);
      dialog().activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog(), kelvora::ui::testing::kActivation));
      TypeOver(edit("sender.telephone"), QString::fromLatin1(telephone));
      QTest::keyClick(edit("sender.telephone"), Qt::Key_Tab);
      QVERIFY2(dialog().note().startsWith(QStringLiteral("发件方未保存（设置无法保存：")),
               qPrintable(dialog().note()));
    }
    dialog().close();
    // One message box for the run, however often the settings failed.
    QTRY_COMPARE(window_.modals().shown().size(), 1);
    QTest::qWait(20);
    const QString said = window_.modals().TakeMessage();
    QVERIFY2(said.contains(QStringLiteral("|设置无法保存：")), qPrintable(said));
    window_->ShowOfferDialog();
    dialog().close();
    QTest::qWait(20);
    QVERIFY(window_.modals().shown().isEmpty());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  }

  void a_suggested_name_is_a_file_name() {
    QCOMPARE(OfferDialog::SuggestedName("20261225-1430"),
             QStringLiteral("报价单-20261225-1430.pdf"));
    QCOMPARE(OfferDialog::SuggestedName("a/b\\c:d*e?f\"g<h>i|j\tk"),
             QStringLiteral("报价单-a-b-c-d-e-f-g-h-i-j-k.pdf"));
  }
};

QTEST_MAIN(OfferDialogTest)
#include "offer_dialog_test.moc"
