// kelvora-quote: prices Kelvora quotations from the command line; no display
// needed.

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "identity/app_identity.h"
#include "identity/toolkit_language.h"
#include "quotation/qt_text.h"
#include "quote/console.h"
#include "quote/document_maker.h"
#include "quote/quote_tool.h"
#include "quote/register_tool.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <filesystem>
#endif

namespace {

#ifndef _WIN32
// A standard stream closed before the program started (`>&-`) is held by
// /dev/null opened the other way, before anything else opens a file under
// its number: a write to a closed standard output then fails as such
// (EBADF) and is reported so, instead of reaching whatever the toolkit
// opened next (its event descriptor, which refuses text as an invalid
// argument, or which a read would wait on for ever).
void HoldClosedStreams() {
  for (const int stream : {0, 1, 2}) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", stream == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != stream) {
      ::dup2(held, stream);
      ::close(held);
    }
  }
}
#endif

// The arguments as the system hands them, enough to see which options are
// given (they are ASCII); the application reads them properly once it is
// made.
QStringList RawArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// The folder of the program's file, before the application is made (which
// would know it, but which the document plugin makes).
QString ProgramFolder() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return QFileInfo(QString::fromStdWString(path)).absolutePath();
#else
  std::error_code failed;
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? QString() : QString::fromStdString(file.parent_path().string());
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  HoldClosedStreams();
#endif
  // Customer documents need the toolkit's fonts, and so its graphical part,
  // which the plugin that makes them brings: a run without them starts
  // without it.
  kelvora::quote::Documents documents;
  if (kelvora::quote::WantsDocuments(RawArguments(argc, argv))) {
    documents.maker = kelvora::quote::LoadDocumentMaker(ProgramFolder(), documents.missing);
  }
  const std::unique_ptr<QCoreApplication> app =
      documents.maker ? documents.maker->MakeApplication(argc, argv)
                      : std::make_unique<QCoreApplication>(argc, argv);
#ifdef _WIN32
  // Bytes as they are: UTF-8 out, quotation files in.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The program's data folder (the register, its outbox) is the window's.
  QCoreApplication::setApplicationName(kelvora::quotation::QtText(kelvora::identity::kTitle));
  std::ios::sync_with_stdio(false);
  // The toolkit's own texts (help, usage errors, a file that is no JSON) in
  // Chinese, like ours: read by a run that says any.
  kelvora::identity::EnsureToolkitTranslations();
  const kelvora::quote::ConsoleRouting consoles(std::cout, std::cerr);
  // The register's part only for a run that records or asks the register.
  const auto theRegister = [](std::string& reason) {
    return kelvora::quote::LoadRegisterTool(ProgramFolder(), reason);
  };
  const int status = kelvora::quote::RunQuote(QCoreApplication::arguments(), std::cin, std::cout,
                                              std::cerr, documents, theRegister);
  std::cout.flush();
  std::cerr.flush();
#ifdef _WIN32
  // Every file is written and every line said by now, and what the register
  // had not taken waits in its outbox: the program ends as the window does
  // (ui/main.cpp), since under Wine a thread of the register's has been seen
  // to hold up a process's end.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
  return status;
}
