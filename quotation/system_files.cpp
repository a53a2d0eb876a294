#include "quotation/system_files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvora::quotation {
namespace {

// What a file that is not regular is, for the refusal.
std::string KindOf(const QFileInfo& info) {
  if (info.isDir()) return "是文件夹";
#ifndef _WIN32
  struct stat st {};
  if (::stat(QFile::encodeName(info.filePath()).constData(), &st) == 0) {
    if (S_ISFIFO(st.st_mode)) return "是命名管道，不是普通文件";
    if (S_ISSOCK(st.st_mode)) return "是套接字，不是普通文件";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "是设备，不是普通文件";
  }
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
    default:
      return std::strerror(code);
  }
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

#else

int LastSystemError() {
  return errno;
}

std::string SystemReason(int code) {
  return ErrnoReason(code);
}

bool OpenRegularFile(QFile& file, std::string& reason) {
  const QFileInfo info(file);
  if (info.exists() && !info.isFile()) {
    reason = KindOf(info);
    return false;
  }
  // The type may change between the look and the open: opened without
  // blocking, the file is checked again by what was opened.
  const QByteArray name = QFile::encodeName(file.fileName());
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = "无法读取（" + SystemReason(errno) + "）";
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    reason = "不是普通文件";
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    reason = "无法读取（" + file.errorString().toStdString() + "）";
    return false;
  }
  return true;
}

#endif

}  // namespace kelvora::quotation

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <QDir>
#endif

namespace kelvora::quotation {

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
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    reason = "无法读取（" + file.errorString().toStdString() + "）";
    return false;
  }
  return true;
}

#endif

}  // namespace kelvora::quotation
