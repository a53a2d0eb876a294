// The plugin the window loads for its register: the register opened
// through the toolkit's SQL part.

#include <QObject>

#include "register/register_opener.h"

namespace kelvora::ledger {

class OpenerPlugin : public QObject, public RegisterOpener {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KELVORA_REGISTER_OPENER_IID)
  Q_INTERFACES(kelvora::ledger::RegisterOpener)

 public:
  std::unique_ptr<Register> Open(std::string_view connection, std::string& error,
                                 std::string* notice, const Waits& waits) override {
    return Register::Open(connection, error, notice, waits);
  }
};

}  // namespace kelvora::ledger

#include "opener_plugin.moc"
