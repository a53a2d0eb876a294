/*
 * Exercises the launcher and the value reader without touching a real registry or starting a
 * program. FakeRegistry serves keys from memory and FakeProcesses decides which paths exist, start
 * or are on the search path. The launcher tests fill both fakes and go through Launch, which
 * gathers the programs started and the messages shown and checks that each opened key was closed.
 * The GetKeyValue tests call the reader directly and look at both its result and the text it
 * leaves behind.
 */
#include "sysinfo/sys_info.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace kelvora::sysinfo {
namespace {

struct Value {
  std::uint32_t type;
  std::vector<std::uint8_t> data;
};

// Builds a text value as the registry usually stores it, with the terminating NUL counted in the
// data. Cases that need text without one build a Value by hand.
Value Text(std::string_view s) {
  Value v{kRegSz, std::vector<std::uint8_t>(s.begin(), s.end())};
  v.data.push_back(0);
  return v;
}

// A registry in memory: keys by path, values by name, and a log of what the
// launcher opened and closed.
class FakeRegistry : public Registry {
 public:
  std::map<std::string, std::map<std::string, Value>> keys;
  // Holds each path asked for, including those that turn out to be missing, so it shows which
  // sources were consulted and in what order.
  std::vector<std::string> opened;
  // Number of keys currently open: OpenKey raises it on success only and CloseKey lowers it, so a
  // balanced run ends at 0.
  int open = 0;

  long OpenKey(std::uint32_t root, std::string_view path, std::uint32_t access, Key& key) override {
    EXPECT_EQ(root, kHkeyLocalMachine);
    EXPECT_EQ(access, 0x20019u) << "keys are opened read-only (KEY_READ)";
    opened.emplace_back(path);
    const auto it = keys.find(std::string(path));
    if (it == keys.end()) return kErrorFileNotFound;
    // The handle is the address of the key's own value map. Map elements do not move when others
    // are added, so it stays usable until that key is erased.
    key = reinterpret_cast<Key>(&it->second);
    ++open;
    return kErrorSuccess;
  }
  long QueryValue(Key key, std::string_view name, std::uint32_t& type, std::uint8_t* data,
                  std::uint32_t& size) override {
    const auto& values = *reinterpret_cast<std::map<std::string, Value>*>(key);
    const auto it = values.find(std::string(name));
    if (it == values.end()) return kErrorFileNotFound;
    type = it->second.type;
    const auto needed = static_cast<std::uint32_t>(it->second.data.size());
    // Mirrors the Windows contract for a short buffer: the needed size is reported and no data is
    // copied.
    if (needed > size) {
      size = needed;
      return kErrorMoreData;
    }
    std::copy(it->second.data.begin(), it->second.data.end(), data);
    size = needed;
    return kErrorSuccess;
  }
  void CloseKey(Key) override { --open; }
};

// The three tables are independent, so a test can describe a file that exists but does not start,
// or a program that is on the search path only. A path missing from programs fails to start, the
// empty path included.
class FakeProcesses : public ProcessLayer {
 public:
  std::set<std::string> programs;  // paths that start
  std::set<std::string> files;     // normal files
  std::map<std::string, std::string> onPath;
  std::vector<std::string> started;

