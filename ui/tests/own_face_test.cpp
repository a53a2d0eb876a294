// The window in a machine whose fonts are DejaVu alone (the test runs with a
// fontconfig that knows nothing else): every caption still comes from the
// faces the program carries (the Song face, glyph for glyph the face Debian
// installs, the labels face cut from it before it, and at 100 % the figure
// face before both), and the column heading stands over its columns.

#include <QAction>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "resources/appearance.h"
#include "ui/frm_cost_list.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::Client;
using kelvora::ui::testing::EditOf;

using kelvora::ui::FrmCostList;

class OwnFaceTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;

  QLabel* label(const char* name) {
    return Client(&*window_)->findChild<QLabel*>(QString::fromLatin1(name));
  }

  // `font` in one of its families alone.
  static QRawFont Face(QFont font, const char* family) {
    font.setFamilies({QString::fromLatin1(family)});
    return QRawFont::fromFont(font);
  }

 private slots:
  void init() { QVERIFY(window_.Open()); }
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }

  void the_machine_has_no_face_of_its_own_for_chinese() {
    // What makes this test mean something: fontconfig offers DejaVu alone.
    QFont plain(QStringLiteral("Sans"));
    QVERIFY(!QRawFont::fromFont(plain).supportsCharacter(U'合'));
  }

  void every_caption_comes_from_the_program_s_face() {
    const auto labels = Client(&*window_)->findChildren<QLabel*>();
    QVERIFY(labels.size() > 20);
    const QStringList carried{QString::fromLatin1(kelvora::look::kFigureFamily),
                              QString::fromLatin1(kelvora::look::kLabelFamily),
                              QString::fromLatin1(kelvora::look::kSongFamily)};
    QVERIFY(kelvora::look::FigureFaceUsed());
    for (QLabel* l : labels) {
      // The title in the labels face alone, the others in the window's.
      const QStringList families = l->font().families();
      QVERIFY2(families == (l == label("Label15") ? carried.mid(1, 1) : carried),
               qPrintable(l->objectName()));
      QCOMPARE(QFontInfo(l->font()).family(), families.first());
      QCOMPARE(Face(l->font(), kelvora::look::kSongFamily).familyName(), carried.last());
    }
    // Nor is any face merged into the title: every character of it is the
    // labels face's own.
    const QFont title = label("Label15")->font();
    QVERIFY(title.styleStrategy() & QFont::NoFontMerging);
    const QFontMetrics metrics(title);
    for (QChar ch : label("Label15")->text()) QVERIFY(metrics.inFont(ch));
    QCOMPARE(EditOf(&*window_, kelvora::Field::TxtWireWg)->font().families(), carried);
  }

  void what_the_window_shows_at_its_start_comes_from_the_labels_face() {
    // Its captions, default texts, menus and status bar: a start draws them
    // without reading the Song face, whose pages lie all over its file.
    QStringList shown;
    for (const QLabel* l : window_->findChildren<QLabel*>()) shown << l->text();
    for (const QLineEdit* e : window_->findChildren<QLineEdit*>()) shown << e->text();
    for (const QAction* a : window_->findChildren<QAction*>()) shown << a->text();
    const QFont font = kelvora::look::DefaultFont();
    const QRawFont labels = Face(font, kelvora::look::kLabelFamily);
    const QRawFont figures = Face(font, kelvora::look::kFigureFamily);
    QCOMPARE(labels.familyName(), QString::fromLatin1(kelvora::look::kLabelFamily));
    QVERIFY(shown.join(QString()).size() > 100);
    for (const QString& text : shown) {
      for (QChar ch : text) {
        QVERIFY2(labels.supportsCharacter(ch) || figures.supportsCharacter(ch) || ch == QChar('&'),
                 qPrintable(text + QStringLiteral(": ") + ch));
      }
    }
    // A character of a quotation's own, though, from the Song face.
    QVERIFY(!labels.supportsCharacter(QChar(U'铝')));
    QVERIFY(Face(font, kelvora::look::kSongFamily).supportsCharacter(QChar(U'铝')));
  }

  void the_glyphs_are_those_of_the_installed_face() {
    const QRawFont installed(QStringLiteral(KELVORA_SONG_FACE), 12, QFont::PreferNoHinting);
    QVERIFY(installed.isValid());
    const QRawFont shown = Face(label("Label13")->font(), kelvora::look::kSongFamily);
    const QString caption = label("Label13")->text() + label("Label16")->text();
    const QList<quint32> ours = shown.glyphIndexesForString(caption);
    QCOMPARE(ours, installed.glyphIndexesForString(caption));
    for (quint32 glyph : ours) {
      QCOMPARE(shown.pathForGlyph(glyph), installed.pathForGlyph(glyph));
    }
    // The labels face draws the same characters with the same outlines and
    // advances, and has the Song face's metrics.
    const QRawFont labels = Face(label("Label13")->font(), kelvora::look::kLabelFamily);
    const QList<quint32> cut = labels.glyphIndexesForString(caption);
    QCOMPARE(cut.size(), ours.size());
    for (qsizetype i = 0; i < cut.size(); ++i) {
      QVERIFY(cut[i] != 0);
      QCOMPARE(labels.pathForGlyph(cut[i]), installed.pathForGlyph(ours[i]));
    }
    QCOMPARE(labels.advancesForGlyphIndexes(cut), installed.advancesForGlyphIndexes(ours));
    QCOMPARE(labels.ascent(), installed.ascent());
    QCOMPARE(labels.descent(), installed.descent());
    QCOMPARE(labels.leading(), installed.leading());
  }

  void typed_text_finds_a_face_for_every_character_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("latin") << QStringLiteral("QZ-2 enamelled wire");
    QTest::newRow("chinese") << QStringLiteral("漆包线 硅钢片");
    QTest::newRow("full width") << QStringLiteral("１２３．５０ ＡＢＣ");
    // The euro sign is not in the Song face: another face draws it.
    QTest::newRow("a character the face lacks") << QStringLiteral("单价 €12");
  }
  void typed_text_finds_a_face_for_every_character() {
    QFETCH(QString, text);
    QLineEdit* edit = EditOf(&*window_, kelvora::Field::TxtWireType);
    QVERIFY(window_.Focus(kelvora::Field::TxtWireType));
    edit->selectAll();
    kelvora::ui::testing::TypeText(edit, text);
    QCOMPARE(edit->text(), text);
    // Laid out in the field's font, as the field draws it: no glyph is the
    // empty box (glyph 0) of a face that lacks the character.
    QTextLayout layout(text, edit->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 glyph : run.glyphIndexes()) {
        QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName()));
      }
    }
  }

  void the_carried_face_tells_its_revision() {
    // As fontconfig reports Debian's gbsn00lp.ttf (fontversion 131072): the
    // start-up compares it with the installed faces.
    QCOMPARE(kelvora::look::CarriedSongFaceRevision(), 0x00020000U);
  }

  void the_heading_stands_over_its_columns_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("column");
    QTest::newRow("type") << QStringLiteral("规格") << QStringLiteral("TxtWireType");
    QTest::newRow("usage") << QStringLiteral("用量") << QStringLiteral("TxtWireWg");
    QTest::newRow("unit price") << QStringLiteral("单价") << QStringLiteral("TxtWirePrice");
    QTest::newRow("cost") << QStringLiteral("成本") << QStringLiteral("TxtWireCost");
  }
  void the_heading_stands_over_its_columns() {
    QFETCH(QString, word);
    QFETCH(QString, column);
    QLabel* heading = label("Label7");
    const QString text = heading->text();
    const QFontMetricsF metrics(heading->font());
    const qsizetype at = text.indexOf(word);
    QVERIFY(at > 0);
    const qreal centre = heading->x() + heading->contentsRect().left() +
                         metrics.horizontalAdvance(text.left(at)) +
                         metrics.horizontalAdvance(word) / 2;
    const QRect box = Client(&*window_)->findChild<QWidget*>(column)->geometry();
    QVERIFY2(centre > box.left() && centre < box.right(),
             qPrintable(QStringLiteral("%1 at %2, its column %3..%4")
                            .arg(word)
                            .arg(centre)
                            .arg(box.left())
                            .arg(box.right())));
  }
};

KELVORA_WINDOW_TEST_MAIN(OwnFaceTest)
#include "own_face_test.moc"
