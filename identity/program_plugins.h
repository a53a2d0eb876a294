#pragma once

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QString>
#include <string>

namespace kelvora::identity {

// The root object of the program's plugin `file`, or nothing with the
// reason. The plugin is looked for beside the program (`programFolder`:
// where it was built, and the Windows folder it is installed in), then in
// `installedFolder`, relative to the program's (where the Linux programs
// are installed, their plugins under the library folder). `path` is where
// it was found.
inline QObject* LoadProgramPlugin(const QString& programFolder, const QString& installedFolder,
                                  const QString& file, QString& path, std::string& reason) {
  path = QDir(programFolder).filePath(file);
  if (!QFileInfo::exists(path)) {
    path = QDir::cleanPath(QDir(programFolder).filePath(installedFolder + QLatin1Char('/') + file));
  }
  if (!QFileInfo::exists(path)) {
    reason = "缺少 " + file.toStdString();
    return nullptr;
  }
  QPluginLoader loader(path);
  QObject* plugin = loader.instance();
  if (!plugin) {
    reason = path.toStdString() + " 无法载入（" + loader.errorString().toStdString() + "）";
  }
  return plugin;
}

}  // namespace kelvora::identity
