#include "resources/appearance.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QPixmap>
#include <QResource>
#include <QStringList>

// The picture itself, as XPM: read by QPixmap directly, so showing it
// needs no image reader or format plugin.
#include "resources/kelvora.xpm"

namespace kelvora::look {
namespace {

// Registers the face the program carries, once. Its data stays where the
// executable holds it: no copy, and only the pages it reads are loaded.
void RegisterSongFace() {
  static const bool registered = [] {
    const QResource face(QStringLiteral(":/kelvora/song.ttf"));
    if (!face.isValid() || face.compressionAlgorithm() != QResource::NoCompression) return false;
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(face.data()),
                                                    static_cast<qsizetype>(face.size()));
    return QFontDatabase::addApplicationFontFromData(data) >= 0;
  }();
  (void)registered;
}

QFont SongFont(int pixelSize) {
  RegisterSongFace();
  QFont font;
  // The face the program carries first; the others stand in for characters
  // it lacks.
  font.setFamilies({QString::fromLatin1(kSongFamily), QStringLiteral("SimSun"),
                    QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
  // Pixel sizes rather than points: the layout is designed for 96 dots per
  // inch, where 9 pt is 12 pixels and 12 pt is 16.
  font.setPixelSize(pixelSize);
  font.setStyleHint(QFont::Serif);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

QFont DefaultFont() {
  return SongFont(12);
}

QPixmap AppIconPixmap() {
  return QPixmap(kelvora_icon);
}

QIcon AppIcon() {
  return QIcon(AppIconPixmap());
}

QFont TitleFont() {
  QFont font = SongFont(16);
  font.setWeight(QFont::Bold);
  return font;
}

}  // namespace kelvora::look
