#pragma once

#include <QByteArray>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>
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

// Where the windows' Song face comes from: the face the program carries, or
// the system's own SimSun (宋体), whose hand-made strikes at 12 and 16 pixels
// are what the window was laid out for.
enum class SongSource { kCarried, kSystemSimSun };
inline constexpr char kSimSunFamily[] = "SimSun";

// The source for a system whose font folder holds `systemFontFiles` (file
// names, in any case): SimSun where simsun.ttc is among them, the carried
// face otherwise. Only Windows asks; elsewhere the carried face is used.
SongSource ChooseSongSource(const QStringList& systemFontFiles);

// Says which face the windows use. Called before the first window, or never
// (the carried face).
void UseSongSource(SongSource source);
SongSource CurrentSongSource();

// The platform for the toolkit to start on Windows (the QT_QPA_PLATFORM
// value), given the one the environment names: the carried face is drawn by
// the toolkit's FreeType engine there, as on Linux, since the system's
// engines draw it either grey (DirectWrite) or from its own coarse strikes
// (GDI). Another platform, or a font engine already named, is kept.
QByteArray PlatformForSongSource(const QByteArray& platform, SongSource source);

// The figure face the program carries beside the Song face: the few
// characters that the carried Song face draws ambiguously at 12 pixels
// without hinting (its ￥ loses its bars and reads as a Y, its 1 is the l,
// its 4 runs into the next figure), pictured pixel for pixel in
// resources/figures.txt, with the Song face's metrics.
inline constexpr char kFigureFamily[] = "Kelvora Figures";

// The labels face the program carries beside the Song face: the Song face
// itself, cut to the characters of the main window's own texts. Where the
// carried Song face is used, the windows' fonts name it before the Song
// face: those texts come from its few pages, the same outlines as the Song
// face's, and the Song face is read only for characters it lacks.
inline constexpr char kLabelFamily[] = "Kelvora Labels";

// The Song face at 9 pt: a Chinese character 12 pixels square, a Latin one half as
// wide, in the chosen Song face; a character it lacks comes from whichever
// installed face the toolkit finds for it. The carried face is drawn from
// its outlines, neither hinted nor antialiased: every stroke a full pixel of
// ink, and each figure keeps its own shape (hinting closes the 3 into a 9,
// greys make 3 and 8 alike); where it draws at 100 % (every screen at a
// device pixel ratio of 1), the characters of the figure face come from
// that face, before the Song face.
QFont DefaultFont();
// Whether DefaultFont draws those characters from the figure face.
bool FigureFaceUsed();

// The title face: the Song face at 12 pt, bold (where the carried face is
// used, the labels face alone, which has the title's characters).
QFont TitleFont();

// The Latin face the program carries for the customer's quotation (DejaVu
// Serif, regular and bold).
inline constexpr char kLatinFamily[] = "DejaVu Serif";

// The Hei face the program carries for the Chinese of the customer's
// quotation's headings and labels (WenQuanYi Micro Hei, cut to the Song
// face's characters): the Song face has no bold, and one made up by
// thickening reads as regular beside the bold Latin face.
inline constexpr char kHeiFamily[] = "WenQuanYi Micro Hei";

// The face of the customer's quotation, in points: Latin letters and figures
// from the Latin face, Chinese from the carried Song face; a character
// neither has from the faces of the machine (on Windows SimSun, MingLiU,
// PMingLiU and Microsoft YaHei first, elsewhere whatever fontconfig finds).
// Each face drawn is embedded in the document.
QFont DocumentFont(qreal points, bool bold = false);

// The face of the Chinese in a bold text of the document: the carried Hei
// face at its own weight, then the faces DocumentFont falls back on.
QFont DocumentHeiFont(qreal points);

// The application icon of both windows: 32 x 32 pixels in 16 colours.
QIcon AppIcon();
QPixmap AppIconPixmap();

}  // namespace kelvora::look
