// Random edit scripts typed through real keystrokes leave every widget
// showing exactly what the sheet holds.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <random>

#include "look/tests/modal_watch.h"
#include "ui/frm_cost_list.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::Combo;
using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::FieldBox;
using kelvora::ui::testing::Panel;

using kelvora::Field;
using kelvora::ui::FrmCostList;

namespace {

// Pieces a user can type: digits, signs, letters, full-width forms, CJK.
const QStringList kPieces{"0",         "1",  "2",   "5",  "9",   ".",     "-",
                          "+",         "e",  "E",   "&H", "F",   " ",     "kg",
                          "abc",       ",",  "100", "35", "6.9", "1e308", "1e39",
                          "99.999999", "１", "．",  "－", "　",  "美元",  "2.675"};

using kelvora::ui::testing::TypeText;

}  // namespace

// Each seed gets its own window and sixty edits. The comparison runs after every edit, so a
// failure stops at the step that caused it.
class KeystrokeScriptTest : public QObject {
  Q_OBJECT

  kelvora::testing::ModalWatch modals_;

 private slots:
  // A row per seed, so a failure names the seed that replays it.
  void widgets_show_what_the_sheet_holds_data() {
    QTest::addColumn<std::uint32_t>("seed");
    for (std::uint32_t seed = 1; seed <= 6; ++seed) QTest::addRow("seed %u", seed) << seed;
  }

  void widgets_show_what_the_sheet_holds() {
    QFETCH(std::uint32_t, seed);
    FrmCostList window;
    window.Load();
    window.Open();
    QVERIFY(QTest::qWaitForWindowActive(&window, kelvora::ui::testing::kActivation));
    std::mt19937 rng(seed);
    // Answers 0 to n - 1, and n must be above zero. A plain remainder gives the same script for a
    // seed with every standard library, which the standard's distribution classes do not promise.
    auto next = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    for (int step = 0; step < 60; ++step) {
      const auto field = static_cast<Field>(next(static_cast<int>(kelvora::kFieldCount)));
      QWidget* widget = FieldBox(&window, field);
      widget->setFocus();
      // Focus may arrive only once events have been handled, and the keys below are meant for a
      // focused field.
      QTRY_VERIFY(widget->hasFocus());
      QLineEdit* edit = EditOf(&window, field);
      // Of ten equally likely draws, 0 to 5 append a piece, 6 and 7 delete the last character, 8
      // and 9 replace the whole text. In the currency box 0 is an arrow key instead.
      const int action = next(10);
      if (field == Field::Combo1 && action == 0) {
        QTest::keyClick(Combo(&window), next(2) ? Qt::Key_Down : Qt::Key_Up);
      } else if (action <= 5) {
        // Passing false drops any selection, so the piece lands after the text instead of
        // replacing it.
        edit->end(false);
        TypeText(edit, kPieces[next(static_cast<int>(kPieces.size()))]);
      } else if (action <= 7) {
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
      } else {
        edit->selectAll();
        TypeText(edit, kPieces[next(static_cast<int>(kPieces.size()))]);
      }

      // All fields are compared, not just the edited one, because one edit can change what others
      // show.
      for (const auto& info : kelvora::kFields) {
        const std::string& held = window.sheet().Text(info.field);
        QCOMPARE(EditOf(&window, info.field)->text(), QString::fromStdString(held));
      }
      // Panels are numbered from 1, so the last number is included.
      for (int p = 1; p <= kelvora::kPanelCount; ++p) {
        QCOMPARE(Panel(&window, p)->text(), QString::fromStdString(window.sheet().PanelText(p)));
      }
    }
  }
};

KELVORA_WINDOW_TEST_MAIN(KeystrokeScriptTest)
#include "keystroke_script_test.moc"
