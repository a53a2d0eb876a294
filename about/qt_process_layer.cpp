/*
 * Answers the process layer's three questions with Qt calls, converting UTF-8 strings on the way
 * in and out.
 */
#include "about/qt_process_layer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kelvora::about {

bool QtProcessLayer::StartDetached(const std::string& path) {
  if (path.empty()) return false;
  return QProcess::startDetached(QString::fromStdString(path), {});
}

bool QtProcessLayer::IsNormalFile(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  // A folder or a hidden file does not count.
  return info.exists() && info.isFile() && !info.isHidden();
}

// Gives an empty string when nothing executable is found.
std::string QtProcessLayer::FindOnPath(const std::string& name) {
  return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
}

}  // namespace kelvora::about
