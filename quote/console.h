#pragma once

// Text for a Windows console goes to it as UTF-16 (WriteConsoleW), whatever
// the console's code page: a Chinese console (code page 936) would show
// UTF-8 bytes as other characters. Text for a file or a pipe stays UTF-8
// bytes, as on every other system.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace kelvora::quote {

// Takes UTF-8 and hands it on as UTF-16, a whole character at a time: a
// character split between two writes waits for its end.
class Utf16Buffer : public std::streambuf {
 public:
  // Receives the text; false when it could not be written.
  using Sink = std::function<bool(const char16_t* text, std::size_t length)>;
  explicit Utf16Buffer(Sink sink) : sink_(std::move(sink)) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Send(bool whole);
  std::string pending_;
  Sink sink_;
  bool failed_ = false;
};

// The two streams of a program, 1 (standard output) and 2 (standard error).
using ConsoleProbe = std::function<bool(int stream)>;
using ConsoleSink = std::function<Utf16Buffer::Sink(int stream)>;

// Whether the stream is a console (Windows); false elsewhere.
bool IsConsole(int stream);
// WriteConsoleW to the stream's console (Windows); nothing elsewhere.
Utf16Buffer::Sink WriteToConsole(int stream);

// Routes each of `out` (stream 1) and `err` (stream 2) that is a console
// through a Utf16Buffer, for as long as it lives; the others stay as they
// are. At its end each routed stream is flushed and given its own buffer
// back, so that nothing flushes a buffer that has gone: the C++ runtime
// flushes std::cout and std::cerr once more as the program exits, after
// every local of main().
class ConsoleRouting {
 public:
  ConsoleRouting(std::ostream& out, std::ostream& err, const ConsoleProbe& isConsole = IsConsole,
                 const ConsoleSink& sinkFor = WriteToConsole);
  ~ConsoleRouting();
  ConsoleRouting(const ConsoleRouting&) = delete;
  ConsoleRouting& operator=(const ConsoleRouting&) = delete;

 private:
  struct Route {
    std::ostream* stream = nullptr;
    std::streambuf* own = nullptr;  // the stream's buffer before
    std::unique_ptr<Utf16Buffer> console;
  };
  std::array<Route, 2> routes_;
};

}  // namespace kelvora::quote
