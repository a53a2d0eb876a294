#include "ui/program_session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QMetaObject>
#include <condition_variable>
#include <mutex>

#include "ui/session_link.h"

namespace kelvora::ui {
namespace {

constexpr char kMagic[] = "kelvora-open";
constexpr quint32 kVersion = 1;

using Clock = std::chrono::steady_clock;

// How long a start waits between two tries while the running program is
// still starting or just ending.
constexpr std::chrono::milliseconds kRetry{20};

}  // namespace

// What the server thread and the window's thread share about one start's
// files: the window's thread takes them, or the thread gives up on them.
struct PendingStart {
  std::mutex mutex;
  std::condition_variable changed;
  bool taken = false;
  bool abandoned = false;
};

ProgramSession::ProgramSession(const std::string& name, std::chrono::milliseconds patience)
    : link_(MakeSessionLink(name)), patience_(patience) {}

ProgramSession::~ProgramSession() {
  closing_ = true;
  link_->Stop();
  if (server_.joinable()) server_.join();
}

std::string ProgramSession::SessionName() {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    hash.addData(qgetenv(variable));
    hash.addData(QByteArrayView("\n", 1));
  }
  // The platform's name without its options.
  hash.addData(qgetenv("QT_QPA_PLATFORM").split(':').first());
  return "kelvora-" + hash.result().toHex().left(16).toStdString();
}

QByteArray ProgramSession::Message(const QStringList& files) {
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_4);
  out << QByteArray(kMagic) << kVersion << static_cast<quint32>(files.size());
  for (const QString& file : files) out << file;
  return message;
}

bool ProgramSession::ReadMessage(const QByteArray& message, QStringList& files) {
  QDataStream in(message);
  in.setVersion(QDataStream::Qt_6_4);
  QByteArray magic;
  quint32 version = 0;
  in >> magic;
  if (in.status() != QDataStream::Ok || magic != kMagic) return false;
  in >> version;
  if (in.status() != QDataStream::Ok || version != kVersion) return false;
  // Each name takes at least its length's four bytes: a count beyond what
  // the message can hold is refused before anything is made for it.
  quint32 count = 0;
  in >> count;
  if (in.status() != QDataStream::Ok || count > message.size() / 4) return false;
  QStringList read;
  for (quint32 i = 0; i < count; ++i) {
    QString file;
    in >> file;
    if (in.status() != QDataStream::Ok) return false;
    read << file;
  }
  if (!in.atEnd()) return false;
  files = read;
  return true;
}

bool ProgramSession::HandOver(const QStringList& files) {
  const std::string message = Message(files).toStdString();
  const Clock::time_point deadline = Clock::now() + patience_;
  for (;;) {
    std::string error;
    switch (link_->TryClaim(error)) {
      case SessionLink::Claim::kOwned:
        owned_ = true;
        return false;
      case SessionLink::Claim::kFailed:
        alone_ = error;
        return false;
      case SessionLink::Claim::kTaken:
        if (link_->Send(message, deadline)) return true;
        break;
    }
    // Not answered: the running program is still starting or just ending
    // (it then gives the session up, and this start claims it).
    if (Clock::now() + kRetry >= deadline) {
      alone_ = "运行中的程序没有回应";
      return false;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

void ProgramSession::Serve(std::function<void(const QStringList&)> open) {
  if (!owned_ || server_.joinable()) return;
  open_ = std::move(open);
  // Once the program ends, a later start is no longer taken: it claims the
  // session itself when this one has given it up.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      closing_ = true;
      link_->Stop();
    });
  }
  server_ = std::thread([this] {
    link_->Serve(
        [this](const std::string& message) { return Take(QByteArray::fromStdString(message)); },
        patience_);
  });
}

bool ProgramSession::Take(const QByteArray& message) {
  QStringList files;
  if (!ReadMessage(message, files)) return false;
  auto pending = std::make_shared<PendingStart>();
  QMetaObject::invokeMethod(
      this,
      [this, pending, files] {
        {
          const std::lock_guard lock(pending->mutex);
          if (pending->abandoned) return;
          pending->taken = true;
        }
        pending->changed.notify_all();
        open_(files);
      },
      Qt::QueuedConnection);
  // The caller waits as long; one the window's thread could not take in
  // time (or that came as the program ends) starts alone, so its files
  // must not open here as well.
  const Clock::time_point deadline = Clock::now() + patience_;
  std::unique_lock lock(pending->mutex);
  while (!pending->taken && !closing_ && Clock::now() < deadline) {
    pending->changed.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (!pending->taken) pending->abandoned = true;
  return pending->taken;
}

}  // namespace kelvora::ui
