#pragma once

#include <thread>

namespace kelvora::ui {

// Loads the system's font configuration on a second thread while the
// toolkit connects to the display, so the first window's text finds it
// ready, and looks there for the very Song face the program carries. Where
// the program is built without fontconfig it does nothing.
// Wait() returns once the configuration is loaded, telling whether that
// face is installed; it must be called before the first widget that shows
// text is created.
class FontWarmUp {
 public:
  FontWarmUp();

  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  bool Wait() {
    if (thread_.joinable()) thread_.join();
    return faceInstalled_;
  }

 private:
  bool faceInstalled_ = false;  // written by the thread, read after the join
  std::jthread thread_;         // joined at the latest when the warm-up ends
};

}  // namespace kelvora::ui
