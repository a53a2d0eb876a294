#include "ui/font_warm_up.h"

#if KELVORA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <QApplication>

#ifdef _WIN32
#include <windows.h>

#include <QDir>
#endif

#include "resources/appearance.h"

namespace kelvora::ui {

namespace {

#if KELVORA_HAVE_FONTCONFIG
// Whether fontconfig lists a face of the carried family and revision.
bool CarriedFaceInstalled() {
  const std::uint32_t revision = look::CarriedSongFaceRevision();
  if (revision == 0) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(look::kSongFamily));
  FcObjectSet* objects = FcObjectSetBuild(FC_FONTVERSION, static_cast<char*>(nullptr));
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  bool found = false;
  for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
    int version = 0;
    found = FcPatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &version) == FcResultMatch &&
            static_cast<std::uint32_t>(version) == revision;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}
#endif

#ifdef _WIN32
// The font files of the system's font folder (%WINDIR%\Fonts).
QStringList SystemFontFiles() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return QDir(QString::fromWCharArray(folder, static_cast<int>(length)) + QStringLiteral("/Fonts"))
      .entryList(QDir::Files);
}
#endif

}  // namespace

FontWarmUp::FontWarmUp() {
#ifdef _WIN32
  // Chosen before the toolkit starts, since the face decides its font engine.
  const look::SongSource source = look::ChooseSongSource(SystemFontFiles());
  look::UseSongSource(source);
  qputenv("QT_QPA_PLATFORM", look::PlatformForSongSource(qgetenv("QT_QPA_PLATFORM"), source));
#endif
#if KELVORA_HAVE_FONTCONFIG
  // FcInit is thread-safe; when the toolkit calls it later it finds the
  // configuration already loaded.
  thread_ = std::jthread([this] {
    FcInit();
    faceInstalled_ = CarriedFaceInstalled();
  });
#endif
}

void FontWarmUp::ApplyProgramFace() {
  if (thread_.joinable()) thread_.join();
  if (faceInstalled_) look::UseInstalledSongFace();
  // The windows' face is the program's face: what a window does not set
  // itself (its menu bar, a tooltip, a message box) draws in it too, and no
  // second face is loaded for it.
  QApplication::setFont(look::DefaultFont());
}

}  // namespace kelvora::ui
