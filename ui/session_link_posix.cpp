/*
 * Carries messages between two starts over a Unix stream socket, with a file lock deciding which
 * of them may listen. TryClaim comes first, since it builds the paths the other calls use; its
 * result then leads either to Serve, on the owner, or to Send, on a later start. Each connection
 * carries one exchange: a four-byte length, the message, and a single 'y' back if it was taken.
 * Sockets are non-blocking, so waiting happens in poll, against a deadline once a connection
 * exists.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ui/session_link.h"

namespace kelvora::ui {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait forever". The cap of 1 << 30 ms,
// about twelve days, keeps the value within an int.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // The time left is worked out anew on each round, so repeated signals cannot stretch the wait
    // past the deadline.
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, MillisecondsUntil(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE could
    // end the program.
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Tries recv first and polls only when nothing is there, so data already queued is read even at a
// passed deadline. On false, `data` may be partly filled.
bool ReadAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = recv(fd, data, size, 0);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLIN, deadline)) return false;
    } else {
      return false;  // closed, or an error
    }
  }
  return true;
}

// The user's own folder for the link: $XDG_RUNTIME_DIR where it is a
// folder of the user's that no one else may enter, else the folder
// kelvora-UID in the temporary folder, made so; a folder of another user,
// or one others may write, is never used.
bool PrivateFolder(const char* path) {
  struct stat s {};
  // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. Mode 0700 passes;
  // 0750 fails, as 0750 & 077 leaves 050.
  return lstat(path, &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == geteuid() &&
         (s.st_mode & 077) == 0;
}

std::string LinkFolder(std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && PrivateFolder(runtime)) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  folder += "/kelvora-" + std::to_string(geteuid());
  // EEXIST is normal after an earlier start; whatever already bears the name must still pass the
  // check below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return {};
  }
  if (!PrivateFolder(folder.c_str())) {
    error = folder + ": not a private folder of the user's";
    return {};
  }
  return folder;
}

class SocketLink : public SessionLink {
 public:
  explicit SocketLink(std::string name) : name_(std::move(name)) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  }

  ~SocketLink() override {
    if (listener_ >= 0) {
      // Removed while the lock is held, so never another holder's socket.
      unlink(socketPath_.c_str());
      close(listener_);
    }
    if (lock_ >= 0) close(lock_);
    for (int fd : wake_) {
      if (fd >= 0) close(fd);
    }
  }

  Claim TryClaim(std::string& error) override {
    if (socketPath_.empty()) {
      const std::string folder = LinkFolder(error);
      if (folder.empty()) return Claim::kFailed;
      socketPath_ = folder + "/" + name_ + ".socket";
      lockPath_ = folder + "/" + name_ + ".lock";
      // The terminating zero needs a byte too, hence >=. Clearing the path makes a later call
      // repeat this check instead of skipping it.
      if (socketPath_.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = socketPath_ + ": the name is too long for a socket";
        socketPath_.clear();
        return Claim::kFailed;
      }
    }
    if (listener_ >= 0) return Claim::kOwned;
    if (lock_ < 0) {
      // Stays open after kTaken, so a repeated claim only retries the lock. O_CLOEXEC matters
      // because a child process inheriting the descriptor would keep the lock held.
      lock_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (lock_ < 0) {
        error = lockPath_ + ": " + std::strerror(errno);
        return Claim::kFailed;
      }
    }
    if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return Claim::kTaken;
      error = lockPath_ + ": " + std::strerror(errno);
      return Claim::kFailed;
    }
    // The lock is ours: a socket there is one a program that ended left.
    unlink(socketPath_.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = Address();
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
      error = socketPath_ + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      // Lets another start claim at once; the descriptor is kept for the next try here.
      flock(lock_, LOCK_UN);
      return Claim::kFailed;
    }
    listener_ = fd;
    return Claim::kOwned;
  }

  bool Send(const std::string& message, Clock::time_point deadline) override {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const sockaddr_un address = Address();
    bool taken = false;
    // A holder that has not begun to listen yet, has stopped, or has its
    // queue full refuses the connection at once: the caller tries again or
    // claims.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // Lowest byte first: a message of 300 bytes is announced as 44, 1, 0, 0.
      const auto size = static_cast<std::uint32_t>(message.size());
      const char length[4] = {static_cast<char>(size & 0xff), static_cast<char>((size >> 8) & 0xff),
                              static_cast<char>((size >> 16) & 0xff),
                              static_cast<char>((size >> 24) & 0xff)};
      char answer = 0;
      // False does not prove the message was ignored: the deadline may pass while the holder is
      // still handling it.
      taken = WriteAll(fd, length, sizeof length, deadline) &&
              WriteAll(fd, message.data(), message.size(), deadline) &&
              ReadAll(fd, &answer, 1, deadline) && answer == 'y';
    }
    close(fd);
    return taken;
  }

  void Serve(const Take& take, std::chrono::milliseconds patience) override {
    while (!stopped_) {
      pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The wake byte is never read and the flag never reset, so after Stop every later Serve
      // returns as well.
      if (stopped_ || (p[1].revents & POLLIN)) return;
      const int caller = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (caller < 0) {
        // Out of descriptors, say: the queue stays, so wait before trying
        // again rather than spin.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        continue;
      }
      // One deadline spans length and message, so a caller sending byte by byte gains no extra
      // time.
      const Clock::time_point deadline = Clock::now() + patience;
      unsigned char length[4] = {};
      std::string message;
      if (ReadAll(caller, reinterpret_cast<char*>(length), sizeof length, deadline)) {
        // Unsigned bytes keep values above 127 from turning negative: 44, 1, 0, 0 gives 44 + 256 =
        // 300.
        const std::size_t size = length[0] | (std::size_t{length[1]} << 8) |
                                 (std::size_t{length[2]} << 16) | (std::size_t{length[3]} << 24);
        // The announced size is checked before memory is set aside; an oversized message is closed
        // unanswered, which Send reports as false.
        message.resize(size <= kMaxMessage ? size : 0);
        if (size <= kMaxMessage && ReadAll(caller, message.data(), size, deadline) &&
            take(message)) {
          const char yes = 'y';
          // A fresh deadline, since `take` may have used up the first.
          WriteAll(caller, &yes, 1, Clock::now() + patience);
        }
      }
      close(caller);
    }
  }

  void Stop() override {
    // Set before the write, so Serve finds it once woken.
    stopped_ = true;
    const char byte = 0;
    if (wake_[1] >= 0) (void)!write(wake_[1], &byte, 1);
  }

 private:
  sockaddr_un Address() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Relies on TryClaim's length check to fit, terminating zero included.
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    return address;
  }

  std::string name_;
  std::string socketPath_;
  std::string lockPath_;
  // An open descriptor alone does not mean the lock is held; `listener_` marks ownership.
  int lock_ = -1;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopped_{false};
};

}  // namespace

// Claims nothing yet; `name` becomes part of the file names as it stands.
std::unique_ptr<SessionLink> MakeSessionLink(const std::string& name) {
  return std::make_unique<SocketLink>(name);
}

}  // namespace kelvora::ui
