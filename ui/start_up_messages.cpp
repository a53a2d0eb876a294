#include "ui/start_up_messages.h"

#include <QMessageLogContext>
#include <QString>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "quotation/shown_text.h"

namespace kelvora::ui {
namespace {

using namespace std::chrono_literals;

struct Held {
  QtMsgType type;
  QString text;
};

// The one start of the program; the toolkit's message handler is a plain
// function, so its state is the program's.
struct Start {
  bool active = false;
  QtMessageHandler previous = nullptr;
  std::mutex heldMutex;  // the font warm-up's thread may say something too
  std::vector<Held> held;
#ifndef _WIN32
  std::chrono::milliseconds bound{};
  int standardError = -1;        // the real standard error, while fd 2 is held
  std::FILE* written = nullptr;  // what was written to fd 2 meanwhile
  std::thread watch;
  std::mutex mutex;
  std::condition_variable made;
  bool released = false;
#endif
};

Start& TheStart() {
  static Start start;
  return start;
}

// Says `line` on the real standard error and ends the program with status
// 1. Of the toolkit's fatal message and the watch's bound, the first to get
// here says its line; the other waits for the end.
[[noreturn]] void Fail(const std::string& line) {
  static std::mutex once;
  once.lock();
#ifdef _WIN32
  std::fputs(line.c_str(), stderr);
#else
  const int fd = TheStart().standardError >= 0 ? TheStart().standardError : 2;
  for (std::size_t at = 0; at < line.size();) {
    const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
#endif
  std::_Exit(1);
}

#ifndef _WIN32
bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

// A value of the environment as a message names it: cut short and shown,
// so that its control characters do not reach the terminal.
std::string Named(const char* name) {
  return quotation::ShownText(quotation::CutText(std::getenv(name), 60));
}

// What the toolkit could not reach, in Chinese and English: the platform
// named, else the display.
std::string Unreachable() {
  if (!Unset("QT_QPA_PLATFORM")) {
    const std::string p = Named("QT_QPA_PLATFORM");
    return "无法启动显示平台 " + p + " / cannot start the display platform " + p;
  }
  const std::string d = Named(Unset("DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY");
  return "无法连接显示 " + d + " / cannot reach the display " + d;
}

// What did not answer within the bound.
std::string NoAnswer(std::chrono::milliseconds bound) {
  const std::string s = QString::number(static_cast<double>(bound.count()) / 1000).toStdString();
  if (!Unset("QT_QPA_PLATFORM")) {
    const std::string p = Named("QT_QPA_PLATFORM");
    return "显示平台 " + p + " 在 " + s + " 秒内没有启动 / the display platform " + p +
           " did not start within " + s + " s";
  }
  const std::string d = Named(Unset("DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY");
  return "显示 " + d + " 在 " + s + " 秒内没有应答 / the display " + d + " did not answer within " +
         s + " s";
}

// Standard error, fd 2, into a temporary file of its own (removed by the
// system once closed); where that cannot be, it stays as it is.
void HoldStandardError(Start& s) {
  std::fflush(stderr);
  s.written = std::tmpfile();
  if (!s.written) return;
  s.standardError = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (s.standardError >= 0 && ::dup2(::fileno(s.written), 2) == 2) return;
  if (s.standardError >= 0) ::close(s.standardError);
  s.standardError = -1;
  std::fclose(s.written);
  s.written = nullptr;
}

// Standard error back, and what was written to it meanwhile passed on.
void PassOnStandardError(Start& s) {
  if (!s.written) return;
  std::fflush(stderr);
  ::dup2(s.standardError, 2);
  ::close(s.standardError);
  s.standardError = -1;
  std::rewind(s.written);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, s.written)) > 0;) {
    std::fwrite(buffer, 1, n, stderr);
  }
  std::fclose(s.written);
  s.written = nullptr;
}
#endif

void Hold(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    Start& s = TheStart();
    const std::lock_guard lock(s.heldMutex);
    s.held.push_back({type, text});
    return;
  }
#ifdef _WIN32
  Fail("kelvora: " + quotation::ShownText(text.toStdString()) + "\n");
#else
  Fail("kelvora: " + Unreachable() + "\n");
#endif
}

}  // namespace

std::chrono::milliseconds StartUpBound() {
  constexpr std::chrono::milliseconds kBound = 5s;
  const char* value = std::getenv("KELVORA_DISPLAY_TIMEOUT_MS");
  if (!value) return kBound;
  long long ms = 0;
  const char* end = value + std::strlen(value);
  const auto [stop, error] = std::from_chars(value, end, ms);
  return error == std::errc() && stop == end && ms > 0 ? std::chrono::milliseconds(ms) : kBound;
}

StartUpMessages::StartUpMessages([[maybe_unused]] std::chrono::milliseconds bound) {
  Start& s = TheStart();
  s.active = true;
  s.previous = qInstallMessageHandler(&Hold);
#ifndef _WIN32
  s.bound = bound;
  s.released = false;
  HoldStandardError(s);
  s.watch = std::thread([&s] {
    std::unique_lock lock(s.mutex);
    if (!s.made.wait_for(lock, s.bound, [&s] { return s.released; })) {
      Fail("kelvora: " + NoAnswer(s.bound) + "\n");
    }
  });
#endif
}

StartUpMessages::~StartUpMessages() {
  Release();
}

void StartUpMessages::Release() {
  Start& s = TheStart();
  if (!s.active) return;
  s.active = false;
#ifndef _WIN32
  {
    const std::lock_guard lock(s.mutex);
    s.released = true;
  }
  s.made.notify_one();
  s.watch.join();
  PassOnStandardError(s);
#endif
  qInstallMessageHandler(s.previous);
  const std::lock_guard lock(s.heldMutex);
  for (const Held& m : s.held) {
    if (s.previous) s.previous(m.type, QMessageLogContext(), m.text);
  }
  s.held.clear();
}

}  // namespace kelvora::ui
