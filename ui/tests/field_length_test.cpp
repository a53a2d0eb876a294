/*
 * Drives the cost list window's fields with edits at and beyond the limit of 65535 characters, and
 * checks that one going past it is refused whole. After a refusal the text, the caret and the
 * sheet must be as before, and the field's box must carry a note. Each test, and each row of the
 * data-driven one, gets a window of its own from init() and gives it up in cleanup(). In between,
 * prepare() sets the starting text and caret, and insertBy() brings in the new text by one of
 * several routes. The remaining tests cover how long the note stays, longer texts set through the
 * model, and the undo history.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QtTest>
#include <memory>

#include "ui/field_edit.h"
#include "ui/frm_cost_list.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::FieldBox;

using kelvora::Field;
using kelvora::kMaxFieldLength;
using kelvora::ui::FieldEdit;
using kelvora::ui::FrmCostList;

// Lets QTest use the type as a data column. The macro has to stand outside any namespace, and for
// Route it has to follow the enum, hence the two places.
Q_DECLARE_METATYPE(Field)

namespace {

// Written out here rather than taken from the program, so a change of wording there has to be
// repeated here.
const QString kNote = QStringLiteral("文本过长：每个字段最多 65535 个字符");

// The ways text gets into a box: the paste shortcut, the context menu's paste, a drop, and typing.
// The limit has to hold for each of them.
enum class Route { Key, Menu, Drop, Typed };

}  // namespace

Q_DECLARE_METATYPE(Route)

class FieldLengthTest : public QObject {
  Q_OBJECT

 private:
  kelvora::ui::testing::WindowUnderTest window_;

  // Sets the text as the user would leave it: typed, with the caret at `caret`.
  void prepare(QLineEdit* edit, const QString& text, int caret) {
    // The focus may arrive late, so it is waited for. If it does not come, QTRY_VERIFY leaves only
    // this helper; the test is marked failed but its body runs on.
    edit->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    // Replaces the old text by inserting over the selection. setText() would not count as the
    // user's edit and would clear the undo history.
    edit->selectAll();
    edit->insert(text);
    edit->setCursorPosition(caret);
  }

  // Inserts `text` into `edit` by `route`, at its caret or over its selection.
  void insertBy(Route route, QLineEdit* edit, const QString& text) {
    switch (route) {
      case Route::Key:
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(edit, QKeySequence::Paste);
        break;
      case Route::Menu: {
        QGuiApplication::clipboard()->setText(text);
        // The event is built as if the menu key had been pressed. The menu opens as a popup
        // without blocking, so it is then waited for as the active popup.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                edit->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(edit, &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* paste = nullptr;
        // Found by its English caption, so the toolkit's menu must be untranslated. Only the start
        // is compared, because the shortcut may follow it in the same text.
        for (QAction* action : menu->actions()) {
          if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
        }
        QVERIFY(paste);
        paste->trigger();
        // Triggering the action from code does not close the menu, and an open popup would take
        // later input.
        menu->close();
        break;
      }
      case Route::Drop: {
        // The events keep only a pointer to the data. It may live on the stack because sendEvent
        // returns after the event has been handled.
        QMimeData data;
        data.setText(text);
        // A drag enters the box first, as a real one does.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        break;
      }
      case Route::Typed:
        kelvora::ui::testing::TypeText(edit, text);
        break;
    }
  }

 private slots:
  // QtTest calls this before each data row too, so no text, note or undo step passes from one row
  // to the next.
  void init() { QVERIFY(window_.Open()); }
  // A refusal that raised a message box instead of a note would fail here.
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }

  // The rows sit on both sides of the limit: 10 + 65525 = 65535 is taken, 10 + 65526 = 65536 is
  // refused. The currency box's 2 + 65534 is likewise one too many.
  void an_edit_beyond_the_limit_is_refused_whole_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("before");    // characters in the field
    QTest::addColumn<int>("inserted");  // characters of the edit
    QTest::addColumn<bool>("taken");
    QTest::newRow("paste that just fits") << Field::TxtWireWg << Route::Key << 10 << 65525 << true;
    QTest::newRow("paste one too many") << Field::TxtWireWg << Route::Key << 10 << 65526 << false;
    QTest::newRow("paste of 10 MB") << Field::TxtWireType << Route::Key << 3 << 10'000'000 << false;
    QTest::newRow("the context menu's paste")
        << Field::TxtMlv << Route::Menu << 0 << 65536 << false;
    QTest::newRow("the context menu's paste that fits")
        << Field::TxtMlv << Route::Menu << 0 << 65535 << true;
    QTest::newRow("a drop that fits") << Field::TxtRGPrice << Route::Drop << 5 << 65530 << true;
    QTest::newRow("a drop") << Field::TxtRGPrice << Route::Drop << 5 << 65531 << false;
    QTest::newRow("a key typed into a full field")
        << Field::TxtWirePrice << Route::Typed << 65535 << 1 << false;
    QTest::newRow("the currency box") << Field::Combo1 << Route::Key << 2 << 65534 << false;
  }
  void an_edit_beyond_the_limit_is_refused_whole() {
    QFETCH(Field, field);
    QFETCH(Route, route);
    QFETCH(int, before);
    QFETCH(int, inserted);
    QFETCH(bool, taken);
    QLineEdit* edit = EditOf(&*window_, field);
    // The old text is all 1s and the inserted text all 2s, so an edit let in partly would show.
    // The caret starts in the middle, at 5 for 10 characters, so a jump to either end would show
    // too.
    const QString old(before, QChar('1'));
    prepare(edit, old, before / 2);
    // Read after prepare(), so it already reflects the starting text.
    const std::string sheetBefore = window_->sheet().Text(field);

    insertBy(route, edit, QString(inserted, QChar('2')));

    QWidget* widget = FieldBox(&*window_, field);
    if (taken) {
      QCOMPARE(edit->text().size(), before + inserted);
      // The sheet's text is a std::string, whose size counts bytes; that equals the number of
      // characters only because the texts are plain digits.
      QCOMPARE(window_->sheet().Text(field).size(), static_cast<std::size_t>(before + inserted));
      QVERIFY(widget->toolTip().isEmpty());
    } else {
      QCOMPARE(edit->text(), old);
      QCOMPARE(edit->cursorPosition(), before / 2);
      QCOMPARE(window_->sheet().Text(field), sheetBefore);
      QCOMPARE(widget->toolTip(), kNote);
      QCOMPARE(widget->accessibleDescription(), kNote);
    }
  }

  // Moving the focus away leaves the note up; an edit clears it, even one made in another field.
  void the_note_stays_until_the_next_edit() {
    QLineEdit* edit = EditOf(&*window_, Field::TxtCoreWg);
    prepare(edit, QStringLiteral("2"), 1);
    insertBy(Route::Key, edit, QString(70000, QChar('3')));
    QCOMPARE(FieldBox(&*window_, Field::TxtCoreWg)->toolTip(), kNote);

    QLineEdit* other = EditOf(&*window_, Field::TxtCorePrice);
    other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(FieldBox(&*window_, Field::TxtCoreWg)->toolTip(), kNote);
    kelvora::ui::testing::TypeText(other, QStringLiteral("4"));
    QVERIFY(FieldBox(&*window_, Field::TxtCoreWg)->toolTip().isEmpty());
    QCOMPARE(edit->text(), QStringLiteral("2"));
  }

  // The limit binds the user's edits, not texts set through the model. Backspace takes 100,000
  // characters to 99,999 and is accepted although that is still over the limit; typing y would
  // lengthen the text again and is refused.
  void a_longer_text_set_by_the_program_is_kept_and_may_be_shortened() {
    std::array<std::string, kelvora::kFieldCount> texts;
    // Recover takes the texts of all fields at once, so the others are given their defaults.
    for (const auto& info : kelvora::kFields)
      texts[Index(info.field)] = std::string(info.defaultText);
    texts[Index(Field::TxtWireType)] = std::string(100'000, 'x');
    window_->model().Recover({texts, std::nullopt}, {});
    QLineEdit* edit = EditOf(&*window_, Field::TxtWireType);
    QCOMPARE(edit->text().size(), 100'000);

    // Moves the caret to the end without selecting; with a selection, Backspace would delete all
    // of it instead of one character.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(window_->sheet().Text(Field::TxtWireType).size(), 99'999U);
    kelvora::ui::testing::TypeText(edit, QStringLiteral("y"));
    QCOMPARE(edit->text().size(), 99'999);
  }

  void the_undo_history_is_forgotten_before_it_grows_large() {
    FieldEdit* edit = EditOf(&*window_, Field::TxtWireWg);
    prepare(edit, QString(), 0);
    // A short edit keeps its undo.
    kelvora::ui::testing::TypeText(edit, QStringLiteral("12"));
    QTest::keySequence(edit, QKeySequence::Undo);
    QCOMPARE(edit->text(), QString());

    // Pasting a full field and deleting it, over and over.
    const QString block(kMaxFieldLength, QChar('5'));
    bool forgotten = false;
    // Each cycle deletes and pastes up to 65535 characters. The test fixes only that the history
    // is gone within four cycles, not in which one.
    for (int cycle = 0; cycle < 4 && !forgotten; ++cycle) {
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      insertBy(Route::Key, edit, block);
      // Selects backwards from 30 to 10, leaving the caret at 10, the start of the selection. If
      // the selection were restored forwards, the caret would end up at 30 and the check below
      // would catch it.
      edit->setSelection(30, -20);
      // Lets work the edit has put off to the event loop run before the history is looked at, with
      // the selection already in place.
      QCoreApplication::processEvents();
      forgotten = !edit->isUndoAvailable();
    }
    QVERIFY(forgotten);
    // Forgetting changed neither the text nor the caret and the selection.
    QCOMPARE(edit->text(), block);
    QCOMPARE(edit->selectionStart(), 10);
    QCOMPARE(edit->selectionLength(), 20);
    QCOMPARE(edit->cursorPosition(), 10);
    QCOMPARE(window_->sheet().Text(Field::TxtWireWg).size(),
             static_cast<std::size_t>(kMaxFieldLength));
    // Edits after it have their undo again.
    QTest::keyClick(edit, Qt::Key_Delete);
    // The Delete above removed the 20 selected characters; one undo must bring back the full
    // block.
    QTest::keySequence(edit, QKeySequence::Undo);
    QCOMPARE(edit->text(), block);
  }
};

KELVORA_WINDOW_TEST_MAIN(FieldLengthTest)
#include "field_length_test.moc"
