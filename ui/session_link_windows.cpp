// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "ui/session_link.h"

namespace kelvora::ui {
namespace {

using Clock = std::chrono::steady_clock;

DWORD MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left.count(), 1 << 30));
}

// The user a process runs as, as a SID's text; empty when it cannot be
// read (another user's process, say).
std::wstring UserOf(HANDLE process) {
  std::wstring user;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  LPWSTR sid = nullptr;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    user = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return user;
}

// The user's logon session: the user's SID and the session's number, so
// that neither another user nor another session of the same user shares
// the pipe.
std::wstring SessionName() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return UserOf(GetCurrentProcess()) + L"." + std::to_wstring(session);
}

// Whether the process holding the pipe runs as this user: a pipe of the
// name that someone else made first is never handed a start's files.
bool HeldByThisUser(HANDLE pipe, ULONG& holder) {
  if (!GetNamedPipeServerProcessId(pipe, &holder)) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, holder);
  if (!process) return false;
  const std::wstring user = UserOf(process);
  CloseHandle(process);
  return !user.empty() && user == UserOf(GetCurrentProcess());
}

class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() {
    if (handle_) CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Waits for an overlapped operation that `started` began, until the
// deadline or until `stop` is set; one that does not end in time is
// cancelled.
bool Complete(HANDLE pipe, OVERLAPPED& o, BOOL started, DWORD& done, Clock::time_point deadline,
              HANDLE stop) {
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  if (!started) {
    const HANDLE events[2] = {o.hEvent, stop};
    const DWORD count = stop ? 2 : 1;
    if (WaitForMultipleObjects(count, events, FALSE, MillisecondsUntil(deadline)) !=
        WAIT_OBJECT_0) {
      CancelIo(pipe);
      GetOverlappedResult(pipe, &o, &done, TRUE);
      return false;
    }
  }
  return GetOverlappedResult(pipe, &o, &done, FALSE) != 0;
}

bool Transfer(HANDLE pipe, bool write, char* data, std::size_t size, Clock::time_point deadline,
              HANDLE stop) {
  Event event;
  while (size > 0) {
    OVERLAPPED o{};
    o.hEvent = event.get();
    ResetEvent(o.hEvent);
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 16));
    const BOOL started = write ? WriteFile(pipe, data, chunk, nullptr, &o)
                               : ReadFile(pipe, data, chunk, nullptr, &o);
    DWORD done = 0;
    if (!Complete(pipe, o, started, done, deadline, stop) || done == 0) return false;
    data += done;
    size -= done;
  }
  return true;
}

class PipeLink : public SessionLink {
 public:
  explicit PipeLink(const std::string& name)
      : path_(L"\\\\.\\pipe\\" + std::wstring(name.begin(), name.end()) + L"." + SessionName()) {}

  ~PipeLink() override {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  }

  Claim TryClaim(std::string& error) override {
    if (pipe_ != INVALID_HANDLE_VALUE) return Claim::kOwned;
    // Only the first instance of the name can be made this way: made, the
    // session is ours until the program ends and the pipe with it.
    pipe_ = CreateNamedPipeW(
        path_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096,
        0, nullptr);
    if (pipe_ != INVALID_HANDLE_VALUE) return Claim::kOwned;
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY) return Claim::kTaken;
    error = "CreateNamedPipe: error " + std::to_string(code);
    return Claim::kFailed;
  }

  bool Send(const std::string& message, Clock::time_point deadline) override {
    // Identification only: the holder may learn who calls, never act as
    // the caller.
    const HANDLE pipe = CreateFileW(
        path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      // Busy with another start: wait a moment for it, then the caller
      // tries again.
      if (GetLastError() == ERROR_PIPE_BUSY) {
        WaitNamedPipeW(path_.c_str(),
                       std::max<DWORD>(1, std::min<DWORD>(MillisecondsUntil(deadline), 200)));
      }
      return false;
    }
    ULONG holder = 0;
    if (!HeldByThisUser(pipe, holder)) {
      CloseHandle(pipe);
      return false;
    }
    // The holder may bring its window to the front: this start was the
    // user's last action, and Windows lets it pass that right on.
    AllowSetForegroundWindow(holder);
    const auto size = static_cast<std::uint32_t>(message.size());
    char length[4] = {static_cast<char>(size & 0xff), static_cast<char>((size >> 8) & 0xff),
                      static_cast<char>((size >> 16) & 0xff),
                      static_cast<char>((size >> 24) & 0xff)};
    std::string copy = message;
    char answer = 0;
    const bool taken = Transfer(pipe, true, length, sizeof length, deadline, nullptr) &&
                       Transfer(pipe, true, copy.data(), copy.size(), deadline, nullptr) &&
                       Transfer(pipe, false, &answer, 1, deadline, nullptr) && answer == 'y';
    CloseHandle(pipe);
    return taken;
  }

  void Serve(const Take& take, std::chrono::milliseconds patience) override {
    Event connected;
    while (!stopped_) {
      OVERLAPPED o{};
      o.hEvent = connected.get();
      ResetEvent(o.hEvent);
      DWORD done = 0;
      const BOOL started = ConnectNamedPipe(pipe_, &o);
      const DWORD code = started ? ERROR_SUCCESS : GetLastError();
      // A caller that came and went before the pipe listened: the next.
      // Any other failure ends the serving (later starts then wait out
      // their bound and start alone) rather than spinning.
      if (!started && code != ERROR_PIPE_CONNECTED && code != ERROR_IO_PENDING) {
        if (code != ERROR_NO_DATA) return;
        DisconnectNamedPipe(pipe_);
        continue;
      }
      const bool caller = code == ERROR_PIPE_CONNECTED ||
                          Complete(pipe_, o, started, done, Clock::time_point::max(), stop_.get());
      if (stopped_) return;
      if (caller) {
        const Clock::time_point deadline = Clock::now() + patience;
        unsigned char length[4] = {};
        if (Transfer(pipe_, false, reinterpret_cast<char*>(length), sizeof length, deadline,
                     stop_.get())) {
          const std::size_t size = length[0] | (std::size_t{length[1]} << 8) |
                                   (std::size_t{length[2]} << 16) | (std::size_t{length[3]} << 24);
          std::string message(size <= kMaxMessage ? size : 0, '\0');
          char yes = 'y';
          char end = 0;
          if (size <= kMaxMessage &&
              Transfer(pipe_, false, message.data(), size, deadline, stop_.get()) &&
              take(message) &&
              Transfer(pipe_, true, &yes, 1, Clock::now() + patience, stop_.get())) {
            // Disconnecting drops what the caller has not read: wait for it
            // to close its end first.
            Transfer(pipe_, false, &end, 1, Clock::now() + patience, stop_.get());
          }
        }
      }
      DisconnectNamedPipe(pipe_);
    }
  }

  void Stop() override {
    stopped_ = true;
    SetEvent(stop_.get());
  }

 private:
  std::wstring path_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  Event stop_;
  std::atomic<bool> stopped_{false};
};

}  // namespace

std::unique_ptr<SessionLink> MakeSessionLink(const std::string& name) {
  return std::make_unique<PipeLink>(name);
}

}  // namespace kelvora::ui
