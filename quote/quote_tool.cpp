#include "quote/quote_tool.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "quotation/quotation_file.h"

namespace kelvora::quote {
namespace {

using quotation::FieldTexts;

enum class Format { kText, kCsv, kJson };

struct Edit {
  Field field;
  std::string text;
};

// One sheet to price: where it came from, as the user named it.
struct Source {
  enum Kind { kNew, kStdin, kFile } kind;
  std::string name;  // the FILE argument; "-" for standard input
};

std::string OutputName(const Source& source) {
  switch (source.kind) {
    case Source::kNew:
      return "new.kvq";
    case Source::kStdin:
      return "stdin.kvq";
    case Source::kFile:
      break;
  }
  return QFileInfo(QString::fromStdString(source.name)).fileName().toStdString();
}

// The marks the window would show: each marked field by its control name,
// then the status bar as St1.
std::vector<std::pair<std::string, std::string>> Marks(const CostSheet& sheet) {
  std::vector<std::pair<std::string, std::string>> marks;
  for (const FieldInfo& info : kFields) {
    if (const auto kind = MarkOn(sheet, info.field)) {
      marks.emplace_back(info.name, ErrorText(*kind));
    }
  }
  if (const auto kind = MarkOn(sheet, std::nullopt)) marks.emplace_back("St1", ErrorText(*kind));
  return marks;
}

constexpr int kSheetPanels = 6;

void WriteJson(std::ostream& out, const Source& source, const CostSheet& sheet) {
  std::string line = "{\"file\": ";
  if (source.kind == Source::kNew) {
    line += "null";
  } else {
    quotation::AppendJsonString(line, source.name);
  }
  line += ", \"fields\": {";
  for (const FieldInfo& info : kFields) {
    if (info.field != kFields.front().field) line += ", ";
    quotation::AppendJsonString(line, info.name);
    line += ": ";
    quotation::AppendJsonString(line, sheet.Text(info.field));
  }
  line += "}, \"panels\": [";
  for (int p = 1; p <= kSheetPanels; ++p) {
    if (p > 1) line += ", ";
    quotation::AppendJsonString(line, sheet.PanelText(p));
  }
  line += "], \"errors\": {";
  bool first = true;
  for (const auto& [name, text] : Marks(sheet)) {
    if (!first) line += ", ";
    first = false;
    quotation::AppendJsonString(line, name);
    line += ": ";
    quotation::AppendJsonString(line, text);
  }
  line += "}}\n";
  out << line;
}

// RFC 4180: a cell holding a comma, a quote or a line break is quoted, its
// quotes doubled; records end in CRLF.
void AppendCsvCell(std::string& row, std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    row.append(cell);
    return;
  }
  row += '"';
  for (const char c : cell) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

void WriteCsvHeader(std::ostream& out) {
  std::string row =
      "\xEF\xBB\xBF"
      "file";  // the byte-order mark: spreadsheets then read UTF-8
  for (const FieldInfo& info : kFields) {
    row += ',';
    row.append(info.name);
  }
  for (int p = 1; p <= kSheetPanels; ++p) row += ",Panel" + std::to_string(p);
  out << row << "\r\n";
}

void WriteCsv(std::ostream& out, const Source& source, const CostSheet& sheet) {
  std::string row;
  if (source.kind != Source::kNew) AppendCsvCell(row, source.name);
  for (const FieldInfo& info : kFields) {
    row += ',';
    AppendCsvCell(row, sheet.Text(info.field));
  }
  for (int p = 1; p <= kSheetPanels; ++p) {
    row += ',';
    AppendCsvCell(row, sheet.PanelText(p));
  }
  out << row << "\r\n";
}

// Columns on a terminal: East Asian characters take two cells.
int DisplayWidth(std::string_view text) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  int width = 0;
  for (const QChar c : s) {
    if (c.isLowSurrogate()) continue;
    width += c.unicode() >= 0x1100 ? 2 : 1;
  }
  return width;
}

void AppendPadded(std::string& line, std::string_view text, int width) {
  line.append(text);
  for (int w = DisplayWidth(text); w < width; ++w) line += ' ';
}

void WriteText(std::ostream& out, const Source& source, const CostSheet& sheet) {
  constexpr int kCaption = 12;
  constexpr int kCell = 14;
  std::string t = source.kind == Source::kNew ? std::string("新报价单") : source.name;
  t += '\n';
  AppendPadded(t, "项目", kCaption);
  for (const char* head : {"规格", "用量", "单价"}) AppendPadded(t, head, kCell);
  t += "成本\n";
  for (const CostLine& line : kCostLines) {
    std::string row;
    AppendPadded(row, line.caption, kCaption);
    for (const Field f : {line.type, line.usage, line.price})
      AppendPadded(row, sheet.Text(f), kCell);
    row += sheet.Text(line.cost);
    t += row + '\n';
  }
  const std::pair<const char*, Field> totals[] = {
      {"合计", Field::TxtCost},          {"毛利%", Field::TxtMlv},    {"税率%", Field::TxtSLv},
      {"人民币报价", Field::TxtRMBCost}, {"外汇种类", Field::Combo1}, {"外汇汇率", Field::TxthLv},
      {"外汇报价", Field::TxtWhj},
  };
  for (const auto& [caption, field] : totals) {
    AppendPadded(t, caption, kCaption);
    t += sheet.Text(field) + '\n';
  }
  AppendPadded(t, "状态栏", kCaption);
  for (int p = 1; p <= kSheetPanels; ++p) {
    if (p > 1) t += " | ";
    t += sheet.PanelText(p);
  }
  t += '\n';
  const auto marks = Marks(sheet);
  if (!marks.empty()) {
    AppendPadded(t, "错误", kCaption);
    for (const auto& [name, text] : marks) t += name + " " + text + "  ";
    t += '\n';
  }
  out << t << '\n';
}

// Saves quotations on a few threads. Every save waits for the disk (the
// file is synced before it replaces the old one), so saves overlap rather
// than queue; at most a bounded number wait in memory.
class Writers {
 public:
  explicit Writers(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Writers() { Finish(); }

  void Add(std::size_t order, std::string path, FieldTexts texts) {
    std::unique_lock lock(mutex_);
    roomLeft_.wait(lock, [this] { return jobs_.size() < kMaxWaiting; });
    jobs_.push_back({order, std::move(path), std::move(texts)});
    workReady_.notify_one();
  }

  // Waits for every save; the failures, in the order they were added.
  std::vector<std::string> Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    workReady_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    std::vector<std::string> errors;
    for (auto& [order, error] : errors_) errors.push_back(std::move(error));
    errors_.clear();
    return errors;
  }

