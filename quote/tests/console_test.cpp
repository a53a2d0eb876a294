// kelvora-quote.exe attached to a console of its own, as a user starts it
// in cmd.exe: standard output and standard error each the console, or one
// of them a file. The program must end with its own status in every case,
// and its text must arrive, on the console's screen or in the file.
//
//   quote_console_test PROGRAM.exe QUOTATION.kvq

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::wstring gProgram;
std::wstring gQuotation;

// What one run prints: its arguments (QUOTATION stands for the quotation
// file), the status it ends with, the stream its text goes to and a piece
// of that text.
struct Run {
  const char* name;
  const wchar_t* arguments;
  DWORD status;
  int stream;  // 1 standard output, 2 standard error
  const wchar_t* marker;
};

constexpr Run kRuns[] = {
    {"help", L"--help", 0, 1, L"输出格式"},
    {"file", L"QUOTATION", 0, 1, L"人民币报价"},
    {"usage_error", L"--format nope", 2, 2, L"查看用法"},
};

void PrintTo(const Run& run, std::ostream* os) {
  *os << run.name;
}

// Which stream goes to a file; the others stay on the console.
enum class Redirected { kNone, kOut, kErr };

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
};

// A path of the build, which Wine shows on drive Z:.
std::wstring WindowsPath(std::wstring path) {
  if (!path.empty() && path.front() == L'/') path.insert(0, L"Z:");
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

HANDLE Inheritable(const wchar_t* name, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Every character of the console's screen buffer, row after row.
std::wstring Screen(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return {};
  const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  std::wstring screen(cells, L' ');
  DWORD read = 0;
  if (!ReadConsoleOutputCharacterW(console, screen.data(), cells, COORD{0, 0}, &read)) return {};
  screen.resize(read);
  return screen;
}

std::wstring FromUtf8(const std::string& bytes) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

std::string Contents(const std::wstring& path) {
  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// Waits for the run, as its debugger: a crash ends it with the exception's
// code, the status a console shows, instead of starting the system's
// debugger (Wine's would wait for someone to close its dialog).
DWORD Outcome(HANDLE child) {
  for (;;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, 120000)) {
      TerminateProcess(child, WAIT_TIMEOUT);
      return WAIT_TIMEOUT;
    }
    DWORD next = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_DEBUG_INFO& info = event.u.Exception;
        if (!info.dwFirstChance) TerminateProcess(child, info.ExceptionRecord.ExceptionCode);
        // The breakpoint the system stops a debugged program on at its start.
        if (info.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          next = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        WaitForSingleObject(child, INFINITE);
        return event.u.ExitProcess.dwExitCode;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, next);
  }
}

class QuoteConsole : public ::testing::TestWithParam<std::tuple<Run, Redirected>> {};

TEST_P(QuoteConsole, EndsWithItsStatusAndItsTextArrives) {
  const auto& [run, redirected] = GetParam();
  // A console of this test's own for each run, so its screen holds only
  // what the run wrote.
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  const Handle conout(Inheritable(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
  const Handle conin(Inheritable(L"CONIN$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
  ASSERT_NE(conout.h, INVALID_HANDLE_VALUE);
  ASSERT_NE(conin.h, INVALID_HANDLE_VALUE);

  wchar_t folder[MAX_PATH];
  wchar_t name[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"kvq", 0, name), 0u);
  const std::wstring file = name;
  Handle redirect;
  if (redirected != Redirected::kNone) {
    redirect.h = Inheritable(file.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(redirect.h, INVALID_HANDLE_VALUE);
  }

  std::wstring arguments = run.arguments;
  if (const auto at = arguments.find(L"QUOTATION"); at != std::wstring::npos) {
    arguments.replace(at, 9, L"\"" + gQuotation + L"\"");
  }
  std::wstring command = L"\"" + gProgram + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = conin.h;
  startup.hStdOutput = redirected == Redirected::kOut ? redirect.h : conout.h;
  startup.hStdError = redirected == Redirected::kErr ? redirect.h : conout.h;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                             DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &process))
      << GetLastError();
  const Handle thread(process.hThread);
  const Handle child(process.hProcess);
  const DWORD status = Outcome(child.h);
  EXPECT_EQ(status, run.status) << std::hex << "0x" << status;

  const std::wstring screen = Screen(conout.h);
  if (redirect.h != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(redirect.h, nullptr));
  const std::wstring written = FromUtf8(Contents(file));
  DeleteFileW(file.c_str());
  const bool toFile = (run.stream == 1 && redirected == Redirected::kOut) ||
                      (run.stream == 2 && redirected == Redirected::kErr);
  if (toFile) {
    EXPECT_NE(written.find(run.marker), std::wstring::npos) << "the file holds its text";
    EXPECT_EQ(screen.find(run.marker), std::wstring::npos);
  } else {
    EXPECT_NE(screen.find(run.marker), std::wstring::npos) << "the console shows its text";
    EXPECT_EQ(written, L"") << "the other stream says nothing";
  }
  FreeConsole();
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<Run, Redirected>>& info) {
  static constexpr const char* kRedirected[] = {"console", "out_to_file", "err_to_file"};
  return std::string(std::get<0>(info.param).name) + "_" +
         kRedirected[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Runs, QuoteConsole,
                         ::testing::Combine(::testing::ValuesIn(kRuns),
                                            ::testing::Values(Redirected::kNone, Redirected::kOut,
                                                              Redirected::kErr)),
                         NameOf);

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> paths;
  for (int i = 1; i < count; ++i) {
    if (std::wcsncmp(wide[i], L"--gtest", 7) != 0) paths.push_back(WindowsPath(wide[i]));
  }
  LocalFree(wide);
  if (paths.size() != 2) {
    std::fputs("usage: quote_console_test PROGRAM.exe QUOTATION.kvq\n", stderr);
    return 2;
  }
  gProgram = paths[0];
  gQuotation = paths[1];
  return RUN_ALL_TESTS();
}
