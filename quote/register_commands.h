#pragma once

// kelvora-quote and the quotation register: what --out and --pdf record,
// and the register's own commands (list, import, set a status, set up a
// PostgreSQL register).

#include <QDate>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "register/outbox.h"

namespace kelvora::quote {

// The connection of --register, or else the window's setting, or else the
// default register.
std::string RegisterConnection(const std::optional<std::string>& option);

// One line of the program's on `err`: "kelvora-quote: MESSAGE", shown as a
// terminal may show it.
void SayLine(std::ostream& err, std::string_view message);
// The register `connection` names, or nothing; what its opening said (a
// damaged file moved aside, why it could not be opened) is on `err`.
std::unique_ptr<ledger::Register> OpenRegisterOrSay(const std::string& connection,
                                                    std::ostream& err);

// The records a run made (saves, then exports), kept in the outbox and
// sent at its end. A register that cannot be reached is said in one line
// and changes nothing of the run's status: the records wait.
class RunRecords {
 public:
  explicit RunRecords(std::string connection) : connection_(std::move(connection)) {}

  // False with the reason when the outbox could not keep it.
  bool Add(ledger::Entry entry, std::string& error);
  // Sends what waits (this run's and earlier runs'); the notes and the
  // waiting line go to `err`.
  void Send(std::ostream& err);

 private:
  std::string connection_;
  std::optional<ledger::Outbox> outbox_;
};

struct ListOptions {
  ledger::Filter filter;
  std::string format;  // text, csv, json
};

// The latest revisions that pass the filter, in the format; an exit status.
int ListRegister(const std::string& connection, const ListOptions& options, std::ostream& out,
                 std::ostream& err);

// Records each file given (those with an offer); those without are counted
// and named. An exit status.
int ImportFiles(const std::string& connection, const std::vector<std::string>& files,
                std::ostream& out, std::ostream& err);

struct StatusChange {
  std::string number;
  ledger::Status status = ledger::Status::kSent;
  int revision = 0;              // 0: the latest
  std::int64_t rowVersion = -1;  // -1: as it is now
  std::string note;
};
int SetRegisterStatus(const std::string& connection, const StatusChange& change, std::ostream& out,
                      std::ostream& err);

int SetUpRegister(const std::string& connection, const std::string& owner, const std::string& sales,
                  const std::string& price, std::ostream& out, std::ostream& err);

}  // namespace kelvora::quote
