#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <string_view>

namespace kelvora::look {

// The Song (Ming) style Simplified Chinese face the program carries within
// itself (AR PL SungtiL GB), registered at the first use of either face.
inline constexpr char kSongFamily[] = "AR PL SungtiL GB";

// The revision of the carried face (its 'head' table's fontRevision, as
// fontconfig reports it), or 0 if it cannot be read.
std::uint32_t CarriedSongFaceRevision();

// Says that the machine has the very face the program carries installed
// (same family, same revision): the windows then use the installed copy,
// which fontconfig has indexed already, instead of registering their own.
// Called before the first window, or never.
void UseInstalledSongFace();

// The Song face at 9 pt: a Chinese character 12 pixels square, a Latin one half as
// wide, in the program's own Song face; a character it lacks comes from
// whichever installed face the toolkit finds for it.
QFont DefaultFont();

// The title face: the Song face at 12 pt, bold.
QFont TitleFont();

// The application icon of both windows: 32 x 32 pixels in 16 colours.
QIcon AppIcon();
QPixmap AppIconPixmap();

}  // namespace kelvora::look
