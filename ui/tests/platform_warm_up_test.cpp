// The display plugin loaded ahead of the toolkit: only where the toolkit is
// sure to take it, and then the very file it takes. Run in an X server.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QString>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform_warm_up.h"

namespace {

using kelvora::ui::PlatformWarmUp;

// Sets the environment's variables for one case, and puts back what was
// there when it ends.
class Environment {
 public:
  // A null value removes the variable, while "" leaves it set but empty. The old value is recorded
  // before either change, since the destructor has nothing else to restore from.
  void Set(const char* name, const char* value) {
    Keep(name);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    // Newest first, so that a name set twice ends with its oldest value: from ":0", setting ":9"
    // and then "" keeps ":0" and ":9", and the walk back puts ":9" and then ":0" in place.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Keep(const char* name) {
    const char* now = std::getenv(name);
    // Copied into a string, because a later setenv or unsetenv may invalidate the pointer getenv
    // returned. An unset variable is kept as nullopt, apart from an empty one.
    kept_.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// The files of the toolkit's X11 plugin that the process has mapped.
QSet<QString> MappedXcbPlugins() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  QSet<QString> files;
  if (!maps.open(QIODevice::ReadOnly)) return files;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    // The path is the last field of a line and the fields before it hold no slash, so the first
    // slash starts it. A library has a line for each mapped segment; the set folds them into one
    // entry.
    const qsizetype slash = line.indexOf('/');
    if (slash >= 0 && line.endsWith("/libqxcb.so")) {
      files << QFileInfo(QFile::decodeName(line.mid(slash))).canonicalFilePath();
    }
  }
  return files;
}

// A null pointer stands for an unset variable.
struct Case {
  const char* what;
  const char* display;
  const char* wayland;
  const char* sessionType;
  const char* platform;
  const char* pluginPath;
  bool loads;
};

TEST(PlatformWarmUp, LoadsAheadOnlyWhereTheToolkitTakesTheX11Plugin) {
  const Case cases[] = {
      {"an X display", ":9", nullptr, nullptr, nullptr, nullptr, true},
      {"the X11 platform named, with options", ":9", nullptr, "x11", "xcb:nograb", nullptr, true},
      {"no display", nullptr, nullptr, nullptr, nullptr, nullptr, false},
      {"an empty display", "", nullptr, nullptr, nullptr, nullptr, false},
      {"a Wayland display beside it", ":9", "wayland-0", nullptr, nullptr, nullptr, false},
      {"a Wayland session", ":9", nullptr, "wayland", nullptr, nullptr, false},
      {"another platform", ":9", nullptr, nullptr, "offscreen", nullptr, false},
      {"plugins from another folder", ":9", nullptr, nullptr, nullptr, "/elsewhere", false},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so the variables are back to their former values before the next
    // one starts.
    Environment env;
    env.Set("DISPLAY", c.display);
    env.Set("WAYLAND_DISPLAY", c.wayland);
    env.Set("XDG_SESSION_TYPE", c.sessionType);
    env.Set("QT_QPA_PLATFORM", c.platform);
    env.Set("QT_PLUGIN_PATH", c.pluginPath);
    env.Set("QT_QPA_PLATFORM_PLUGIN_PATH", nullptr);
    const QString plugin = PlatformWarmUp::ExpectedPlugin();
    EXPECT_EQ(!plugin.isEmpty(), c.loads) << c.what;
    if (c.loads) {
      EXPECT_TRUE(QFileInfo(plugin).isFile()) << c.what << ": " << plugin.toStdString();
    }
  }
}

TEST(PlatformWarmUp, TheToolkitTakesThePluginLoadedAheadAndNoSecondOne) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run in an X server (xvfb-run)";
  Environment env;
  env.Set("QT_QPA_PLATFORM", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("XDG_SESSION_TYPE", nullptr);
  const QString expected = QFileInfo(PlatformWarmUp::ExpectedPlugin()).canonicalFilePath();
  ASSERT_FALSE(expected.isEmpty());
  // Without this, a plugin mapped earlier in the process would pass the next check with no work
  // done by the warm-up.
  ASSERT_TRUE(MappedXcbPlugins().isEmpty());
  { PlatformWarmUp warmUp; }  // its thread done
  EXPECT_EQ(MappedXcbPlugins(), QSet<QString>{expected});

  int argc = 1;
  char name[] = "platform_warm_up_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  // A copy loaded from another path would add a second entry and break the equality.
  EXPECT_EQ(MappedXcbPlugins(), QSet<QString>{expected});
}

}  // namespace
