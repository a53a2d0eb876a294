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
//                            numbers as "A.B.C.D", a line each;
//   win_probe texts TITLE    the texts of the visible controls of the first
//                            visible top-level window whose title begins
//                            with TITLE, a line each ("&" marks dropped);
//                            status 1 when there is no such window;
//   win_probe click TITLE ID presses the visible, enabled button whose
//                            control id is ID (1 Next/OK, 2 Cancel, 6 Yes,
//                            7 No) in that window, as a click does; status 1
//                            when there is none;
//   win_probe manifest FILE  the file's application manifest;
//   win_probe icons FILE     the sizes of the images of the file's first
//                            icon, "WIDTHxHEIGHT" a line each.
// Text goes out as UTF-8.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

struct Prefix {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK VisitPrefix(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Prefix*>(param);
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (std::wstring(text).rfind(search->title, 0) != 0) return TRUE;
  search->found = hwnd;
  return FALSE;
}

HWND FindByPrefix(const wchar_t* title) {
  Prefix search;
  search.title = title;
  EnumWindows(VisitPrefix, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK PrintText(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  // Asked of the control itself: an edit control's text is its own, which
  // GetWindowText does not see in another process.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
    return TRUE;
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied)) {
    return TRUE;
  }
  text.resize(std::min<std::size_t>(copied, length));
  std::wstring shown;
  for (const wchar_t c : text) {
    if (c != L'&') shown += c == L'\r' || c == L'\n' ? L' ' : c;
  }
  if (!shown.empty()) PrintUtf8(shown);
  return TRUE;
}

int Texts(const wchar_t* title) {
  const HWND window = FindByPrefix(title);
  if (!window) return 1;
  PrintText(window, 0);
  EnumChildWindows(window, PrintText, 0);
  return 0;
}

struct Button {
  int id = 0;
  HWND found = nullptr;
};

BOOL CALLBACK VisitButton(HWND hwnd, LPARAM param) {
  auto* button = reinterpret_cast<Button*>(param);
  if (GetDlgCtrlID(hwnd) != button->id || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) {
    return TRUE;
  }
  button->found = hwnd;
  return FALSE;
}

int Click(const wchar_t* title, const wchar_t* id) {
  const HWND window = FindByPrefix(title);
  if (!window) return 1;
  Button button;
  button.id = static_cast<int>(wcstol(id, nullptr, 10));
  EnumChildWindows(window, VisitButton, reinterpret_cast<LPARAM>(&button));
  if (!button.found) return 1;
  // Posted: what the click starts (a page, a message box, the end of the
  // process) never holds the probe.
  return PostMessageW(button.found, BM_CLICK, 0, 0) ? 0 : 1;
}

int Manifest(const wchar_t* file) {
  const HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  if (!loaded) return 1;
  const auto* text = static_cast<const char*>(LockResource(loaded));
  std::fwrite(text, 1, SizeofResource(module, resource), stdout);
  std::printf("\n");
  return 0;
}

// An icon group resource: its header and one entry per image.
#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

BOOL CALLBACK FirstIcon(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* found = reinterpret_cast<std::wstring*>(param);
  *found = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
  return FALSE;
}

int Icons(const wchar_t* file) {
  const HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  std::wstring name;
  EnumResourceNamesW(module, MAKEINTRESOURCEW(14), FirstIcon, reinterpret_cast<LONG_PTR>(&name));
  if (name.empty()) return 1;
  const HRSRC resource = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(14));
  const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  if (!loaded) return 1;
  const auto* group = static_cast<const BYTE*>(LockResource(loaded));
  const WORD count = *reinterpret_cast<const WORD*>(group + 4);
  for (WORD i = 0; i < count; ++i) {
    IconGroupEntry entry;
    std::memcpy(&entry, group + 6 + i * sizeof entry, sizeof entry);
    std::printf("%dx%d\n", entry.width ? entry.width : 256, entry.height ? entry.height : 256);
  }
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
  if (argc == 3 && std::wstring(argv[1]) == L"texts") return Texts(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"click") return Click(argv[2], argv[3]);
  if (argc == 3 && std::wstring(argv[1]) == L"manifest") return Manifest(argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"icons") return Icons(argv[2]);
  std::fputs(
      "usage: win_probe window TITLE | version FILE | texts TITLE | click TITLE ID | "
      "manifest FILE | icons FILE\n",
      stderr);
  return 2;
}
