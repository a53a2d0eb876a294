#pragma once

// The link between the starts of the program in one session of the user:
// the first start claims the session's endpoint and answers there; a later
// start finds it claimed and sends its message to the first, which answers
// once it has taken it. On Linux the endpoint is a local socket in the
// user's runtime folder ($XDG_RUNTIME_DIR, else a private folder of the
// user's in the temporary folder), claimed by a lock on a file beside it
// that the system releases when the program ends however it ends, so a
// socket a crashed program left is never mistaken for a running one; on
// Windows it is a named pipe of the user's logon session, claimed by
// creating its first instance, which vanishes with the program.
// Every wait is bounded: a start never hangs on a program that does not
// answer. Standard library only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kelvora::ui {

class SessionLink {
 public:
  virtual ~SessionLink() = default;

  enum class Claim {
    kOwned,   // no other start holds the endpoint: this one now does
    kTaken,   // another start holds it
    kFailed,  // the endpoint cannot be made here; `error` says why
  };
  virtual Claim TryClaim(std::string& error) = 0;

  // After kTaken: sends `message` to the holder and waits, until
  // `deadline`, for its answer. True when the holder took the message;
  // false when there is no holder (any more), it closed the connection
  // unanswered, or the deadline passed.
  virtual bool Send(const std::string& message, std::chrono::steady_clock::time_point deadline) = 0;

  // After kOwned, on a thread of its own: serves the later starts one at a
  // time, handing each message to `take`, which says whether it was taken
  // (the caller is answered only then), until Stop(). A caller that sends
  // nothing within `patience` is dropped.
  using Take = std::function<bool(const std::string& message)>;
  virtual void Serve(const Take& take, std::chrono::milliseconds patience) = 0;
  // Makes Serve return; callable from any thread, also before Serve runs.
  // The endpoint is given up when the link is destroyed.
  virtual void Stop() = 0;

  // The largest message a holder reads.
  static constexpr std::size_t kMaxMessage = 1 << 20;
};

// The link named `name` (letters, digits, '-' and '.') in the current
// user's session.
std::unique_ptr<SessionLink> MakeSessionLink(const std::string& name);

}  // namespace kelvora::ui
