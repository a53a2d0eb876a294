#include "quote/quote_tool.h"
#include "quote/csv_cell.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <future>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "calc/numeric_text.h"
#include "document/amounts.h"
#include "document/customer_quotation.h"
#include "document/settings_store.h"
#include "prices/csv.h"
#include "prices/fill.h"
#include "quotation/price_file.h"
#include "quotation/qt_text.h"
#include "quotation/quotation_file.h"
#include "quotation/quotation_model.h"
#include "quotation/refusals.h"
#include "quotation/shown_text.h"
#include "quotation/system_files.h"
#include "quote/document_maker.h"
#include "quote/register_tool.h"

namespace kelvora::quote {

// A cell a spreadsheet would evaluate as a formula: one that begins with
// =, +, -, @, a tab or a carriage return, unless it is a number as the
// sheet reads one whole ("-5", "+3", "-.5").
bool LooksLikeAFormula(std::string_view cell) {
  return !cell.empty() &&
         std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos &&
         !ReadWholeNumber(cell);
}

// RFC 4180: a cell holding a comma, a quote or a line break is quoted, its
// quotes doubled; records end in CRLF. A quotation comes from someone else,
// so a cell that would be a formula is written behind an apostrophe, which
// spreadsheets show as text.
void AppendCsvCell(std::string& row, std::string_view cell) {
  const bool quoted = cell.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) row += '"';
  if (LooksLikeAFormula(cell)) row += '\'';
  for (const char c : cell) {
    if (quoted && c == '"') row += '"';
    row += c;
  }
  if (quoted) row += '"';
}

namespace {

using quotation::DisplayWidth;
using quotation::QtText;
using quotation::Quotation;
using quotation::ShownText;

// The names of a table's rows as the help and the usage messages list
// them, `last` before the last: "zh、en、zh-en", "text、csv 或 json".
template <typename Row, std::size_t N>
QString Listed(const std::array<Row, N>& table, const QString& last = QStringLiteral("、")) {
  QString names;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) names += i + 1 == N ? last : QStringLiteral("、");
    names += QtText(table[i].name);
  }
  return names;
}

// An argument named in a usage message, at most `characters` long.
QString Cut(const QString& argument, std::size_t characters = 80) {
  return QtText(quotation::CutText(argument.toStdString(), characters));
}

// One line on standard error. A message may name a file or quote a text
// that came from anyone: it is shown as a terminal may receive it, so it
// cannot act on the terminal, and a line break in it cannot make two.
void Say(std::ostream& err, std::string_view message) {
  err << "kelvora-quote: " << ShownText(message) << "\n";
}

struct Edit {
  Field field;
  std::string text;
};

// One sheet to price: where it came from, as the user named it; or a
// wildcard that matched no file, which is said in its turn.
struct Source {
  enum Kind { kNew, kStdin, kFile, kNoMatch } kind;
  std::string name;  // the FILE argument; "-" for standard input
};

// The sheets a FILE argument names. On Windows the shell hands a program
// its wildcards as typed, and the program expands them, as Windows
// programs do: a `*` or `?` in the last component of the path names the
// regular files of that folder whose names match it (in any case), sorted
// by name as Windows sorts them, each named as if typed. Elsewhere the
// shell has expanded them, and a `*` left is part of a name.
void AddSources(const QString& argument, std::vector<Source>& sources) {
  if (argument == QStringLiteral("-")) {
    sources.push_back({Source::kStdin, argument.toStdString()});
    return;
  }
#ifdef _WIN32
  // The folder part ends at the last separator, or after a drive's colon.
  qsizetype cut = std::max(argument.lastIndexOf(QChar('/')), argument.lastIndexOf(QChar('\\')));
  if (cut < 0 && argument.size() >= 2 && argument[1] == QChar(':')) cut = 1;
  const QString folder = argument.left(cut + 1);
  QString pattern = argument.mid(cut + 1);
  if (pattern.contains(QChar('*')) || pattern.contains(QChar('?'))) {
    // A bracket is a character of the name on Windows, a set for QDir.
    pattern.replace(QStringLiteral("["), QStringLiteral("[[]"));
    const QStringList names = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                  .entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (names.isEmpty()) sources.push_back({Source::kNoMatch, argument.toStdString()});
    for (const QString& name : names)
      sources.push_back({Source::kFile, (folder + name).toStdString()});
    return;
  }
#endif
  sources.push_back({Source::kFile, argument.toStdString()});
}

// The name a sheet is written under into --out's folder.
QString OutputName(const Source& source) {
  const QString extension = QtText(quotation::kExtension);
  switch (source.kind) {
    case Source::kNew:
      return QStringLiteral("new") + extension;
    case Source::kStdin:
      return QStringLiteral("stdin") + extension;
    case Source::kNoMatch:
      return {};
    case Source::kFile:
      break;
  }
  return QFileInfo(QString::fromStdString(source.name)).fileName();
}

// The name of a sheet's customer document in --pdf's folder: its own name
// with .pdf in place of its ending.
QString PdfName(const Source& source) {
  return QFileInfo(OutputName(source)).completeBaseName() + QStringLiteral(".pdf");
}

// KEY=TEXT of --offer and --sender, each checked by `set` on a scratch
// value; the pairs in order, or the usage message of the first refused.
template <typename Value, typename Set>
std::optional<QString> KeyTexts(const QString& option, const QStringList& values, Set set,
                                std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const QString& value : values) {
    const qsizetype eq = value.indexOf(QChar('='));
    if (eq < 0) {
      return QStringLiteral("--%1 %2：%3")
          .arg(option, Cut(value), QtText(quotation::NotShaped("KEY=TEXT")));
    }
    std::string key = value.left(eq).toStdString();
    std::string text = value.mid(eq + 1).toStdString();
    Value scratch;
    std::string reason;
    if (!set(scratch, key, text, reason)) {
      return QStringLiteral("--%1 %2：%3").arg(option, Cut(value.left(eq)), QtText(reason));
    }
    pairs.emplace_back(std::move(key), std::move(text));
  }
  return std::nullopt;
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

