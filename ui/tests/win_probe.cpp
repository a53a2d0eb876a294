// Reports, from inside Windows, what the end-to-end tests check:
//   win_probe window TITLE   the visible top-level windows whose title is
//                            exactly TITLE: "COUNT WIDTH HEIGHT ACTIVE",
//                            with the client size of the first one and
//                            whether it is the foreground window;
//   win_probe version FILE   the file's version information: its
//                            OriginalFilename, ProductName, FileDescription,
//                            LegalCopyright, CompanyName, FileVersion and
//                            ProductVersion texts (an empty line for one it
//                            lacks), then its file and product version
//                            numbers as "A.B.C.D", a line each.
// Text goes out as UTF-8.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void PrintUtf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  std::printf("%s\n", out.c_str());
}

struct Search {
  std::wstring title;
  int count = 0;
  HWND first = nullptr;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (search->title == text && search->count++ == 0) search->first = hwnd;
  return TRUE;
}

int Window(const wchar_t* title) {
  Search search;
  search.title = title;
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  RECT client = {};
  if (search.first) GetClientRect(search.first, &client);
  std::printf("%d %ld %ld %d\n", search.count, client.right - client.left,
              client.bottom - client.top, search.first && GetForegroundWindow() == search.first);
  return 0;
}

int Version(const wchar_t* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return 1;
  std::vector<BYTE> info(size);
  if (!GetFileVersionInfoW(file, 0, size, info.data())) return 1;
  // The block of the first language the file lists.
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation) {
    return 1;
  }
  for (const wchar_t* name :
       {L"OriginalFilename", L"ProductName", L"FileDescription", L"LegalCopyright", L"CompanyName",
        L"FileVersion", L"ProductVersion"}) {
    wchar_t path[64];
    swprintf(path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codePage, name);
    wchar_t* value = nullptr;
    // A value the file lacks is an empty line.
    if (!VerQueryValueW(info.data(), path, reinterpret_cast<void**>(&value), &length)) {
      value = nullptr;
    }
    PrintUtf8(value ? std::wstring(value) : std::wstring());
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      length < sizeof *fixed) {
    return 1;
  }
  const auto print = [](DWORD high, DWORD low) {
    std::printf("%lu.%lu.%lu.%lu\n", high >> 16, high & 0xffff, low >> 16, low & 0xffff);
  };
  print(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  print(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  return 0;
}

}  // namespace

// Wide arguments: a Chinese title survives whatever the code page.
int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"window") return Window(argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"version") return Version(argv[2]);
  std::fputs("usage: win_probe window TITLE | win_probe version FILE\n", stderr);
  return 2;
}
