#include "resources/appearance.h"

#include <QPixmap>
#include <QStringList>

// The picture itself, as XPM: read by QPixmap directly, so showing it
// needs no image reader or format plugin.
#include "resources/kelvora.xpm"

namespace kelvora::look {
namespace {

QFont SongFont(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                    QStringLiteral("AR PL SungtiL GB"), QStringLiteral("AR PL UMing CN"),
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