void WriteJson(std::ostream& out, const Source& source, const CostSheet& sheet) {
  std::string line = "{\"file\": ";
  if (source.kind == Source::kNew) {
    line += "null";
  } else {
    quotation::AppendJsonString(line, source.name);
  }
  line += ", \"fields\": ";
  quotation::AppendFieldsObject(line, quotation::TextsOf(sheet));
  line += ", \"panels\": [";
  for (int p = 1; p <= kWrittenPanels; ++p) {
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

void WriteCsvHeader(std::ostream& out) {
  std::string row(csv::kByteOrderMark);  // spreadsheets then read UTF-8
  row += "file";
  for (const FieldInfo& info : kFields) {
    row += ',';
    row.append(info.name);
  }
  for (int p = 1; p <= kWrittenPanels; ++p) row += ",Panel" + std::to_string(p);
  out << row << "\r\n";
}

void WriteCsv(std::ostream& out, const Source& source, const CostSheet& sheet) {
  std::string row;
  if (source.kind != Source::kNew) csv::AppendCell(row, source.name);
  for (const FieldInfo& info : kFields) {
    row += ',';
    csv::AppendCell(row, sheet.Text(info.field));
  }
  for (int p = 1; p <= kWrittenPanels; ++p) {
    row += ',';
    csv::AppendCell(row, sheet.PanelText(p));
  }
  out << row << "\r\n";
}

// A text as a terminal receives it, with the columns it takes there,
// measured once.
struct Cell {
  std::string text;
  int width;
};
Cell CellOf(std::string shown) {
  const int width = DisplayWidth(shown);
  return {std::move(shown), width};
}

// The cell's text, then blanks up to `width` columns.
void AppendPadded(std::string& line, const Cell& cell, int width) {
  line += cell.text;
  if (cell.width < width) line.append(static_cast<std::size_t>(width - cell.width), ' ');
}

// A caption as the window shows it, without the blanks that space it out.
std::string Unspaced(std::string_view caption) {
  std::string s(caption);
  std::erase(s, ' ');
  return s;
}

// The window's rows and captions as columns on a terminal. Every text is
// shown as a terminal may receive it; each column is as wide as its widest
// cell and one blank, by the columns a terminal gives the characters, and
// never narrower than 12 columns for the captions and 14 for the others,
// so that every ordinary sheet has the one layout.
void WriteText(std::ostream& out, const Source& source, const CostSheet& sheet) {
  constexpr int kCaption = 12;
  constexpr int kCell = 14;
  // Caption, type, usage, price and cost: the headings, then each line.
  // The captions and headings are the program's own texts.
  using Row = std::array<Cell, 5>;
  std::vector<Row> table{{CellOf("项目"), CellOf(std::string(kColumnHeadings.type)),
                          CellOf(std::string(kColumnHeadings.usage)),
                          CellOf(std::string(kColumnHeadings.price)),
                          CellOf(std::string(kColumnHeadings.cost))}};
  for (const CostLine& line : kCostLines) {
    table.push_back({CellOf(std::string(line.caption)), CellOf(ShownText(sheet.Text(line.type))),
                     CellOf(ShownText(sheet.Text(line.usage))),
                     CellOf(ShownText(sheet.Text(line.price))),
                     CellOf(ShownText(sheet.Text(line.cost)))});
  }
  // Below it a caption and a text a line: the summary, the status bar, the marks.
  std::vector<std::pair<Cell, std::string>> below;
  for (const SummaryCaption& item : kSummaryCaptions) {
    below.emplace_back(CellOf(Unspaced(item.caption)), ShownText(sheet.Text(item.field)));
  }
  std::string panels;
  for (int p = 1; p <= kWrittenPanels; ++p) {
    if (p > 1) panels += " | ";
    panels += ShownText(sheet.PanelText(p));
  }
  below.emplace_back(CellOf("状态栏"), panels);
  if (const auto marks = Marks(sheet); !marks.empty()) {
    std::string text;
    for (const auto& [name, error] : marks) text += name + " " + error + "  ";
    below.emplace_back(CellOf("错误"), text);
  }

  std::array<int, 4> widths{kCaption, kCell, kCell, kCell};
  for (const Row& row : table) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], row[c].width + 1);
    }
  }
  for (const auto& [caption, text] : below) widths[0] = std::max(widths[0], caption.width + 1);

  std::string t = source.kind == Source::kNew ? std::string("新报价单") : ShownText(source.name);
  t += '\n';
  for (const Row& row : table) {
    for (std::size_t c = 0; c < widths.size(); ++c) AppendPadded(t, row[c], widths[c]);
    t += row.back().text;
    t += '\n';
  }
  for (const auto& [caption, text] : below) {
    AppendPadded(t, caption, widths[0]);
    t += text;
    t += '\n';
  }
  out << t << '\n';
}

// The output formats, each with the header it prints once and the writer
// of one sheet.
struct OutputFormat {
  std::string_view name;
  void (*header)(std::ostream&);  // none for a format without one
  void (*write)(std::ostream&, const Source&, const CostSheet&);
};

constexpr std::array<OutputFormat, 3> kFormats{{
    {"text", nullptr, WriteText},  // the default: a table for a terminal
    {"csv", WriteCsvHeader, WriteCsv},
    {"json", nullptr, WriteJson},
}};

const OutputFormat* FormatNamed(const QString& name) {
  for (const OutputFormat& format : kFormats) {
    if (name == QtText(format.name)) return &format;
  }
  return nullptr;
}

// "text、csv 或 json"
QString FormatNames() {
  return Listed(kFormats, QStringLiteral(" 或 "));
}

// Saves quotations on the thread pool while the next sheets are priced.
// Every save waits for the disk (the file is synced before it replaces the
// old one), so saves overlap rather than queue; at most kMaxWaiting wait in
// memory. Each writer syncs the folder once for a group of the files it
// saved, not once a file: the folder's sync waits for the disk as long as
// a file's does.
class Writers {
 public:
  Writers() : room_(kMaxWaiting) { pool_.setMaxThreadCount(kThreads); }
  ~Writers() { pool_.waitForDone(); }

  void Add(std::size_t order, std::string path, std::string text) {
    room_.acquire();
    const std::lock_guard lock(mutex_);
    waiting_.push_back({order, std::move(path), std::move(text)});
    if (writing_ < kThreads) {
      ++writing_;
      pool_.start([this] { Write(); });
    }
  }

  // Waits for every save; the failures, by the order they were added in.
  std::map<std::size_t, std::string> Finish() {
    pool_.waitForDone();
    return std::move(errors_);
  }

 private:
  struct Save {
    std::size_t order;
    std::string path;
    std::string text;
  };

