/*
 * Supplies the registry backend that matches the platform, chosen at compile time behind the
 * Registry interface. On Windows the calls go to the ANSI registry functions and their result
 * codes are returned unchanged, so value text arrives in the system code page and AnsiToUtf8
 * converts it. Elsewhere every open reports a missing key, which sends callers down their ordinary
 * not-found path.
 */
#include "sysinfo/registry.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvora::sysinfo {
namespace {

#ifdef _WIN32

class WindowsRegistry : public Registry {
 public:
  long OpenKey(std::uint32_t root, std::string_view path, std::uint32_t access, Key& key) override {
    HKEY handle = nullptr;
    // A string_view need not end in a NUL, which the Windows call relies on, hence the copy.
    const std::string p(path);
    // The predefined roots are negative LONGs widened to a handle, as
    // HKEY_LOCAL_MACHINE is in <winreg.h>.
    const auto rootKey = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
    const LONG rc = RegOpenKeyExA(rootKey, p.c_str(), 0, access, &handle);
    key = reinterpret_cast<Key>(handle);
    return rc;
  }
  long QueryValue(Key key, std::string_view name, std::uint32_t& type, std::uint8_t* data,
                  std::uint32_t& size) override {
    const std::string n(name);
    DWORD t = 0;
    // The size goes in as the buffer's capacity and comes back as the data's size. It is copied
    // back even on failure, so a caller can see how much room was needed.
    DWORD s = size;
    const LONG rc = RegQueryValueExA(reinterpret_cast<HKEY>(key), n.c_str(), nullptr, &t, data, &s);
    type = t;
    size = s;
    return rc;
  }
  void CloseKey(Key key) override { RegCloseKey(reinterpret_cast<HKEY>(key)); }
  std::string AnsiToUtf8(std::string_view bytes) const override {
    // MultiByteToWideChar treats a length of zero as an error, so empty text returns early.
    if (bytes.empty()) return {};
    const int n = static_cast<int>(bytes.size());
    // There is no direct conversion between the two code pages, so the text passes through UTF-16.
    // Each conversion runs twice, first without an output buffer to learn the length, then to fill
    // a string of that length.
    const int wide = MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, w.data(), wide);
    const int utf8 = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(utf8), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), utf8, nullptr, nullptr);
    return out;
  }
};

#else

class EmptyRegistry : public Registry {
 public:
  long OpenKey(std::uint32_t, std::string_view, std::uint32_t, Key&) override {
    return kErrorFileNotFound;
  }
  long QueryValue(Key, std::string_view, std::uint32_t&, std::uint8_t*, std::uint32_t&) override {
    return kErrorFileNotFound;
  }
  void CloseKey(Key) override {}
};

#endif

}  // namespace

std::unique_ptr<Registry> MakeSystemRegistry() {
#ifdef _WIN32
  return std::make_unique<WindowsRegistry>();
#else
  return std::make_unique<EmptyRegistry>();
#endif
}

}  // namespace kelvora::sysinfo
