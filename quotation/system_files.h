#pragma once

// What the quotation file needs of the system beyond Qt: the system's own
// reason for a failed file operation, in the user's language; writing a
// file atomically, every byte checked; and opening a file for reading only
// when it is a regular file, without ever blocking on a FIFO, a device or a
// socket. One backend for POSIX systems, one for Windows.

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QFile;

namespace kelvora::quotation {

// The error code of the last system call that failed on this thread (errno,
// or GetLastError on Windows).
int LastSystemError();

// The reason a code gives, in Chinese where the system's common file errors
// are concerned ("磁盘已满"), else the system's own text; empty for 0.
std::string SystemReason(int code);
// The same for an errno value, which the C and C++ libraries set on every
// system (a failed stream write among them).
std::string ErrnoReason(int code);

// An atomic save of one file: a temporary file beside the target, written
// whole, synced, put in place of the old file, the folder synced. The
// temporary's name is one no user gives, the target's own behind a dot
// and the program's mark: ".q.kvq.kelvora-Ab3xZ9.tmp".
// Where the system can, the temporary has no name at all until it is
// whole and synced (O_TMPFILE): a save cut short leaves nothing behind.
struct AtomicFile {
  QString target;     // the file replaced (a symbolic link's own target)
  QString temporary;  // the file written, empty while it has no name
  QString kept;       // a second link to the old file while it is replaced, or empty
  bool hadOld = false;
  std::uintptr_t handle = 0;  // the temporary's descriptor or HANDLE while open
  bool open = false;
  bool unnamed = false;      // the temporary was made without a name
  bool placed = false;       // the new file is at the target's name
  unsigned permissions = 0;  // the old file's permission bits (POSIX)
};

// The steps of an atomic save on the system, in order. A test replaces one
// to make it fail; each returns false (Write: fewer bytes than `size`) on a
// failure, LastError() then giving the system's code.
class SaveSteps {
 public:
  virtual ~SaveSteps() = default;
  // Creates the temporary file: OpenUnnamed where the system can, else
  // OpenNamed.
  virtual bool Open(AtomicFile& file);
  // A temporary without a name (O_TMPFILE); false where the system or its
  // file system makes none.
  bool OpenUnnamed(AtomicFile& file);
  // A temporary of the shape below, never through a link or over a file
  // that is there (O_EXCL, CREATE_NEW).
  bool OpenNamed(AtomicFile& file);
  // Writes one piece whole, straight to the system; the count taken.
  virtual qint64 Write(AtomicFile& file, const char* data, qint64 size);
  // Syncs the temporary file to the disk (and closes one that has a name).
  virtual bool Sync(AtomicFile& file);
  // Puts the temporary in place of the old file (and closes it).
  virtual bool Commit(AtomicFile& file);
  // Syncs the folder, so that the new name survives a power cut (on
  // Windows the commit writes through, and there is nothing left to do).
  virtual bool SyncFolder(AtomicFile& file);
  virtual int LastError() const;
};

// The size of the pieces written.
inline constexpr qint64 kSavePiece = 16 * 1024;

// Writes `bytes` to `path` (UTF-8) atomically: on success the file holds
// them whole; on any failure the old file is as it was, byte for byte, no
// temporary is left, and `reason` is the system's ("磁盘已满"). The old
// file's permissions are kept; a new file gets the usual ones (0666 less the
// umask). A save onto a symbolic link replaces the file it links to.
bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& reason,
                     SaveSteps& steps);
bool WriteAtomically(const std::string& path, std::string_view bytes, std::string& reason);

// Atomic saves of several files, each made as WriteAtomically makes one,
// whose folders are synced once for them all: a batch that saves thousands
// of files into one folder waits for the folder once a group, not once a
// file. A file is saved only once its folder is synced; where that sync
// fails, every file of the group in that folder is put back as it was.
class SaveGroup {
 public:
  explicit SaveGroup(SaveSteps& steps) : steps_(steps) {}
  SaveGroup() : steps_(own_) {}
  // A group never finished puts back every file it placed.
  ~SaveGroup();
  SaveGroup(const SaveGroup&) = delete;
  SaveGroup& operator=(const SaveGroup&) = delete;

  // Writes, syncs and puts in place the file at `path` (UTF-8), which is not
  // saved until Finish says so. On a failure the old file is as it was,
  // byte for byte, nothing is left, and `reason` is the system's.
  bool Place(const std::string& path, std::string_view bytes, std::string& reason);
  // Syncs the folder of every file placed, once each, and ends the group:
  // for each file placed, in the order placed, empty where it is saved, or
  // the reason why it was put back.
  std::vector<std::string> Finish();

 private:
  SaveSteps own_;
  SaveSteps& steps_;
  std::vector<AtomicFile> placed_;
};

// How the user is told that a quotation's bytes could not be saved, for
// the system's `reason`: "报价单 PATH：无法保存（磁盘已满）".
std::string SaveFailure(std::string_view path, std::string_view reason);

// Writes the bytes of a quotation as WriteAtomically does: the quotation
// file, its recovery copy, the customer's PDF. A failure is said as the user
// is told it, naming the file: "报价单 PATH：无法保存（磁盘已满）".
bool WriteQuotationBytes(const std::string& path, std::string_view bytes, std::string& error,
                         SaveSteps& steps);
bool WriteQuotationBytes(const std::string& path, std::string_view bytes, std::string& error);

// Whether `name` is the shape of a temporary file of a save of `target`
// (both file names, without a folder).
bool IsTemporaryOf(const QString& name, const QString& target);
// A temporary younger than this may belong to a save of the same file by
// another running copy of the program, and is left alone.
inline constexpr std::chrono::minutes kTemporaryInUse{10};
// Removes what killed saves of `target` left beside it: regular files of
// exactly the temporary's shape for that target, not modified for
// kTemporaryInUse. Nothing else is touched. The folder is read at the
// first save into it of a run.
void RemoveLeftTemporaries(const QString& target);

// Opens `file` (its name already set) for reading when it names a regular
// file or a link to one; anything else is refused with the reason, before
// anything could block: its type is checked without opening it, then it is
// opened without blocking and checked again.
bool OpenRegularFile(QFile& file, std::string& reason);

// The first `limit` bytes (at most) of a file opened for reading.
bool ReadOpenFile(QFile& file, qint64 limit, QByteArray& bytes, std::string& reason);

// The first `limit` bytes (at most) of the regular file at `path` (UTF-8),
// opened as OpenRegularFile opens it; a failure is said as "无法读取（…）"
// or what the file is instead. On POSIX systems straight from its
// descriptor: a batch reads thousands.
bool ReadRegularFile(const std::string& path, qint64 limit, QByteArray& bytes, std::string& reason);

}  // namespace kelvora::quotation

namespace kelvora::quotation {

// Opens `file` for reading as OpenRegularFile does, but only a regular file
// that is itself at that name, never through a symbolic link (on Windows any
// reparse point: a link, a junction), and on POSIX systems only one that the
// user owns. For the files the program keeps in a folder of its own.
bool OpenOwnRegularFile(QFile& file, std::string& reason);

}  // namespace kelvora::quotation
