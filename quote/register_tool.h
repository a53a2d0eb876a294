#pragma once

// kelvora-quote's quotation register and the register's price list, which
// need the toolkit's SQL part. The program itself does not load it, so that
// a run that neither records nor asks the register starts without it: the
// first step of a run that needs the register loads the plugin that serves
// it (quote/register_plugin.cpp).

#include <QDate>
#include <QtPlugin>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prices/price_list.h"
#include "register/outbox.h"

namespace kelvora::quote {

// What --prices takes for the register's list rather than a file.
inline constexpr std::string_view kRegisterPrices = "register";

// The connection of --register, or else the window's setting, or else the
// default register.
std::string RegisterConnection(const std::optional<std::string>& option);

struct ListOptions {
  ledger::Filter filter;
  std::string format;  // text, csv, json
};

struct StatusChange {
  std::string number;
  ledger::Status status = ledger::Status::kSent;
  int revision = 0;              // 0: the latest
  std::int64_t rowVersion = -1;  // -1: as it is now
  std::string note;
};

// The records a run made (saves, then exports), kept in the outbox and
// sent at its end. A register that cannot be reached is said in one line
// and changes nothing of the run's status: the records wait.
class RunRecorder {
 public:
  virtual ~RunRecorder() = default;

  // False with the reason when the outbox could not keep it.
  virtual bool Add(ledger::Entry entry, std::string& error) = 0;
  // Sends what waits (this run's and earlier runs'); the notes and the
  // waiting line go to `err`.
  virtual void Send(std::ostream& err) = 0;
};

// The register's commands, each on the register `connection` names; each
// but Records and Prices returns an exit status.
class RegisterTool {
 public:
  virtual ~RegisterTool() = default;

  virtual std::unique_ptr<RunRecorder> Records(const std::string& connection) = 0;

  // The latest revisions that pass the filter, in the format.
  virtual int List(const std::string& connection, const ListOptions& options, std::ostream& out,
                   std::ostream& err) = 0;
  // Records each file given (those with an offer); those without are
  // counted and named.
  virtual int Import(const std::string& connection, const std::vector<std::string>& files,
                     std::ostream& out, std::ostream& err) = 0;
  virtual int SetStatus(const std::string& connection, const StatusChange& change,
                        std::ostream& out, std::ostream& err) = 0;
  virtual int SetUp(const std::string& connection, const std::string& owner,
                    const std::string& sales, const std::string& price, std::ostream& out,
                    std::ostream& err) = 0;

  // The register's price list; nothing, said on `err`, when it cannot be
  // read.
  virtual std::optional<prices::PriceList> Prices(const std::string& connection,
                                                  std::ostream& err) = 0;
  // Checks the price list file `path` against the register's list: every
  // refused row (of the file, or a type and day the register has a price
  // of) is one line on `err`; with `apply` the other rows are added, all in
  // one transaction. 1 when a row was refused or nothing could be written.
  virtual int ImportPrices(const std::string& connection, const std::string& path, bool apply,
                           std::ostream& out, std::ostream& err) = 0;
  // The register's list on `day` as a CSV file (WritePriceCsv) on `out`.
  virtual int ExportPrices(const std::string& connection, prices::Day day, std::ostream& out,
                           std::ostream& err) = 0;
  // The re-costing preview of the register's open quotations (drafts and
  // sent ones not expired on `today`) from its price list on `day`, in the
  // format (text, csv, json); nothing is written.
  virtual int Recost(const std::string& connection, prices::Day day, double floor,
                     const std::string& format, const QDate& today, std::ostream& out,
                     std::ostream& err) = 0;
};

// What serves a run's register, asked for once, when the run first needs
// it: the tool, or nothing with the reason, which the run says and fails
// by.
using RegisterSource = std::function<RegisterTool*(std::string& reason)>;

// The tool of the plugin beside the program (`programFolder`), or in the
// folder the installed program keeps it in; nothing, with the reason, when
// it is missing or cannot be loaded.
RegisterTool* LoadRegisterTool(const QString& programFolder, std::string& reason);

}  // namespace kelvora::quote

#define KELVORA_REGISTER_TOOL_IID "example.kelvora.RegisterTool/1"
Q_DECLARE_INTERFACE(kelvora::quote::RegisterTool, KELVORA_REGISTER_TOOL_IID)
