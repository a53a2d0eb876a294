#pragma once

// kelvora-quote run in the test's own process, on text streams.

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>

#include <sstream>
#include <string>

#include "quote/quote_tool.h"
#include "quote/register_commands.h"

namespace kelvora::testing {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The program's data folder (the register and its outbox) for one run: a
// folder of its own in Qt's test area, removed after the run, so that no
// test writes the user's register and no run sees another's.
class ScratchData {
 public:
  ScratchData() : previous_(QCoreApplication::applicationName()) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("kelvora-quote-test-") +
                                         QUuid::createUuid().toString(QUuid::Id128));
    folder_ = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  }
  ~ScratchData() {
    if (folder_.contains(QStringLiteral("kelvora-quote-test-"))) QDir(folder_).removeRecursively();
    QCoreApplication::setApplicationName(previous_);
  }
  ScratchData(const ScratchData&) = delete;
  ScratchData& operator=(const ScratchData&) = delete;

 private:
  QString previous_;
  QString folder_;
};

// The register's commands in the test's own process, as the plugin serves
// them to the program.
inline quote::RegisterTool* RegisterHere(std::string&) {
  static quote::RegisterCommands commands;
  return &commands;
}

// Runs the program on `args` (without its name), `input` as standard input,
// its documents made by `documents`, its register served by `theRegister`.
inline Outcome Quote(QStringList args, const std::string& input = {},
                     const quote::Documents& documents = {},
                     const quote::RegisterSource& theRegister = RegisterHere) {
  const ScratchData data;
  args.prepend(QStringLiteral("kelvora-quote"));
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = quote::RunQuote(args, in, out, err, documents, theRegister);
  return {status, out.str(), err.str()};
}

}  // namespace kelvora::testing
