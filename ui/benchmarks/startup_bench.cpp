// Start-up to the first mapped window, and peak resident memory, of several
// programs run alternately in one X server.
// Usage: startup_bench ROUNDS PROGRAM...
// Each run: start the program, wait for the MapNotify of its first
// top-level window, end it, and read its peak RSS from wait4.

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double ms;
  long rssKiB;
};

// The clock starts before fork, so the time covers process creation, exec and the program's own
// start up to its window.
Sample RunOnce(Display* display, const char* program) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit ends the child without running the exit handlers or
    // flushing the stdio buffers it copied from the parent.
    _exit(127);
  }
  XEvent event;
  for (;;) {
    XNextEvent(display, &event);
    // Override-redirect windows, such as menus and tooltips, bypass the window manager and do not
    // count as the program's window.
    if (event.type == MapNotify && !event.xmap.override_redirect) break;
  }
  const auto mapped = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  // Reaps this one child and returns its own usage; RUSAGE_CHILDREN would give the largest peak of
  // all children waited for so far.
  wait4(pid, &status, 0, &usage);
  while (XPending(display)) XNextEvent(display, &event);
  return {std::chrono::duration<double, std::milli>(mapped - start).count(), usage.ru_maxrss};
}

// Takes a copy because sorting reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 yields v[2], which is 3.
template <class T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROUNDS PROGRAM...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  // On the root window this mask reports the mapping of its direct children, whichever client owns
  // them.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // True discards the events already queued, so the first run starts with an empty queue.
  XSync(display, True);

  const int programs = argc - 2;
  std::vector<std::vector<double>> times(static_cast<std::size_t>(programs));
  std::vector<std::vector<long>> rss(static_cast<std::size_t>(programs));
  for (int p = 0; p < programs; ++p) RunOnce(display, argv[2 + p]);  // warm the caches
  // Each round runs every program once, so a slow drift of the machine falls on all of them alike.
  for (int r = 0; r < rounds; ++r) {
    for (int p = 0; p < programs; ++p) {
      const Sample s = RunOnce(display, argv[2 + p]);
      times[static_cast<std::size_t>(p)].push_back(s.ms);
      rss[static_cast<std::size_t>(p)].push_back(s.rssKiB);
    }
  }
  // The first program is the baseline: its ratios print as 1.00, and a median of 240 ms against
  // its 200 prints as 1.20.
  const double baseTime = Median(times[0]);
  const double baseRss = static_cast<double>(Median(rss[0]));
  std::printf("%-40s %12s %8s %12s %8s\n", "program", "median ms", "x first", "peak RSS KiB",
              "x first");
  for (int p = 0; p < programs; ++p) {
    const double t = Median(times[static_cast<std::size_t>(p)]);
    const long m = Median(rss[static_cast<std::size_t>(p)]);
    std::printf("%-40s %12.2f %8.2f %12ld %8.2f\n", argv[2 + p], t, t / baseTime, m,
                static_cast<double>(m) / baseRss);
  }
  XCloseDisplay(display);
  return 0;
}
