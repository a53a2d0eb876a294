/*
 * Lists, imports and changes quotations in the register, sets a register up, and keeps a run's
 * records until they can be sent. The listing, importing and status commands share one order: they
 * first send what the outbox holds, then open the register, then do their own work. Sending cannot
 * stop a command, whereas a register that does not open ends it with status 1. Results are written
 * to `out`, while refusals and notes go to `err` through SayLine. A run that saves or exports
 * sheets uses RunRecords instead, adding entries as it goes and sending them afterwards.
 */
#include "quote/register_commands.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <ostream>

#include "quotation/quotation_file.h"
#include "quotation/refusals.h"
#include "quotation/shown_text.h"
#include "quotation/system_files.h"
#include "quote/csv_cell.h"

namespace kelvora::quote {
namespace {

// Before any command reads the register: what earlier runs left waiting.
void SendWaiting(const std::string& connection, std::ostream& err) {
  // A recorder of its own on the same connection, used for this one call. Nothing comes back from
  // it: records that stay waiting are said on `err`, and the command goes on to open the register
  // itself.
  RunRecords records(connection);
  records.Send(err);
}

// An amount that is absent gives an empty cell, which keeps it apart from an amount of zero.
std::string Optional(const std::optional<std::int64_t>& money) {
  return money ? ledger::MoneyText(*money) : std::string();
}

std::string Day(const QDate& d) {
  return d.isValid() ? d.toString(Qt::ISODate).toStdString() : "";
}

// `value` is a plain function pointer, so the lambdas in the table below cannot capture. What they
// need besides the record, the day of the listing, is passed in.
struct Column {
  std::string_view name;     // csv, json
  std::string_view caption;  // text
  std::string (*value)(const ledger::Record&, const QDate& today);
};

// One table feeds all three formats, so its order is the order of the columns in each of them.
// Adding a column means raising the 13 as well, and moves later columns for anyone who reads the
// CSV by position.
const std::array<Column, 13> kColumns{{
    {"number", "编号", [](const ledger::Record& r, const QDate&) { return r.number; }},
    {"revision", "版次",
     [](const ledger::Record& r, const QDate&) { return std::to_string(r.revision); }},
    {"customer", "客户", [](const ledger::Record& r, const QDate&) { return r.customer; }},
    {"product", "产品", [](const ledger::Record& r, const QDate&) { return r.product; }},
    {"quantity", "数量",
     [](const ledger::Record& r, const QDate&) { return std::to_string(r.quantity); }},
    {"amount", "人民币金额",
     [](const ledger::Record& r, const QDate&) { return Optional(r.amount); }},
    {"foreignAmount", "外币金额",
     [](const ledger::Record& r, const QDate&) {
       // The currency follows only when there is a foreign amount. A quotation in RMB alone leaves
       // the cell empty instead of showing a currency with no number.
       return r.foreignAmount ? Optional(r.foreignAmount) + " " + r.currency : std::string();
     }},
    {"margin", "毛利%", [](const ledger::Record& r, const QDate&) { return r.margin; }},
    {"date", "日期", [](const ledger::Record& r, const QDate&) { return Day(r.date); }},
    {"validUntil", "有效至",
     [](const ledger::Record& r, const QDate&) { return Day(r.validUntil); }},
    {"status", "状态",
     [](const ledger::Record& r, const QDate& today) {
       // The status is worked out for `today` and not taken straight from r.status, so the same
       // record can be listed differently on another day.
       return std::string(ledger::CaptionOf(ledger::ShownOn(r, today)));
     }},
    {"note", "说明", [](const ledger::Record& r, const QDate&) { return r.statusNote; }},
    {"by", "经手", [](const ledger::Record& r, const QDate&) { return r.updatedBy; }},
}};

}  // namespace

// The line break is added after ShownText has treated the message, so it is not subject to that
// treatment.
void SayLine(std::ostream& err, std::string_view message) {
  err << "kelvora-quote: " << quotation::ShownText(message) << "\n";
}

std::unique_ptr<ledger::Register> OpenRegisterOrSay(const std::string& connection,
                                                    std::ostream& err) {
  std::string error, notice;
  auto reg = ledger::Register::Open(connection, error, &notice);
  // The notice is said even when the register opened, since opening can succeed and still have
  // something to tell. The error is said only when there is no register.
  if (!notice.empty()) SayLine(err, notice);
  if (!reg) SayLine(err, error);
  return reg;
}

// The outbox is made on first use, so a recorder that is never asked for anything opens none.
// Adding only queues the entry; it goes to the register in Send.
bool RunRecords::Add(ledger::Entry entry, std::string& error) {
  if (!outbox_)
    outbox_.emplace(ledger::Outbox::Options{
        {}, connection_, std::chrono::minutes(1), {}, &ledger::Register::Open});
  return outbox_->Enqueue(std::move(entry), error);
}

// This may be the first call on the recorder, as in SendWaiting, so it too makes the outbox:
// records of earlier runs can be waiting though this run added none.
void RunRecords::Send(std::ostream& err) {
  if (!outbox_)
    outbox_.emplace(ledger::Outbox::Options{
        {}, connection_, std::chrono::minutes(1), {}, &ledger::Register::Open});
  if (outbox_->Waiting() == 0) return;
  std::string error;
  for (const ledger::Recorded& r : outbox_->SendNow(error)) {
    if (!r.note.empty()) SayLine(err, "报价 " + r.number + "：" + r.note);
  }
  // Counted again after sending: with three waiting and two sent, the line speaks of one. The
  // reason for the failure is put in brackets behind it when there is one.
  if (const int waiting = outbox_->Waiting(); waiting > 0) {
    SayLine(err, ledger::Outbox::WaitingNote(waiting) + (error.empty() ? "" : "（" + error + "）"));
  }
}

int RegisterCommands::List(const std::string& connection, const ListOptions& options,
                           std::ostream& out, std::ostream& err) {
  SendWaiting(connection, err);
  const auto reg = OpenRegisterOrSay(connection, err);
  if (!reg) return 1;
  // Taken once, so that the filter and the status column go by the same day even if midnight
  // passes during the listing.
  const QDate today = QDate::currentDate();
  std::string error;
  // Having no rows is not a failure. It gives a header alone in CSV and text, and no output at all
  // in JSON.
  const auto rows = reg->Latest(options.filter, today, error);
  if (!rows) {
    SayLine(err, error);
    return 1;
  }
  std::string text;
  // One object a line with no array around them, so a reader can parse line by line. All values
  // are strings, the quantity and the revision included.
  if (options.format == "json") {
    for (const ledger::Record& r : *rows) {
      text += "{";
      bool first = true;
      for (const Column& c : kColumns) {
        if (!first) text += ", ";
        first = false;
        quotation::AppendJsonString(text, c.name);
        text += ": ";
        quotation::AppendJsonString(text, c.value(r, today));
      }
      // The id is given in JSON alone and is not in kColumns. The comma in front is right because
      // the columns always come first.
      text += ", \"id\": ";
      quotation::AppendJsonString(text, r.id);
      text += "}\n";
    }
  } else if (options.format == "csv") {
    // The byte order mark lets spreadsheet programs recognise the Chinese text as UTF-8.
    text = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
      if (i > 0) text += ',';
      text += kColumns[i].name;
    }
    text += "\r\n";
    for (const ledger::Record& r : *rows) {
      for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) text += ',';
        AppendCsvCell(text, kColumns[i].value(r, today));
      }
      text += "\r\n";
    }
  } else {
    // A table for a terminal, every text shown as a terminal may receive it.
    std::vector<std::vector<std::string>> table;
    table.emplace_back();
    for (const Column& c : kColumns) table.back().emplace_back(c.caption);
    for (const ledger::Record& r : *rows) {
      table.emplace_back();
      for (const Column& c : kColumns)
        table.back().push_back(quotation::ShownText(c.value(r, today)));
    }
    text += quotation::AlignedColumns(table);
  }
  out << text;
  // Flushed before the stream is tested, so that a full disk or a closed pipe gives status 1
  // instead of passing unnoticed.
  out.flush();
  return out ? 0 : 1;
}

