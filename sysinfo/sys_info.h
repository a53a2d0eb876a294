#pragma once

// The system information launcher of the about box: where the registry
// records the system information viewer, start it; otherwise say that
// system information is not available.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "sysinfo/registry.h"

namespace kelvora::sysinfo {

// Starting programs and testing files, as the launcher needs them.
class ProcessLayer {
 public:
  virtual ~ProcessLayer() = default;
  // Starts the program at `path` without waiting for it: the path is the
  // program itself, never a command line for a shell or a search of its
  // blanks. False when nothing was started.
  virtual bool StartDetached(const std::string& path) = 0;
  // True when the path names an existing, normal file: not a folder, not a
  // hidden file.
  virtual bool IsNormalFile(const std::string& path) = 0;
  // The full path of a program found on the search path, or empty.
  virtual std::string FindOnPath(const std::string& name) = 0;
};

inline constexpr std::string_view kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr std::string_view kSysInfoValue = "PATH";
inline constexpr std::string_view kSysInfoLocationKey =
    "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr std::string_view kSysInfoLocationValue = "MSINFO";
inline constexpr std::string_view kSysInfoProgram = "\\MSINFO32.EXE";
inline constexpr std::string_view kSysInfoUnavailable = "此时系统信息不可用";

// Reads one registry value as text into keyVal: a REG_SZ as its text
// (without the terminating NUL), a REG_DWORD as the decimal of its signed
// 32-bit number; a value of another type leaves keyVal as it was. The data
// goes through a 1024-byte buffer: longer data counts as not read. On
// failure keyVal becomes empty and the result is false.
// Examples: 05 01 00 00 -> "261", 00 00 00 80 -> "-2147483648".
bool GetKeyValue(Registry& registry, std::uint32_t keyRoot, std::string_view keyName,
                 std::string_view subKeyRef, std::string& keyVal);

// The viewers that a Linux desktop ships, tried in this order where the
// registry leads nowhere.
inline constexpr std::array<std::string_view, 4> kDesktopSysInfoPrograms{
    "hardinfo2", "hardinfo", "kinfocenter", "gnome-system-monitor"};

// Looks the viewer up and starts it: the path recorded in the registry
// (try 1), else the recorded folder with MSINFO32.EXE (try 2), else, where
// there is no registry, the first desktop viewer found on the search path.
// When none can be started, calls showUnavailable once.
void StartSysInfo(Registry& registry, ProcessLayer& processes, bool platformHasRegistry,
                  const std::function<void()>& showUnavailable);

}  // namespace kelvora::sysinfo
