#include "quotation/system_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "quotation/refusals.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvora::quotation {
namespace {

// What a file that is not regular is, for the refusal.
#ifndef _WIN32
std::string KindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return "是文件夹";
  if (S_ISFIFO(mode)) return "是命名管道，不是普通文件";
  if (S_ISSOCK(mode)) return "是套接字，不是普通文件";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "是设备，不是普通文件";
  return "不是普通文件";
}
#endif

std::string KindOf(const QFileInfo& info) {
  if (info.isDir()) return "是文件夹";
#ifndef _WIN32
  struct stat st {};
  if (::stat(QFile::encodeName(info.filePath()).constData(), &st) == 0)
    return KindOfMode(st.st_mode);
#endif
  return "不是普通文件";
}

}  // namespace

std::string ErrnoReason(int code) {
  switch (code) {
    case 0:
      return {};
    case ENOSPC:
      return "磁盘已满";
#ifdef EDQUOT
    case EDQUOT:
      return "超出磁盘配额";
#endif
    case EFBIG:
      return "文件过大";
    case EIO:
      return "磁盘读写出错";
    case EROFS:
      return "只读文件系统";
    case EACCES:
    case EPERM:
      return "没有权限";
    case ENOENT:
      return "文件或文件夹不存在";
    case ENOTDIR:
      return "路径中有一项不是文件夹";
    case ENAMETOOLONG:
      return "文件名过长";
    case EISDIR:
      return "是文件夹";
    default:
      return std::strerror(code);
  }
}

namespace {

constexpr QLatin1String kMark(".kelvora-");
constexpr QLatin1String kEnding(".tmp");
constexpr int kRandomLength = 6;

// A fresh name of the temporary's shape beside `target`.
QString TemporaryName(const QString& target) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString random;
  for (int i = 0; i < kRandomLength; ++i) {
    random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
  }
  const QFileInfo info(target);
  return info.dir().filePath(QLatin1Char('.') + info.fileName() + kMark + random + kEnding);
}

// The file a save of `path` replaces: the one a symbolic link leads to,
// so that the link stays a link (as QSaveFile does); a loop of links is
// replaced itself.
QString ResolvedTarget(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 128 && info.isSymbolicLink(); ++depth) {
    info.setFile(info.symLinkTarget());
  }
  return info.isSymbolicLink() ? path : info.filePath();
}

// The backend's own steps, which no test replaces: the clean-up after a
// failure.
void CloseTemporary(AtomicFile& file);
bool ReplaceWith(const QString& from, const QString& to);

// Drops what a failed save made: the temporary and the second link.
void Abandon(AtomicFile& file) {
  CloseTemporary(file);
  if (!file.temporary.isEmpty()) QFile::remove(file.temporary);
  if (!file.kept.isEmpty()) QFile::remove(file.kept);
  file.temporary.clear();
  file.kept.clear();
}

// After the new file took the old one's place: the old one goes back
// (through its second link), or a file that was not there goes again.
void PutBack(AtomicFile& file) {
  if (!file.kept.isEmpty()) {
    if (ReplaceWith(file.kept, file.target)) file.kept.clear();
  } else if (!file.hadOld) {
    QFile::remove(file.target);
  }
}

}  // namespace

namespace {

// The file name a name of the temporary's shape is the temporary of
// (".q.kvq.kelvora-Ab3xZ9.tmp" -> "q.kvq"), or empty for any other name.
QStringView TemporaryOf(QStringView name) {
  const qsizetype tail = kMark.size() + kRandomLength + kEnding.size();
  if (name.size() <= 1 + tail || !name.startsWith(QLatin1Char('.')) || !name.endsWith(kEnding)) {
    return {};
  }
  const qsizetype mark = name.size() - tail;
  if (!name.sliced(mark).startsWith(kMark)) return {};
  const QStringView random = name.sliced(mark + kMark.size(), kRandomLength);
  const bool shaped = std::all_of(random.begin(), random.end(), [](QChar c) {
    return c.unicode() < 0x80 && c.isLetterOrNumber();
  });
  return shaped ? name.sliced(1, mark - 1) : QStringView();
}

// The temporaries of the files of a folder, as the first save into it in
// this run found them: the folder is read once a run, not once a save (a
// batch saves a thousand files into one). What later saves of this run
// leave behind they remove themselves, when they fail.
QStringList TakeTemporariesOf(const QString& folder, const QString& target) {
  static std::mutex guard;
  // Each folder's temporaries by the file they are of, so that a save
  // takes its own without going through the others'.
  static std::map<QString, QHash<QString, QStringList>> found;
  const std::lock_guard lock(guard);
  const auto [place, first] = found.try_emplace(folder);
  QHash<QString, QStringList>& byTarget = place->second;
  if (first) {
    // Every name of the folder compared as text: no wildcard or pattern
    // is made of a file name, which may hold any character.
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
      entries.next();
      const QString name = entries.fileName();
      if (const QStringView of = TemporaryOf(name); !of.isEmpty()) {
        byTarget[of.toString()] << name;
      }
    }
  }
  return byTarget.take(target);
}

}  // namespace