  // Saves what waits, a file at a time, until nothing does; the folder is
  // synced once a group of up to kGroup files, or when nothing waits.
  void Write() {
    quotation::SaveGroup group;
    std::vector<std::pair<std::size_t, std::string>> placed;  // order, path
    std::map<std::size_t, std::string> failed;
    for (;;) {
      std::optional<Save> save;
      {
        const std::lock_guard lock(mutex_);
        if (!waiting_.empty()) {
          save = std::move(waiting_.front());
          waiting_.pop_front();
        } else if (placed.empty()) {
          errors_.merge(failed);
          --writing_;
          return;
        }
      }
      if (save) {
        std::string reason;
        if (group.Place(save->path, save->text, reason)) {
          placed.emplace_back(save->order, std::move(save->path));
        } else {
          failed.emplace(save->order, quotation::SaveFailure(save->path, reason));
        }
        // Its bytes are on the disk: room for the next.
        save.reset();
        room_.release();
        if (placed.size() < kGroup) continue;
      }
      const std::vector<std::string> reasons = group.Finish();
      for (std::size_t i = 0; i < placed.size(); ++i) {
        if (!reasons[i].empty()) {
          failed.emplace(placed[i].first, quotation::SaveFailure(placed[i].second, reasons[i]));
        }
      }
      placed.clear();
    }
  }

  // Threads that mostly wait for the disk, not the cores.
  static constexpr int kThreads = 8;
  static constexpr int kMaxWaiting = 64;
  // A group's old files stay on the disk until its folder is synced: at
  // most kThreads groups of them.
  static constexpr std::size_t kGroup = 64;
  QThreadPool pool_;
  QSemaphore room_;
  std::mutex mutex_;
  std::deque<Save> waiting_;
  int writing_ = 0;
  std::map<std::size_t, std::string> errors_;
};

// What one sheet says, in its turn: what it prints on standard output, a
// line on standard error, and whether the run fails by it.
struct Turn {
  std::string out;
  std::string said;
  bool failed = false;
  // The register's record of the document, once it is made.
  std::optional<ledger::Entry> sent = {};
};

// A customer document to make: where, and of what. The sheet's model is
// kept with it until the document is made.
struct Document {
  std::string path;
  quotation::Offer offer;
  const document::Sender* sender;
  document::Language language;
  QDate date;
  std::unique_ptr<quotation::QuotationModel> model;
};

// Makes customer documents on every core while the next sheets are
// priced, and has each sheet say what it says in the order of the sheets:
// a sheet's turn comes once its own document and every one before it are
// made. At most kAhead sheets wait for their turn, so memory stays bounded
// however many sheets the run prices.
class InTurns {
 public:
  explicit InTurns(DocumentMaker& maker) : maker_(maker) {
    maker_.Prepare();
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    ahead_ = 2 * static_cast<std::size_t>(pool_.maxThreadCount());
  }
  ~InTurns() { pool_.waitForDone(); }

  // A sheet with nothing to make.
  void Add(Turn turn) { waiting_.push_back({std::move(turn), {}, {}}); }

  // A sheet and its document, which is started at once.
  void Add(Turn turn, Document document) {
    auto made = std::make_shared<std::promise<std::optional<std::string>>>();
    Waiting waiting{std::move(turn), made->get_future(),
                    std::make_shared<Document>(std::move(document))};
    pool_.start([this, made, document = waiting.document]() mutable {
      std::string error;
      const bool written =
          maker_.WritePdf(document->path, document->model->sheet(), document->offer,
                          *document->sender, document->language, document->date, error);
      document.reset();
      made->set_value(written ? std::nullopt : std::optional<std::string>(std::move(error)));
    });
    waiting_.push_back(std::move(waiting));
  }

  // Tells the sheets whose turn has come, in order, to `tell`; waits for
  // the first when too many wait.
  template <typename Tell>
  void Settle(Tell tell) {
    TellUntil(tell, ahead_);
  }

  // Tells every sheet left, waiting for their documents.
  template <typename Tell>
  void Finish(Tell tell) {
    TellUntil(tell, 0);
  }

 private:
  struct Waiting {
    Turn turn;
    std::future<std::optional<std::string>> made;  // the document's failure, if it failed
    // Shared with the pool's job, which drops its share before it says
    // that the document is made; the model is let go here.
    std::shared_ptr<Document> document;
  };

  template <typename Tell>
  void TellUntil(Tell tell, std::size_t keep) {
    while (!waiting_.empty()) {
      Waiting& first = waiting_.front();
      if (first.made.valid()) {
        if (waiting_.size() <= keep &&
            first.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
          return;
        }
        if (std::optional<std::string> failure = first.made.get()) {
          first.turn.said = std::move(*failure);
          first.turn.failed = true;
        }
      }
      tell(first.turn);
      waiting_.pop_front();
    }
  }

  DocumentMaker& maker_;
  QThreadPool pool_;
  std::size_t ahead_ = 0;
  std::deque<Waiting> waiting_;
};

// Why standard output could not be written, in words; 0 where the failure
// set no code.
std::string OutputFailure(int code) {
  switch (code) {
    case 0:
      return "写入失败";
    case EBADF:
      return "标准输出已关闭";
    case EPIPE:
      return "读取它的一方已关闭管道";
    default:
      return quotation::ErrnoReason(code);
  }
}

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

// "draft、sent、won、lost、cancelled 或 expired"
QString StatusNames() {
  return Listed(ledger::kStatusNames, QStringLiteral(" 或 "));
}

// A whole number of an option, within [min, max].
std::optional<std::int64_t> OptionNumber(const QString& text, std::int64_t min, std::int64_t max) {
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok);
  if (!ok || n < min || n > max) return std::nullopt;
  return n;
}

// The command line: its options, and the parser that knows them.
struct CommandLine {
  CommandLine();

  QCommandLineParser parser;
  QString languageNames;  // "zh、en、zh-en"
  QCommandLineOption help, newSheet, prices, priceDate, set, format, outDir, pdfDir, language,
      offer, line, lineFrom, sender;
  QCommandLineOption registerConnection, noRegister, list, status, expiring, customer, search, from,
      to, import, setStatus, revision, rowVersion, note, setUp, ownerRole, salesRole;
  QCommandLineOption priceRole, importPrices, apply, exportPrices, recost, marginFloor;
};

