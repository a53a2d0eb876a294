#include "quote/document_maker.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include "quotation/qt_text.h"

namespace kelvora::quote {

DocumentMaker* LoadDocumentMaker(const QString& programFolder, std::string& reason) {
  const QString file = QStringLiteral(KELVORA_DOCUMENT_PLUGIN);
  // Beside the program where it was built, and in the Windows folder it
  // is installed in; in its own folder under the library folder where the
  // Linux program is installed.
  QString path = QDir(programFolder).filePath(file);
  if (!QFileInfo::exists(path)) {
    path = QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(KELVORA_DOCUMENT_PLUGIN_FOLDER "/") + file));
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
  auto* maker = qobject_cast<DocumentMaker*>(plugin);
  if (!maker) reason = path.toStdString() + " 不是 kelvora-quote 的插件";
  return maker;
}

}  // namespace kelvora::quote
