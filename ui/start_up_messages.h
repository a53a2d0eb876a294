#pragma once

// The program's start on a display, watched, so that a display the toolkit
// cannot use is one line on standard error and exit status 1 rather than an
// abort, a hang or the display libraries' own lines.
//
// Made just before the application and released just after it: meanwhile
// what the toolkit says is held back, and so (outside Windows) is whatever
// is written to standard error itself, where the X libraries print a
// server's refusal ("Authorization required, …"). When the toolkit gives up
// (a fatal message: no display reached, no platform started), or when the
// application is not made within the bound (a display that accepts a
// connection and never answers), the program says in one line what could
// not be reached and ends with status 1, dropping what was held. Once the
// application is made, what was held is passed on as usual.

#include <QtGlobal>

#include <chrono>

namespace kelvora::ui {

// The bound on the start: 5 s, or the milliseconds of the environment's
// KELVORA_DISPLAY_TIMEOUT_MS, which only the tests set.
std::chrono::milliseconds StartUpBound();

class StartUpMessages {
 public:
  explicit StartUpMessages(std::chrono::milliseconds bound = StartUpBound());
  ~StartUpMessages();

  StartUpMessages(const StartUpMessages&) = delete;
  StartUpMessages& operator=(const StartUpMessages&) = delete;

  // Ends the watch, passes on what was written to standard error, then says
  // the toolkit's held messages; once only.
  void Release();
};

}  // namespace kelvora::ui