bool ReadOpenFile(QFile& file, qint64 limit, QByteArray& bytes, std::string& reason) {
  // A buffer as large as the file says it is, not as the limit: one that
  // grew since is read on, to the limit.
  const qint64 sized = std::min(file.size() + 1, limit);
  bytes = file.read(sized);
  if (bytes.size() == sized && sized < limit) bytes += file.read(limit - sized);
  if (file.error() != QFileDevice::NoError) {
    reason = "无法读取（" + file.errorString().toStdString() + "）";
    return false;
  }
  return true;
}

bool IsTemporaryOf(const QString& name, const QString& target) {
  return !target.isEmpty() && TemporaryOf(name) == target;
}

void RemoveLeftTemporaries(const QString& target) {
  const QFileInfo info(target);
  const QString folder = info.absolutePath();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString& name : TakeTemporariesOf(folder, info.fileName())) {
    const QFileInfo left(QDir(folder).filePath(name));
    if (left.isSymbolicLink() || !left.isFile()) continue;
    const qint64 age = left.lastModified().toUTC().secsTo(now);
    const qint64 inUse = std::chrono::seconds(kTemporaryInUse).count();
    if (age >= inUse || age <= -inUse) QFile::remove(left.filePath());
  }
}

bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& reason) {
  SaveSteps steps;
  return WriteAtomically(path, bytes, reason, steps);
}

bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& reason,
                     SaveSteps& steps) {
  SaveGroup group(steps);
  if (!group.Place(path, bytes, reason)) return false;
  std::string failure = std::move(group.Finish().front());
  if (failure.empty()) return true;
  reason = std::move(failure);
  return false;
}

namespace {

std::string ReasonOf(int code) {
  std::string reason = SystemReason(code);
  return reason.empty() ? "原因不明" : reason;
}

}  // namespace

SaveGroup::~SaveGroup() {
  for (auto file = placed_.rbegin(); file != placed_.rend(); ++file) {
    PutBack(*file);
    Abandon(*file);
  }
}

bool SaveGroup::Place(const std::string& path, std::string_view bytes, std::string& reason) {
  AtomicFile file;
  file.target = ResolvedTarget(QString::fromStdString(path));
  const QFileInfo old(file.target);
  if (old.exists() && !old.isFile()) {
    reason = KindOf(old);
    return false;
  }
  file.hadOld = old.exists();
  RemoveLeftTemporaries(file.target);
  auto fail = [&](int code) {
    reason = ReasonOf(code);
    Abandon(file);
    return false;
  };
  if (!steps_.Open(file)) return fail(steps_.LastError());
  // In pieces, each checked: a write the system takes only in part (a full
  // disk, a size limit) is a failure like a refused one.
  for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(kSavePiece)) {
    const auto size =
        static_cast<qint64>(std::min(static_cast<std::size_t>(kSavePiece), bytes.size() - at));
    if (steps_.Write(file, bytes.data() + at, size) != size) return fail(steps_.LastError());
  }
  if (!steps_.Sync(file)) return fail(steps_.LastError());
  // A commit that moved the file and then failed puts the old one back.
  if (!steps_.Commit(file)) {
    const int code = steps_.LastError();
    if (file.placed) PutBack(file);
    return fail(code);
  }
  placed_.push_back(std::move(file));
  return true;
}

