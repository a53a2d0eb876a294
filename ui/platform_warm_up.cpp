#include "ui/platform_warm_up.h"

#include <QByteArray>
#include <QFile>
#include <QLibraryInfo>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace kelvora::ui {

QString PlatformWarmUp::ExpectedPlugin() {
#if defined(__linux__)
  // The toolkit takes the X11 plugin for a display where no Wayland is
  // about, unless told otherwise; the plugins' folder is its own.
  if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      qgetenv("XDG_SESSION_TYPE") == "wayland" || qEnvironmentVariableIsSet("QT_PLUGIN_PATH") ||
      qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH")) {
    return {};
  }
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform.split(':').first() != "xcb") return {};
  return QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so");
#else
  return {};
#endif
}

PlatformWarmUp::PlatformWarmUp() {
#if defined(__linux__)
  const QByteArray file = QFile::encodeName(ExpectedPlugin());
  if (file.isEmpty()) return;
  // The toolkit's own loading then finds the plugin there; one that is
  // missing or will not load leaves it to say so, as it would.
  thread_ = std::jthread([file] { (void)dlopen(file.constData(), RTLD_LAZY | RTLD_LOCAL); });
#endif
}

}  // namespace kelvora::ui
