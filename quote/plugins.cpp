// The plugins kelvora-quote loads when a run needs what they bring.

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include "quote/document_maker.h"
#include "quote/register_tool.h"

namespace kelvora::quote {
namespace {

// The plugin `file`'s object of the interface T, or nothing with the reason.
template <class T>
T* LoadPlugin(const QString& programFolder, const QString& file, std::string& reason) {
  // Beside the program where it was built, and in the Windows folder it
  // is installed in; in its own folder under the library folder where the
  // Linux program is installed.
  QString path = QDir(programFolder).filePath(file);
  if (!QFileInfo::exists(path)) {
    path = QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(KELVORA_PLUGIN_FOLDER "/") + file));
  }
  if (!QFileInfo::exists(path)) {
    reason = "缺少 " + file.toStdString();
    return nullptr;
  }
  QPluginLoader loader(path);
  QObject* plugin = loader.instance();
  if (!plugin) {
    reason = path.toStdString() + " 无法载入（" + loader.errorString().toStdString() + "）";
    return nullptr;
  }
  T* tool = qobject_cast<T*>(plugin);
  if (!tool) reason = path.toStdString() + " 不是 kelvora-quote 的插件";
  return tool;
}

}  // namespace

DocumentMaker* LoadDocumentMaker(const QString& programFolder, std::string& reason) {
  return LoadPlugin<DocumentMaker>(programFolder, QStringLiteral(KELVORA_DOCUMENT_PLUGIN), reason);
}

RegisterTool* LoadRegisterTool(const QString& programFolder, std::string& reason) {
  return LoadPlugin<RegisterTool>(programFolder, QStringLiteral(KELVORA_REGISTER_PLUGIN), reason);
}

}  // namespace kelvora::quote
