// 按价格表填单价 on the real window: the list from a CSV file, the prices
// filled as if typed, the note under the menu bar, the list remembered.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "document/settings_store.h"
#include "ui/frm_cost_list.h"
#include "ui/price_filler.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::Field;
using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::PanelTexts;
using kelvora::ui::testing::TypeOver;

// Fills unit prices from a CSV list in a real window and checks the fields, the panels, the note
// and the remembered list. The file dialog, the question and the date are replaced by lambdas,
// which answer from chosen_ and agree_ and record their calls in suggested_ and asked_. A test
// types a sheet, points chosen_ at a file, then fills with the shortcut or by calling Fill().
// init() forgets any remembered list before it opens the window, and cleanup() fails on a dialog
// nobody expected.
class PriceFillerTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;
  // Shared by all tests of the run, so files stay from one test to the next; writing the same name
  // again replaces the content.
  QTemporaryDir dir_;
  QTemporaryDir settings_;
  QStringList suggested_;  // where each file dialog started
  // init() does not reset this, so a test sets it before its first fill. Empty stands for a
  // cancelled dialog.
  QString chosen_;         // what it gives back
  QStringList asked_;      // each question put
  bool agree_ = true;

  QString writeList(const QString& name, const QByteArray& text) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    // QVERIFY cannot be used in a function that returns a value, so a failed write only warns, and
    // the test then fails at its own checks.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) qWarning("no list");
    return path;
  }
  QString text(Field f) { return EditOf(&*window_, f)->text(); }
  QStringList texts() {
    QStringList all;
    for (const kelvora::FieldInfo& info : kelvora::kFields) all << text(info.field);
    return all;
  }
  // A failed QVERIFY here leaves only this helper; the calling test goes on and fails at its next
  // comparison.
  void pressFill() {
    QVERIFY(window_.Focus(Field::TxtWireWg));
    QTest::keyClick(EditOf(&*window_, Field::TxtWireWg), Qt::Key_P,
                    Qt::ControlModifier | Qt::ShiftModifier);
  }
  // A wire of copper and a core, typed as the user types them.
  void typeSheet() {
    TypeOver(&*window_, Field::TxtWireType, QStringLiteral("QZ-2 1.0"));
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("12.5"));
    TypeOver(&*window_, Field::TxtCoreType, QStringLiteral("30Q130"));
    TypeOver(&*window_, Field::TxtCoreWg, QStringLiteral("40"));
    // The lists written here have no row for this one, so a fill also has a name to report as
    // missing.
    TypeOver(&*window_, Field::TxtBsType, QStringLiteral("ZJ-1"));
  }

  // The wire has two rows: 48 from 12-01 and 52.8 from 12-24. With the day set to 12-26 both are
  // in force, and the later one must win.
  static QByteArray list() {
    return QByteArray(
        "\xEF\xBB\xBF项目,规格,单位,单价,生效日期,来源\r\n"
        "导线,QZ-2 1.0,元/kg,48,2026-12-01,\r\n"
        "导线,QZ-2 1.0,元/kg,52.8,2026-12-24,上期所结算价 2026-12-24\r\n"
        "铁芯,30Q130,元/kg,13.8,2026-12-01,供应商报价\r\n");
  }

 private slots:
  void initTestCase() {
    // Must come before the first SettingsStore is used, so that the list's path goes to the
    // temporary folder where settings are files.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  }
  void init() {
    // No list taken yet (on Windows the settings are the registry's).
    QVERIFY(kelvora::document::SettingsStore().SetText(kelvora::ui::PriceFiller::kSettingsKey, ""));
    QVERIFY(window_.Open());
    suggested_.clear();
    asked_.clear();
    agree_ = true;
    kelvora::ui::PriceFiller& filler = window_->priceFiller();
    // chosen_ is read at each call, so a test can change the answer between two fills.
    filler.setFileChooser([this](const QString& suggested) {
      suggested_ << suggested;
      return chosen_;
    });
    filler.setQuestion([this](const QString& question) {
      asked_ << question;
      return agree_;
    });
    // A fixed day keeps the choice among dated rows, and the date in the note, independent of the
    // clock.
    filler.setToday([] { return QDate(2026, 12, 26); });
  }
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }

  void ctrl_shift_p_fills_the_prices_as_typing_them_would() {
    typeSheet();
    chosen_ = writeList(QStringLiteral("价格表.csv"), list());
    pressFill();
    QCOMPARE(text(Field::TxtWirePrice), QStringLiteral("52.8"));
    QCOMPARE(text(Field::TxtCorePrice), QStringLiteral("13.8"));
    QCOMPARE(text(Field::TxtBsPrice), QString());  // not in the list: left alone
    // 12.5 x 52.8 and 40 x 13.8, by hand; the total / 0.65 = 1864.62, then
    // x 1.17 = 2181.6054.
    QCOMPARE(text(Field::TxtWireCost), QStringLiteral("660.00"));
    QCOMPARE(text(Field::TxtCoreCost), QStringLiteral("552.00"));
    QCOMPARE(text(Field::TxtCost), QStringLiteral("1212.00"));
    QCOMPARE(text(Field::TxtRMBCost), QStringLiteral("2181.61"));
    QCOMPARE(PanelTexts(*window_, 5).at(3), QStringLiteral("￥1212.00"));
    // The date is the day of the fill, 12-26, not that of the row used, 12-24.
    QCOMPARE(window_->lastNote(),
             QStringLiteral("已按价格表（2026-12-26）填单价：导线 QZ-2 1.0、铁芯 30Q130；"
                            "价格表中没有：支架 ZJ-1"));
    QCOMPARE(window_->model().priceDate(), std::string("2026-12-26"));
    QVERIFY(asked_.isEmpty());

    // Typing the same prices by hand ends in the same sheet.
    const QStringList filled = texts();
    const QStringList panels = PanelTexts(*window_);
    // Other prices go in first, so that typing 52.8 and 13.8 again is a real change and the costs
    // are worked out anew.
    TypeOver(&*window_, Field::TxtWirePrice, QStringLiteral("45"));
    TypeOver(&*window_, Field::TxtCorePrice, QStringLiteral("25"));
    TypeOver(&*window_, Field::TxtWirePrice, QStringLiteral("52.8"));
    TypeOver(&*window_, Field::TxtCorePrice, QStringLiteral("13.8"));
    QCOMPARE(texts(), filled);
    QCOMPARE(PanelTexts(*window_), panels);
  }

  void the_dialog_starts_at_the_last_list_taken() {
    typeSheet();
    chosen_ = writeList(QStringLiteral("价格表.csv"), list());
    pressFill();
    // With no list remembered, the first dialog gets an empty suggestion.
    QCOMPARE(suggested_, QStringList{QString()});
    chosen_.clear();  // cancelled: nothing changes
    const QString note = window_->lastNote();
    const QStringList before = texts();
    pressFill();
    QCOMPARE(suggested_.size(), 2);
    QCOMPARE(suggested_.at(1),
             QFileInfo(dir_.filePath(QStringLiteral("价格表.csv"))).absoluteFilePath());
    QCOMPARE(texts(), before);
    QCOMPARE(window_->lastNote(), note);
  }

  void a_list_with_refused_rows_is_used_only_when_the_user_agrees() {
    typeSheet();
    chosen_ = writeList(
        QStringLiteral("bad.csv"),
        "项目,规格,单价,生效日期\n导线,QZ-2 1.0,52.8,2026-12-24\n铁芯,30Q130,十三,2026-12-01\n");
    agree_ = false;
    pressFill();
    QCOMPARE(asked_.size(), 1);
    QVERIFY2(asked_.at(0).contains(QStringLiteral("第 3 行：单价不是数：“十三”")),
             qPrintable(asked_.at(0)));
    QCOMPARE(text(Field::TxtWirePrice), QStringLiteral("45"));
    // Declining must not store the path either; a missing entry and an empty one both count as no
    // list.
    QVERIFY(kelvora::document::SettingsStore()
                .Text(kelvora::ui::PriceFiller::kSettingsKey)
                .value_or("")
                .empty());
    agree_ = true;
    pressFill();
    QCOMPARE(text(Field::TxtWirePrice), QStringLiteral("52.8"));
    // The refused row gives no price: the core keeps its 25, and the note counts it among the
    // names not in the list.
    QCOMPARE(text(Field::TxtCorePrice), QStringLiteral("25"));
    QCOMPARE(window_->lastNote(),
             QStringLiteral("已按价格表（2026-12-26）填单价：导线 QZ-2 1.0；价格表中没有：铁芯 "
                            "30Q130、支架 ZJ-1"));
  }

  void a_file_that_is_no_price_list_is_said_and_changes_nothing() {
    typeSheet();
    const QStringList before = texts();
    chosen_ = writeList(QStringLiteral("other.csv"), "a,b\n1,2\n");
    // Fill() is called directly, as its result is checked too.
    QVERIFY(!window_->priceFiller().Fill());
    const QString said = window_.modals().TakeMessage();
    QVERIFY2(said.contains(QStringLiteral("缺少列")), qPrintable(said));
    // The only row is refused, which leaves nothing to agree to: a message comes instead of the
    // question.
    chosen_ =
        writeList(QStringLiteral("refused.csv"), "项目,规格,单价,生效日期\n铜,QZ,1,2026-12-01\n");
    QVERIFY(!window_->priceFiller().Fill());
    const QString refused = window_.modals().TakeMessage();
    QVERIFY2(refused.contains(QStringLiteral("第 2 行：项目“铜”不是八项成本之一")),
             qPrintable(refused));
    QVERIFY(asked_.isEmpty());
    chosen_ = dir_.filePath(QStringLiteral("missing.csv"));
    QVERIFY(!window_->priceFiller().Fill());
    const QString missing = window_.modals().TakeMessage();
    QVERIFY2(missing.contains(QStringLiteral("missing.csv")), qPrintable(missing));
    QCOMPARE(texts(), before);
    QVERIFY(window_->model().priceDate().empty());
  }
};

// The Q_OBJECT class is defined in this source file, so moc's output has to be included below it.
KELVORA_WINDOW_TEST_MAIN(PriceFillerTest)
#include "price_filler_test.moc"
