// The plugins kelvora-quote loads when a run needs what they bring.

#include <QString>

#include "identity/program_plugins.h"
#include "quote/document_maker.h"
#include "quote/register_tool.h"

namespace kelvora::quote {
namespace {

// The plugin `file`'s object of the interface T, or nothing with the reason.
template <class T>
T* LoadPlugin(const QString& programFolder, const QString& file, std::string& reason) {
  QString path;
  QObject* plugin = identity::LoadProgramPlugin(
      programFolder, QStringLiteral(KELVORA_PLUGIN_FOLDER), file, path, reason);
  if (!plugin) return nullptr;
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