CommandLine::CommandLine()
    : languageNames(Listed(document::kLanguages)),
      // The toolkit's help option names itself in its own words, which
      // would have every run read the toolkit's translations: ours says it
      // in the program's, and with the same names.
      help(
          QStringList{
#ifdef _WIN32
              QStringLiteral("?"),
#endif
              QStringLiteral("h"), QStringLiteral("help")},
          QStringLiteral("显示本帮助。")),
      newSheet(QStringLiteral("new"), QStringLiteral("先以启动时的文本开一张报价单。")),
      prices(
          QStringLiteral("prices"),
          QStringLiteral("先按价格表 FILE（CSV；register 为报价台账的价格表）给每张报价单填单价，"
                         "在 --set 之前。"),
          QStringLiteral("FILE")),
      priceDate(QStringLiteral("price-date"),
                QStringLiteral("价格表的日期，如 2026-12-24（默认今天）。"),
                QStringLiteral("DATE")),
      set(QStringLiteral("set"), QStringLiteral("依次把 TEXT 键入字段 FIELD（控件名）。"),
          QStringLiteral("FIELD=TEXT")),
      format(QStringLiteral("format"),
             QStringLiteral("输出格式：%1（默认 %2）。")
                 .arg(FormatNames(), QtText(kFormats.front().name)),
             QStringLiteral("format"), QtText(kFormats.front().name)),
      outDir(QStringLiteral("out"), QStringLiteral("另把每张报价单写入文件夹 DIR。"),
             QStringLiteral("DIR")),
      pdfDir(QStringLiteral("pdf"),
             QStringLiteral("另把每张报价单的客户报价单（PDF）写入文件夹 DIR。"),
             QStringLiteral("DIR")),
      language(QStringLiteral("lang"),
               QStringLiteral("客户报价单的语言：%1（默认 %2）。")
                   .arg(languageNames, QtText(document::kLanguages.front().name)),
               QStringLiteral("lang"), QtText(document::kLanguages.front().name)),
      offer(QStringLiteral("offer"),
            QStringLiteral("设定报价的一项 KEY（%1），在文件自身的报价之后。")
                .arg(Listed(quotation::kOfferKeys)),
            QStringLiteral("KEY=TEXT")),
      line(QStringLiteral("line"),
           QStringLiteral("在报价中添一行，JSON 对象如报价单文件所存：{\"description\": \"运费\", "
                          "\"unit\": \"项\", \"quantity\": \"1\", \"unitPrice\": \"800\"}"
                          "（键：%1；外币单价按本报价单的汇率换算）。")
               .arg(Listed(quotation::kLineKeys)),
           QStringLiteral("JSON")),
      lineFrom(QStringLiteral("line-from"),
               QStringLiteral(
                   "把报价单 FILE 按本程序的核算添为一行：其产品、技术参数、单位、数量和两种报价。"
                   "各 --line 与 --line-from 按给出的次序排在文件自身的行之后。"),
               QStringLiteral("FILE")),
      sender(QStringLiteral("sender"),
             QStringLiteral("本次改用发件方的一项 KEY（%1）。").arg(Listed(document::kSenderKeys)),
             QStringLiteral("KEY=TEXT")),
      registerConnection(
          QStringLiteral("register"),
          QStringLiteral("报价台账的连接：SQLite 文件（sqlite:PATH）、libpq 连接串或服务名"
                         "（默认与窗口相同）。"),
          QStringLiteral("CONNECTION")),
      noRegister(QStringLiteral("no-register"),
                 QStringLiteral("--out 与 --pdf 不登记到报价台账。")),
      list(QStringLiteral("list"), QStringLiteral("列出台账中每份报价的最新一版。")),
      status(QStringLiteral("status"),
             QStringLiteral("--list 只列此状态（%1）。").arg(StatusNames()),
             QStringLiteral("STATUS")),
      expiring(QStringLiteral("expiring"), QStringLiteral("--list 只列 N 天内到期的已发出报价。"),
               QStringLiteral("N")),
      customer(QStringLiteral("customer"), QStringLiteral("--list 只列客户含 TEXT 的报价。"),
               QStringLiteral("TEXT")),
      search(QStringLiteral("search"),
             QStringLiteral("--list 只列编号、客户或产品含 TEXT 的报价。"), QStringLiteral("TEXT")),
      from(QStringLiteral("from"), QStringLiteral("--list 只列此日及以后的报价。"),
           QStringLiteral("DATE")),
      to(QStringLiteral("to"), QStringLiteral("--list 只列此日及以前的报价。"),
         QStringLiteral("DATE")),
      import(QStringLiteral("import"),
             QStringLiteral("把每个 FILE（有客户报价的）登记到报价台账。")),
      setStatus(QStringLiteral("set-status"),
                QStringLiteral("设定报价 NUMBER 的状态（%1）。").arg(StatusNames()),
                QStringLiteral("NUMBER=STATUS")),
      revision(QStringLiteral("revision"),
               QStringLiteral("--set-status 改第 N 版（默认最新一版）。"), QStringLiteral("N")),
      rowVersion(QStringLiteral("row-version"),
                 QStringLiteral("--set-status 只在该版的行版本仍是 N 时修改。"),
                 QStringLiteral("N")),
      note(QStringLiteral("note"), QStringLiteral("--set-status 的说明（未中标的原因、对手）。"),
           QStringLiteral("TEXT")),
      setUp(QStringLiteral("setup-register"),
            QStringLiteral("在 PostgreSQL 上建立报价台账的结构和两个角色。")),
      ownerRole(QStringLiteral("owner-role"),
                QStringLiteral("--setup-register 的所有者角色（默认 kelvora_owner）。"),
                QStringLiteral("ROLE"), QStringLiteral("kelvora_owner")),
      salesRole(QStringLiteral("sales-role"),
                QStringLiteral("--setup-register 的销售角色（默认 kelvora_sales）。"),
                QStringLiteral("ROLE"), QStringLiteral("kelvora_sales")),
      priceRole(QStringLiteral("price-role"),
                QStringLiteral("--setup-register 的价格角色，可添加价格（默认 kelvora_prices）。"),
                QStringLiteral("ROLE"), QStringLiteral("kelvora_prices")),
      importPrices(
          QStringLiteral("import-prices"),
          QStringLiteral("检查价格表 FILE（CSV）能否导入报价台账的价格表；加 --apply 才导入。"),
          QStringLiteral("FILE")),
      apply(QStringLiteral("apply"), QStringLiteral("--import-prices 导入未被拒的价格。")),
      exportPrices(QStringLiteral("export-prices"),
                   QStringLiteral("把报价台账的价格表在 --price-date（默认今天）的价格写成 CSV。")),
      recost(QStringLiteral("recost"),
             QStringLiteral("按报价台账的价格表在 --price-date 的价格预览重算未结的报价（草稿与"
                            "未过期的已发出），不写入。")),
      marginFloor(QStringLiteral("margin-floor"),
                  QStringLiteral("--recost 标出毛利低于 N% 的报价（默认 15）。"),
                  QStringLiteral("N"), QStringLiteral("15")) {
  parser.setApplicationDescription(
      QStringLiteral("为 Kelvora 报价单（%1 文件）重新核算。").arg(QtText(quotation::kExtension)));
  parser.addOptions(
      {help,       newSheet,  prices,    priceDate,    set,        format,       outDir,
       pdfDir,     language,  offer,     line,         lineFrom,   sender,       registerConnection,
       noRegister, list,      status,    expiring,     customer,   search,       from,
       to,         import,    setStatus, revision,     rowVersion, note,         setUp,
       ownerRole,  salesRole, priceRole, importPrices, apply,      exportPrices, recost,
       marginFloor});
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("要读取的报价单；- 为标准输入。"),
                               QStringLiteral("[FILE|-]..."));
}

}  // namespace