std::vector<std::string> SaveGroup::Finish() {
  // Each folder synced once, by the first file placed in it.
  struct Folder {
    QString path;
    bool synced;
    int code;  // why it was not
  };
  std::vector<Folder> folders;
  std::vector<std::size_t> folderOf;
  folderOf.reserve(placed_.size());
  for (AtomicFile& file : placed_) {
    const QString path = QFileInfo(file.target).absolutePath();
    auto folder = std::find_if(folders.begin(), folders.end(),
                               [&](const Folder& synced) { return synced.path == path; });
    if (folder == folders.end()) {
      const bool synced = steps_.SyncFolder(file);
      folder = folders.insert(folders.end(), {path, synced, synced ? 0 : steps_.LastError()});
    }
    folderOf.push_back(static_cast<std::size_t>(folder - folders.begin()));
  }
  std::vector<std::string> failures(placed_.size());
  // Backwards, so that a file placed twice goes back to what it was first.
  for (std::size_t i = placed_.size(); i-- > 0;) {
    AtomicFile& file = placed_[i];
    if (const Folder& folder = folders[folderOf[i]]; !folder.synced) {
      PutBack(file);
      failures[i] = ReasonOf(folder.code);
      Abandon(file);
    } else if (!file.kept.isEmpty()) {
      QFile::remove(file.kept);
    }
  }
  placed_.clear();
  return failures;
}

std::string SaveFailure(std::string_view path, std::string_view reason) {
  return QuotationError(path, "无法保存（" + std::string(reason) + "）");
}

bool WriteQuotationBytes(const std::string& path, std::string_view bytes, std::string& error) {
  SaveSteps steps;
  return WriteQuotationBytes(path, bytes, error, steps);
}

bool WriteQuotationBytes(const std::string& path, std::string_view bytes, std::string& error,
                         SaveSteps& steps) {
  std::string reason;
  if (WriteAtomically(path, bytes, reason, steps)) return true;
  error = SaveFailure(path, reason);
  return false;
}

// The save's backends.
#ifdef _WIN32