  bool StartDetached(const std::string& path) override {
    if (!programs.count(path)) return false;
    started.push_back(path);
    return true;
  }
  bool IsNormalFile(const std::string& path) override { return files.count(path) > 0; }
  std::string FindOnPath(const std::string& name) override {
    const auto it = onPath.find(name);
    return it == onPath.end() ? std::string() : it->second;
  }
};

const std::string kTry1(kSysInfoKey);
const std::string kTry2(kSysInfoLocationKey);

struct LaunchResult {
  std::vector<std::string> started;
  int messages = 0;
};

// Runs the launcher once and collects what it did. The started list is copied from processes,
// which keeps adding to it, so a second run with the same object would also show the earlier
// starts.
LaunchResult Launch(FakeRegistry& registry, FakeProcesses& processes, bool hasRegistry = true) {
  LaunchResult run;
  StartSysInfo(registry, processes, hasRegistry, [&run] { ++run.messages; });
  run.started = processes.started;
  EXPECT_EQ(registry.open, 0) << "a key was left open";
  return run;
}

TEST(StartSysInfo, TryOneValidStartsTheViewerAndSkipsTryTwo) {
  FakeRegistry registry;
  FakeProcesses processes;
  registry.keys[kTry1]["PATH"] = Text("C:\\Program Files\\Common Files\\msinfo32.exe");
  processes.programs = {"C:\\Program Files\\Common Files\\msinfo32.exe"};
  const LaunchResult run = Launch(registry, processes);
  EXPECT_EQ(run.started, std::vector<std::string>{"C:\\Program Files\\Common Files\\msinfo32.exe"});
  EXPECT_EQ(run.messages, 0);
  // Only the first key may have been opened; a lookup of the second would add its path to the log.
  EXPECT_EQ(registry.opened, std::vector<std::string>{kTry1});
}

TEST(StartSysInfo, TryOneMissingUsesTheFolderOfTryTwo) {
  FakeRegistry registry;
  FakeProcesses processes;
  // The first key is absent, so its open fails and the launcher joins this folder with
  // \MSINFO32.EXE to get the path expected below.
  registry.keys[kTry2]["MSINFO"] = Text("C:\\Tools");
  processes.files = {"C:\\Tools\\MSINFO32.EXE"};
  processes.programs = {"C:\\Tools\\MSINFO32.EXE"};
  const LaunchResult run = Launch(registry, processes);
  EXPECT_EQ(run.started, std::vector<std::string>{"C:\\Tools\\MSINFO32.EXE"});
  EXPECT_EQ(run.messages, 0);
}

TEST(StartSysInfo, FailuresEndInOneMessage) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Value>> try1, try2;
    std::vector<std::string> files;
  } const cases[] = {
      {"folder of try 2 lacks the viewer", {}, {{"MSINFO", Text("C:\\Tools")}}, {}},
      {"try 1 points at nothing, try 2 not consulted",
       {{"PATH", Text("C:\\gone.exe")}},
       {{"MSINFO", Text("C:\\Tools")}},
       {"C:\\Tools\\MSINFO32.EXE"}},
      {"empty try 1", {{"PATH", Text("")}}, {}, {}},
      {"no entry at all", {}, {}, {}},
      {"try 1 of another type", {{"PATH", Value{3, {1, 2, 3}}}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRegistry registry;
    FakeProcesses processes;
    // An empty list creates no key at all, so the open itself fails, which differs from a key that
    // exists without the value.
    for (const auto& [name, value] : c.try1) registry.keys[kTry1][name] = value;
    for (const auto& [name, value] : c.try2) registry.keys[kTry2][name] = value;
    processes.files.insert(c.files.begin(), c.files.end());
    // Each listed file can also be started. In the case where the first entry points at nothing,
    // the second source would therefore succeed if it were consulted, and the test would notice.
    processes.programs.insert(c.files.begin(), c.files.end());
    const LaunchResult run = Launch(registry, processes);
    EXPECT_TRUE(run.started.empty());
    EXPECT_EQ(run.messages, 1);
    // Whenever the first key holds a value that can be read, even an empty one or one of another
    // type, the launcher must stop there and leave the second key unopened.
    if (!c.try1.empty()) {
      EXPECT_EQ(registry.opened, std::vector<std::string>{kTry1});
    }
  }
}

TEST(StartSysInfo, WithoutARegistryTriesTheDesktopViewers) {
  FakeRegistry registry;
  FakeProcesses processes;
  // This is the third name in the launcher's list. The two before it are not on the search path,
  // so the test also shows that misses are skipped.
  processes.onPath["kinfocenter"] = "/usr/bin/kinfocenter";
  processes.programs = {"/usr/bin/kinfocenter"};
  LaunchResult run = Launch(registry, processes, /*hasRegistry=*/false);
  EXPECT_EQ(run.started, std::vector<std::string>{"/usr/bin/kinfocenter"});
  EXPECT_EQ(run.messages, 0);

  // With no program on the search path, every name is looked up in vain and the single message
  // follows.
  FakeProcesses none;
  run = Launch(registry, none, /*hasRegistry=*/false);
  EXPECT_EQ(run.messages, 1);
}

// The two longest texts mark the edge of the 1024-byte buffer: 1023 characters plus the NUL fill
// it exactly, while 1024 plus the NUL make 1025 and count as not read.
TEST(GetKeyValue, ReadsTextAndNumbers) {
  struct Case {
    const char* name;
    Value value;
    bool read;
    std::string keyVal;
  } const cases[] = {
      {"text without its NUL", Text("C:\\Tools"), true, "C:\\Tools"},
      {"text with no NUL", Value{kRegSz, {'a', 'b'}}, true, "ab"},
      {"dword 261", Value{kRegDword, {0x05, 0x01, 0x00, 0x00}}, true, "261"},
      {"dword 0", Value{kRegDword, {0, 0, 0, 0}}, true, "0"},
      {"dword all ones", Value{kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}}, true, "-1"},
      {"dword lowest", Value{kRegDword, {0x00, 0x00, 0x00, 0x80}}, true, "-2147483648"},
      {"another type keeps the text", Value{3, {9, 9}}, true, "before"},
      {"1023 characters and NUL fit", Text(std::string(1023, 'x')), true, std::string(1023, 'x')},
      {"one byte more does not", Text(std::string(1024, 'x')), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRegistry registry;
    registry.keys["K"]["V"] = c.value;
    // Starting from a known text separates the outcomes: a value of another type leaves it alone,
    // while a failed read empties it.
    std::string keyVal = "before";
    EXPECT_EQ(GetKeyValue(registry, kHkeyLocalMachine, "K", "V", keyVal), c.read);
    EXPECT_EQ(keyVal, c.keyVal);
    EXPECT_EQ(registry.open, 0);
  }
}

TEST(GetKeyValue, MissingKeyOrValueEmptiesTheText) {
  FakeRegistry registry;
  // Indexing creates the key with no values, so the second lookup opens it and fails only at the
  // value. That path must close the key again, as the final count confirms.
  registry.keys["K"];
  std::string keyVal = "old";
  EXPECT_FALSE(GetKeyValue(registry, kHkeyLocalMachine, "Nope", "V", keyVal));
  EXPECT_EQ(keyVal, "");
  // Set again because the first failure already emptied the text, which would hide a second lookup
  // that left it untouched.
  keyVal = "old";
  EXPECT_FALSE(GetKeyValue(registry, kHkeyLocalMachine, "K", "V", keyVal));
  EXPECT_EQ(keyVal, "");
  EXPECT_EQ(registry.open, 0);
}

}  // namespace
}  // namespace kelvora::sysinfo
