// Reports, from inside Windows, the visible top-level windows whose title is
// exactly the first argument: one line "COUNT WIDTH HEIGHT ACTIVE"
// with the client size of the first one and whether it is the foreground
// window. The end-to-end test reads it to check what the user sees.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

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
  if (search->title == text) {
    if (search->count++ == 0) search->first = hwnd;
  }
  return TRUE;
}

}  // namespace

// Wide arguments: a Chinese title survives whatever the code page.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: window_probe TITLE\n", stderr);
    return 2;
  }
  Search search;
  search.title = argv[1];
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  RECT client = {};
  if (search.first) GetClientRect(search.first, &client);
  std::printf("%d %ld %ld %d\n", search.count, client.right - client.left,
              client.bottom - client.top, search.first && GetForegroundWindow() == search.first);
  return 0;
}
