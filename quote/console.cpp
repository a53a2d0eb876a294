/*
 * Puts a converting buffer under a program's output streams for as long as a ConsoleRouting lives.
 * Bytes written gather in pending_ until a flush, or until 4096 of them wait; Send then converts
 * all but an unfinished last character and hands the result to the sink. A sink's failure is kept
 * in failed_, so later sends report failure too, and the stream learns of it through the
 * overrides' return values.
 */
#include "quote/console.h"

#include <QString>

#ifdef _WIN32
#include <windows.h>
#endif

#include "quotation/qt_text.h"

namespace kelvora::quote {
namespace {

// The length of the incomplete UTF-8 sequence at the end of `text`, if any.
std::size_t IncompleteTail(const std::string& text) {
  const std::size_t n = text.size();
  // Three bytes back are enough, as a sequence has at most four. For 0x61 0xE4 0xB8, 0xB8 is
  // passed over and 0xE4 needs 3 bytes but has 2, so 2 is returned.
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool Utf16Buffer::Send(bool whole) {
  const std::size_t keep = whole ? 0 : IncompleteTail(pending_);
  const std::size_t send = pending_.size() - keep;
  if (send == 0) return !failed_;
  const QString text = quotation::QtText(std::string_view(pending_).substr(0, send));
  // Erased before the sink runs, so text it refuses is not sent again.
  pending_.erase(0, send);
  if (!sink_(reinterpret_cast<const char16_t*>(text.utf16()),
             static_cast<std::size_t>(text.size()))) {
    failed_ = true;
  }
  return !failed_;
}

Utf16Buffer::int_type Utf16Buffer::overflow(int_type c) {
  // There is no character to store, and returning eof would mean failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= 4096 && !Send(false)) return traits_type::eof();
  return c;
}

std::streamsize Utf16Buffer::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  if (pending_.size() >= 4096 && !Send(false)) return 0;
  return n;
}

int Utf16Buffer::sync() {
  return Send(false) ? 0 : -1;
}

ConsoleRouting::ConsoleRouting(std::ostream& out, std::ostream& err, const ConsoleProbe& isConsole,
                               const ConsoleSink& sinkFor) {
  std::ostream* const streams[] = {&out, &err};
  for (int stream = 1; stream <= 2; ++stream) {
    // The route's stream stays null, which tells the destructor to pass it over.
    if (!isConsole(stream)) continue;
    Route& route = routes_[static_cast<std::size_t>(stream - 1)];
    route.stream = streams[stream - 1];
    route.console = std::make_unique<Utf16Buffer>(sinkFor(stream));
    route.own = route.stream->rdbuf(route.console.get());
  }
}

ConsoleRouting::~ConsoleRouting() {
  for (Route& route : routes_) {
    if (!route.stream) continue;
    // Must come before the swap: afterwards a flush would reach the stream's own buffer, not the
    // pending text.
    route.stream->flush();
    route.stream->rdbuf(route.own);
  }
}

#ifdef _WIN32

namespace {
HANDLE HandleOf(int stream) {
  return GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}
}  // namespace

bool IsConsole(int stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

Utf16Buffer::Sink WriteToConsole(int stream) {
  return [handle = HandleOf(stream)](const char16_t* text, std::size_t length) {
    while (length > 0) {
      DWORD written = 0;
      // 20000 units go as 8192, 8192 and 3616 if each call writes its whole chunk.
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length, 8192));
      // Zero written counts as failure, or the loop might never end.
      if (!WriteConsoleW(handle, text, chunk, &written, nullptr) || written == 0) return false;
      text += written;
      length -= written;
    }
    return true;
  };
}

#else

bool IsConsole(int) {
  return false;
}

Utf16Buffer::Sink WriteToConsole(int) {
  return [](const char16_t*, std::size_t) { return false; };
}

#endif

}  // namespace kelvora::quote
