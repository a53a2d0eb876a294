// The window in a machine whose fonts are DejaVu alone (the test runs with a
// fontconfig that knows nothing else): every caption still comes from the
// faces the program carries (the Song face, glyph for glyph the face Debian
// installs, and at 100 % the figure face before it), and the column heading
// stands over its columns.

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
                              QString::fromLatin1(kelvora::look::kSongFamily)};
    QVERIFY(kelvora::look::FigureFaceUsed());
    for (QLabel* l : labels) {
      // The figure face only where the characters are 12 pixels high.
      const QStringList families = l->font().families();
      QVERIFY2(families == carried || families == carried.mid(1), qPrintable(l->objectName()));
      QCOMPARE(QFontInfo(l->font()).family(), families.first());
      const QRawFont song = Face(l->font(), kelvora::look::kSongFamily);
      const QRawFont figures = Face(l->font(), kelvora::look::kFigureFamily);
      QCOMPARE(song.familyName(), carried.last());
      for (QChar ch : l->text()) {
        QVERIFY2(ch == QChar(' ') || song.supportsCharacter(ch) || figures.supportsCharacter(ch),
                 qPrintable(l->objectName() + QStringLiteral(": ") + ch));
      }
    }
    QCOMPARE(EditOf(&*window_, kelvora::Field::TxtWireWg)->font().families(), carried);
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
