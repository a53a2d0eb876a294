/*
 * Works the cost sheet's window with keys and focus changes and compares its texts, panels,
 * geometry and painting with literal values. The window is opened before each test and closed
 * after it, so a test starts from the start-up texts and first moves the focus to the field it
 * needs. Keys go to the widgets as events, the sheet recalculates, and the results are read back
 * through text(), panels() and focusName(). The last two pairs of slots pass plain numbers to the
 * functions that place the window on the screen.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStatusBar>
#include <QtTest>
#include <memory>

#include "ui/frm_cost_list.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::Client;
using kelvora::ui::testing::Combo;
using kelvora::ui::testing::DateLabel;
using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::FieldBox;
using kelvora::ui::testing::Panel;

using kelvora::Field;
using kelvora::FieldName;
using kelvora::kFields;
using kelvora::ui::FrmCostList;

namespace {

// The name is passed with its length, so it need not end in a null character.
QString NameOf(Field f) {
  return QString::fromLatin1(FieldName(f).data(), static_cast<qsizetype>(FieldName(f).size()));
}

using kelvora::ui::testing::TypeText;

}  // namespace

class FrmCostListTest : public QObject {
  Q_OBJECT

 private:
  kelvora::ui::testing::WindowUnderTest window_;

  QLineEdit* edit(Field f) { return EditOf(&*window_, f); }
  QString text(Field f) { return edit(f)->text(); }
  // Gives an empty name when no widget has the focus, so a lost focus fails the comparison instead
  // of dereferencing null.
  QString focusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  }
  void focus(Field f) { QVERIFY(window_.Focus(f)); }
  // The panels the sheet writes; the seventh stays empty.
  QStringList panels() {
    return kelvora::ui::testing::PanelTexts(*window_.get(), kelvora::kWrittenPanels);
  }

 private slots:
  void init() { QVERIFY(window_.Open()); }
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }

  void start_up_shows_the_defaults_with_the_focus_in_the_first_field() {
    QCOMPARE(focusName(), QStringLiteral("TxtWireType"));
    for (const auto& info : kFields) {
      QCOMPARE(text(info.field), QString::fromUtf8(info.defaultText));
      QCOMPARE(FieldBox(&*window_, info.field)->objectName(), NameOf(info.field));
    }
    // Showing the defaults runs no calculation: the panels, including the seventh that the sheet
    // does not write, stay empty until something is edited.
    for (int p = 1; p <= kelvora::kPanelCount; ++p) QVERIFY(Panel(&*window_, p)->text().isEmpty());
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    QCOMPARE(DateLabel(&*window_)->text(), today);
    // The label is as wide as its text needs, so its width follows the system's short date format.
    QCOMPARE(DateLabel(&*window_)->width(), DateLabel(&*window_)->sizeHint().width());
    QCOMPARE(Client(&*window_)->size(), QSize(361, 505));
    QVERIFY(window_->windowFlags().testFlag(Qt::Tool));
    // Equal minimum and maximum sizes keep the user from resizing the window, whose widgets stand
    // at fixed positions.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
  }

  // Positions are relative to each widget's parent: the status bar is measured in the client area,
  // where 488 + 17 reaches its height of 505, and the panels are measured in the status bar, which
  // is why their top is 0.
  void widgets_stand_at_their_twip_positions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("first row type") << "TxtWireType" << QRect(72, 96, 57, 18);
    QTest::newRow("last row cost") << "TxtRGCost" << QRect(288, 264, 57, 18);
    QTest::newRow("total") << "TxtCost" << QRect(264, 296, 81, 18);
    QTest::newRow("currency box") << "Combo1" << QRect(288, 408, 57, 20);
    QTest::newRow("foreign quotation") << "TxtWhj" << QRect(264, 456, 81, 18);
    QTest::newRow("status bar") << "St1" << QRect(0, 488, 361, 17);
    QTest::newRow("panel 6") << "St1Panel6" << QRect(280, 0, 80, 17);
    // The status bar is 361 pixels wide, so of this panel, which starts at 360, a single column of
    // pixels lies inside it.
    QTest::newRow("panel 7 beyond the edge") << "St1Panel7" << QRect(360, 0, 96, 17);
    QTest::newRow("rule under the title") << "Line5" << QRect(96, 32, 169, 1);
    QTest::newRow("rule above the status bar") << "Line6" << QRect(8, 480, 345, 1);
  }
  void widgets_stand_at_their_twip_positions() {
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    auto* w = Client(&*window_)->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), pixels);
  }

  void ruling_lines_are_one_pixel_of_window_text() {
    // Widget coordinates index the image directly below, which is right only at a device pixel
    // ratio of 1.
    const QImage client = Client(&*window_)->grab().toImage();
    const QColor ink = window_->palette().color(QPalette::WindowText);
    for (const char* name : {"Line1", "Line2", "Line3", "Line4", "Line5", "Line6"}) {
      const QRect line =
          Client(&*window_)->findChild<QWidget*>(QString::fromLatin1(name))->geometry();
      for (int x = line.left(); x <= line.right(); ++x) {
        QCOMPARE(client.pixelColor(x, line.top()), ink);
        // The white row just beneath is what limits the line to a thickness of one pixel.
        QCOMPARE(client.pixelColor(x, line.top() + 1), QColor(Qt::white));
      }
    }
  }

  void captions_size_themselves_and_name_their_fields_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("buddy");
    // The blanks that space a caption out on screen are dropped from the spoken name, and a row's
    // caption is followed by its column heading, so "杂   项" becomes "杂项 规格".
    QTest::addColumn<QString>("spoken");
    QTest::newRow("row 1") << "Label1"
                           << "导线"
                           << "TxtWireType"
                           << "导线 规格";
    QTest::newRow("row 7 with blanks") << "Label9"
                                       << "杂   项"
                                       << "TxtOtherType"
                                       << "杂项 规格";
    QTest::newRow("total") << "Label8"
                           << "合   计"
                           << "TxtCost"
                           << "合计";
    QTest::newRow("margin") << "Label11"
                            << "毛 利%"
                            << "TxtMlv"
                            << "毛利%";
    QTest::newRow("currency") << "Label34"
                              << "外汇种类"
                              << "Combo1"
                              << "外汇种类";
  }
  void captions_size_themselves_and_name_their_fields() {
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, buddy);
    QFETCH(QString, spoken);
    auto* l = Client(&*window_)->findChild<QLabel*>(label);
    QVERIFY(l);
    QCOMPARE(l->text(), caption);
    QCOMPARE(l->size(), l->sizeHint());
    QVERIFY(l->buddy());
    QCOMPARE(l->buddy()->objectName(), buddy);
    QCOMPARE(l->buddy()->accessibleName(), spoken);
    // A label has one buddy, here the type field of a row. The other fields of the row need their
    // own names from the row and the column, as this usage field shows.
    QCOMPARE(edit(Field::TxtCoreWg)->accessibleName(), QStringLiteral("铁芯 用量"));
  }

  void keystroke_in_a_usage_runs_the_whole_cascade_on_screen() {
    focus(Field::TxtWireWg);
    QTest::keyClicks(edit(Field::TxtWireWg), QStringLiteral("2"));
    // 2 at the start-up price of 45 costs 90.00. With 35 % margin and 17 % tax the home quotation
    // is 90 / (1 - 0.35) x 1.17 = 162.
    QCOMPARE(text(Field::TxtWireCost), QStringLiteral("90.00"));
    QCOMPARE(text(Field::TxtCost), QStringLiteral("90.00"));
    QCOMPARE(text(Field::TxtRMBCost), QStringLiteral("162"));
    QCOMPARE(text(Field::TxtWhj), QStringLiteral("23.48"));
    QCOMPARE(panels(), (QStringList{"2.00kg", "毛35%", "税17%", "￥90.00", "￥162", "美元23.48"}));
    QTest::keyClick(edit(Field::TxtWireWg), Qt::Key_Backspace);
    // An emptied usage counts as zero, so the results are rewritten as zeros and are not left
    // standing or blanked.
    QCOMPARE(text(Field::TxtWireCost), QStringLiteral("0.00"));
    QCOMPARE(text(Field::TxtRMBCost), QStringLiteral("0"));
  }

  void a_keystroke_repaints_only_the_widgets_whose_text_changed() {
    focus(Field::TxtWireWg);
    // The first key fills the panels for margin and tax too, which were empty at the start. Only
    // from the second key on do they keep their texts.
    QTest::keyClicks(edit(Field::TxtWireWg), QStringLiteral("1"));
    // Paints still pending from the first key have to be done before the filter goes in, or they
    // would be counted against the second.
    QApplication::processEvents();

    struct PaintLog : QObject {
      QSet<QString> painted;
      // Installed on the application, the filter sees the events of its widgets. It returns false
      // so that they are still delivered and the painting takes place.
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted << o->objectName();
        return false;
      }
    } log;
    qApp->installEventFilter(&log);
    QTest::keyClicks(edit(Field::TxtWireWg), QStringLiteral("2"));
    QApplication::processEvents();
    qApp->removeEventFilter(&log);
    // Panels 2 and 3 (margin, tax) keep their texts, and so does every
    // field outside the cascade.
    const QSet<QString> changed{"TxtWireWg", "TxtWireCost", "TxtCost",   "TxtRMBCost", "TxtWhj",
                                "St1Panel1", "St1Panel4",   "St1Panel5", "St1Panel6"};
    // Without this an empty log would pass the next check, which only looks for names that should
    // not be there.
    QVERIFY(log.painted.contains(QStringLiteral("TxtWireCost")));
    QVERIFY2(log.painted.subtract(changed).isEmpty(),
             qPrintable(QStringList(log.painted.values()).join(' ')));
  }

  void full_width_digits_count_as_digits() {
    focus(Field::TxtWireWg);
    TypeText(edit(Field::TxtWireWg), QStringLiteral("１２"));
    QCOMPARE(text(Field::TxtWireWg), QStringLiteral("１２"));
    // 12 x 45 = 540.00, calculated from the full-width digits while the field keeps them as they
    // were typed.
    QCOMPARE(text(Field::TxtWireCost), QStringLiteral("540.00"));
  }

  void hand_typed_home_quotation_snaps_back_with_the_caret_in_place() {
    focus(Field::TxtCTWg);
    QTest::keyClicks(edit(Field::TxtCTWg), QStringLiteral("100"));
    focus(Field::TxtRMBCost);
    QLineEdit* rmb = edit(Field::TxtRMBCost);
    // The usage of 100 has made the home quotation 180. A 9 typed after the 1 gives 1980, the
    // sheet writes 180 back, and the caret must stay at 2, just after the typed place.
    // QLineEdit::setText() would put it at the end.
    rmb->setCursorPosition(1);
    QTest::keyClicks(rmb, QStringLiteral("9"));
    QCOMPARE(rmb->text(), QStringLiteral("180"));
    QCOMPARE(rmb->cursorPosition(), 2);
    QVERIFY(!rmb->hasSelectedText());
    QCOMPARE(text(Field::TxtWhj), QStringLiteral("26.09"));
  }

  void typed_total_is_rewritten_and_the_caret_stays() {
    focus(Field::TxtCost);
    QTest::keyClicks(edit(Field::TxtCost), QStringLiteral("1"));
    // The total is rewritten with two decimals while it is being typed. The caret stays after the
    // 1, so the next key still goes where the user was typing. The quotation follows from 1 / 0.65
    // x 1.17 = 1.8.
    QCOMPARE(text(Field::TxtCost), QStringLiteral("1.00"));
    QCOMPARE(edit(Field::TxtCost)->cursorPosition(), 1);
    QCOMPARE(text(Field::TxtRMBCost), QStringLiteral("1.8"));
  }

  void tab_walks_the_focus_order_and_wraps() {
    QStringList forward;
    // The name is recorded before each Tab, so the list starts with the field focused at start-up,
    // and the 39th Tab, pressed in the last field, is the one that wraps.
    for (int i = 0; i < 39; ++i) {
      forward << focusName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(focusName(), QStringLiteral("TxtWireType"));  // wrapped
    // Each row's three entries, the costs, the last two rows, the summary
    // fields and the currency last.
    const QStringList expected{
        "TxtWireType",  "TxtWireWg",   "TxtWirePrice",  "TxtCoreType",  "TxtCoreWg", "TxtCorePrice",
        "TxtCTType",    "TxtCTWg",     "TxtCTPrice",    "TxtBsType",    "TxtBsWg",   "TxtBsPrice",
        "TxtNmType",    "TxtNmWg",     "TxtNmPrice",    "TxtInsType",   "TxtInsWg",  "TxtInsPrice",
        "TxtWireCost",  "TxtCoreCost", "TxtCTCost",     "TxtBsCost",    "TxtNmCost", "TxtInsCost",
        "TxtOtherType", "TxtOtherWg",  "TxtOtherPrice", "TxtOtherCost", "TxtRGType", "TxtRGWg",
        "TxtRGPrice",   "TxtRGCost",   "TxtCost",       "TxtMlv",       "TxtSLv",    "TxtRMBCost",
        "TxthLv",       "TxtWhj",      "Combo1"};
    QCOMPARE(forward, expected);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("Combo1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("TxtWhj"));
  }

  void enter_walks_the_entry_chain_and_selects_each_text() {
    focus(Field::TxtWireWg);
    QStringList visited{focusName()};
    // 19 steps link the 20 fields of the chain. Return and the keypad's Enter take turns, and one
    // step each is made with Shift and with Ctrl, because none of these may change where the focus
    // goes.
    for (int i = 0; i < 19; ++i) {
      const auto modifier = i == 3   ? Qt::ShiftModifier
                            : i == 4 ? Qt::ControlModifier
                                     : Qt::NoModifier;
      QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Enter : Qt::Key_Return,
                      modifier);
      visited << focusName();
      auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      QVERIFY(e);
      // Each field reached has its whole text selected, so the next key replaces it.
      QCOMPARE(e->selectedText(), e->text());
    }
    // Usage and unit price of each row, then margin, tax, home quotation and
    // exchange rate.
    const QStringList expected{"TxtWireWg",  "TxtWirePrice",  "TxtCoreWg",  "TxtCorePrice",
                               "TxtCTWg",    "TxtCTPrice",    "TxtBsWg",    "TxtBsPrice",
                               "TxtNmWg",    "TxtNmPrice",    "TxtInsWg",   "TxtInsPrice",
                               "TxtOtherWg", "TxtOtherPrice", "TxtRGWg",    "TxtRGPrice",
                               "TxtMlv",     "TxtSLv",        "TxtRMBCost", "TxthLv"};
    QCOMPARE(visited, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("TxthLv"));  // the chain ends here
  }

  void enter_outside_the_chain_does_nothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("type") << "TxtWireType";
    QTest::newRow("cost") << "TxtInsCost";
    QTest::newRow("total") << "TxtCost";
    QTest::newRow("foreign quotation") << "TxtWhj";
    QTest::newRow("currency") << "Combo1";
  }
  void enter_outside_the_chain_does_nothing() {
    QFETCH(QString, name);
    auto* w = Client(&*window_)->findChild<QWidget*>(name);
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(focusName(), name);
    // By default an editable QComboBox inserts the typed text into its list on Enter, so the count
    // has to stay at the five currencies.
    QCOMPARE(Combo(&*window_)->count(), 5);  // Enter in the combo adds no entry
    // An empty panel 6 shows that Enter did not set off the currency's change either.
    QVERIFY(Panel(&*window_, 6)->text().isEmpty());
  }

  void reaching_a_chain_field_selects_its_text_so_a_key_replaces_it() {
    focus(Field::TxtWireWg);
    QTest::keyClick(edit(Field::TxtWireWg), Qt::Key_Tab);
    // With 45 selected, the 5 leaves "5"; a mere caret in the field would have left 45 in the
    // text.
    QCOMPARE(edit(Field::TxtWirePrice)->selectedText(), QStringLiteral("45"));
    QTest::keyClicks(edit(Field::TxtWirePrice), QStringLiteral("5"));
    QCOMPARE(text(Field::TxtWirePrice), QStringLiteral("5"));
  }

  void currency_list_choice_is_a_click_and_typing_is_a_change() {
    QComboBox* combo = Combo(&*window_);
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    QTest::keyClick(combo, Qt::Key_Down);  // a choice from the list
    QCOMPARE(combo->currentText(), QStringLiteral("港元hk"));
    QCOMPARE(Panel(&*window_, 6)->text(), QStringLiteral("港元hk0.1"));
    // Choosing a currency rewrites panel 6 only. The home quotation stays empty, as no calculation
    // has run.
    QCOMPARE(text(Field::TxtRMBCost), QString());

    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("gb"));
    QCOMPARE(combo->currentText(), QStringLiteral("gb"));
    QCOMPARE(Panel(&*window_, 6)->text(), QStringLiteral("gb0.1"));
    // Nothing completes what is typed, not even the start of an entry.
    combo->lineEdit()->selectAll();
    // The character arrives as an input method would commit it. It begins the entry "港元hk", so a
    // completer would extend it at this point.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("港"));
    QApplication::sendEvent(combo->lineEdit(), &typed);
    QCOMPARE(combo->currentText(), QStringLiteral("港"));
    QCOMPARE(combo->count(), 5);
  }

  void currency_list_opens_on_the_box_and_takes_a_choice_from_it() {
    QComboBox* combo = Combo(&*window_);
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), 5);
    // The list opens with the first currency current, so a single Down reaches the second, which
    // Return then takes.
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // The choice is read only after the list has closed.
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(combo->currentText(), QStringLiteral("港元hk"));
    QCOMPARE(Panel(&*window_, 6)->text(), QStringLiteral("港元hk0.1"));
    // Still the box's own editor that takes what is typed.
    QCOMPARE(combo->lineEdit(), edit(Field::Combo1));
    QVERIFY(combo->isEditable());
  }

  void numeric_error_is_marked_and_cleared_without_touching_texts() {
    focus(Field::TxtCTWg);
    QTest::keyClicks(edit(Field::TxtCTWg), QStringLiteral("100"));
    focus(Field::TxtMlv);
    // The sheet recalculates at each key. "10" gives 100 / (1 - 0.10) x 1.17 = 130; "100" makes
    // the divisor 1 - 1 = 0, so that step fails and the 130 from the key before stays in the
    // field.
    QTest::keyClicks(edit(Field::TxtMlv), QStringLiteral("100"));  // replaces the selected 35
    QCOMPARE(text(Field::TxtMlv), QStringLiteral("100"));
    QCOMPARE(text(Field::TxtRMBCost), QStringLiteral("130"));  // from the margin 10
    QCOMPARE(edit(Field::TxtRMBCost)->toolTip(), QStringLiteral("除数为零"));
    auto* rmb = edit(Field::TxtRMBCost);
    bool marked = false;
    // The mark is a separate widget and is recognised by its place: visible, with the same
    // geometry as the field, but not the field itself.
    for (QWidget* w : Client(&*window_)->findChildren<QWidget*>()) {
      if (w->isVisible() && w->geometry() == rmb->geometry() && w != rmb) marked = true;
    }
    QVERIFY(marked);

    // Back at a margin of 10 the step succeeds, so the mark and its tool tip go and the quotation
    // is 130 again.
    QTest::keyClick(edit(Field::TxtMlv), Qt::Key_Backspace);
    QCOMPARE(edit(Field::TxtRMBCost)->toolTip(), QString());
    QCOMPARE(text(Field::TxtRMBCost), QStringLiteral("130"));
  }

  void every_field_takes_text_longer_than_the_default_limit() {
    // QLineEdit cuts its text at 32767 characters unless told otherwise, so 40000 shows that the
    // limit was raised. The sheet is checked as well, since it holds its own text.
    const QString longText(40000, QChar('7'));
    QLineEdit* e = edit(Field::TxtWireType);
    e->insert(longText);
    QCOMPARE(e->text().size(), longText.size());
    QCOMPARE(window_->sheet().Text(Field::TxtWireType).size(), std::size_t{40000});
  }

  void load_centres_the_client_area_data() {
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QPointF>("origin");
    // Sizes are in twips, 15 to a pixel at 100 %: 1024 x 15 = 15360. Half of what the client area
    // leaves free is the origin, so (15360 - 5415) / 2 = 4972.5 and (11520 - 7575) / 2 = 1972.5.
    QTest::newRow("1024 x 768") << QSizeF(15360, 11520) << QPointF(4972.5, 1972.5);
    QTest::newRow("800 x 600") << QSizeF(12000, 9000) << QPointF(3292.5, 712.5);
    // The client area is 375 twips taller than this screen, so half of that, 187.5, lies above its
    // top edge. The origin is not limited here; KeptOnScreen() does that separately.
    QTest::newRow("640 x 480 starts above the screen")
        << QSizeF(9600, 7200) << QPointF(2092.5, -187.5);
  }
  void load_centres_the_client_area() {
    QFETCH(QSizeF, screen);
    QFETCH(QPointF, origin);
    // 5415 by 7575 twips is the client area of 361 by 505 pixels.
    QCOMPARE(kelvora::ui::CentredOrigin(screen, QSizeF(5415, 7575)), origin);
  }

  // Each coordinate is raised to the left or top edge of the available area if it lies before it,
  // and is otherwise kept: -246 becomes 24 under the panel along the top. The window's size is not
  // passed in, so the right and bottom edges play no part.
  void a_window_larger_than_the_screen_keeps_its_corner_on_it_data() {
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed");
    const QRect desk(0, 24, 1280, 1000);  // a panel along the top
    QTest::newRow("fits: unchanged") << QPoint(331, 200) << desk << QPoint(331, 200);
    QTest::newRow("above the screen") << QPoint(331, -246) << desk << QPoint(331, 24);
    QTest::newRow("left of the screen") << QPoint(-246, 100) << desk << QPoint(0, 100);
    QTest::newRow("both") << QPoint(-2000, -2000) << desk << QPoint(0, 24);
    // The limits are the screen's own edges and not zero: 1100 is on the desktop but left of a
    // screen that starts at 1280, so it moves there.
    QTest::newRow("second screen to the right")
        << QPoint(1100, -30) << QRect(1280, 0, 1024, 768) << QPoint(1280, 0);
  }
  void a_window_larger_than_the_screen_keeps_its_corner_on_it() {
    QFETCH(QPoint, origin);
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);
    QCOMPARE(kelvora::ui::KeptOnScreen(origin, available), placed);
  }
};

KELVORA_WINDOW_TEST_MAIN(FrmCostListTest)
#include "frm_cost_list_test.moc"