namespace {

std::wstring Native(const QString& path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

HANDLE HandleOf(const AtomicFile& file) {
  return reinterpret_cast<HANDLE>(file.handle);
}

void CloseTemporary(AtomicFile& file) {
  if (file.open) CloseHandle(HandleOf(file));
  file.open = false;
}

// Written through, so that the new name is on the disk when it returns.
bool ReplaceWith(const QString& from, const QString& to) {
  return MoveFileExW(Native(from).c_str(), Native(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

bool SaveSteps::OpenUnnamed(AtomicFile&) {
  return false;
}

bool SaveSteps::OpenNamed(AtomicFile& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = TemporaryName(file.target);
    const HANDLE handle = CreateFileW(Native(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    file.temporary = name;
    file.handle = reinterpret_cast<std::uintptr_t>(handle);
    file.open = true;
    return true;
  }
  return false;
}

qint64 SaveSteps::Write(AtomicFile& file, const char* data, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    const auto chunk = static_cast<DWORD>(std::min<qint64>(size - done, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(HandleOf(file), data + done, chunk, &written, nullptr)) break;
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      break;
    }
    done += written;
  }
  return done;
}

bool SaveSteps::Sync(AtomicFile& file) {
  if (!FlushFileBuffers(HandleOf(file))) return false;
  file.open = false;
  return CloseHandle(HandleOf(file)) != 0;
}

bool SaveSteps::Commit(AtomicFile& file) {
  // A second link to the old file, so that it can go back if what follows
  // fails; a file system without links does without.
  if (file.hadOld) {
    const QString kept = TemporaryName(file.target);
    if (CreateHardLinkW(Native(kept).c_str(), Native(file.target).c_str(), nullptr)) {
      file.kept = kept;
    }
  }
  if (!ReplaceWith(file.temporary, file.target)) return false;
  file.temporary.clear();
  file.placed = true;
  return true;
}

bool SaveSteps::SyncFolder(AtomicFile&) {
  return true;
}

#else

namespace {

void CloseTemporary(AtomicFile& file) {
  if (file.open) ::close(static_cast<int>(file.handle));
  file.open = false;
}

bool ReplaceWith(const QString& from, const QString& to) {
  return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A file system that cannot sync (some special ones) says EINVAL: nothing
// is waiting to be written then. A file's data and what is needed to read
// them back (its size), as the toolkit's own save syncs them; a folder
// whole.
bool Synced(int fd, bool folder = false) {
  return (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0 || errno == EINVAL;
}

// A file made without a name gets one through its entry in /proc, as the
// toolkit's own save names it; where /proc is not there (a bare chroot),
// temporaries are made with a name.
bool UnnamedFilesCanBeLinked() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

bool LinkUnnamed(int fd, const QString& name) {
  const std::string entry = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, QFile::encodeName(name).constData(),
                  AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

namespace {

// What a temporary is made with: private until it has the old file's
// permissions, which it then gets. A file system that keeps no
// permissions (FAT) refuses them; the bytes are what the save is about.
struct Permissions {
  explicit Permissions(const AtomicFile& file)
      : keep(file.hadOld && ::stat(QFile::encodeName(file.target).constData(), &old) == 0) {}
  mode_t Creating() const { return keep ? 0600 : 0666; }
  void Give(int fd) const {
    if (keep) (void)::fchmod(fd, old.st_mode & 0777);
  }
  struct stat old {};
  bool keep;
};

void Opened(AtomicFile& file, int fd, const Permissions& permissions) {
  file.handle = static_cast<std::uintptr_t>(fd);
  file.open = true;
  permissions.Give(fd);
}

}  // namespace

bool SaveSteps::OpenUnnamed([[maybe_unused]] AtomicFile& file) {
#ifdef O_TMPFILE
  if (!UnnamedFilesCanBeLinked()) return false;
  const Permissions permissions(file);
  const int fd = ::open(QFile::encodeName(QFileInfo(file.target).absolutePath()).constData(),
                        O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions.Creating());
  if (fd < 0) return false;
  file.unnamed = true;
  Opened(file, fd, permissions);
  return true;
#else
  return false;
#endif
}

bool SaveSteps::OpenNamed(AtomicFile& file) {
  const Permissions permissions(file);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = TemporaryName(file.target);
    const int fd =
        ::open(QFile::encodeName(name).constData(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions.Creating());
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    file.temporary = name;
    Opened(file, fd, permissions);
    return true;
  }
  return false;
}

qint64 SaveSteps::Write(AtomicFile& file, const char* data, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n =
        ::write(static_cast<int>(file.handle), data + done, static_cast<std::size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) {
      errno = ENOSPC;
      break;
    }
    done += n;
  }
  return done;
}

bool SaveSteps::Sync(AtomicFile& file) {
  const int fd = static_cast<int>(file.handle);
  if (!Synced(fd)) return false;
  // One without a name stays open until it has one.
  if (file.unnamed) return true;
  file.open = false;
  return ::close(fd) == 0;
}

bool SaveSteps::Commit(AtomicFile& file) {
  if (file.unnamed) {
    // A new file gets its name at once, and never takes the place of one
    // that came meanwhile by it; a replacing one first gets a name of the
    // temporary's shape, then goes on as a named one.
    const int fd = static_cast<int>(file.handle);
    if (!file.hadOld && LinkUnnamed(fd, file.target)) {
      file.placed = true;
    } else if (!file.hadOld && errno != EEXIST) {
      return false;
    } else {
      const QString name = TemporaryName(file.target);
      if (!LinkUnnamed(fd, name)) return false;
      file.temporary = name;
    }
    file.open = false;
    if (::close(fd) != 0) return false;
    if (file.placed) return true;
  }
  if (file.hadOld) {
    // The two names swapped in one step: the temporary's name then holds
    // the old file, which can go back if what follows fails. Where the
    // file system cannot swap (or the old file went meanwhile), nothing
    // has changed and the save goes the long way.
    const QByteArray temporary = QFile::encodeName(file.temporary);
    const QByteArray target = QFile::encodeName(file.target);
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                    RENAME_EXCHANGE) == 0) {
      file.kept = file.temporary;
      file.temporary.clear();
      file.placed = true;
      return true;
    }
#endif
    // A second link to the old file, for the same; a file system without
    // links does without.
    const QString kept = TemporaryName(file.target);
    if (::link(target.constData(), QFile::encodeName(kept).constData()) == 0) file.kept = kept;
  }
  if (!ReplaceWith(file.temporary, file.target)) return false;
  file.temporary.clear();
  file.placed = true;
  return true;
}

bool SaveSteps::SyncFolder(AtomicFile& file) {
  const int fd = ::open(QFile::encodeName(QFileInfo(file.target).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = Synced(fd, true);
  const int code = errno;
  ::close(fd);
  errno = code;
  return synced;
}

#endif

// Where the file system makes no file without a name, a named one is made
// instead, and its failure is the one said.
bool SaveSteps::Open(AtomicFile& file) {
  return OpenUnnamed(file) || OpenNamed(file);
}

int SaveSteps::LastError() const {
  return LastSystemError();
}

#ifdef _WIN32

int LastSystemError() {
  return static_cast<int>(GetLastError());
}

std::string SystemReason(int code) {
  switch (code) {
    case 0:
      return {};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "磁盘已满";
    case ERROR_ACCESS_DENIED:
      return "没有权限";
    case ERROR_PATH_NOT_FOUND:
      return "文件夹不存在";
    case ERROR_FILE_NOT_FOUND:
      return "文件不存在";
    case ERROR_WRITE_PROTECT:
      return "磁盘有写保护";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "文件正被其他程序使用";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  const std::string reason =
      length > 0
          ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed().toStdString()
          : "错误 " + std::to_string(code);
  LocalFree(text);
  return reason;
}

bool OpenRegularFile(QFile& file, std::string& reason) {
  const QFileInfo info(file);
  if (info.exists() && !info.isFile()) {
    reason = KindOf(info);
    return false;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    reason = "无法读取（" + file.errorString().toStdString() + "）";
    return false;
  }
  return true;
}

bool ReadRegularFile(const std::string& path, qint64 limit, QByteArray& bytes,
                     std::string& reason) {
  QFile file(QString::fromStdString(path));
  return OpenRegularFile(file, reason) && ReadOpenFile(file, limit, bytes, reason);
}

#else

int LastSystemError() {
  return errno;
}

std::string SystemReason(int code) {
  return ErrnoReason(code);
}

namespace {

// Hands a descriptor opened without blocking, and checked to be a regular
// file's, to `file`, which then reads it as usual and closes it. Its
// O_NONBLOCK stays: only pipes, sockets and devices heed it.
bool OpenDescriptor(QFile& file, int fd, std::string& reason) {
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    reason = "无法读取（" + file.errorString().toStdString() + "）";
    return false;
  }
  return true;
}

// A descriptor of the regular file `name`, or -1 with the reason. Looked
// at first, so that no device or pipe is opened at all (an open may mean
// something to a device). The type may change between the look and the
// open: opened without blocking, the file is checked again by what was
// opened (`st`).
int OpenRegularDescriptor(const char* name, struct stat& st, std::string& reason) {
  struct stat looked {};
  if (::stat(name, &looked) == 0 && !S_ISREG(looked.st_mode)) {
    reason = KindOfMode(looked.st_mode);
    return -1;
  }
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = "无法读取（" + SystemReason(errno) + "）";
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    reason = "不是普通文件";
    return -1;
  }
  return fd;
}

}  // namespace

bool OpenRegularFile(QFile& file, std::string& reason) {
  struct stat st {};
  const int fd = OpenRegularDescriptor(QFile::encodeName(file.fileName()).constData(), st, reason);
  return fd >= 0 && OpenDescriptor(file, fd, reason);
}

bool ReadRegularFile(const std::string& path, qint64 limit, QByteArray& bytes,
                     std::string& reason) {
  struct stat st {};
  const int fd = OpenRegularDescriptor(path.c_str(), st, reason);
  if (fd < 0) return false;
  // A buffer as large as the file says it is (and one byte more, to see
  // its end), not as the limit: one that grew since is read on, to the
  // limit.
  qint64 room = std::min<qint64>(std::max<qint64>(st.st_size, 0) + 1, limit);
  bytes.resize(room);
  qint64 done = 0;
  for (;;) {
    if (done == room) {
      if (room == limit) break;
      room = std::min(room * 2, limit);
      bytes.resize(room);
    }
    const ssize_t n = ::read(fd, bytes.data() + done, static_cast<std::size_t>(room - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      reason = "无法读取（" + SystemReason(code) + "）";
      return false;
    }
    if (n == 0) break;
    done += n;
  }
  ::close(fd);
  bytes.truncate(done);
  return true;
}

#endif

#ifdef _WIN32

bool OpenOwnRegularFile(QFile& file, std::string& reason) {
  // The reparse point itself is opened, not what it points to.
  const HANDLE handle = CreateFileW(
      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(file.fileName()).utf16()),
      GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = "无法读取（" + SystemReason(LastSystemError()) + "）";
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) || GetFileType(handle) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    reason = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                 ? "是符号链接或连接点，没有打开"
                 : "不是普通文件";
    CloseHandle(handle);
    return false;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    reason = "无法读取";
    return false;
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    _close(fd);
    reason = "无法读取（" + file.errorString().toStdString() + "）";
    return false;
  }
  return true;
}

#else

bool OpenOwnRegularFile(QFile& file, std::string& reason) {
  const QByteArray name = QFile::encodeName(file.fileName());
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    reason = errno == ELOOP ? "是符号链接，没有打开" : "无法读取（" + SystemReason(errno) + "）";
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    reason = S_ISREG(st.st_mode) ? "属于其他用户，没有打开" : "不是普通文件";
    ::close(fd);
    return false;
  }
  return OpenDescriptor(file, fd, reason);
}

#endif

}  // namespace kelvora::quotation
