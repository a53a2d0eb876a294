#pragma once

// The user's settings, the one place that opens them: the sender of the
// customer's document, which the window keeps and kelvora-quote reads, and
// the window's own choices (the language, the last folder).
//
// On Windows they are the registry (HKCU\Software\Kelvora\Kelvora). On
// other systems they are the file Kelvora/Kelvora.conf in the user's
// configuration folder (~/.config/), which is looked at before the
// toolkit's settings touch it: one that exists and is not a regular file (a
// FIFO, which would block the program, a device, a socket, a folder) or
// cannot be read is never opened, and the defaults are used. The toolkit
// reads and writes a copy of its bytes, and the file is written by the
// program's own writer (every byte checked, the old file kept on a
// failure) and read back. On Windows every write is checked and read back.
// A failure is kept as its reason and said once.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "document/customer_quotation.h"

namespace kelvora::document {

class SettingsStore {
 public:
  // The user's settings, where the toolkit puts them (QSettings::setPath
  // included, which the tests use).
  SettingsStore();

  // The sender kept in the settings (group "sender"); a name never entered
  // is the maker's name the program was built with. The defaults when the
  // settings cannot be read.
  Sender ReadSender();
  // Keeps the sender; false when it was not kept (the reason in failure()).
  bool WriteSender(const Sender& sender);

  // One text of the settings ("document/folder"), nothing when none is kept
  // or the settings cannot be read.
  std::optional<std::string> Text(std::string_view key);
  bool SetText(std::string_view key, std::string_view text);

  // Why the last read or write failed, as the user is told it
  // ("设置无法保存：REASON"); empty when it went well.
  const std::string& failure() const { return failure_; }
  // The first failure of this store, once: what the user is told; empty
  // when there was none or it was taken already.
  std::string TakeNotice();

 private:
  using Texts = std::vector<std::pair<QString, QString>>;
  // The texts of `keys` (nothing for a key without one), or nothing at all
  // when the settings cannot be read.
  std::optional<std::vector<std::optional<QString>>> Read(const QStringList& keys);
  bool Write(const Texts& texts);
  bool Fail(const std::string& reason);
  bool Succeed();

  QString file_;  // the settings file; empty where the settings are no file
  std::string failure_;
  std::string notice_;
  bool told_ = false;
};

}  // namespace kelvora::document
