// The register's price list, as kelvora-quote serves it (RegisterCommands):
// filling from it, importing a CSV file into it (checked, written only with
// --apply), exporting it on a day, and the re-costing preview of the open
// quotations.

#include <algorithm>
#include <array>
#include <ostream>

#include "prices/price_csv.h"
#include "quotation/price_file.h"
#include "quotation/quotation_file.h"
#include "quotation/shown_text.h"
#include "quote/csv_cell.h"
#include "quote/register_commands.h"
#include "register/quotation_register.h"
#include "register/recost.h"

namespace kelvora::quote {
namespace {

// Gives an exit status, not a bool: 0 if the stream is still good after the flush, else 1. Without
// the flush, a failure of buffered output such as a full disk could come after the status was
// decided.
int Written(std::ostream& out, const std::string& text) {
  out << text;
  out.flush();
  return out ? 0 : 1;
}

// One column of the re-costing preview, used by all three formats. `value` is a plain function
// pointer, so the lambdas in kColumns can capture nothing; that is why `today` is handed in.
struct Column {
  std::string_view name;     // csv, json
  std::string_view caption;  // text
  std::string (*value)(const ledger::Recosted&, const QDate& today);
};

// The result is empty when nothing is missing, which leaves the cell blank.
std::string NotFound(const ledger::Recosted& r) {
  std::string text;
  for (const prices::MissingType& m : r.filled.notFound) {
    if (!text.empty()) text += "、";
    text += prices::ItemName(m.item) + " " + prices::TypeKey(m.type);
  }
  return text;
}

// The order here is the order of output in each format. The size is spelled out: an entry removed
// without lowering 11 would leave a last Column whose `value` is null.
const std::array<Column, 11> kColumns{{
    {"number", "编号", [](const ledger::Recosted& r, const QDate&) { return r.record.number; }},
    {"revision", "版次",
     [](const ledger::Recosted& r, const QDate&) { return std::to_string(r.record.revision); }},
    {"customer", "客户", [](const ledger::Recosted& r, const QDate&) { return r.record.customer; }},
    {"status", "状态",
     [](const ledger::Recosted& r, const QDate& today) {
       return std::string(ledger::CaptionOf(ledger::ShownOn(r.record, today)));
     }},
    {"costThen", "原总成本", [](const ledger::Recosted& r, const QDate&) { return r.costThen; }},
    {"costNow", "现总成本", [](const ledger::Recosted& r, const QDate&) { return r.costNow; }},
    {"quote", "人民币报价", [](const ledger::Recosted& r, const QDate&) { return r.quote; }},
    {"marginThen", "原毛利%",
     [](const ledger::Recosted& r, const QDate&) { return ledger::MarginText(r.marginThen); }},
    {"marginNow", "现毛利%",
     [](const ledger::Recosted& r, const QDate&) { return ledger::MarginText(r.marginNow); }},
    {"belowFloor", "低于底线",
     [](const ledger::Recosted& r, const QDate&) { return std::string(r.belowFloor ? "是" : ""); }},
    {"notFound", "价格表中没有",
     [](const ledger::Recosted& r, const QDate&) { return NotFound(r); }},
}};

}  // namespace

// Failing to open the register and failing to read its list both give nothing, with the reason
// already said, so ExportPrices just returns 1.
std::optional<prices::PriceList> RegisterCommands::Prices(const std::string& connection,
                                                          std::ostream& err) {
  const auto reg = OpenRegisterOrSay(connection, err);
  if (!reg) return std::nullopt;
  std::string error;
  auto list = reg->ReadPrices(error);
  if (!list) SayLine(err, error);
  return list;
}

// The file is read before the register is opened, so an unreadable file costs no connection. Rows
// are then split into `taken` and `refused`, and a refused row does not hold back the others.
int RegisterCommands::ImportPrices(const std::string& connection, const std::string& path,
                                   bool apply, std::ostream& out, std::ostream& err) {
  prices::PriceImport read;
  std::string error;
  if (!quotation::ReadPriceFile(path, read, error)) {
    SayLine(err, error);
    return 1;
  }
  const auto reg = OpenRegisterOrSay(connection, err);
  if (!reg) return 1;
  const auto kept = reg->ReadPrices(error);
  if (!kept) {
    SayLine(err, error);
    return 1;
  }
  // A price is never replaced: a type and day the register has already is
  // refused like any other row.
  std::vector<prices::Refusal> refused = read.refused;
  std::vector<prices::PriceRow> taken;
  // Counted by index because `read.lines` runs parallel to the rows: entry i is the line of the
  // file that row i came from.
  for (std::size_t i = 0; i < read.list.rows().size(); ++i) {
    const prices::PriceRow& row = read.list.rows()[i];
    if (kept->RowFrom(row.item, row.type, row.from)) {
      refused.push_back({read.lines[i], "报价台账的价格表中已有 " + ledger::PriceName(row) +
                                            " 的单价（价格不改写）"});
    } else {
      taken.push_back(row);
    }
  }
  std::sort(refused.begin(), refused.end(),
            [](const prices::Refusal& a, const prices::Refusal& b) { return a.line < b.line; });
  for (const prices::Refusal& r : refused) {
    SayLine(err,
            quotation::PriceFileError(path, "第 " + std::to_string(r.line) + " 行：" + r.reason));
  }
  // If the file gave 9 good rows and 1 refused, and the register has 2 of the 9, this says 7 can
  // be imported and 3 are refused.
  const std::string counts =
      std::to_string(taken.size()) + " 条价格可导入，" + std::to_string(refused.size()) + " 行被拒";
  // A trial run ends here, before AddPrices, and already gives 1 for a refused row, as the real
  // import would.
  if (!apply) {
    const int written = Written(out, quotation::ShownText("价格表 " + path + "：" + counts +
                                                          "；未写入（加 --apply 导入）") +
                                         "\n");
    return refused.empty() ? written : 1;
  }
  if (!reg->AddPrices(taken, error)) {
    SayLine(err, error + "：没有导入任何价格");
    return 1;
  }
  // The prices are in the register by now, so a status of 1 from here means a refused row or an
  // unprinted message, not that nothing was imported.
  const int written = Written(
      out, quotation::ShownText(
               "已把 " + std::to_string(taken.size()) + " 条价格导入报价台账的价格表" +
               (refused.empty() ? std::string()
                                : "；" + std::to_string(refused.size()) + " 行被拒，未导入")) +
               "\n");
  return refused.empty() ? written : 1;
}

int RegisterCommands::ExportPrices(const std::string& connection, prices::Day day,
                                   std::ostream& out, std::ostream& err) {
  const auto list = Prices(connection, err);
  if (!list) return 1;
  if (Written(out, prices::WritePriceCsv(*list, day)) != 0) {
    SayLine(err, "无法写入标准输出");
    return 1;
  }
  return 0;
}

// Opens the register itself instead of calling Prices, because RecostOpen needs the open register
// as well as the list. A quotation that cannot be re-costed is said on `err` and turns the status
// to 1, while the rest are still shown.
int RegisterCommands::Recost(const std::string& connection, prices::Day day, double floor,
                             const std::string& format, const QDate& today, std::ostream& out,
                             std::ostream& err) {
  const auto reg = OpenRegisterOrSay(connection, err);
  if (!reg) return 1;
  std::string error;
  const auto list = reg->ReadPrices(error);
  if (!list) {
    SayLine(err, error);
    return 1;
  }
  const auto rows = ledger::RecostOpen(*reg, *list, day, floor, today, error);
  if (!rows) {
    SayLine(err, error);
    return 1;
  }
  int status = 0;
  // These point into `*rows`, which must stay alive and unchanged until the text is built.
  std::vector<const ledger::Recosted*> shown;
  for (const ledger::Recosted& r : *rows) {
    if (!r.error.empty()) {
      SayLine(err, r.error);
      status = 1;
    } else {
      shown.push_back(&r);
    }
  }
  std::string text;
  // One object a line with no array around them, so no quotations means empty output.
  if (format == "json") {
    for (const ledger::Recosted* r : shown) {
      text += "{";
      for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) text += ", ";
        quotation::AppendJsonString(text, kColumns[i].name);
        text += ": ";
        // The one column written as a JSON boolean; the others, revision and costs included, are
        // strings.
        if (kColumns[i].name == "belowFloor") {
          text += r->belowFloor ? "true" : "false";
        } else {
          quotation::AppendJsonString(text, kColumns[i].value(*r, today));
        }
      }
      text += "}\n";
    }
  } else if (format == "csv") {
    // The UTF-8 byte order mark, by which spreadsheets recognise the encoding.
    text = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
      if (i > 0) text += ',';
      text += kColumns[i].name;
    }
    text += "\r\n";
    for (const ledger::Recosted* r : shown) {
      for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) text += ',';
        AppendCsvCell(text, kColumns[i].value(*r, today));
      }
      text += "\r\n";
    }
  } else {
    // Any other format name lands here; RunQuote has refused unknown ones beforehand. The captions
    // are the first row, so they are aligned with the values.
    std::vector<std::vector<std::string>> table;
    table.emplace_back();
    for (const Column& c : kColumns) table.back().emplace_back(c.caption);
    for (const ledger::Recosted* r : shown) {
      table.emplace_back();
      for (const Column& c : kColumns)
        table.back().push_back(quotation::ShownText(c.value(*r, today)));
    }
    text += quotation::AlignedColumns(table);
    // The line break is added outside ShownText, which would not let one through as such. The day
    // and floor appear only in this format; csv and json carry just the quotations.
    text += quotation::ShownText("价格日期 " + prices::DayText(day) + "，毛利底线 " +
                                 ledger::MarginText(floor) + "%；只是预览，未写入任何报价") +
            "\n";
  }
  if (Written(out, text) != 0) {
    SayLine(err, "无法写入标准输出");
    return 1;
  }
  return status;
}

}  // namespace kelvora::quote
