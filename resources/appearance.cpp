#include "resources/appearance.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QStringList>

// The picture itself, as XPM: read by QPixmap directly, so showing it
// needs no image reader or format plugin.
#include "resources/kelvora.xpm"
#include "resources/page_advice.h"

namespace kelvora::look {
namespace {

bool useInstalledFace = false;
SongSource songSource = SongSource::kCarried;

// A face the program carries, as the executable holds it: read in place,
// never copied, and without the read-ahead around each glyph drawn from it
// that a start with a cold cache would otherwise pay for.
QByteArray CarriedFile(const QString& path) {
  const QResource face(path);
  if (!face.isValid() || face.compressionAlgorithm() != QResource::NoCompression) return {};
  AdviseRandomAccess(face.data(), static_cast<std::size_t>(face.size()));
  return QByteArray::fromRawData(reinterpret_cast<const char*>(face.data()),
                                 static_cast<qsizetype>(face.size()));
}

QByteArray CarriedFace() {
  return CarriedFile(QStringLiteral(":/kelvora/song.ttf"));
}

bool Register(const QByteArray& face) {
  return !face.isEmpty() && QFontDatabase::addApplicationFontFromData(face) >= 0;
}

std::uint32_t BigEndian32(const QByteArray& data, qsizetype at) {
  if (at < 0 || at + 4 > data.size()) return 0;
  std::uint32_t value = 0;
  for (qsizetype i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  }
  return value;
}

// Registers, once, the labels face, and the carried Song face unless the
// installed one is the same: registering makes fontconfig index the face
// anew, which reads more of it than drawing the window does (the labels
// face is small enough to be read whole).
void RegisterSongFace() {
  static const bool registered = [] {
    const bool labels = Register(CarriedFile(QStringLiteral(":/kelvora/labels.ttf")));
    return (useInstalledFace || Register(CarriedFace())) && labels;
  }();
  (void)registered;
}

QFont SongFont(int pixelSize) {
  if (songSource == SongSource::kSystemSimSun) {
    // The system's engine draws SimSun from its own strikes at these sizes,
    // as every other program on the machine shows it.
    QFont font(QString::fromLatin1(kSimSunFamily));
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::Serif);
    return font;
  }
  RegisterSongFace();
  // The faces the program carries, and they alone: a character neither has
  // is found by the toolkit's own fallback, which looks for a face only when
  // such a character is drawn.
  QFont font;
  font.setFamilies({QString::fromLatin1(kLabelFamily), QString::fromLatin1(kSongFamily)});
  // Pixel sizes rather than points: the layout is designed for 96 dots per
  // inch, where 9 pt is 12 pixels and 12 pt is 16.
  font.setPixelSize(pixelSize);
  font.setStyleHint(QFont::Serif);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

SongSource ChooseSongSource(const QStringList& systemFontFiles) {
  return systemFontFiles.contains(QStringLiteral("simsun.ttc"), Qt::CaseInsensitive)
             ? SongSource::kSystemSimSun
             : SongSource::kCarried;
}

void UseSongSource(SongSource source) {
  songSource = source;
}

SongSource CurrentSongSource() {
  return songSource;
}

QByteArray PlatformForSongSource(const QByteArray& platform, SongSource source) {
  if (source != SongSource::kCarried) return platform;
  if (platform.isEmpty() || platform == "windows") return "windows:fontengine=freetype";
  if (platform.startsWith("windows:") && !platform.contains("fontengine=")) {
    return platform + ",fontengine=freetype";
  }
  return platform;
}

std::uint32_t CarriedSongFaceRevision() {
  // A TrueType file: a table directory of 16-byte records after a 12-byte
  // header, each tag, checksum, offset, length; fontRevision is the second
  // 32-bit field of the 'head' table.
  const QByteArray data = CarriedFace();
  const std::uint32_t tables = BigEndian32(data, 4) >> 16;
  for (std::uint32_t i = 0; i < tables; ++i) {
    const qsizetype record = 12 + 16 * static_cast<qsizetype>(i);
    if (BigEndian32(data, record) == 0x68656164) {  // 'head'
      return BigEndian32(data, static_cast<qsizetype>(BigEndian32(data, record + 8)) + 4);
    }
  }
  return 0;
}

void UseInstalledSongFace() {
  useInstalledFace = true;
}

bool FigureFaceUsed() {
  // Its pictures are of 12 device pixels: at another scale the Song face's
  // own outlines draw better.
  return songSource == SongSource::kCarried && qGuiApp && qGuiApp->devicePixelRatio() == 1.0;
}

QFont DefaultFont() {
  QFont font = SongFont(12);
  if (songSource != SongSource::kCarried) return font;
  font.setStyleStrategy(QFont::NoAntialias);
  if (FigureFaceUsed()) {
    static const bool registered = Register(CarriedFile(QStringLiteral(":/kelvora/figures.ttf")));
    if (registered) {
      font.setFamilies(QStringList{QString::fromLatin1(kFigureFamily)} << font.families());
    }
  }
  return font;
}

QPixmap AppIconPixmap() {
  return QPixmap(kelvora_icon);
}

QIcon AppIcon() {
  return QIcon(AppIconPixmap());
}

namespace {

// The faces the document falls back on before the toolkit's own fallback:
// on Windows the system's Chinese faces, in the order a Chinese Windows
// has them; elsewhere none, the toolkit asking fontconfig.
QStringList FallbackFamilies() {
#ifdef _WIN32
  return {QStringLiteral("SimSun"), QStringLiteral("MingLiU"), QStringLiteral("PMingLiU"),
          QStringLiteral("Microsoft YaHei")};
#else
  return {};
#endif
}

void RegisterDocumentFaces() {
  RegisterSongFace();
  // Every face, whether or not one of them registers.
  static const bool registered = [] {
    const bool regular = Register(CarriedFile(QStringLiteral(":/kelvora/DejaVuSerif.ttf")));
    const bool boldFace = Register(CarriedFile(QStringLiteral(":/kelvora/DejaVuSerif-Bold.ttf")));
    const bool hei = Register(CarriedFile(QStringLiteral(":/kelvora/hei.ttf")));
    return regular && boldFace && hei;
  }();
  (void)registered;
}

}  // namespace

QFont DocumentFont(qreal points, bool bold) {
  RegisterDocumentFaces();
  QFont font;
  font.setFamilies(QStringList{QString::fromLatin1(kLatinFamily), QString::fromLatin1(kSongFamily)}
                   << FallbackFamilies());
  font.setPointSizeF(points);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont DocumentHeiFont(qreal points) {
  RegisterDocumentFaces();
  QFont font;
  font.setFamilies(QStringList{QString::fromLatin1(kHeiFamily), QString::fromLatin1(kSongFamily)}
                   << FallbackFamilies());
  font.setPointSizeF(points);
  // Its own weight: asked for bold, the toolkit would thicken it further.
  font.setWeight(QFont::Normal);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont TitleFont() {
  QFont font = SongFont(16);
  font.setWeight(QFont::Bold);
  // The title is the program's own text, all of it in the labels face: the
  // face alone, since a second family would make the toolkit look up the
  // system's fallback faces for it at once rather than when a character
  // is missing.
  // Nor any other face merged in: then the toolkit measures and draws the
  // title with one font engine, where it would make one for its Chinese
  // text and a second for the text's metrics.
  if (songSource == SongSource::kCarried) {
    font.setFamilies({QString::fromLatin1(kLabelFamily)});
    font.setStyleStrategy(QFont::NoFontMerging);
  }
  return font;
}

}  // namespace kelvora::look
