#pragma once

// What the quotation file needs of the system beyond Qt: the system's own
// reason for a failed file operation, in the user's language, and opening a
// file for reading only when it is a regular file, without ever blocking on
// a FIFO, a device or a socket. One backend for POSIX systems, one for
// Windows.

#include <string>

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

// Opens `file` (its name already set) for reading when it names a regular
// file or a link to one; anything else is refused with the reason, before
// anything could block: its type is checked without opening it, then it is
// opened without blocking and checked again.
bool OpenRegularFile(QFile& file, std::string& reason);

}  // namespace kelvora::quotation

namespace kelvora::quotation {

// Opens `file` for reading as OpenRegularFile does, but only a regular file
// that is itself at that name, never through a symbolic link (on Windows any
// reparse point: a link, a junction), and on POSIX systems only one that the
// user owns. For the files the program keeps in a folder of its own.
bool OpenOwnRegularFile(QFile& file, std::string& reason);

}  // namespace kelvora::quotation
