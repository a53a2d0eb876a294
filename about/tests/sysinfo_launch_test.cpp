// The system information button's lookup on Windows, end to end: the real
// registry names a stand-in viewer of ours, which the Qt process layer
// starts; with nothing named, the message is shown and nothing is started.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "about/qt_process_layer.h"

namespace kelvora::about {
namespace {

namespace fs = std::filesystem;

// The stand-in is built beside this test.
fs::path HelperPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / L"sysinfo_helper.exe";
}

fs::path Marker(const fs::path& program) {
  return fs::path(program.wstring() + L".started");
}

bool AppearsWithin(const fs::path& file, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class SysInfoLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 936u) << "run with LANG=zh_CN.UTF-8, that locale generated";
    ClearRegistry();
    // A folder with a Chinese name and a blank, as a user's install may have.
    folder_ = fs::temp_directory_path() / L"Kelvora \u7cfb\u7edf\u4fe1\u606f";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    ClearRegistry();
    fs::remove_all(folder_);
  }

  static void ClearRegistry() {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", L"PATH");
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Shared Tools Location",
                       L"MSINFO");
  }
  static void SetText(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  int Launch() {
    int messages = 0;
    sysinfo::StartSysInfo(*registry_, processes_, sysinfo::kPlatformHasRegistry,
                          [&messages] { ++messages; });
    return messages;
  }

  fs::path folder_;
  std::unique_ptr<sysinfo::Registry> registry_ = sysinfo::MakeSystemRegistry();
  QtProcessLayer processes_;
};

// Try 1 names the viewer itself; try 2 the folder that holds MSINFO32.EXE.
TEST_F(SysInfoLaunchTest, StartsTheViewerThatTheRegistryNames) {
  const struct {
    const wchar_t* program;
    const wchar_t* key;
    const wchar_t* value;
    bool namesTheFolder;
  } cases[] = {
      {L"viewer.exe", L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", L"PATH", false},
      {L"MSINFO32.EXE", L"SOFTWARE\\Microsoft\\Shared Tools Location", L"MSINFO", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.value).string());
    ClearRegistry();
    const fs::path viewer = folder_ / c.program;
    fs::copy_file(HelperPath(), viewer);
    SetText(c.key, c.value, c.namesTheFolder ? folder_.wstring() : viewer.wstring());
    EXPECT_EQ(Launch(), 0);
    EXPECT_TRUE(AppearsWithin(Marker(viewer), std::chrono::seconds(20)));
  }
}

TEST_F(SysInfoLaunchTest, NothingNamedShowsTheMessageOnce) {
  EXPECT_EQ(Launch(), 1);
  // A folder recorded without the viewer in it starts nothing either.
  SetText(L"SOFTWARE\\Microsoft\\Shared Tools Location", L"MSINFO", folder_.wstring());
  EXPECT_EQ(Launch(), 1);
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace kelvora::about
