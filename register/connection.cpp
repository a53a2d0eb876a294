// The connection text, the default SQLite file, and the network file
// systems a SQLite file is refused on.

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <array>

#include "quotation/qt_text.h"
#include "register/quotation_register.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/vfs.h>
#endif

namespace kelvora::ledger {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

#ifndef _WIN32
// statfs(2) f_type values of the file systems whose files live on another
// machine (linux/magic.h and the file systems' own sources).
constexpr std::array<std::int64_t, 11> kNetworkMagics{{
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x564C,      // NCP
    0x73757245,  // Coda
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x0BD00BD0,  // Lustre
                 // A FUSE mount (0x65735546) may be sshfs or a local disk: it is not refused.
}};
#endif

}  // namespace

Connection ParseConnection(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return {Backend::kSqlite, DefaultSqliteFile()};
  if (t.starts_with("sqlite:")) return {Backend::kSqlite, std::string(t.substr(7))};
  if (EndsWith(t, ".sqlite") || EndsWith(t, ".db")) return {Backend::kSqlite, std::string(t)};
  // libpq's keyword=value form; a word alone names a service.
  if (t.find('=') == std::string_view::npos) {
    return {Backend::kPostgres, "service=" + std::string(t)};
  }
  return {Backend::kPostgres, std::string(t)};
}

std::string DefaultSqliteFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  return QDir(folder).filePath(QStringLiteral("register.sqlite")).toStdString();
}

bool IsNetworkFileSystem(std::int64_t type) {
#ifdef _WIN32
  return type == DRIVE_REMOTE;
#else
  for (const std::int64_t magic : kNetworkMagics) {
    if (type == magic) return true;
  }
  return false;
#endif
}

std::string NetworkRefusal(const std::string& path) {
  // The folder decides: the file itself may not be there yet.
  const QString folder = QFileInfo(quotation::QtText(path)).absolutePath();
  bool network = false;
#ifdef _WIN32
  const QString native = QDir::toNativeSeparators(folder);
  if (native.startsWith(QStringLiteral("\\\\"))) {
    network = true;  // \\server\share
  } else {
    const std::wstring root = native.left(3).toStdWString();  // C:\ .
    network = IsNetworkFileSystem(static_cast<std::int64_t>(GetDriveTypeW(root.c_str())));
  }
#else
  struct statfs info {};
  if (::statfs(QFile::encodeName(folder).constData(), &info) == 0) {
    network = IsNetworkFileSystem(static_cast<std::int64_t>(info.f_type) & 0xFFFFFFFF);
  }
#endif
  if (!network) return {};
  return "报价台账 " + path +
         " 在网络文件夹上：SQLite 的锁在网络共享上不可靠，台账会损坏。多人共用请用 PostgreSQL";
}

}  // namespace kelvora::ledger