bool WantsDocuments(const QStringList& arguments) {
  // The option can be given only by an argument that names it: most runs
  // have none, and need no parser to know it.
  if (std::none_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        return argument.contains(QLatin1String("pdf"));
      })) {
    return false;
  }
  CommandLine line;
  return line.parser.parse(arguments) && line.parser.isSet(line.pdfDir);
}

std::string RegisterConnection(const std::optional<std::string>& option) {
  if (option) return *option;
  document::SettingsStore settings;
  return settings.Text(ledger::kConnectionSetting).value_or(std::string());
}

int RunQuote(const QStringList& arguments, std::istream& in, std::ostream& out, std::ostream& err,
             const Documents& documents, const RegisterSource& theRegister) {
  CommandLine line;
  QCommandLineParser& parser = line.parser;
  const QCommandLineOption& help = line.help;
  const QCommandLineOption& newSheet = line.newSheet;
  const QCommandLineOption& set = line.set;
  const QCommandLineOption& pricesOption = line.prices;
  const QCommandLineOption& priceDateOption = line.priceDate;
  const QCommandLineOption& format = line.format;
  const QCommandLineOption& outDir = line.outDir;
  const QCommandLineOption& pdfDir = line.pdfDir;
  const QCommandLineOption& language = line.language;
  const QCommandLineOption& offerOption = line.offer;
  const QCommandLineOption& senderOption = line.sender;
  const QString& languageNames = line.languageNames;

  auto usage = [&err](const QString& message) {
    Say(err, message.toStdString());
    err << "用 kelvora-quote --help 查看用法。\n";
    return kExitUsage;
  };
  if (!parser.parse(arguments)) return usage(parser.errorText());
  if (parser.isSet(help)) {
    out << parser.helpText().toStdString();
    return kExitOk;
  }

  // The register's connection, read from the settings only by a run that
  // uses the register.
  const auto registerConnection = [&parser, &line] {
    return RegisterConnection(
        parser.isSet(line.registerConnection)
            ? std::optional<std::string>(parser.value(line.registerConnection).toStdString())
            : std::nullopt);
  };
  // The register's part, loaded by the first step that needs it; a run
  // that cannot have it says why once, and fails.
  RegisterTool* registerTool = nullptr;
  bool registerAsked = false;
  const auto tool = [&]() -> RegisterTool* {
    if (!registerAsked) {
      registerAsked = true;
      std::string reason;
      if (theRegister) registerTool = theRegister(reason);
      if (!registerTool) {
        Say(err, "无法使用报价台账（" +
                     (reason.empty() ? std::string("没有载入它的插件") : reason) + "）");
      }
    }
    return registerTool;
  };
  if (parser.isSet(line.setUp)) {
    if (!tool()) return kExitFileFailed;
    return tool()->SetUp(registerConnection(), parser.value(line.ownerRole).toStdString(),
                         parser.value(line.salesRole).toStdString(),
                         parser.value(line.priceRole).toStdString(), out, err);
  }
  if (parser.isSet(line.apply) && !parser.isSet(line.importPrices))
    return usage(QStringLiteral("--apply 须与 --import-prices 同用"));
  if (parser.isSet(line.importPrices)) {
    if (!tool()) return kExitFileFailed;
    return tool()->ImportPrices(registerConnection(), parser.value(line.importPrices).toStdString(),
                                parser.isSet(line.apply), out, err);
  }
  if (parser.isSet(line.exportPrices) || parser.isSet(line.recost)) {
    prices::Day day = quotation::DayOf(QDate::currentDate());
    if (parser.isSet(line.priceDate)) {
      const auto read = prices::ReadDay(parser.value(line.priceDate).toStdString());
      if (!read) {
        return usage(
            QStringLiteral("--price-date %1：%2")
                .arg(Cut(parser.value(line.priceDate)), QtText(quotation::NotADate("DATE"))));
      }
      day = *read;
    }
    if (parser.isSet(line.exportPrices)) {
      if (!tool()) return kExitFileFailed;
      return tool()->ExportPrices(registerConnection(), day, out, err);
    }
    bool number = false;
    const double floor = parser.value(line.marginFloor).toDouble(&number);
    if (!number || !std::isfinite(floor))
      return usage(
          QStringLiteral("--margin-floor %1：须是一个数").arg(Cut(parser.value(line.marginFloor))));
    if (!FormatNamed(parser.value(format)))
      return usage(
          QStringLiteral("未知的格式“%1”：可用 %2").arg(parser.value(format), FormatNames()));
    if (!tool()) return kExitFileFailed;
    return tool()->Recost(registerConnection(), day, floor, parser.value(format).toStdString(),
                          QDate::currentDate(), out, err);
  }
  if (parser.isSet(line.list)) {
    ListOptions list;
    list.format = parser.value(format).toStdString();
    if (!FormatNamed(parser.value(format))) {
      return usage(
          QStringLiteral("未知的格式“%1”：可用 %2").arg(parser.value(format), FormatNames()));
    }
    if (parser.isSet(line.status)) {
      list.filter.shown = ledger::ShownNamed(parser.value(line.status).toStdString());
      if (!list.filter.shown) {
        return usage(QStringLiteral("--status %1：可用 %2")
                         .arg(Cut(parser.value(line.status)), StatusNames()));
      }
    }
    if (parser.isSet(line.expiring)) {
      const auto days = OptionNumber(parser.value(line.expiring), 0, quotation::kMaxValidDays);
      if (!days) {
        return usage(
            QStringLiteral("--expiring %1：%2")
                .arg(Cut(parser.value(line.expiring)),
                     QtText(quotation::NotWholeNumberIn("N", 0, quotation::kMaxValidDays))));
      }
      list.filter.expiringWithin = static_cast<int>(*days);
    }
    list.filter.customer = parser.value(line.customer).toStdString();
    list.filter.search = parser.value(line.search).toStdString();
    for (const auto& [option, day] :
         {std::pair{&line.from, &list.filter.from}, std::pair{&line.to, &list.filter.to}}) {
      if (!parser.isSet(*option)) continue;
      *day = QDate::fromString(parser.value(*option), Qt::ISODate);
      if (!day->isValid()) {
        return usage(QStringLiteral("--%1 %2：%3")
                         .arg(option->names().front(), Cut(parser.value(*option)),
                              QtText(quotation::NotADate("DATE"))));
      }
    }
    if (!tool()) return kExitFileFailed;
    return tool()->List(registerConnection(), list, out, err);
  }
  if (parser.isSet(line.setStatus)) {
    const QString value = parser.value(line.setStatus);
    const qsizetype eq = value.lastIndexOf(QChar('='));
    StatusChange change;
    const std::optional<ledger::Status> to =
        eq <= 0 ? std::nullopt : ledger::StatusNamed(value.mid(eq + 1).toStdString());
    if (!to) {
      return usage(QStringLiteral("--set-status %1：%2，状态可用 %3")
                       .arg(Cut(value), QtText(quotation::NotShaped("NUMBER=STATUS")),
                            Listed(std::array<ledger::StatusName, 5>{ledger::kStatusNames[0],
                                                                     ledger::kStatusNames[1],
                                                                     ledger::kStatusNames[2],
                                                                     ledger::kStatusNames[3],
                                                                     ledger::kStatusNames[4]},
                                   QStringLiteral(" 或 "))));
    }
    change.number = value.left(eq).toStdString();
    change.status = *to;
    change.note = parser.value(line.note).toStdString();
    if (parser.isSet(line.revision)) {
      const auto n = OptionNumber(parser.value(line.revision), 1, 1'000'000'000);
      if (!n) {
        return usage(QStringLiteral("--revision %1：%2")
                         .arg(Cut(parser.value(line.revision)),
                              QtText(quotation::NotWholeNumberIn("N", 1, 1'000'000'000))));
      }
      change.revision = static_cast<int>(*n);
    }
    if (parser.isSet(line.rowVersion)) {
      const auto n = OptionNumber(parser.value(line.rowVersion), 0, INT64_MAX);
      if (!n) {
        return usage(QStringLiteral("--row-version %1：%2")
                         .arg(Cut(parser.value(line.rowVersion)),
                              QtText(quotation::NotWholeNumberIn("N", 0, INT64_MAX))));
      }
      change.rowVersion = *n;
    }
    if (!tool()) return kExitFileFailed;
    return tool()->SetStatus(registerConnection(), change, out, err);
  }
  if (parser.isSet(line.import)) {
    std::vector<std::string> files;
    std::vector<Source> sources;
    for (const QString& file : parser.positionalArguments()) AddSources(file, sources);
    int status = kExitOk;
    for (const Source& source : sources) {
      if (source.kind == Source::kNoMatch) {
        Say(err, quotation::QuotationError(source.name, "没有相符的文件"));
        status = kExitFileFailed;
      } else if (source.kind == Source::kFile) {
        files.push_back(source.name);
      }
    }
    if (files.empty() && status == kExitOk)
      return usage(QStringLiteral("--import：没有要登记的文件"));
    if (!tool()) return kExitFileFailed;
    const int imported = tool()->Import(registerConnection(), files, out, err);
    return imported != kExitOk ? imported : status;
  }
  const bool recording = !parser.isSet(line.noRegister);

  const OutputFormat* chosen = FormatNamed(parser.value(format));
  if (!chosen) {
    return usage(
        QStringLiteral("未知的格式“%1”：可用 %2").arg(parser.value(format), FormatNames()));
  }

  std::vector<Edit> edits;
  for (const QString& value : parser.values(set)) {
    const qsizetype eq = value.indexOf(QChar('='));
    const std::optional<Field> field =
        eq < 0 ? std::nullopt : FieldByName(value.left(eq).toStdString());
    if (!field) {
      return usage(QStringLiteral("--set %1：%2，或字段未知")
                       .arg(Cut(value), QtText(quotation::NotShaped("FIELD=TEXT"))));
    }
    // Held to the window's limit, so that no quotation is written that the
    // window or this program would refuse to read.
    if (value.size() - eq - 1 > kMaxFieldLength) {
      return usage(QStringLiteral("--set %1：%2")
                       .arg(value.left(eq), QtText(quotation::TooLong("文本", kMaxFieldLength))));
    }
    edits.push_back({*field, value.mid(eq + 1).toStdString()});
  }

  const QDateTime now = QDateTime::currentDateTime();
  prices::Day priceDay = quotation::DayOf(now.date());
  if (parser.isSet(priceDateOption)) {
    const auto day = prices::ReadDay(parser.value(priceDateOption).toStdString());
    if (!day) {
      return usage(
          QStringLiteral("--price-date %1：%2")
              .arg(Cut(parser.value(priceDateOption)), QtText(quotation::NotADate("DATE"))));
    }
    if (!parser.isSet(pricesOption)) {
      return usage(QStringLiteral("--price-date 须与 --prices 同用"));
    }
    priceDay = *day;
  }

  QString dir;
  if (parser.isSet(outDir)) {
    dir = parser.value(outDir);
    if (!QFileInfo(dir).isDir()) return usage(QStringLiteral("--out %1：没有这个文件夹").arg(dir));
  }
  QString pdf;
  if (parser.isSet(pdfDir)) {
    pdf = parser.value(pdfDir);
    if (!QFileInfo(pdf).isDir()) return usage(QStringLiteral("--pdf %1：没有这个文件夹").arg(pdf));
  }
  const std::optional<document::Language> lang =
      document::LanguageNamed(parser.value(language).toStdString());
  if (!lang) {
    return usage(
        QStringLiteral("未知的语言“%1”：可用 %2").arg(parser.value(language), languageNames));
  }
  std::vector<std::pair<std::string, std::string>> offerTexts;
  std::vector<std::pair<std::string, std::string>> senderTexts;
  if (const auto refused =
          KeyTexts<quotation::Offer>(QStringLiteral("offer"), parser.values(offerOption),
                                     quotation::SetOfferText, offerTexts)) {
    return usage(*refused);
  }
  if (const auto refused =
          KeyTexts<document::Sender>(QStringLiteral("sender"), parser.values(senderOption),
                                     document::SetSenderText, senderTexts)) {
    return usage(*refused);
  }

  // The further lines, in the order given: each --line read, each
  // --line-from priced once for every sheet.
  std::vector<quotation::OfferLine> lines;
  std::vector<std::pair<std::size_t, std::string>> lineFiles;  // the line's place, the file
  {
    const QStringList typed = parser.values(line.line);
    const QStringList files = parser.values(line.lineFrom);
    qsizetype nextTyped = 0;
    qsizetype nextFile = 0;
    for (const QString& name : parser.optionNames()) {
      if (name == QStringLiteral("line") && nextTyped < typed.size()) {
        const QString& json = typed[nextTyped++];
        quotation::OfferLine read;
        std::string reason;
        if (!quotation::ParseOfferLine(json.toStdString(), read, reason)) {
          return usage(QStringLiteral("--line %1：%2").arg(Cut(json), QtText(reason)));
        }
        lines.push_back(std::move(read));
      } else if (name == QStringLiteral("line-from") && nextFile < files.size()) {
        lineFiles.emplace_back(lines.size(), files[nextFile].toStdString());
        lines.emplace_back();  // filled once the file is read
      }
      if (name == QStringLiteral("line-from")) ++nextFile;
    }
  }
  if (lines.size() > quotation::kMaxOfferLines) {
    return usage(QStringLiteral("--line：多于 %1 行").arg(quotation::kMaxOfferLines));
  }
  // A line file that cannot be read leaves every document without its
  // line: nothing is written.
  for (const auto& [place, file] : lineFiles) {
    std::string error;
    if (!quotation::LineOfFile(file, lines[place], error)) {
      Say(err, error);
      return kExitFileFailed;
    }
  }

  std::vector<Source> sources;
  if (parser.isSet(newSheet)) sources.push_back({Source::kNew, {}});
  for (const QString& file : parser.positionalArguments()) AddSources(file, sources);
  if (sources.empty()) return usage(QStringLiteral("没有报价单：请给出 FILE、- 或 --new"));
  // Two sheets written under one name would leave only one of them. Each
  // name is made once and looked up among those before it, so a batch of
  // thousands is checked in one pass.
  std::vector<QString> outNames;
  std::vector<QString> pdfNames;
  const std::array<
      std::tuple<const char*, const QString*, QString (*)(const Source&), std::vector<QString>*>, 2>
      outputs{{
          {"--out", &dir, OutputName, &outNames},
          {"--pdf", &pdf, PdfName, &pdfNames},
      }};
  for (const auto& [option, folder, nameOf, names] : outputs) {
    if (folder->isEmpty()) continue;
    names->reserve(sources.size());
    QHash<QString, std::size_t> first;
    first.reserve(static_cast<qsizetype>(sources.size()));
    for (std::size_t i = 0; i < sources.size(); ++i) {
      names->push_back(sources[i].kind == Source::kNoMatch ? QString() : nameOf(sources[i]));
      if (sources[i].kind == Source::kNoMatch) continue;
#ifdef _WIN32
      // Windows finds a file by its name in any case.
      QString key = names->back().toCaseFolded();
#else
      QString key = names->back();
#endif
      if (const auto seen = first.constFind(key); seen != first.cend()) {
        return usage(QStringLiteral("%1 %2：%3 与 %4 都会写成 %5")
                         .arg(QString::fromLatin1(option), *folder,
                              QString::fromStdString(sources[*seen].name),
                              QString::fromStdString(sources[i].name), names->back()));
      }
      first.insert(std::move(key), i);
    }
  }
  document::Sender sender;
  if (!pdf.isEmpty()) {
    document::SettingsStore settings;
    sender = settings.ReadSender();
    // Settings that cannot be read are said, and the documents carry the
    // sender's defaults and every --sender: no failure of the run.
    if (const std::string notice = settings.TakeNotice(); !notice.empty()) {
      err << "kelvora-quote: " << notice << "\n";
    }
    std::string unused;
    for (const auto& [key, text] : senderTexts) document::SetSenderText(sender, key, text, unused);
    // A wrong code is said, and the documents are still written.
    if (const std::string problem = document::CreditCodeProblem(sender.creditCode);
        !problem.empty()) {
      Say(err, problem);
    }
  }
  // The price list, whole: a list with a refused row re-costs nothing, as
  // nothing is taken from it unasked.
  std::optional<prices::PriceList> priceList;
  if (parser.isSet(pricesOption)) {
    const std::string path = parser.value(pricesOption).toStdString();
    if (path == kRegisterPrices) {
      if (!tool()) return kExitFileFailed;
      priceList = tool()->Prices(registerConnection(), err);
      if (!priceList) return kExitFileFailed;
    }
  }
  if (parser.isSet(pricesOption) && !priceList) {
    const std::string path = parser.value(pricesOption).toStdString();
    prices::PriceImport read;
    std::string error;
    if (!quotation::ReadPriceFile(path, read, error)) {
      Say(err, error);
      return kExitFileFailed;
    }
    if (!read.refused.empty()) {
      for (const prices::Refusal& refusal : read.refused) {
        Say(err, quotation::PriceFileError(
                     path, "第 " + std::to_string(refusal.line) + " 行：" + refusal.reason));
      }
      Say(err, quotation::PriceFileError(
                   path, std::to_string(read.refused.size()) + " 行被拒，没有重算任何报价单"));
      return kExitFileFailed;
    }
    priceList = std::move(read.list);
  }
  const QDateTime stamp = quotation::SavedStampNow();

  int status = kExitOk;
  // What this run records in the register: each written quotation that has
  // an offer, then each customer document made, once its file is written.
  std::map<std::size_t, ledger::Entry> saves;
  std::vector<std::pair<std::size_t, ledger::Entry>> exports;
  std::optional<Writers> writers;
  if (!dir.isEmpty()) writers.emplace();
  // The reason of the first write to standard output that failed, taken
  // at once: any later call may change errno.
  std::optional<int> outFailure;
  auto toOut = [&out, &outFailure](auto write) {
    errno = 0;
    write();
    if (!out && !outFailure) outFailure = errno;
  };
  toOut([&] {
    if (chosen->header) chosen->header(out);
  });
  DocumentMaker* const maker = pdf.isEmpty() ? nullptr : documents.maker;
  if (!pdf.isEmpty() && !maker) {
    Say(err,
        "无法制作客户报价单（" +
            (documents.missing.empty() ? std::string("没有载入制作它的插件") : documents.missing) +
            "）");
    status = kExitFileFailed;
  }
  std::optional<InTurns> turns;
  if (maker) turns.emplace(*maker);
  // What a sheet says: at once, or in its turn where documents are made.
  auto tell = [&](Turn turn) {
    if (turns) {
      turns->Add(std::move(turn));
    } else {
      if (!turn.said.empty()) Say(err, turn.said);
      if (turn.failed) status = kExitFileFailed;
    }
  };
  auto told = [&](Turn& turn) {
    toOut([&] { out << turn.out; });
    if (!turn.said.empty()) Say(err, turn.said);
    if (turn.failed) status = kExitFileFailed;
    if (!turn.failed && turn.sent) exports.emplace_back(exports.size(), std::move(*turn.sent));
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& source = sources[i];
    if (source.kind == Source::kNoMatch) {
      tell({{}, quotation::QuotationError(source.name, "没有相符的文件"), true});
      if (turns) turns->Settle(told);
      continue;
    }
    auto model = std::make_unique<quotation::QuotationModel>();
    if (source.kind != Source::kNew) {
      std::string error;
      // Read as the window reads it, without what the window keeps to see
      // the file change under it later: the program never writes it back.
      bool ok = false;
      if (source.kind == Source::kStdin) {
        ok = model->Open("-", ReadAll(in), error);
      } else if (QByteArray bytes; quotation::ReadFileBytes(source.name, bytes, error)) {
        ok = model->Open(
            source.name,
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
      }
      if (!ok) {
        tell({{}, std::move(error), true});
        if (turns) turns->Settle(told);
        continue;
      }
    }
    if (priceList) {
      const prices::FillReport report = model->FillPrices(*priceList, priceDay);
      if (!report.notFound.empty()) {
        tell({{},
              quotation::QuotationError(
                  source.kind == Source::kNew ? std::string("--new") : source.name,
                  prices::FillNote(report, priceDay)),
              false});
      }
    }
    for (const Edit& edit : edits) model->SetText(edit.field, edit.text);
    // --offer after the file's own offer; a sheet first given one is
    // numbered by the time now.
    if (!offerTexts.empty() || !lines.empty()) {
      quotation::Offer offer = model->offer() ? *model->offer() : quotation::NewOffer(now);
      for (const auto& [key, text] : offerTexts) {
        std::string unused;
        quotation::SetOfferText(offer, key, text, unused);
      }
      offer.lines.insert(offer.lines.end(), lines.begin(), lines.end());
      if (offer.lines.size() > quotation::kMaxOfferLines) {
        tell(
            {{},
             quotation::QuotationError(source.kind == Source::kFile ? source.name : "-",
                                       "多于 " + std::to_string(quotation::kMaxOfferLines) + " 行"),
             true});
        if (turns) turns->Settle(told);
        continue;
      }
      model->SetOffer(offer);
    }

    const std::string written =
        writers ? QFileInfo(QDir(dir).filePath(outNames[i])).absoluteFilePath().toStdString()
                : std::string();
    if (writers) {
      std::string text = quotation::Serialize(model->Current(), stamp);
      if (recording && model->offer()) {
        ledger::Entry entry;
        entry.fileText = text;
        entry.path = written;
        saves.emplace(i, std::move(entry));
      }
      writers->Add(i, written, std::move(text));
    }
    if (!turns) {
      toOut([&] { chosen->write(out, source, model->sheet()); });
      continue;
    }
    // Printed in its turn, after the sheets before it; its document made
    // meanwhile on the pool, from the sheet kept until then.
    std::ostringstream printed;
    chosen->write(printed, source, model->sheet());
    const quotation::Offer offer = model->offer() ? *model->offer() : quotation::NewOffer(now);
    Turn turn{std::move(printed).str(), {}, false};
    if (recording) {
      // What the customer receives is what is marked sent, once it is made.
      Quotation exported = model->Current();
      exported.offer = offer;
      ledger::Entry entry;
      entry.kind = ledger::Entry::Kind::kSent;
      entry.fileText = quotation::Serialize(exported, stamp);
      entry.path = !written.empty()               ? written
                   : source.kind == Source::kFile ? model->file()
                                                  : std::string();
      entry.day = now.date();
      turn.sent = std::move(entry);
    }
    turns->Add(std::move(turn), {QDir(pdf).filePath(pdfNames[i]).toStdString(), offer, &sender,
                                 *lang, now.date(), std::move(model)});
    turns->Settle(told);
  }
  if (turns) turns->Finish(told);
  // What could not be written out is a failure, not a result: a full disk,
  // a closed standard output. (A closed pipe ends the program on its signal,
  // quietly, as for any filter.)
  toOut([&out] { out.flush(); });
  if (outFailure) {
    Say(err, "无法写入标准输出（" + OutputFailure(*outFailure) + "）");
    status = kExitFileFailed;
  }
  if (writers) {
    for (auto& [order, error] : writers->Finish()) {
      Say(err, error);
      status = kExitFileFailed;
      saves.erase(order);  // a file not written was not saved
    }
  }
  if (!saves.empty() || !exports.empty()) {
    // Kept in the outbox first, then sent: a register away loses nothing
    // and fails nothing of the run.
    if (!tool()) return kExitFileFailed;
    const std::unique_ptr<RunRecorder> records = tool()->Records(registerConnection());
    std::string error;
    for (auto& [order, entry] : saves) {
      if (!records->Add(std::move(entry), error)) Say(err, error);
    }
    for (auto& [order, entry] : exports) {
      if (!records->Add(std::move(entry), error)) Say(err, error);
    }
    records->Send(err);
  }
  return status;
}

}  // namespace kelvora::quote
