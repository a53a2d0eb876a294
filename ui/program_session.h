#pragma once

// One program per session of the user, one window per file: a start that
// finds the program already running in its session (on the same display)
// hands it the files of its command line and ends, and the running program
// opens them as MainWindows::OpenFiles does (a file it already has in a
// window brings that window to the front). A start with no file hands
// over too, and the running program opens a new sheet. The first start
// claims the session at once, without waiting for anything; a later one
// waits at most `patience` for the running program to take its files, and
// then starts alone. Over the platform's SessionLink.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kelvora::ui {

class SessionLink;

class ProgramSession : public QObject {
  Q_OBJECT

 public:
  // The session named by `name` (SessionName() for the program).
  explicit ProgramSession(const std::string& name, std::chrono::milliseconds patience = kPatience);
  ~ProgramSession() override;

  // Hands `files` (absolute paths) to the program running in this session.
  // True when it took them: this start is then to end. False when this
  // start is the session's program, or runs alone (nothing to claim, or no
  // answer in time).
  bool HandOver(const QStringList& files);
  // Why the last HandOver ran alone (UTF-8), or empty: the session could
  // not be claimed, or its program did not take the files in time.
  const std::string& aloneBecause() const { return alone_; }

  // Once this start is the session's program: the files of every later
  // start go to `open`, in this object's thread. Nothing is served before.
  void Serve(std::function<void(const QStringList&)> open);

  // The name of the session the program runs in: the same for every start
  // on one display (DISPLAY, WAYLAND_DISPLAY and the toolkit's platform
  // alike).
  static std::string SessionName();

  // The message of a start, and what it names; false for one that is not
  // a start's message of this version.
  static QByteArray Message(const QStringList& files);
  static bool ReadMessage(const QByteArray& message, QStringList& files);

  static constexpr std::chrono::milliseconds kPatience{5000};

 private:
  bool Take(const QByteArray& message);

  std::unique_ptr<SessionLink> link_;
  std::chrono::milliseconds patience_;
  bool owned_ = false;
  std::string alone_;
  std::function<void(const QStringList&)> open_;
  std::atomic<bool> closing_{false};
  std::thread server_;
};

}  // namespace kelvora::ui
