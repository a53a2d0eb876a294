// The plugin that kelvora-quote loads for the register: its commands and
// what a run records, with the toolkit's SQL part they need.

#include <QObject>

#include "quote/register_commands.h"

namespace kelvora::quote {

class RegisterPlugin : public QObject, public RegisterCommands {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KELVORA_REGISTER_TOOL_IID)
  Q_INTERFACES(kelvora::quote::RegisterTool)
};

}  // namespace kelvora::quote

#include "register_plugin.moc"
