// The quotation register from the window: a save records a draft, the
// customer's document marks it sent, a save after that is a new revision
// and says so; the register window finds, marks, sets statuses, opens and
// exports its rows; records wait in the outbox while the register is away;
// the start says which offers expire this week. All on real SQLite files.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

#include "document/settings_store.h"
#include "quotation/quotation_file.h"
#include "register/quotation_register.h"
#include "ui/frm_cost_list.h"
#include "ui/main_windows.h"
#include "ui/offer_dialog.h"
#include "ui/price_filler.h"
#include "ui/price_window.h"
#include "ui/quotation_keeper.h"
#include "ui/recost_window.h"
#include "ui/register_link.h"
#include "ui/register_window.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::Field;
namespace ledger = kelvora::ledger;
namespace quotation = kelvora::quotation;
using kelvora::ui::FrmCostList;
using kelvora::ui::MainWindows;
using kelvora::ui::PriceWindow;
using kelvora::ui::RecostWindow;
using kelvora::ui::RegisterLink;
using kelvora::ui::RegisterTable;
using kelvora::ui::RegisterWindow;

namespace {

constexpr int kWait = 20000;

// A quotation the document may be made of: a price, and an offer numbered
// `number`, made `daysAgo` days before today and valid `validDays`.
quotation::Quotation Priced(const std::string& number, const std::string& customer, int daysAgo = 0,
                            int validDays = 30) {
  quotation::Offer offer = quotation::NewOffer(QDateTime::currentDateTime());
  offer.number = number;
  offer.customer = customer;
  offer.product = "S11-M-" + number;
  offer.quantity = std::string("2");
  offer.validDays = std::to_string(validDays);
  offer.date = QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate).toStdString();
  quotation::Quotation q{quotation::StartUpTexts(), offer};
  q.texts[kelvora::Index(Field::TxtRMBCost)] = "864";
  q.texts[kelvora::Index(Field::TxtWhj)] = "125.22";
  return q;
}

// `q` priced with the copper of QZ-2 1.0 at 48 a kg.
quotation::Quotation Wired(quotation::Quotation q) {
  q.texts[kelvora::Index(Field::TxtWireType)] = "QZ-2 1.0";
  q.texts[kelvora::Index(Field::TxtWireWg)] = "12.5";
  q.texts[kelvora::Index(Field::TxtWirePrice)] = "48";
  q.texts[kelvora::Index(Field::TxtWireCost)] = "600.00";
  q.texts[kelvora::Index(Field::TxtCost)] = "600.00";
  q.texts[kelvora::Index(Field::TxtSLv)] = "17";
  q.texts[kelvora::Index(Field::TxtMlv)] = "35";
  q.texts[kelvora::Index(Field::TxtRMBCost)] = "1080";
  return q;
}

kelvora::prices::PriceRow WirePrice(const char* price, const QDate& from) {
  kelvora::prices::PriceRow row;
  row.item = kelvora::Row::Wire;
  row.type = "QZ-2 1.0";
  row.unit = "元/kg";
  row.price = price;
  row.from = *kelvora::prices::ReadDay(from.toString(Qt::ISODate).toStdString());
  row.source = "上期所结算价";
  return row;
}

std::string FileText(const quotation::Quotation& q) {
  return quotation::Serialize(q, QDateTime::currentDateTime());
}

}  // namespace

class RegisterWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir settings_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindows> windows_;

  std::string connection() const {
    return "sqlite:" + dir_->filePath(QStringLiteral("台账.sqlite")).toStdString();
  }
  std::unique_ptr<ledger::Register> OpenRegister() const {
    std::string error;
    auto reg = ledger::Register::Open(connection(), error);
    if (!reg) qWarning("%s", error.c_str());
    return reg;
  }
  // The program's windows with a register of their own, started at once.
  FrmCostList& Start(std::string connection = {}) {
    windows_ = std::make_unique<MainWindows>();
    windows_->setWindowSetUp([this](FrmCostList& window) {
      window.quotationKeeper().setFileChooser(
          [this](kelvora::ui::QuotationKeeper::Choice, const QString&) {
            return dir_->filePath(QStringLiteral("q.kvq"));
          });
      window.offerDialog().setPdfChooser(
          [this](const QString&) { return dir_->filePath(QStringLiteral("q.pdf")); });
    });
    FrmCostList& window = windows_->Add();
    RegisterLink::Options options;
    options.connection = connection.empty() ? this->connection() : connection;
    options.outboxFolder = dir_->filePath(QStringLiteral("outbox")).toStdString();
    options.retry = std::chrono::milliseconds(100);
    options.waits.connectSeconds = 1;
    windows_->UseRegister(std::make_unique<RegisterLink>(options), std::chrono::milliseconds(0));
    return window;
  }
  // Records `q` as a save, then as sent when `sent`.
  void Keep(ledger::Register& reg, const quotation::Quotation& q, bool sent) {
    std::string error;
    auto record = ledger::RecordOfFileText(FileText(q), "", error);
    QVERIFY2(record, error.c_str());
    if (sent) {
      QVERIFY2(reg.RecordSent(*record, QDate::currentDate(),
                              QUuid::createUuid().toString().toStdString(), error),
               error.c_str());
    } else {
      QVERIFY2(reg.RecordSave(*record, QUuid::createUuid().toString().toStdString(), error),
               error.c_str());
    }
  }
  RegisterWindow* ShowRegister() {
    RegisterWindow* shown = windows_->ShowRegister();
    if (shown) QSignalSpy(shown, &RegisterWindow::loaded).wait(kWait);
    return shown;
  }

 private slots:
  void initTestCase() { kelvora::ui::testing::FreshUserSettings(settings_.path()); }
  void init() {
    QStandardPaths::setTestModeEnabled(true);
    dir_ = std::make_unique<QTemporaryDir>();
    // Settings of this case's own, which no other test program shares.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir_->filePath(QStringLiteral("settings")));
  }
  void cleanup() {
    windows_.reset();
    dir_.reset();
  }

  // Save, export, save again: a draft, sent, then a second revision and
  // the note that says so.
  void aSentRevisionStaysAndTheNextSaveIsTheNext() {
    FrmCostList& window = Start();
    window.quotationKeeper().Recovered(Priced("Q-1", "华东电力"), QString());
    QVERIFY(window.quotationKeeper().Save());
    std::string error;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          auto reg = OpenRegister();
          auto latest = reg ? reg->LatestOf("Q-1", error) : std::nullopt;
          return latest && latest->status == ledger::Status::kDraft && latest->revision == 1;
        }(),
        kWait);

    window.offerDialog().Prefill();
    QVERIFY2(window.offerDialog().ExportPdf(), qPrintable(window.offerDialog().note()));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          auto reg = OpenRegister();
          auto latest = reg ? reg->LatestOf("Q-1", error) : std::nullopt;
          return latest && latest->status == ledger::Status::kSent;
        }(),
        kWait);

    window.model().SetText(Field::TxtRMBCost, "900");
    QVERIFY(window.quotationKeeper().Save());
    QTRY_COMPARE_WITH_TIMEOUT(window.lastNote(),
                              QStringLiteral("已发出的第 1 版保持不变，本次保存为第 2 版"), kWait);
    auto reg = OpenRegister();
    auto revisions = reg->Revisions("Q-1", error);
    QVERIFY(revisions);
    QCOMPARE(revisions->size(), std::size_t{2});
    QCOMPARE((*revisions)[0].status, ledger::Status::kSent);
    QCOMPARE((*revisions)[1].status, ledger::Status::kDraft);
  }

  // A quotation without an offer is saved and records nothing.
  void aSheetWithoutAnOfferRecordsNothing() {
    FrmCostList& window = Start();
    QVERIFY(window.quotationKeeper().Save());
    QTest::qWait(200);
    std::string error;
    auto rows = OpenRegister()->Latest({}, QDate::currentDate(), error);
    QVERIFY(rows);
    QVERIFY(rows->empty());
    QVERIFY(window.lastNote().isEmpty());
  }

  // While the register does not answer, the save goes on, the records wait
  // and the window says so; once it answers they are recorded, once.
  void recordsWaitWhileTheRegisterIsAway() {
    // A PostgreSQL that is not there: nothing listens on port 1.
    FrmCostList& window = Start("host=127.0.0.1 port=1 dbname=none connect_timeout=1");
    window.quotationKeeper().Recovered(Priced("Q-9", "远方客户"), QString());
    QVERIFY(window.quotationKeeper().Save());
    QTRY_VERIFY_WITH_TIMEOUT(window.lastNote().startsWith(QStringLiteral("报价台账暂时连不上")),
                             kWait);
    QCOMPARE(window.lastNote(), QStringLiteral("报价台账暂时连不上：已记下 1 份，连上后自动登记"));
    auto* waiting = window.menuBar()->findChild<QLabel*>(QStringLiteral("registerWaiting"));
    QVERIFY(waiting && waiting->isVisibleTo(&window));

    windows_->registerLink()->SetConnection(connection());
    QTRY_VERIFY_WITH_TIMEOUT(!waiting->isVisibleTo(&window), kWait);
    std::string error;
    auto revisions = OpenRegister()->Revisions("Q-9", error);
    QVERIFY(revisions);
    QCOMPARE(revisions->size(), std::size_t{1});
  }

  // The link's register connections, the window's questions' and the
  // outbox's, end with the link, each on its own thread.
  void theRegistersConnectionsEndWithTheLink() {
    FrmCostList& window = Start();
    window.quotationKeeper().Recovered(Priced("C-1", "华东电力"), QString());
    QVERIFY(window.quotationKeeper().Save());
    QVERIFY(ShowRegister());
    QVERIFY(!QSqlDatabase::connectionNames().isEmpty());
    windows_.reset();
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
  }

  // The first window says once how many offers expire within the week.
  void theStartSaysWhatExpiresThisWeek() {
    {
      auto reg = OpenRegister();
      Keep(*reg, Priced("E-1", "甲", 25, 30), true);   // valid 5 more days
      Keep(*reg, Priced("E-2", "乙", 28, 30), true);   // 2 more days
      Keep(*reg, Priced("E-3", "丙", 40, 30), true);   // expired
      Keep(*reg, Priced("E-4", "丁", 1, 30), true);    // a month yet
      Keep(*reg, Priced("E-5", "戊", 25, 30), false);  // a draft is not due
    }
    FrmCostList& window = Start();
    QTRY_COMPARE_WITH_TIMEOUT(window.lastNote(), QStringLiteral("2 份报价 7 天内到期"), kWait);
  }

  // The table: the latest revision of each, found as one types, filtered
  // by status, marked when due, greyed when expired, summed at the foot.
  void theTableFindsMarksAndSums() {
    {
      auto reg = OpenRegister();
      Keep(*reg, Priced("T-1", "华东电力", 25, 30), true);
      Keep(*reg, Priced("T-2", "华北电网", 40, 30), true);
      Keep(*reg, Priced("T-3", "=HYPERLINK(1)", 0, 30), false);
    }
    Start();
    RegisterWindow* shown = ShowRegister();
    QVERIFY(shown);
    RegisterTable& table = shown->table();
    QCOMPARE(table.rowCount(), 3);

    auto* search = shown->findChild<QLineEdit*>(QStringLiteral("search"));
    kelvora::ui::testing::TypeText(search, QStringLiteral("华东"));
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.RecordAt(0).number, std::string("T-1"));
    // Due within the week: marked.
    QVERIFY(table.data(table.index(0, 0), Qt::BackgroundRole).isValid());
    search->clear();
    QCOMPARE(table.rowCount(), 3);

    auto* status = shown->findChild<QComboBox*>(QStringLiteral("status"));
    status->setCurrentIndex(status->findText(QStringLiteral("已过期")));
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.RecordAt(0).number, std::string("T-2"));
    QVERIFY(table.data(table.index(0, 0), Qt::ForegroundRole).isValid());
    QCOMPARE(table.data(table.index(0, RegisterTable::kStatus), Qt::DisplayRole).toString(),
             QStringLiteral("已过期"));
    QVERIFY(shown->Foot().contains(QStringLiteral("已过期 1 份")));
    status->setCurrentIndex(0);

    // Sorted both ways, and kept so while the filter changes.
    table.sort(RegisterTable::kCustomer, Qt::AscendingOrder);
    const std::string first = table.RecordAt(0).customer;
    table.sort(RegisterTable::kCustomer, Qt::DescendingOrder);
    QCOMPARE(table.RecordAt(2).customer, first);
    kelvora::ui::testing::TypeText(search, QStringLiteral("电"));
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.RecordAt(0).customer, std::string("华北电网"));
    search->clear();

    // The CSV of the visible rows: the mark of UTF-8, the headings, the
    // formula written as text.
    const QString csv = dir_->filePath(QStringLiteral("台账.csv"));
    QVERIFY(shown->ExportCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains(QStringLiteral("编号,版次,客户").toUtf8()));
    QVERIFY(bytes.contains("'=HYPERLINK(1)"));
    QCOMPARE(bytes.count("\r\n"), 4);
  }

  // Statuses from the context menu's commands: 未中标 wants its reason; a
  // change someone else made first is said, with who made it.
  void statusesAreSetAndAChangeMadeFirstIsSaid() {
    {
      auto reg = OpenRegister();
      Keep(*reg, Priced("S-1", "甲", 0, 30), true);
    }
    Start();
    RegisterWindow* shown = ShowRegister();
    QVERIFY(shown);
    QStringList said;
    shown->say = [&said](const QString& text) { said << text; };

    shown->askReason = [] { return std::optional<QString>(); };  // cancelled
    shown->SetStatusOf(0, ledger::Status::kLost);
    QTest::qWait(100);
    QCOMPARE(shown->table().RecordAt(0).status, ledger::Status::kSent);

    shown->askReason = [] { return std::optional<QString>(QStringLiteral("价格高于对手")); };
    QSignalSpy done(shown, &RegisterWindow::done);
    shown->SetStatusOf(0, ledger::Status::kLost);
    QVERIFY(done.wait(kWait));
    QCOMPARE(shown->table().RecordAt(0).status, ledger::Status::kLost);
    QCOMPARE(shown->table().RecordAt(0).statusNote, std::string("价格高于对手"));

    // Someone else sets it first; this window still holds the older row.
    {
      auto reg = OpenRegister();
      std::string error;
      const auto latest = reg->LatestOf("S-1", error);
      QVERIFY(latest);
      QCOMPARE(reg->SetStatus(latest->id, ledger::Status::kCancelled, "", -1, QDate::currentDate())
                   .outcome,
               ledger::Outcome::kDone);
    }
    shown->SetStatusOf(0, ledger::Status::kWon);
    QVERIFY(done.wait(kWait));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains(QStringLiteral("作废")), qPrintable(said[0]));
    QTRY_COMPARE_WITH_TIMEOUT(shown->table().RecordAt(0).status, ledger::Status::kCancelled, kWait);
  }

  // A double-click opens the file while it holds what was recorded, else
  // the stored revision as an unsaved sheet.
  void aRevisionOpensFromItsFileOrFromWhatWasStored() {
    FrmCostList& window = Start();
    window.quotationKeeper().Recovered(Priced("O-1", "甲"), QString());
    QVERIFY(window.quotationKeeper().Save());
    const std::string file = window.model().file();
    std::string error;
    std::optional<ledger::Record> latest;
    QTRY_VERIFY_WITH_TIMEOUT((latest = OpenRegister()->LatestOf("O-1", error)).has_value(), kWait);
    const auto revision = OpenRegister()->Revision(latest->id, error);
    QVERIFY(revision);

    // The same file, held by a window already: that window; and so when the
    // same quotation was saved again since, at another time.
    QCOMPARE(windows_->OpenRevision(*revision), &window);
    {
      const std::string resaved =
          quotation::Serialize(window.model().Current(),
                               QDateTime(QDate(2020, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 0));
      QVERIFY(resaved != revision->fileText);
      QFile f(QString::fromStdString(file));
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(f.write(resaved.data(), static_cast<qint64>(resaved.size())),
               static_cast<qint64>(resaved.size()));
    }
    QCOMPARE(windows_->OpenRevision(*revision), &window);

    // The file has changed since: the stored text, unsaved, in a window
    // of its own.
    quotation::Quotation other = Priced("O-1", "乙");
    QVERIFY(quotation::WriteFile(file, other, error));
    FrmCostList* opened = windows_->OpenRevision(*revision);
    QVERIFY(opened && opened != &window);
    QVERIFY(!opened->model().HasFile());
    QVERIFY(opened->model().Modified());
    QCOMPARE(opened->model().offer()->customer, std::string("甲"));
  }

  // A folder of quotation files: those with an offer recorded, the others
  // named.
  void aFolderOfFilesIsImported() {
    QDir folder(dir_->filePath(QStringLiteral("旧报价")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    std::string error;
    QVERIFY(quotation::WriteFile(folder.filePath(QStringLiteral("a.kvq")).toStdString(),
                                 Priced("I-1", "甲"), error));
    QVERIFY(quotation::WriteFile(folder.filePath(QStringLiteral("b.KVQ")).toStdString(),
                                 Priced("I-2", "乙"), error));
    QVERIFY(quotation::WriteFile(folder.filePath(QStringLiteral("无报价.kvq")).toStdString(),
                                 {quotation::StartUpTexts(), std::nullopt}, error));
    QFile other(folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    Start();
    RegisterWindow* shown = ShowRegister();
    QVERIFY(shown);
    QStringList said;
    shown->say = [&said](const QString& text) { said << text; };
    QSignalSpy done(shown, &RegisterWindow::done);
    shown->ImportFolder(folder.path());
    QVERIFY(done.wait(kWait));
    QCOMPARE(said.size(), 1);
    QCOMPARE(said[0], QStringLiteral("已登记 2 份报价文件；1 份没有客户报价，未登记：无报价.kvq"));
    QTRY_COMPARE_WITH_TIMEOUT(shown->table().rowCount(), 2, kWait);
  }

  // Ctrl+L shows the one register window.
  // 按新价格重算…: the open rows of the selection (or of all), previewed on
  // the price date before anything is written; 只看不改 writes nothing,
  // 另存为新版次 records the ticked rows only, a sent revision kept as sent.
  void recostingPreviewsAndKeepsOnlyTheTickedRows() {
    const QDate today = QDate::currentDate();
    {
      auto reg = OpenRegister();
      QVERIFY(reg);
      Keep(*reg, Wired(Priced("R-1", "华东电力", 1)), true);
      Keep(*reg, Wired(Priced("R-2", "西北电网", 2)), false);
      Keep(*reg, Wired(Priced("R-3", "南方电网", 60)), true);  // expired: not re-costed
      std::string error;
      QVERIFY2(
          reg->AddPrices(
              {WirePrice("48", today.addDays(-100)), WirePrice("52.8", today.addDays(-10))}, error),
          error.c_str());
    }
    Start();
    RegisterWindow* shown = ShowRegister();
    QVERIFY(shown);
    shown->say = [](const QString&) {};
    QCOMPARE(shown->table().rowCount(), 3);
    QCOMPARE(shown->ChosenForRecost().size(), std::size_t{2});  // no selection: all open rows
    shown->view().selectRow(2);                                 // the oldest row: expired
    QVERIFY(shown->ChosenForRecost().empty());
    QVERIFY(!shown->ShowRecost());
    shown->view().selectRow(1);
    QCOMPARE(shown->ChosenForRecost(), std::vector<std::string>{shown->table().RecordAt(1).id});
    shown->view().clearSelection();

    RecostWindow* recost = shown->ShowRecost();
    QVERIFY(recost);
    QVERIFY(QSignalSpy(recost, &RecostWindow::previewed).wait(kWait));
    const auto& rows = recost->rows();
    QCOMPARE(rows.size(), std::size_t{2});
    QCOMPARE(rows[0].record.number, std::string("R-1"));
    QCOMPARE(rows[0].costThen, std::string("600.00"));
    QCOMPARE(rows[0].costNow, std::string("660.00"));
    QCOMPARE(rows[0].quote, std::string("1080"));
    // 100 - 660 x 1.17 / 1080 = 28.50: under a floor of 30 %, not of 15 %.
    QCOMPARE(kelvora::ledger::MarginText(rows[0].marginNow), std::string("28.50"));
    QCOMPARE(recost->table().item(0, RecostWindow::kCost)->text(),
             QStringLiteral("600.00 → 660.00"));

    // On a day before the rise the sheet's own price is the list's.
    QSignalSpy again(recost, &RecostWindow::previewed);
    recost->SetPriceDay(today.addDays(-50));
    QVERIFY(again.wait(kWait));
    QCOMPARE(recost->rows()[0].costNow, std::string("600.00"));
    recost->close();  // 只看不改
    std::string error;
    QCOMPARE(OpenRegister()->Revisions("R-1", error)->size(), std::size_t{1});

    auto* window = new RecostWindow(*windows_->registerLink(), shown->ChosenForRecost(), 30.0);
    QVERIFY(QSignalSpy(window, &RecostWindow::previewed).wait(kWait));
    QVERIFY(window->rows()[0].belowFloor);
    QCOMPARE(window->table().item(0, RecostWindow::kBelow)->text(), QStringLiteral("低于底线"));
    QString said;
    window->say = [&said](const QString& text) { said = text; };
    window->SaveTicked();  // nothing ticked: nothing written
    QVERIFY(!said.isEmpty());
    const std::string sentText = (*OpenRegister()->Revisions("R-1", error))[0].fileText;
    window->SetTicked(0, true);
    QSignalSpy saved(window, &RecostWindow::saved);
    window->SaveTicked();
    QVERIFY(saved.wait(kWait));
    QCOMPARE(saved.at(0).at(0).toInt(), 1);
    QVERIFY2(said.contains(QStringLiteral("第 2 版")), qPrintable(said));
    auto reg = OpenRegister();
    const auto revisions = reg->Revisions("R-1", error);
    QVERIFY2(revisions, error.c_str());
    QCOMPARE(revisions->size(), std::size_t{2});
    QCOMPARE((*revisions)[0].status, kelvora::ledger::Status::kSent);
    QCOMPARE((*revisions)[0].fileText, sentText);
    QCOMPARE((*revisions)[0].totalCost, std::string("600.00"));
    QCOMPARE((*revisions)[1].totalCost, std::string("660.00"));
    // The new revision is the sheet as typing the new prices leaves it: quoted
    // again on its margin.
    QCOMPARE((*revisions)[1].margin, (*revisions)[0].margin);
    QVERIFY((*revisions)[1].unitPrice > (*revisions)[0].unitPrice);
    QCOMPARE(reg->Revisions("R-2", error)->size(), std::size_t{1});  // not ticked
    QCOMPARE((*reg->Revisions("R-2", error))[0].totalCost, std::string("600.00"));
    delete window;
  }

  // A register that does not answer: the preview says so and shows no row.
  void aRecostOfARegisterAwaySaysSo() {
    Start("host=127.0.0.1 port=1 dbname=none connect_timeout=1");
    auto* window = new RecostWindow(*windows_->registerLink(), {"none"}, 15.0);
    QVERIFY(QSignalSpy(window, &RecostWindow::previewed).wait(kWait));
    QVERIFY(window->rows().empty());
    QVERIFY2(window->Foot().startsWith(QStringLiteral("报价台账：")), qPrintable(window->Foot()));
    delete window;
  }

  // The margin floor of the settings, 15 % unless set to a number.
  void theMarginFloorComesFromTheSettings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("floor");
    QTest::newRow("unset") << QString() << 15.0;
    QTest::newRow("set") << QStringLiteral("22.5") << 22.5;
    QTest::newRow("no number") << QStringLiteral("abc") << 15.0;
    QTest::newRow("a number and more") << QStringLiteral("20%") << 15.0;
  }
  void theMarginFloorComesFromTheSettings() {
    QFETCH(QString, text);
    QFETCH(double, floor);
    kelvora::document::SettingsStore settings;
    QVERIFY(settings.SetText(kelvora::ui::kMarginFloorSetting, text.toStdString()));
    QCOMPARE(kelvora::ui::MarginFloorSetting(), floor);
  }

  // 价格表…: one window, from the sheet's action and the register's button;
  // the prices of the day, the history of a type, a price added (or its
  // refusal said), a file imported only when confirmed, the day exported.
  PriceWindow* ShowPrices(FrmCostList& window) {
    auto* action = window.findChild<QAction*>(QStringLiteral("priceList"));
    if (!action || action->shortcut() != QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)) {
      return nullptr;
    }
    action->trigger();
    PriceWindow* shown = windows_->priceWindow();
    if (shown) QSignalSpy(shown, &PriceWindow::loaded).wait(kWait);
    return shown;
  }
  void thePriceListWindowShowsTheDayAndTheHistory() {
    const QDate today = QDate::currentDate();
    {
      std::string error;
      QVERIFY2(
          OpenRegister()->AddPrices(
              {WirePrice("48", today.addDays(-100)), WirePrice("52.8", today.addDays(-10))}, error),
          error.c_str());
    }
    FrmCostList& window = Start();
    PriceWindow* prices = ShowPrices(window);
    QVERIFY(prices);
    RegisterWindow* shown = ShowRegister();
    shown->findChild<QPushButton*>(QStringLiteral("priceList"))->click();
    QCOMPARE(windows_->priceWindow(), prices);
    QCOMPARE(prices->priceDay(), today);
    QCOMPARE(prices->current().rowCount(), 1);
    QCOMPARE(prices->current().item(0, PriceWindow::kPrice)->text(), QStringLiteral("52.8"));
    prices->SetPriceDay(today.addDays(-50));
    QCOMPARE(prices->current().item(0, PriceWindow::kPrice)->text(), QStringLiteral("48"));
    prices->SetPriceDay(today.addDays(-101));
    QCOMPARE(prices->current().rowCount(), 0);
    prices->SetPriceDay(today);
    prices->ShowHistoryOf(0);
    QCOMPARE(prices->history().rowCount(), 2);
    QCOMPARE(prices->history().item(0, PriceWindow::kPrice)->text(), QStringLiteral("48"));
    QCOMPARE(prices->history().item(1, PriceWindow::kPrice)->text(), QStringLiteral("52.8"));

    const QString path = dir_->filePath(QStringLiteral("价格表.csv"));
    QVERIFY(prices->ExportCsv(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.startsWith("\xEF\xBB\xBF"));
    QVERIFY(written.contains(",52.8,"));
    QVERIFY(!written.contains(",48,"));
  }

  void aPriceIsAddedOrItsRefusalSaid_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<bool>("added");
    QTest::newRow("a new day") << QStringLiteral("QZ-2 1.0") << QStringLiteral("55") << 0 << true;
    QTest::newRow("a new type") << QStringLiteral("QZ-2 1.2") << QStringLiteral("50") << 10 << true;
    QTest::newRow("no type") << QString() << QStringLiteral("55") << 0 << false;
    QTest::newRow("no price") << QStringLiteral("QZ-2 1.0") << QStringLiteral("abc") << 0 << false;
    QTest::newRow("below zero") << QStringLiteral("QZ-2 1.0") << QStringLiteral("-1") << 0 << false;
    QTest::newRow("a day priced") << QStringLiteral(" QZ-2 １.0 ") << QStringLiteral("60") << 10
                                  << false;
  }
  void aPriceIsAddedOrItsRefusalSaid() {
    QFETCH(QString, type);
    QFETCH(QString, price);
    QFETCH(int, daysAgo);
    QFETCH(bool, added);
    const QDate today = QDate::currentDate();
    std::string error;
    QVERIFY2(OpenRegister()->AddPrices({WirePrice("52.8", today.addDays(-10))}, error),
             error.c_str());
    FrmCostList& window = Start();
    PriceWindow* prices = ShowPrices(window);
    QVERIFY(prices);
    QString said;
    prices->say = [&said](const QString& text) { said = text; };
    prices->SetEntry({QStringLiteral("导线"), type, QStringLiteral("元/kg"), price,
                      QStringLiteral("供应商报价"), today.addDays(-daysAgo)});
    QSignalSpy done(prices, &PriceWindow::done);
    if (prices->AddEntry()) QVERIFY(done.wait(kWait));
    QVERIFY(!said.isEmpty());
    QCOMPARE(said.startsWith(QStringLiteral("已添加")), added);
    const auto list = OpenRegister()->ReadPrices(error);
    QVERIFY2(list, error.c_str());
    QCOMPARE(list->size(), std::size_t{added ? 2u : 1u});
    QCOMPARE(prices->list()->size(), list->size());
  }

  void anImportWaitsForTheConfirmation() {
    FrmCostList& window = Start();
    PriceWindow* prices = ShowPrices(window);
    QVERIFY(prices);
    const QString path = dir_->filePath(QStringLiteral("新价格.csv"));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(
          "项目,规格,单位,单价,生效日期,来源\r\n"
          "导线,QZ-2 1.0,元/kg,52.8,2026-12-24,上期所\r\n"
          "铁芯,30Q130,元/kg,十三,2026-12-01,供应商\r\n");
    }
    QString asked;
    bool answer = false;
    prices->confirm = [&](const QString& text) {
      asked = text;
      return answer;
    };
    prices->say = [](const QString&) {};
    QSignalSpy done(prices, &PriceWindow::done);
    prices->ImportCsv(path);  // not confirmed: nothing imported
    QVERIFY(asked.contains(QStringLiteral("可导入 1 行")));
    QVERIFY2(asked.contains(QStringLiteral("第 3 行")), qPrintable(asked));
    std::string error;
    QCOMPARE(OpenRegister()->ReadPrices(error)->size(), std::size_t{0});
    answer = true;
    done.clear();
    prices->ImportCsv(path);
    QVERIFY(done.wait(kWait));
    QCOMPARE(prices->lastMessage(), QStringLiteral("已导入 1 行价格"));
    QCOMPARE(OpenRegister()->ReadPrices(error)->size(), std::size_t{1});
    asked.clear();
    prices->ImportCsv(dir_->filePath(QStringLiteral("没有.csv")));  // no file: said, nothing asked
    QVERIFY(asked.isEmpty());
    QVERIFY(prices->lastMessage().startsWith(QStringLiteral("价格表文件打不开")));
  }

  // 按价格表填单价 takes the register's list when it has rows, on the price
  // window's date (today when it is not open); an empty list leaves the
  // file to pick.
  void theSheetIsFilledFromTheRegistersList_data() {
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("windowDaysAgo");  // -1: no price window
    QTest::addColumn<QString>("price");
    QTest::newRow("today") << true << -1 << QStringLiteral("52.8");
    QTest::newRow("the window's date") << true << 50 << QStringLiteral("48");
    QTest::newRow("no list: a file") << false << -1 << QStringLiteral("48");
  }
  void theSheetIsFilledFromTheRegistersList() {
    QFETCH(bool, listed);
    QFETCH(int, windowDaysAgo);
    QFETCH(QString, price);
    const QDate today = QDate::currentDate();
    if (listed) {
      std::string error;
      QVERIFY2(
          OpenRegister()->AddPrices(
              {WirePrice("48", today.addDays(-100)), WirePrice("52.8", today.addDays(-10))}, error),
          error.c_str());
    }
    FrmCostList& window = Start();
    window.quotationKeeper().Recovered(Wired(Priced("F-1", "华东电力")), QString());
    if (windowDaysAgo >= 0) {
      PriceWindow* prices = ShowPrices(window);
      QVERIFY(prices);
      prices->SetPriceDay(today.addDays(-windowDaysAgo));
    }
    bool fileAsked = false;
    window.priceFiller().setFileChooser([&fileAsked](const QString&) {
      fileAsked = true;
      return QString();  // cancelled
    });
    QSignalSpy done(&window.priceFiller(), &kelvora::ui::PriceFiller::done);
    QVERIFY(window.priceFiller().Fill());
    QVERIFY(done.wait(kWait));
    QCOMPARE(fileAsked, !listed);
    QCOMPARE(done.at(0).at(0).toBool(), listed);
    QCOMPARE(QString::fromStdString(window.sheet().Text(Field::TxtWirePrice)), price);
    if (listed) QVERIFY(window.lastNote().startsWith(QStringLiteral("按报价台账的价格表")));
  }

  void aRegisterAwayLeavesTheFileAndSaysWhy() {
    FrmCostList& window = Start("host=127.0.0.1 port=1 dbname=none connect_timeout=1");
    bool fileAsked = false;
    window.priceFiller().setFileChooser([&fileAsked](const QString&) {
      fileAsked = true;
      return QString();
    });
    QSignalSpy done(&window.priceFiller(), &kelvora::ui::PriceFiller::done);
    window.priceFiller().Fill();
    QVERIFY(done.wait(kWait));
    QVERIFY(fileAsked);
    QVERIFY2(window.lastNote().startsWith(QStringLiteral("报价台账连不上")),
             qPrintable(window.lastNote()));
  }

  void ctrlLShowsTheOneRegisterWindow() {
    FrmCostList& window = Start();
    auto* action = window.findChild<QAction*>(QStringLiteral("register"));
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    action->trigger();
    auto* shown = window.findChild<RegisterWindow*>();
    QVERIFY(!shown);  // a window of its own, not the sheet's child
    RegisterWindow* first = windows_->ShowRegister();
    action->trigger();
    QCOMPARE(windows_->ShowRegister(), first);
    QVERIFY(first->isVisible());
  }
};

KELVORA_WINDOW_TEST_MAIN(RegisterWindowTest)
#include "register_window_test.moc"
