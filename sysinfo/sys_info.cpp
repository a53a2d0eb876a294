/*
 * Finds a system information viewer and starts it, or reports that none is available. StartSysInfo
 * works through its sources in order and reads the registry through GetKeyValue, which closes any
 * key it opened before returning. A source that yields a usable entry settles the outcome even
 * when the start fails; only a source that yields nothing passes control to the next.
 */
#include "sysinfo/sys_info.h"

#include <array>
#include <cstring>
#include <exception>

namespace kelvora::sysinfo {

bool GetKeyValue(Registry& registry, std::uint32_t keyRoot, std::string_view keyName,
                 std::string_view subKeyRef, std::string& keyVal) {
  Registry::Key key = 0;
  bool opened = false;
  // Shared exit for failures: the flag keeps CloseKey from being called on a key that never
  // opened.
  auto fail = [&] {
    keyVal.clear();
    if (opened) registry.CloseKey(key);
    return false;
  };
  if (registry.OpenKey(keyRoot, keyName, kKeyAccess, key) != kErrorSuccess) return fail();
  opened = true;

  std::array<std::uint8_t, 1024> buffer{};
  std::uint32_t size = buffer.size();
  std::uint32_t type = 0;
  if (registry.QueryValue(key, subKeyRef, type, buffer.data(), size) != kErrorSuccess ||
      size > buffer.size()) {
    return fail();
  }

  std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), size);
  // Only one trailing NUL is dropped, and text stored without one keeps its last character.
  if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (type == kRegSz) {
    keyVal = registry.AnsiToUtf8(bytes);
  } else if (type == kRegDword) {
    std::uint32_t raw = 0;
    // The bytes are stored lowest first, so the loop starts at the highest. For 10 02 00 00, raw
    // goes 0, 0, 2, then 0x210, which is 528.
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | buffer[static_cast<std::size_t>(i)];
    keyVal = std::to_string(static_cast<std::int32_t>(raw));
  }
  registry.CloseKey(key);
  return true;
}

void StartSysInfo(Registry& registry, ProcessLayer& processes, bool platformHasRegistry,
                  const std::function<void()>& showUnavailable) {
  // Any error on the way ends in the message.
  try {
    std::string keyVal;
    if (GetKeyValue(registry, kHkeyLocalMachine, kSysInfoKey, kSysInfoValue, keyVal)) {
      // A value that was read is final: if it does not start, the message appears and the recorded
      // folder is not tried.
      if (!processes.StartDetached(keyVal)) showUnavailable();
      return;
    }
    if (GetKeyValue(registry, kHkeyLocalMachine, kSysInfoLocationKey, kSysInfoLocationValue,
                    keyVal)) {
      const std::string path = keyVal + std::string(kSysInfoProgram);
      // A missing file falls through to the steps below, whereas a file that exists but does not
      // start ends in the message here.
      if (processes.IsNormalFile(path)) {
        if (!processes.StartDetached(path)) showUnavailable();
        return;
      }
    }
    if (!platformHasRegistry) {
      for (const std::string_view name : kDesktopSysInfoPrograms) {
        const std::string path = processes.FindOnPath(std::string(name));
        // Unlike the registry entries, a viewer that is found but does not start lets the loop go
        // on to the next name.
        if (!path.empty() && processes.StartDetached(path)) return;
      }
    }
  } catch (const std::exception&) {
  }
  showUnavailable();
}

}  // namespace kelvora::sysinfo
