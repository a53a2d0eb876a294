#pragma once

// A small layer over the system registry, as the system information
// launcher needs it: open a key under a root, read one value's type and
// bytes into the caller's buffer, close the key. On Windows it is the
// registry itself; elsewhere there is no registry and every key is missing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelvora::sysinfo {

inline constexpr std::uint32_t kHkeyLocalMachine = 0x80000002u;
// Keys are opened for reading only (KEY_READ: read control, query value,
// enumerate subkeys, notify). Asking for write rights as well would make
// Windows refuse the HKEY_LOCAL_MACHINE\SOFTWARE keys to every user who is
// not an administrator, and the lookup only reads.
inline constexpr std::uint32_t kKeyAccess = 0x20019u;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegDword = 4;

inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorMoreData = 234;

class Registry {
 public:
  using Key = std::uintptr_t;

  virtual ~Registry() = default;
  // 0 on success, with `key` set.
  virtual long OpenKey(std::uint32_t root, std::string_view path, std::uint32_t access,
                       Key& key) = 0;
  // Reads the value into data[0..size): size holds the buffer's size on
  // entry and the data's size on return. 0 on success; kErrorMoreData
  // when the data does not fit.
  virtual long QueryValue(Key key, std::string_view name, std::uint32_t& type, std::uint8_t* data,
                          std::uint32_t& size) = 0;
  virtual void CloseKey(Key key) = 0;

  // The text of value bytes, which the registry holds in the system's ANSI
  // code page, as UTF-8.
  virtual std::string AnsiToUtf8(std::string_view bytes) const { return std::string(bytes); }
};

#ifdef _WIN32
inline constexpr bool kPlatformHasRegistry = true;
#else
inline constexpr bool kPlatformHasRegistry = false;
#endif

// The platform's registry: Windows' own, or an empty one.
std::unique_ptr<Registry> MakeSystemRegistry();

}  // namespace kelvora::sysinfo
