#pragma once

// kelvora-quote and the quotation register: what --out and --pdf record,
// and the register's own commands (list, import, set a status, set up a
// PostgreSQL register). The part of the plugin the program loads for them,
// which the tests also link.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quote/register_tool.h"
#include "register/outbox.h"

namespace kelvora::quote {

// One line of the program's on `err`: "kelvora-quote: MESSAGE", shown as a
// terminal may show it.
void SayLine(std::ostream& err, std::string_view message);
// The register `connection` names, or nothing; what its opening said (a
// damaged file moved aside, why it could not be opened) is on `err`.
std::unique_ptr<ledger::Register> OpenRegisterOrSay(const std::string& connection,
                                                    std::ostream& err);

class RunRecords : public RunRecorder {
 public:
  explicit RunRecords(std::string connection) : connection_(std::move(connection)) {}

  bool Add(ledger::Entry entry, std::string& error) override;
  void Send(std::ostream& err) override;

 private:
  std::string connection_;
  std::optional<ledger::Outbox> outbox_;
};

// The register's commands as the program asks for them: the register's in
// register_commands.cpp, its price list's in price_commands.cpp.
class RegisterCommands : public RegisterTool {
 public:
  std::unique_ptr<RunRecorder> Records(const std::string& connection) override;
  int List(const std::string& connection, const ListOptions& options, std::ostream& out,
           std::ostream& err) override;
  int Import(const std::string& connection, const std::vector<std::string>& files,
             std::ostream& out, std::ostream& err) override;
  int SetStatus(const std::string& connection, const StatusChange& change, std::ostream& out,
                std::ostream& err) override;
  int SetUp(const std::string& connection, const std::string& owner, const std::string& sales,
            const std::string& price, std::ostream& out, std::ostream& err) override;
  std::optional<prices::PriceList> Prices(const std::string& connection,
                                          std::ostream& err) override;
  int ImportPrices(const std::string& connection, const std::string& path, bool apply,
                   std::ostream& out, std::ostream& err) override;
  int ExportPrices(const std::string& connection, prices::Day day, std::ostream& out,
                   std::ostream& err) override;
  int Recost(const std::string& connection, prices::Day day, double floor,
             const std::string& format, const QDate& today, std::ostream& out,
             std::ostream& err) override;
};

}  // namespace kelvora::quote
