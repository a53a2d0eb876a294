// The figures of the fields as the program draws them at 100 %: started as
// the program starts (its choice of face and, on Windows, of font engine),
// each digit drawn in a field's font black on white and binarised at half
// ink. Every two digits must differ in at least 3 pixels, and every digit
// must have a pixel of at least 75 % ink: a 3 that reads as an 8, or grey
// figures, fail.

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

#include "resources/appearance.h"
#include "ui/font_warm_up.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_finders.h"

using kelvora::ui::testing::EditOf;

namespace {

using kelvora::look::SongSource;

struct Digit {
  QImage ink;  // one byte a pixel: 0 paper, 255 full ink
  int darkest = 0;
};

Digit Draw(const QFont& font, QChar digit) {
  const QFontMetrics metrics(font);
  QImage page(metrics.maxWidth() + 4, metrics.height() + 4, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(2, 2 + metrics.ascent(), QString(digit));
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
      digits[i] = Draw(font, QChar(static_cast<char16_t>(u'0' + i)));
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

  void the_fields_draw_in_the_chosen_face() {
    const QFont font = EditOf(&*window_, kelvora::Field::TxtWireWg)->font();
    if (kelvora::look::CurrentSongSource() == SongSource::kCarried) {
      QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(kelvora::look::kSongFamily));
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
  return QTest::qExec(&test, argc, argv);
}

#include "figure_legibility_test.moc"