// Files are handled one by one: a failure is said, sets the status to 1 and leaves the others to
// go on. A file without an offer does not count as a failure. With three files, one unreadable and
// one without an offer, the summary says 1 recorded, names the one without, and the status is 1.
int RegisterCommands::Import(const std::string& connection, const std::vector<std::string>& files,
                             std::ostream& out, std::ostream& err) {
  SendWaiting(connection, err);
  const auto reg = OpenRegisterOrSay(connection, err);
  if (!reg) return 1;
  int status = 0;
  int recorded = 0;
  std::vector<std::string> without;
  for (const std::string& file : files) {
    std::string bytes, error;
    QFile f(QString::fromStdString(file));
    if (!quotation::OpenRegularFile(f, error)) {
      SayLine(err, quotation::QuotationError(file, error));
      status = 1;
      continue;
    }
    // One byte more than the limit is asked for, so that a file that is too long arrives longer
    // than kMaxFileBytes and does not look like one that just fits.
    const QByteArray read = f.read(quotation::kMaxFileBytes + 1);
    quotation::Quotation q;
    if (!quotation::ReadBytes(
            file, std::string_view(read.constData(), static_cast<std::size_t>(read.size())), q,
            error)) {
      SayLine(err, error);
      status = 1;
      continue;
    }
    if (!q.offer) {
      without.push_back(file);
      continue;
    }
    // Made absolute because a relative path would mean nothing to someone who later reads the
    // register from another folder.
    const std::string path = QFileInfo(f).absoluteFilePath().toStdString();
    const auto record = ledger::RecordOfFileText(
        std::string_view(read.constData(), static_cast<std::size_t>(read.size())), path, error);
    if (!record) {
      SayLine(err, quotation::QuotationError(file, error));
      status = 1;
      continue;
    }
    const auto done = reg->RecordSave(*record, record->id, error);
    if (!done) {
      SayLine(err, quotation::QuotationError(file, error));
      status = 1;
      continue;
    }
    ++recorded;
    // The file is already recorded and counted here, so a note does not change the status.
    if (!done->note.empty()) SayLine(err, "报价 " + done->number + "：" + done->note);
  }
  std::string summary = "已登记 " + std::to_string(recorded) + " 份";
  if (!without.empty()) {
    summary += "；" + std::to_string(without.size()) + " 份没有客户报价，未登记：";
    for (std::size_t i = 0; i < without.size(); ++i) summary += (i ? "、" : "") + without[i];
  }
  out << quotation::ShownText(summary) << "\n";
  return status;
}

