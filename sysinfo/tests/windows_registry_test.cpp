// The Windows backend against the real registry: the fixture writes values
// under a key of its own in HKEY_LOCAL_MACHINE\SOFTWARE with advapi32, in
// forms that `reg add` cannot write (a text without its NUL), and the lookup
// reads them back through GetKeyValue.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysinfo/sys_info.h"

namespace kelvora::sysinfo {
namespace {

constexpr const char* kTestKey = "SOFTWARE\\Kelvora Tests\\Registry";

class WindowsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey);
  }

  void Bytes(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  // Text with its terminating NUL, or without one.
  void Text(const char* name, const std::string& text, bool withNul = true) {
    Bytes(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + (withNul ? 1 : 0)));
  }
  void Dword(const char* name, DWORD value) { Bytes(name, REG_DWORD, &value, sizeof value); }

  bool Read(const char* name, std::string& keyVal) {
    return GetKeyValue(*registry_, kHkeyLocalMachine, kTestKey, name, keyVal);
  }

  HKEY key_ = nullptr;
  std::unique_ptr<Registry> registry_ = MakeSystemRegistry();
};

TEST_F(WindowsRegistryTest, ReadsTextAndNumbers) {
  Text("with NUL", "C:\\Tools\\msinfo");
  Text("without NUL", "C:\\Bare", false);
  Text("empty", "");
  Dword("261", 261);
  Dword("zero", 0);
  Dword("minus one", 0xFFFFFFFFu);
  Dword("lowest", 0x80000000u);
  Text("1023", std::string(1023, 'x'));
  const struct {
    const char* name;
    std::string keyVal;
  } cases[] = {
      {"with NUL", "C:\\Tools\\msinfo"},
      {"without NUL", "C:\\Bare"},
      {"empty", ""},
      {"261", "261"},
      {"zero", "0"},
      {"minus one", "-1"},
      {"lowest", "-2147483648"},
      {"1023", std::string(1023, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string keyVal = "before";
    EXPECT_TRUE(Read(c.name, keyVal));
    EXPECT_EQ(keyVal, c.keyVal);
  }
}

TEST_F(WindowsRegistryTest, ExpandableTextIsNeitherExpandedNorTaken) {
  const std::string text = "%SystemRoot%\\system32";
  Bytes("expand", REG_EXPAND_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
  // The backend hands the bytes over as stored...
  Registry::Key key = 0;
  ASSERT_EQ(registry_->OpenKey(kHkeyLocalMachine, kTestKey, kKeyAccess, key), kErrorSuccess);
  std::uint8_t buffer[64] = {};
  std::uint32_t size = sizeof buffer;
  std::uint32_t type = 0;
  ASSERT_EQ(registry_->QueryValue(key, "expand", type, buffer, size), kErrorSuccess);
  registry_->CloseKey(key);
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_EXPAND_SZ));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer)), text);
  // ...and the lookup, which takes only REG_SZ and REG_DWORD, leaves the
  // text as it was.
  std::string keyVal = "before";
  EXPECT_TRUE(Read("expand", keyVal));
  EXPECT_EQ(keyVal, "before");
}

TEST_F(WindowsRegistryTest, WhatDoesNotFitOrIsMissingIsNotRead) {
  Text("1024", std::string(1024, 'x'));
  std::string keyVal = "before";
  EXPECT_FALSE(Read("1024", keyVal));
  EXPECT_EQ(keyVal, "");
  keyVal = "before";
  EXPECT_FALSE(Read("no such value", keyVal));
  EXPECT_EQ(keyVal, "");
  keyVal = "before";
  EXPECT_FALSE(GetKeyValue(*registry_, kHkeyLocalMachine, "SOFTWARE\\Kelvora Tests\\Nothing",
                           "PATH", keyVal));
  EXPECT_EQ(keyVal, "");
}

// The registry keeps text in the ANSI code page; on a Chinese system that is
// 936, and a folder named in Chinese arrives as UTF-8.
TEST_F(WindowsRegistryTest, ChineseFolderUnderCodePage936) {
  ASSERT_EQ(GetACP(), 936u) << "run with LANG=zh_CN.UTF-8, that locale generated";
  const std::wstring folder = L"C:\\\u7cfb\u7edf\u5de5\u5177";  // C:\系统工具
  ASSERT_EQ(
      RegSetValueExW(key_, L"folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
      ERROR_SUCCESS);
  std::string keyVal;
  EXPECT_TRUE(Read("folder", keyVal));
  EXPECT_EQ(keyVal, "C:\\\xe7\xb3\xbb\xe7\xbb\x9f\xe5\xb7\xa5\xe5\x85\xb7");
}

}  // namespace
}  // namespace kelvora::sysinfo