 private:
  struct Job {
    std::size_t order;
    std::string path;
    FieldTexts texts;
  };
  static constexpr std::size_t kMaxWaiting = 64;

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        workReady_.wait(lock, [this] { return done_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      roomLeft_.notify_one();
      std::string error;
      if (!quotation::WriteFile(job.path, job.texts, error)) {
        std::lock_guard lock(mutex_);
        errors_.emplace(job.order, std::move(error));
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable roomLeft_;
  std::deque<Job> jobs_;
  std::map<std::size_t, std::string> errors_;
  bool done_ = false;
  std::vector<std::thread> threads_;
};

std::string ReadAll(std::istream& in) {
  std::string bytes;
  char buffer[65536];
  // One byte past the file limit is enough to refuse.
  while (in && static_cast<std::int64_t>(bytes.size()) <= quotation::kMaxFileBytes) {
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

}  // namespace

int RunQuote(const QStringList& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Prices Kelvora quotations (.kvq files)."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption newSheet(QStringLiteral("new"),
                                    QStringLiteral("Start one sheet from the start-up texts."));
  const QCommandLineOption set(QStringLiteral("set"),
                               QStringLiteral("Type TEXT into FIELD (a control name), in order."),
                               QStringLiteral("FIELD=TEXT"));
  const QCommandLineOption format(QStringLiteral("format"),
                                  QStringLiteral("Output: text (the default), csv or json."),
                                  QStringLiteral("format"), QStringLiteral("text"));
  const QCommandLineOption outDir(QStringLiteral("out"),
                                  QStringLiteral("Also write each quotation into DIR."),
                                  QStringLiteral("DIR"));
  parser.addOptions({newSheet, set, format, outDir});
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("Quotations to read; - is standard input."),
                               QStringLiteral("[FILE|-]..."));

  auto usage = [&err](const QString& message) {
    err << "kelvora-quote: " << message.toStdString() << "\n"
        << "Try 'kelvora-quote --help'.\n";
    return kExitUsage;
  };
  if (!parser.parse(arguments)) return usage(parser.errorText());
  if (parser.isSet(help)) {
    out << parser.helpText().toStdString();
    return kExitOk;
  }

  Format chosen = Format::kText;
  const QString formatName = parser.value(format);
  if (formatName == QStringLiteral("csv")) {
    chosen = Format::kCsv;
  } else if (formatName == QStringLiteral("json")) {
    chosen = Format::kJson;
  } else if (formatName != QStringLiteral("text")) {
    return usage(QStringLiteral("unknown format '%1': text, csv or json").arg(formatName));
  }

  std::vector<Edit> edits;
  for (const QString& value : parser.values(set)) {
    const qsizetype eq = value.indexOf(QChar('='));
    const std::optional<Field> field =
        eq < 0 ? std::nullopt : FieldByName(value.left(eq).toStdString());
    if (!field)
      return usage(QStringLiteral("--set %1: not FIELD=TEXT with a known field").arg(value));
    edits.push_back({*field, value.mid(eq + 1).toStdString()});
  }

  QString dir;
  if (parser.isSet(outDir)) {
    dir = parser.value(outDir);
    if (!QFileInfo(dir).isDir()) return usage(QStringLiteral("--out %1: no such folder").arg(dir));
  }

  std::vector<Source> sources;
  if (parser.isSet(newSheet)) sources.push_back({Source::kNew, {}});
  for (const QString& file : parser.positionalArguments()) {
    sources.push_back(
        {file == QStringLiteral("-") ? Source::kStdin : Source::kFile, file.toStdString()});
  }
  if (sources.empty()) return usage(QStringLiteral("no quotation: give FILE, - or --new"));

  int status = kExitOk;
  std::optional<Writers> writers;
  if (!dir.isEmpty()) writers.emplace(8);
  if (chosen == Format::kCsv) WriteCsvHeader(out);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& source = sources[i];
    CostSheet sheet;
    if (source.kind != Source::kNew) {
      FieldTexts texts;
      std::string error;
      const bool read = source.kind == Source::kStdin
                            ? quotation::ReadBytes("-", ReadAll(in), texts, error)
                            : quotation::ReadFile(source.name, texts, error);
      if (!read) {
        err << "kelvora-quote: " << error << "\n";
        status = kExitFileFailed;
        continue;
      }
      sheet.Restore(texts);
    }
    for (const Edit& edit : edits) sheet.SetText(edit.field, edit.text);

    switch (chosen) {
      case Format::kText:
        WriteText(out, source, sheet);
        break;
      case Format::kCsv:
        WriteCsv(out, source, sheet);
        break;
      case Format::kJson:
        WriteJson(out, source, sheet);
        break;
    }
    if (writers) {
      writers->Add(i, QDir(dir).filePath(QString::fromStdString(OutputName(source))).toStdString(),
                   quotation::TextsOf(sheet));
    }
  }
  out.flush();
  if (writers) {
    for (const std::string& error : writers->Finish()) {
      err << "kelvora-quote: " << error << "\n";
      status = kExitFileFailed;
    }
  }
  return status;
}

}  // namespace kelvora::quote
