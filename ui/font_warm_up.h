#pragma once

#include <thread>

namespace kelvora::ui {

// Loads the system's font configuration on a second thread while the
// toolkit connects to the display, so the first window's text finds it
// ready, and looks there for the very Song face the program carries. Where
// the program is built without fontconfig it does nothing.
// On Windows it chooses the face first (the system's SimSun, or the carried
// face and the font engine that draws it crisply), so it must be made
// before the application.
// ApplyProgramFace() waits for it and makes the program's face, installed or
// carried, the face of the whole application; it must be called once the
// application exists and before the first widget that shows text.
class FontWarmUp {
 public:
  FontWarmUp();

  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  void ApplyProgramFace();

 private:
  bool faceInstalled_ = false;  // written by the thread, read after the join
  std::jthread thread_;         // joined at the latest when the warm-up ends
};

}  // namespace kelvora::ui
