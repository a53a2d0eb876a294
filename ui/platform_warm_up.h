#pragma once

#include <QString>
#include <thread>

namespace kelvora::ui {

// Loads the toolkit's display plugin, and the libraries it needs, on a
// second thread while the program starts, so that the toolkit, asking for
// it as the application is made, finds it loaded. Only where the toolkit is
// sure to choose that plugin: the X11 one, on a display without Wayland,
// with neither the platform nor the plugins' folder changed from the
// environment. Elsewhere it does nothing.
// The loaded plugin stays loaded, as the toolkit keeps its plugins; one the
// toolkit then does not choose after all costs memory and nothing else.
class PlatformWarmUp {
 public:
  PlatformWarmUp();  // its thread is joined when it goes

  PlatformWarmUp(const PlatformWarmUp&) = delete;
  PlatformWarmUp& operator=(const PlatformWarmUp&) = delete;

  // The plugin that the toolkit will load for the environment as it is
  // now, or empty where that is not certain.
  static QString ExpectedPlugin();

 private:
  std::jthread thread_;
};

}  // namespace kelvora::ui