int RegisterCommands::SetStatus(const std::string& connection, const StatusChange& change,
                                std::ostream& out, std::ostream& err) {
  SendWaiting(connection, err);
  const auto reg = OpenRegisterOrSay(connection, err);
  if (!reg) return 1;
  std::string error;
  std::optional<ledger::Record> target;
  if (change.revision > 0) {
    const auto all = reg->Revisions(change.number, error);
    if (!all) {
      SayLine(err, error);
      return 1;
    }
    for (const ledger::Record& r : *all) {
      if (r.revision == change.revision) target = r;
    }
  } else {
    target = reg->LatestOf(change.number, error);
    // No record with an error means the register could not answer; no record without one means it
    // has no such quotation, which is said below.
    if (!target && !error.empty()) {
      SayLine(err, error);
      return 1;
    }
  }
  if (!target) {
    SayLine(err, "台账里没有报价 " + change.number +
                     (change.revision > 0 ? " 第 " + std::to_string(change.revision) + " 版" : ""));
    return 1;
  }
  // The change is made by the id of the revision just found, not by the quotation's number, which
  // its revisions share.
  const ledger::Change done = reg->SetStatus(target->id, change.status, change.note,
                                             change.rowVersion, QDate::currentDate());
  if (done.outcome != ledger::Outcome::kDone) {
    SayLine(err, done.error);
    return 1;
  }
  out << quotation::ShownText("报价 " + done.record->number + " 第 " +
                              std::to_string(done.record->revision) + " 版：" +
                              std::string(ledger::CaptionOf(done.record->status)))
      << "\n";
  return 0;
}

// Neither sends waiting records nor opens the register first, unlike the commands above, since
// there may be no register to use yet.
int RegisterCommands::SetUp(const std::string& connection, const std::string& owner,
                            const std::string& sales, const std::string& price, std::ostream& out,
                            std::ostream& err) {
  std::string error;
  if (!ledger::Register::SetUp(connection, owner, sales, price, error)) {
    SayLine(err, error);
    return 1;
  }
  out << quotation::ShownText("报价台账已设好：所有者角色 " + owner + "，销售角色 " + sales +
                              "，价格角色 " + price)
      << "\n";
  return 0;
}

std::unique_ptr<RunRecorder> RegisterCommands::Records(const std::string& connection) {
  return std::make_unique<RunRecords>(connection);
}

}  // namespace kelvora::quote
