#pragma once

// A file system of the test's own that is (nearly) full: a small tmpfs (64
// KiB unless told) mounted on a temporary folder, where the test may mount one (as root on
// Linux), filled until a given count of bytes is left. Unmounted again when
// it goes. Elsewhere `why()` says why there is none, for the skip.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

#ifdef __linux__
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace kelvora::testing {

class FullDisk {
 public:
  explicit FullDisk(qint64 size = 64 * 1024) {
#ifdef __linux__
    if (geteuid() != 0) {
      why_ = "mounting a small file system needs root";
      return;
    }
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(root_.path()).constData(), "tmpfs", 0,
                options.c_str()) != 0) {
      why_ = std::string("this machine refuses to mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
#else
    (void)size;
    why_ = "a small file system of the test's own is mounted on Linux only";
#endif
  }
  ~FullDisk() {
#ifdef __linux__
    if (mounted_) ::umount2(QFile::encodeName(root_.path()).constData(), MNT_DETACH);
#endif
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool mounted() const {
    return mounted_;
  }
  const std::string& why() const {
    return why_;
  }
  QString path(const QString& name) const {
    return QDir(root_.path()).filePath(name);
  }

  // Fills the file system until at most `left` bytes are free for a file.
  void Fill(qint64 left) {
    QFile filler(path(QStringLiteral("filler")));
    if (!filler.open(QIODevice::Append)) return;
    const QByteArray block(512, 'f');
    while (Free() > left && filler.write(block) == block.size() && filler.flush()) {
    }
  }

  qint64 Free() const {
#ifdef __linux__
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(root_.path()).constData(), &st) != 0) return 0;
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_bsize);
#else
    return 0;
#endif
  }

 private:
  QTemporaryDir root_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace kelvora::testing
