#pragma once

// User's settings of a test's own that cannot be used: the settings file a
// FIFO, a folder, a device, behind a regular file, or on a file system that
// is read-only or full. The user's settings are pointed at them (through
// QSettings::setPath) while the object lives. The file systems of their own
// are mounted as root on Linux; elsewhere `why()` says why there are none,
// for the skip.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "quotation/tests/full_disk.h"

#ifdef __linux__
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace kelvora::testing {

class BrokenSettings {
 public:
  enum Kind {
    kFifo,
    kFolder,
    kDevice,
    kBehindAFile,
    kReadOnly,     // the settings file kept holds the sender's name "Kept Name"
    kFull,         // so does this one, on a disk without room for a byte
    kFullButLock,  // room for the toolkit's lock file, and no more
  };
  // Whether the settings can still be read, the sender's name with them.
  static bool Readable(Kind kind) { return kind >= kReadOnly; }

  explicit BrokenSettings(Kind kind) {
#ifdef __linux__
    QString folder = dir_.path();
    if (kind >= kReadOnly) {
      disk_ = std::make_unique<FullDisk>();
      if (!disk_->mounted()) {
        why_ = disk_->why();
        return;
      }
      folder = disk_->path(QStringLiteral("config"));
    }
    file_ = QDir(folder).filePath(QStringLiteral("Kelvora/Kelvora.conf"));
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("Kelvora")));
    const QByteArray name = QFile::encodeName(file_);
    switch (kind) {
      case kFifo:
        ::mkfifo(name.constData(), 0600);
        break;
      case kFolder:
        QDir().mkpath(file_);
        break;
      case kDevice:
        QFile::link(QStringLiteral("/dev/zero"), file_);
        break;
      case kBehindAFile:
        QDir(QDir(folder).filePath(QStringLiteral("Kelvora"))).removeRecursively();
        Seed(QDir(folder).filePath(QStringLiteral("Kelvora")));
        break;
      case kReadOnly:
        Seed(file_);
        if (::mount("tmpfs", QFile::encodeName(disk_->path({})).constData(), "tmpfs",
                    MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
          why_ = std::string("this machine refuses a read-only tmpfs: ") + std::strerror(errno);
        }
        break;
      case kFull:
        Seed(file_);
        disk_->Fill(0);
        break;
      case kFullButLock:
        Seed(file_);
        disk_->Fill(4096);
        break;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
#else
    (void)kind;
    why_ = "the settings are a file on Linux, where the test makes them";
#endif
  }
  BrokenSettings(const BrokenSettings&) = delete;
  BrokenSettings& operator=(const BrokenSettings&) = delete;

  const std::string& why() const {
    return why_;
  }
  const QString& file() const {
    return file_;
  }

 private:
  static void Seed(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("[sender]\nname=Kept Name\n");
  }

  QTemporaryDir dir_;
  std::unique_ptr<FullDisk> disk_;
  QString file_;
  std::string why_;
};

}  // namespace kelvora::testing
