// The figures of the fields as the program draws them at 100 %: started as
// the program starts (its choice of face and, on Windows, of font engine),
// each digit drawn in a field's font black on white and binarised at half
// ink. Every two digits must differ in at least 3 pixels, and every digit
// must have a pixel of at least 75 % ink: a 3 that reads as an 8, or grey
// figures, fail. So must the characters a reader tells apart by a detail
// (the yuan sign ￥ and a Y, 1 and l), and no two characters of a figure
// as the fields and the status bar show it may touch, not even at a
// corner: a 4 that runs into the 8 of 480.00 fails.

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "resources/appearance.h"
#include "ui/font_warm_up.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::EditOf;

namespace {

using kelvora::look::SongSource;

struct Digit {
  QImage ink;  // one byte a pixel: 0 paper, 255 full ink
  int darkest = 0;
};

// `text` drawn from `left` on a page wide enough for `width` characters.
Digit Draw(const QFont& font, const QString& text, qreal left = 2, int width = 1) {
  const QFontMetrics metrics(font);
  QImage page(metrics.maxWidth() * width + 4, metrics.height() + 4, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(left, 2 + metrics.ascent()), text);
  painter.end();
  Digit d{QImage(page.size(), QImage::Format_Grayscale8), 0};
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      const int ink = 255 - qGray(page.pixel(x, y));
      d.ink.setPixel(x, y, qRgb(ink, ink, ink));
      d.darkest = std::max(d.darkest, ink);
    }
  }
  return d;
}

bool Inked(const QImage& ink, int x, int y) {
  return ink.valid(x, y) && qGray(ink.pixel(x, y)) * 2 >= 255;
}

// The binarised ink of `ink` cut to its bounds.
QImage InkOnly(const QImage& ink) {
  QRect bounds;
  for (int y = 0; y < ink.height(); ++y) {
    for (int x = 0; x < ink.width(); ++x) {
      if (Inked(ink, x, y)) bounds |= QRect(x, y, 1, 1);
    }
  }
  return ink.copy(bounds);
}

// The pixels in which two characters' ink differs, the two set on one
// baseline: their ink's bottom edges and horizontal centres together.
int ShapeDifference(const QImage& a, const QImage& b) {
  const QImage one = InkOnly(a);
  const QImage other = InkOnly(b);
  const int width = std::max(one.width(), other.width());
  const int height = std::max(one.height(), other.height());
  int differ = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inOne = Inked(one, x - (width - one.width()) / 2, y - (height - one.height()));
      const bool inOther =
          Inked(other, x - (width - other.width()) / 2, y - (height - other.height()));
      differ += inOne != inOther;
    }
  }
  return differ;
}

// Whether an ink pixel of `a` is, or lies beside (also at a corner), an
// ink pixel of `b`.
bool Touch(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!Inked(a, x, y)) continue;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (Inked(b, x + dx, y + dy)) return true;
        }
      }
    }
  }
  return false;
}

int BinaryDifference(const QImage& a, const QImage& b) {
  int differ = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      differ += (qGray(a.pixel(x, y)) * 2 >= 255) != (qGray(b.pixel(x, y)) * 2 >= 255);
    }
  }
  return differ;
}

}  // namespace

Q_DECLARE_METATYPE(kelvora::look::SongSource)

class FigureLegibilityTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;

 private slots:
  void init() { QVERIFY(window_.Open()); }
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }

  void every_digit_is_dark_and_unlike_the_others() {
    const QFont font = EditOf(&*window_, kelvora::Field::TxtRMBCost)->font();
    QCOMPARE(QFontInfo(font).pixelSize(), 12);
    std::array<Digit, 10> digits;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      digits[i] = Draw(font, QString(QChar(static_cast<char16_t>(u'0' + i))));
    }

    int palest = 255;
    int closest = 1 << 30;
    QString closestPair;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      palest = std::min(palest, digits[i].darkest);
      QVERIFY2(digits[i].darkest * 4 >= 255 * 3,
               qPrintable(QStringLiteral("%1 is grey: at most %2 % ink")
                              .arg(i)
                              .arg(digits[i].darkest * 100 / 255)));
      for (std::size_t j = i + 1; j < digits.size(); ++j) {
        const int differ = BinaryDifference(digits[i].ink, digits[j].ink);
        if (differ < closest) {
          closest = differ;
          closestPair = QStringLiteral("%1 and %2").arg(i).arg(j);
        }
        QVERIFY2(
            differ >= 3,
            qPrintable(QStringLiteral("%1 and %2 differ in %3 pixels").arg(i).arg(j).arg(differ)));
      }
    }
    qInfo(
        "face %s, platform %s: closest digits %s differ in %d pixels; palest digit's darkest "
        "pixel %d %% ink",
        qPrintable(QFontInfo(font).family()), qPrintable(QGuiApplication::platformName()),
        qPrintable(closestPair), closest, palest * 100 / 255);
  }

  // Drawn where the figures are drawn, as the digits above.
  void look_alike_characters_differ_data() {
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::newRow("1 and l") << QStringLiteral("1") << QStringLiteral("l");
    QTest::newRow("1 and I") << QStringLiteral("1") << QStringLiteral("I");
    QTest::newRow("0 and O") << QStringLiteral("0") << QStringLiteral("O");
  }
  void look_alike_characters_differ() {
    QFETCH(QString, one);
    QFETCH(QString, other);
    const QFont font = EditOf(&*window_, kelvora::Field::TxtRMBCost)->font();
    const int differ = BinaryDifference(Draw(font, one).ink, Draw(font, other).ink);
    QVERIFY2(
        differ >= 3,
        qPrintable(QStringLiteral("%1 and %2 differ in %3 pixels").arg(one, other).arg(differ)));
  }

  // The RMB label's ￥, in the font the status bar panels draw theirs in
  // too: its two bars, each a row of ink at least 5 pixels wide below the
  // top of its fork, and a shape at least 3 pixels from a Y's with the two
  // set on one baseline. (The Song face's own ￥ at this size is a Y of
  // its own: 10 pixels from the face's Y, but without a bar.)
  void the_yuan_sign_has_its_bars() {
    const QFont font = window_->findChild<QLabel*>(QStringLiteral("Label16"))->font();
    QCOMPARE(QFontInfo(font).pixelSize(), 12);
    const QImage yuan = InkOnly(Draw(font, QStringLiteral("￥")).ink);
    int bars = 0;
    for (int y = 2; y < yuan.height(); ++y) {
      int run = 0;
      int widest = 0;
      for (int x = 0; x < yuan.width(); ++x) {
        run = Inked(yuan, x, y) ? run + 1 : 0;
        widest = std::max(widest, run);
      }
      bars += widest >= 5;
    }
    QVERIFY2(bars >= 2, qPrintable(QStringLiteral("￥ has %1 bars").arg(bars)));
    const int differ = ShapeDifference(yuan, Draw(font, QStringLiteral("Y")).ink);
    QVERIFY2(differ >= 3, qPrintable(QStringLiteral("￥ and Y differ in %1 pixels").arg(differ)));
  }

  void no_two_characters_of_a_figure_touch_data() {
    QTest::addColumn<QString>("figure");
    QTest::newRow("a field's amount") << QStringLiteral("480.00");
    QTest::newRow("a status bar panel") << QStringLiteral("￥480.00");
    QTest::newRow("every digit") << QStringLiteral("0123456789");
    QTest::newRow("every digit backwards") << QStringLiteral("9876543210");
    QTest::newRow("the same digit twice") << QStringLiteral("00112233445566778899");
  }
  void no_two_characters_of_a_figure_touch() {
    QFETCH(QString, figure);
    const QFont font = EditOf(&*window_, kelvora::Field::TxtRMBCost)->font();
    const QFontMetricsF metrics(font);
    const int width = static_cast<int>(figure.size()) * 2;
    // Each character alone where the figure puts it.
    std::vector<QImage> inks;
    for (qsizetype i = 0; i < figure.size(); ++i) {
      inks.push_back(
          Draw(font, figure.mid(i, 1), 2 + metrics.horizontalAdvance(figure.left(i)), width).ink);
    }
    for (std::size_t i = 0; i + 1 < inks.size(); ++i) {
      const auto at = static_cast<qsizetype>(i);
      QVERIFY2(!Touch(inks[i], inks[i + 1]),
               qPrintable(QStringLiteral("%1 touches the %2 after it in %3")
                              .arg(figure.mid(at, 1), figure.mid(at + 1, 1), figure)));
    }
  }

  void the_fields_draw_in_the_chosen_face() {
    const QFont font = EditOf(&*window_, kelvora::Field::TxtWireWg)->font();
    if (kelvora::look::CurrentSongSource() == SongSource::kCarried) {
      // At 100 %, the figure face first, for the few characters it pictures.
      QVERIFY(kelvora::look::FigureFaceUsed());
      QCOMPARE(font.families(), (QStringList{QString::fromLatin1(kelvora::look::kFigureFamily),
                                             QString::fromLatin1(kelvora::look::kLabelFamily),
                                             QString::fromLatin1(kelvora::look::kSongFamily)}));
      QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(kelvora::look::kFigureFamily));
      QCOMPARE(font.hintingPreference(), QFont::PreferNoHinting);
      QVERIFY(font.styleStrategy() & QFont::NoAntialias);
    } else {
      QCOMPARE(font.family(), QString::fromLatin1(kelvora::look::kSimSunFamily));
    }
  }

  void a_system_with_simsun_draws_in_it_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<SongSource>("source");
    QTest::newRow("a Chinese Windows")
        << QStringList{"arial.ttf", "simsun.ttc", "msyh.ttc"} << SongSource::kSystemSimSun;
    QTest::newRow("in capitals") << QStringList{"SIMSUN.TTC"} << SongSource::kSystemSimSun;
    QTest::newRow("without SimSun")
        << QStringList{"arial.ttf", "simhei.ttf", "simsunb.ttf"} << SongSource::kCarried;
    QTest::newRow("no font folder") << QStringList{} << SongSource::kCarried;
  }
  void a_system_with_simsun_draws_in_it() {
    QFETCH(QStringList, files);
    QFETCH(SongSource, source);
    QCOMPARE(kelvora::look::ChooseSongSource(files), source);
  }

  void the_carried_face_starts_the_freetype_engine_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<SongSource>("source");
    QTest::addColumn<QByteArray>("started");
    QTest::newRow("none named") << QByteArray() << SongSource::kCarried
                                << QByteArray("windows:fontengine=freetype");
    QTest::newRow("windows") << QByteArray("windows") << SongSource::kCarried
                             << QByteArray("windows:fontengine=freetype");
    QTest::newRow("windows with options")
        << QByteArray("windows:dpiawareness=1") << SongSource::kCarried
        << QByteArray("windows:dpiawareness=1,fontengine=freetype");
    QTest::newRow("an engine named")
        << QByteArray("windows:fontengine=directwrite") << SongSource::kCarried
        << QByteArray("windows:fontengine=directwrite");
    QTest::newRow("offscreen") << QByteArray("offscreen") << SongSource::kCarried
                               << QByteArray("offscreen");
    QTest::newRow("SimSun in the system's engine")
        << QByteArray("windows") << SongSource::kSystemSimSun << QByteArray("windows");
  }
  void the_carried_face_starts_the_freetype_engine() {
    QFETCH(QByteArray, platform);
    QFETCH(SongSource, source);
    QFETCH(QByteArray, started);
    QCOMPARE(kelvora::look::PlatformForSongSource(platform, source), started);
  }
};

int main(int argc, char** argv) {
  // As the program starts: the face, and on Windows the font engine, are
  // chosen before the toolkit.
  kelvora::ui::FontWarmUp fonts;
  QApplication app(argc, argv);
  fonts.ApplyProgramFace();
  FigureLegibilityTest test;
  return kelvora::testing::EndAtOnce(QTest::qExec(&test, argc, argv));
}

#include "figure_legibility_test.moc"
