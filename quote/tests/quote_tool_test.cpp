#include "quote/quote_tool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <set>
#include <sstream>
#include <streambuf>

#include "quotation/quotation_file.h"
#include "quotation/shown_text.h"
#include "quotation/tests/full_disk.h"
#include "quote/console.h"
#include "quote/tests/run_quote.h"

namespace kelvora::quote {
namespace {

using kelvora::testing::Outcome;
using kelvora::testing::Quote;

QJsonObject JsonLine(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size()) {
    lines.push_back(text.substr(at, next - at));
  }
  return lines;
}

// A quotation file with some texts set, in a folder of the fixture's.
class QuoteTest : public ::testing::Test {
 protected:
  QString Write(const QString& name, std::initializer_list<std::pair<Field, std::string>> edits) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    for (const auto& [field, text] : edits) texts[Index(field)] = text;
    const QString path = dir_.filePath(name);
    std::string error;
    EXPECT_TRUE(quotation::WriteFile(path.toStdString(), {texts, std::nullopt}, error)) << error;
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(QuoteTest, JsonIsTheSheetAfterTheEditsRanAsTyped) {
  const QString file = Write("a.kvq", {{Field::TxtWireType, "QZ-2"}, {Field::TxtCost, "999"}});
  const Outcome run = Quote({"--format", "json", "--set", "TxtWireWg=2", file});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  const QJsonObject sheet = JsonLine(lines[0]);
  EXPECT_EQ(sheet.value("file").toString(), file);
  const QJsonObject fields = sheet.value("fields").toObject();
  EXPECT_EQ(fields.size(), 39);
  EXPECT_EQ(fields.value("TxtWireType").toString(), "QZ-2");
  EXPECT_EQ(fields.value("TxtWireCost").toString(), "90.00");
  EXPECT_EQ(fields.value("TxtCost").toString(), "90.00") << "the edit's cascade rewrites the total";
  EXPECT_EQ(fields.value("TxtRMBCost").toString(), "162");
  EXPECT_EQ(fields.value("TxtWhj").toString(), "23.48");
  EXPECT_EQ(sheet.value("panels").toArray(),
            QJsonArray({"2.00kg", "毛35%", "税17%", "￥90.00", "￥162", "美元23.48"}));
  EXPECT_TRUE(sheet.value("errors").toObject().isEmpty());
}

TEST_F(QuoteTest, ErrorsAreTheMarksTheWindowShows) {
  const Outcome run = Quote({"--new", "--format", "json", "--set", "TxtWireWg=1e308", "--set",
                             "TxtWirePrice=1e308", "--set", "TxtMlv=100"});
  ASSERT_EQ(run.status, kExitOk) << "a numeric error is a result";
  const QJsonObject sheet = JsonLine(Lines(run.out).at(0));
  EXPECT_TRUE(sheet.value("file").isNull());
  EXPECT_EQ(sheet.value("errors").toObject(),
            QJsonObject({{"TxtWireCost", "溢出"}, {"TxtRMBCost", "溢出"}}))
      << "the margin of 100% divides 0 by 0";
  EXPECT_EQ(sheet.value("fields").toObject().value("TxtWireCost").toString(), "");
}

TEST_F(QuoteTest, DivisionByZeroIsMarkedOnTheQuotation) {
  const Outcome run =
      Quote({"--new", "--format", "json", "--set", "TxtWireWg=2", "--set", "TxtMlv=100"});
  EXPECT_EQ(JsonLine(Lines(run.out).at(0)).value("errors").toObject(),
            QJsonObject({{"TxtRMBCost", "除数为零"}}));
}

TEST_F(QuoteTest, NewWithoutEditsKeepsTheStartUpTextsAndAnEmptyStatusBar) {
  const QJsonObject sheet = JsonLine(Lines(Quote({"--new", "--format", "json"}).out).at(0));
  const QJsonObject fields = sheet.value("fields").toObject();
  for (const FieldInfo& info : kFields) {
    EXPECT_EQ(fields.value(QString::fromUtf8(info.name)).toString().toStdString(),
              info.defaultText);
  }
  EXPECT_EQ(sheet.value("panels").toArray(), QJsonArray({"", "", "", "", "", ""}));
}

TEST_F(QuoteTest, CsvQuotesWhatNeedsItBehindAByteOrderMark) {
  const Outcome run = Quote({"--new", "--format", "csv", "--set", "TxtWireType=a,\"b\"\nc", "--set",
                             "TxtCoreType=plain 文字"});
  ASSERT_EQ(run.status, kExitOk);
  const auto rows = Lines(run.out, "\r\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].rfind("\xEF\xBB\xBF"
                          "file,TxtWireType,TxtWireWg,",
                          0),
            0u);
  EXPECT_NE(rows[0].find(",TxtWhj,Panel1,Panel2,Panel3,Panel4,Panel5,Panel6"), std::string::npos);
  EXPECT_EQ(rows[1].rfind(",\"a,\"\"b\"\"\nc\",,45,,plain 文字,", 0), 0u) << rows[1];
}

// The default format: the window's rows and captions as columns, CJK
// characters counted as two cells, then the status bar and the marks.
TEST_F(QuoteTest, TextIsATableAsTheWindowLaysItOut) {
  const Outcome run = Quote({"--new", "--set", "TxtWireType=QZ-2漆包线", "--set", "TxtWireWg=2",
                             "--set", "TxtOtherWg=1e308", "--set", "TxtOtherPrice=1e308"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const std::vector<std::string> expected{
      "新报价单",
      "项目        规格          用量          单价          成本",
      "导线        QZ-2漆包线    2             45            90.00",
      "铁芯                                    25            ",
      "撑条                                    1             ",
      "支架                                                  ",
      "螺杆/帽                                               ",
      "绝缘材料                                              ",
      "杂   项                   1e308         1e308         0.00",
      "人   工                                               ",
      "合计        90.00",
      "毛利%       35",
      "税率%       17",
      "人民币报价  162",
      "外汇种类    美元",
      "外汇汇率    6.9",
      "外汇报价    23.48",
      "状态栏      2.00kg | 毛35% | 税17% | ￥90.00 | ￥162 | 美元23.48",
      "错误        TxtOtherCost 溢出  ",
      "",
  };
  EXPECT_EQ(Lines(run.out), expected);
}

// A quotation from someone else cannot retitle or clear the terminal: its
// control characters are shown, never sent.
TEST_F(QuoteTest, TextShowsControlCharactersInsteadOfSendingThem) {
  const QString file = Write("hostile.kvq", {{Field::TxtWireType, "\x1b]0;PWNED\x07\x1b[2J"},
                                             {Field::TxtCoreType,
                                              "a\x7f\xc2\x9b"
                                              "31mb"},
                                             {Field::Combo1, "美元\r"}});
  const Outcome run = Quote({file});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  for (std::size_t i = 0; i < run.out.size(); ++i) {
    const auto c = static_cast<unsigned char>(run.out[i]);
    const bool c1 =
        c == 0xC2 && i + 1 < run.out.size() && static_cast<unsigned char>(run.out[i + 1]) < 0xA0;
    ASSERT_FALSE((c < 0x20 && c != '\n') || c == 0x7F || c1) << "control byte at " << i;
  }
  EXPECT_NE(run.out.find(R"(\x1b]0;PWNED\x07\x1b[2J)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"(a\x7f\u009b31mb)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"(美元\x0d)"), std::string::npos) << run.out;
}

// Each column is as wide as its widest cell and one blank, counted in the
// columns a terminal gives it: wide characters two, combining marks none,
// escapes as shown; every row starts each cell at the same column.
TEST_F(QuoteTest, TextColumnsTakeTheWidthOfTheirWidestCell) {
  const std::array<std::string, kCostLines.size()> types{
      "QZ-2漆包线加长型号", "价价价价价价价",     "价价价价价价a", std::string(16, 'e') + "\u0301",
      "\x1b[2J红",          std::string(40, 'x'), "ｱｲｳｴｵ",         "😀𠀀\u202e",
  };
  quotation::FieldTexts texts = quotation::StartUpTexts();
  for (std::size_t i = 0; i < kCostLines.size(); ++i) {
    texts[Index(kCostLines[i].type)] = types[i];
    texts[Index(kCostLines[i].usage)] = i == 2 ? "１２３４５６７８" : "1";
    texts[Index(kCostLines[i].price)] = i == 5 ? "单价很长很长很长" : "45";
    texts[Index(kCostLines[i].cost)] = "45.00";
  }
  const QString path = dir_.filePath("wide.kvq");
  std::string error;
  ASSERT_TRUE(quotation::WriteFile(path.toStdString(), {texts, std::nullopt}, error)) << error;
  const Outcome run = Quote({path});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 1 + 1 + kCostLines.size());

  // Caption 12 as ever; type 40 + 1; usage and price 16 + 1.
  const std::vector<int> starts{0, 12, 53, 70, 87};
  for (std::size_t r = 0; r <= kCostLines.size(); ++r) {
    const std::string& row = lines[1 + r];
    SCOPED_TRACE(row);
    std::vector<std::string> cells{"项目", "规格", "用量", "单价", "成本"};
    if (r > 0) {
      const CostLine& line = kCostLines[r - 1];
      cells = {std::string(line.caption), quotation::ShownText(texts[Index(line.type)]),
               texts[Index(line.usage)], texts[Index(line.price)], "45.00"};
    }
    std::size_t at = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::size_t found = row.find(cells[c], at);
      ASSERT_NE(found, std::string::npos) << cells[c];
      EXPECT_EQ(row.find_first_not_of(' ', at), found) << "only blanks before " << cells[c];
      EXPECT_EQ(quotation::DisplayWidth(row.substr(0, found)), starts[c]) << cells[c];
      at = found + cells[c].size();
    }
    EXPECT_EQ(at, row.size());
  }
  EXPECT_EQ(lines[1 + kCostLines.size() + 1], "合计        " + texts[Index(Field::TxtCost)])
      << "the summary as ever";
}

// What kelvora-quote says on standard error about a file or a text from
// anyone shows it as a terminal may receive it: a title sequence, a
// right-to-left override or a line break in a name is an escape, and each
// failure stays one line.
TEST_F(QuoteTest, MessagesShowNamesAndTextsWithoutLettingThemActOnTheTerminal) {
  const QString hostile = QString::fromUtf8("q\x1b]0;PWNED\x07\u202Efdp\n.kvq");
  const std::string shown = R"(q\x1b]0;PWNED\x07\u202efdp\x0a.kvq)";
#ifdef _WIN32
  // Windows keeps no control character in a file name.
  const QString stored = QString::fromUtf8("q\u202Efdp.kvq");
  const std::string storedShown = R"(q\u202efdp.kvq)";
#else
  const QString stored = hostile;
  const std::string storedShown = shown;
#endif
  {
    QFile f(dir_.filePath(stored));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{");
  }
  const struct {
    const char* what;
    QStringList args;
    int status;
    std::string says;
  } cases[] = {
      {"a file that is not there",
       {"--new", dir_.filePath("missing-" + hostile)},
       kExitFileFailed,
       shown},
      {"a file that is no quotation", {dir_.filePath(stored)}, kExitFileFailed, storedShown},
      {"a field that does not exist", {"--set", hostile + "=1", "--new"}, kExitUsage, shown},
      {"a folder that does not exist",
       {"--out", dir_.filePath(hostile + ".d"), "--new"},
       kExitUsage,
       shown},
      {"an unknown option", {"--" + hostile, "--new"}, kExitUsage, shown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Quote(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\u202E"), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err).size(), c.status == kExitUsage ? 2u : 1u) << run.err;
  }
}

// A cell that a spreadsheet would evaluate is written as text behind an
// apostrophe; a number keeps its sign.
TEST_F(QuoteTest, CsvCellsThatWouldBeFormulasAreWrittenAsText) {
  const struct {
    const char* typed;
    const char* cell;
  } cases[] = {
      {"=1+1", "'=1+1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"\tx", "'\tx"},
      {"\r=1", "\"'\r=1\""},
      {"-5", "-5"},
      {"+3", "+3"},
      {"-.5", "-.5"},
      {"1e3", "1e3"},
      {"a=b", "a=b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const Outcome run = Quote({"--new", "--format", "csv", "--set",
                               QStringLiteral("TxtWireType=") + QString::fromUtf8(c.typed)});
    const auto rows = Lines(run.out, "\r\n");
    ASSERT_EQ(rows.size(), 2u);
    std::string start = ",";  // no file name, then the type cell
    start.append(c.cell).append(",,45,");
    EXPECT_EQ(rows[1].rfind(start, 0), 0u) << rows[1];
  }
  // A panel of the sheet's own is guarded alike: "-3.00kg" is no number.
  const Outcome run = Quote({"--new", "--format", "csv", "--set", "TxtWireWg=-3"});
  EXPECT_NE(run.out.find(",'-3.00kg,"), std::string::npos) << run.out;
}

TEST_F(QuoteTest, TwoSheetsForOneOutputNameAreRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("a") && QDir(dir_.path()).mkpath("b"));
  const QString a = Write("a/q.kvq", {});
  const QString b = Write("b/q.kvq", {});
  QTemporaryDir out;
  const Outcome run = Quote({"--format", "json", "--out", out.path(), a, b});
  EXPECT_EQ(run.status, kExitUsage);
  EXPECT_NE(run.err.find(a.toStdString()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(b.toStdString()), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
  EXPECT_TRUE(QDir(out.path()).isEmpty());
  // Without --out the two are priced as ever.
  EXPECT_EQ(Lines(Quote({"--format", "json", a, b}).out).size(), 2u);
}

// Twins are found by their names wherever they stand among many sheets,
// and the message names the first pair: the earliest sheet whose name an
// earlier one has, and that earlier one.
TEST_F(QuoteTest, TwinsAmongManySheetsAreFoundByNameWhereverTheyStand) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("x"));
  QStringList many;
  for (int i = 0; i < 300; ++i) many << Write(QStringLiteral("m%1.kvq").arg(i), {});
  const QString firstTwin = Write("x/m0.kvq", {});
  const QString lastTwin = Write("x/m299.kvq", {});
  const QString newTwin = Write("new.kvq", {});
  const QString stdinTwin = Write("stdin.kvq", {});
  const QString pdfTwin = Write("m7.json", {});
  QTemporaryDir out;
  const struct {
    const char* what;
    QString option;
    QStringList files;
    QString first, second, name;
  } cases[] = {
      {"the first and one after all", "--out", many + QStringList{firstTwin}, many[0], firstTwin,
       "m0.kvq"},
      {"the last and one after it", "--out", many + QStringList{lastTwin}, many[299], lastTwin,
       "m299.kvq"},
      {"the earliest second of two pairs", "--out", many + QStringList{lastTwin, firstTwin},
       many[299], lastTwin, "m299.kvq"},
      {"a new sheet and new.kvq", "--out", QStringList{"--new"} + many + QStringList{newTwin}, "",
       newTwin, "new.kvq"},
      {"standard input and stdin.kvq", "--out", many + QStringList{"-", stdinTwin}, "-", stdinTwin,
       "stdin.kvq"},
      {"two files of one document", "--pdf", many + QStringList{pdfTwin}, many[7], pdfTwin,
       "m7.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Quote(QStringList{c.option, out.path(), "--format", "json"} + c.files);
    EXPECT_EQ(run.status, kExitUsage);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], QStringLiteral("kelvora-quote: %1 %2：%3 与 %4 都会写成 %5")
                            .arg(c.option, out.path(), c.first, c.second, c.name)
                            .toStdString());
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(QDir(out.path()).isEmpty());
  }
  // Names that differ only in case are two files here.
#ifndef _WIN32
  const QString upper = Write("x/M0.kvq", {});
  EXPECT_EQ(Quote({"--out", out.path(), "--format", "json", many[0], upper}).status, kExitOk);
#endif
}

// Only a command line that gives --pdf loads what makes documents: the
// option however it is written, never a text or a file that only names it.
TEST(DocumentsWanted, OnlyByACommandLineThatGivesThePdfOption) {
  const struct {
    QStringList arguments;
    bool wanted;
  } cases[] = {
      {{"a.kvq"}, false},
      {{"--pdf", "d", "a.kvq"}, true},
      {{"--pdf=d", "a.kvq"}, true},
      {{"--format", "csv", "--pdf", "pdf", "pdf.kvq"}, true},
      {{"pdf.kvq", "--set", "TxtWireType=--pdf"}, false},
      {{"--set", "TxtWireType=pdf", "--out", "pdf"}, false},
      {{"--", "--pdf"}, false},
      {{"--pdf"}, false},  // no folder: a usage error, said without the plugin
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(WantsDocuments(QStringList{"kelvora-quote"} + c.arguments), c.wanted);
  }
}

// Without the plugin that makes documents, --pdf is one line and a failed
// run; every sheet is priced, printed and saved all the same.
TEST_F(QuoteTest, WithoutItsDocumentMakerARunSaysSoOnceAndPricesEverySheet) {
  const QString a = Write("a.kvq", {{Field::TxtRMBCost, "80"}});
  const QString b = Write("b.kvq", {{Field::TxtRMBCost, "90"}});
  QTemporaryDir pdf;
  QTemporaryDir out;
  const Outcome run =
      kelvora::testing::Quote({"--pdf", pdf.path(), "--out", out.path(), "--format", "csv", a, b},
                              {}, {nullptr, "缺少 kelvora-quote-documents"});
  EXPECT_EQ(run.status, kExitFileFailed);
  EXPECT_EQ(Lines(run.err),
            std::vector<std::string>{
                "kelvora-quote: 无法制作客户报价单（缺少 kelvora-quote-documents）"});
  EXPECT_EQ(Lines(run.out, "\r\n").size(), 3u) << run.out;
  EXPECT_TRUE(QFile::exists(out.filePath("a.kvq")) && QFile::exists(out.filePath("b.kvq")));
  EXPECT_TRUE(QDir(pdf.path()).isEmpty());
}

// Without the plugin that serves the register, each step that needs it says
// so once and fails (a save made first is kept); a run that needs none
// never asks for it.
TEST_F(QuoteTest, WithoutItsRegisterARunThatNeedsItSaysSoAndOneThatDoesNotNeverAsks) {
  const QString a = Write("a.kvq", {{Field::TxtRMBCost, "80"}});
  int asked = 0;
  const RegisterSource missing = [&asked](std::string& reason) -> RegisterTool* {
    ++asked;
    reason = "缺少 kelvora-quote-register";
    return nullptr;
  };
  QTemporaryDir out;
  const QStringList needing[] = {
      {"--list"},
      {"--import", a},
      {"--set-status", "Q-1=won"},
      {"--setup-register"},
      {"--import-prices", a},
      {"--export-prices"},
      {"--recost"},
      {"--prices", "register", a},
      {"--out", out.path(), "--offer", "number=Q-1", a},
  };
  for (const QStringList& args : needing) {
    SCOPED_TRACE(args.join(' ').toStdString());
    asked = 0;
    const Outcome run = kelvora::testing::Quote(args, {}, {}, missing);
    EXPECT_EQ(run.status, kExitFileFailed);
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{"kelvora-quote: "
                                                       "无法使用报价台账（缺少 "
                                                       "kelvora-quote-register）"});
    EXPECT_EQ(asked, 1);
  }
  EXPECT_TRUE(QFile::exists(out.filePath("a.kvq")));

  QTemporaryDir none, unrecorded;
  const QStringList needingNone[] = {
      {a},
      {"--help"},
      {"--out", none.path(), a},  // no offer: nothing to record
      {"--out", unrecorded.path(), "--offer", "number=Q-2", "--no-register", a},
  };
  for (const QStringList& args : needingNone) {
    SCOPED_TRACE(args.join(' ').toStdString());
    asked = 0;
    const Outcome run = kelvora::testing::Quote(args, {}, {}, missing);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(asked, 0);
  }
}

TEST_F(QuoteTest, OutWritesEachQuotationUnderItsOwnName) {
  const QString file = Write("b.kvq", {{Field::TxtCoreWg, "4"}});
  QTemporaryDir out;
  const Outcome run = Quote({"--set", "TxtCorePrice=30", "--out", out.path(), file});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  quotation::Quotation saved;
  std::string error;
  ASSERT_TRUE(quotation::ReadFile(out.filePath("b.kvq").toStdString(), saved, error)) << error;
  EXPECT_EQ(saved.texts[Index(Field::TxtCoreCost)], "120.00");
}

// Among many saves, made in groups of up to 64 a writer, those whose name
// a folder holds fail, each said once and in the order of the sheets, and
// every other one is saved: at the first and last sheet, and one, two and
// three in a row, among more sheets than a group.
TEST_F(QuoteTest, AmongManySavesEachFailureIsSaidInOrderAndTheOthersAreSaved) {
  constexpr int kSheets = 150;
  QStringList files;
  for (int i = 0; i < kSheets; ++i) files << Write(QStringLiteral("s%1.kvq").arg(i), {});
  QTemporaryDir out;
  const std::set<int> taken{0, 5, 63, 64, 100, 101, 102, kSheets - 1};
  std::vector<std::string> said;
  for (const int i : taken) {
    const QString name = QStringLiteral("s%1.kvq").arg(i);
    ASSERT_TRUE(QDir(out.path()).mkdir(name));
    said.push_back("kelvora-quote: 报价单 " + out.filePath(name).toStdString() +
                   "：无法保存（是文件夹）");
  }
  const Outcome run = Quote(
      QStringList{"--set", "TxtCorePrice=30", "--format", "csv", "--out", out.path()} + files);
  EXPECT_EQ(run.status, kExitFileFailed);
  EXPECT_EQ(Lines(run.err), said);
  for (int i = 0; i < kSheets; ++i) {
    if (taken.count(i) != 0) continue;
    SCOPED_TRACE(i);
    quotation::Quotation saved;
    std::string error;
    ASSERT_TRUE(quotation::ReadFile(out.filePath(QStringLiteral("s%1.kvq").arg(i)).toStdString(),
                                    saved, error))
        << error;
    EXPECT_EQ(saved.texts[Index(Field::TxtCorePrice)], "30");
  }
  // Nothing but the files and the folders.
  EXPECT_EQ(
      QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
      kSheets);
}

TEST_F(QuoteTest, StandardInputIsReadAsAFile) {
  quotation::FieldTexts texts = quotation::StartUpTexts();
  texts[Index(Field::TxtWireWg)] = "2";
  const std::string json =
      quotation::Serialize({texts, std::nullopt}, QDateTime::currentDateTime());
  const Outcome run = Quote({"--format", "json", "-"}, json);
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const QJsonObject sheet = JsonLine(Lines(run.out).at(0));
  EXPECT_EQ(sheet.value("file").toString(), "-");
  EXPECT_EQ(sheet.value("panels").toArray().at(0).toString(), "2.00kg")
      << "opening refreshes the status bar";
}

TEST_F(QuoteTest, ExitStatuses) {
  const QString good = Write("good.kvq", {});
  const struct {
    QStringList args;
    int status;
    int sheetsPrinted;
  } cases[] = {
      {{"--help"}, kExitOk, 0},
      {{}, kExitUsage, 0},
      {{"--bogus", good}, kExitUsage, 0},
      {{"--format", "xml", good}, kExitUsage, 0},
      {{"--set", "Nonsense=1", good}, kExitUsage, 0},
      {{"--set", "TxtWireWg", good}, kExitUsage, 0},
      {{"--out", dir_.filePath("missing"), good}, kExitUsage, 0},
      {{"--format", "json", dir_.filePath("missing.kvq"), good}, kExitFileFailed, 1},
      {{"--format", "json", "--out", dir_.path() + "/", "--new"}, kExitOk, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome run = Quote(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != kExitOk) {
      EXPECT_FALSE(run.err.empty());
    }
    if (c.args.contains("json")) {
      EXPECT_EQ(Lines(run.out).size(), static_cast<std::size_t>(c.sheetsPrinted));
    }
  }
}

// Output that could not be written is a failure, its reason in words,
// whether the write or the final flush failed; the reason is the failed
// write's own, not what errno held before or after.
TEST_F(QuoteTest, LostOutputIsAFailureSaidInWords) {
  struct Refusing : std::streambuf {
    int overflow(int c) override {
      if (atFlush) return c;
      errno = code;
      return traits_type::eof();
    }
    int sync() override {
      if (!atFlush) return 0;
      errno = code;
      return -1;
    }
    int code = 0;
    bool atFlush = false;
  };
  const struct {
    int code;
    const char* reason;
  } cases[] = {
      {ENOSPC, "磁盘已满"},  {EBADF, "标准输出已关闭"}, {EPIPE, "读取它的一方已关闭管道"},
      {EIO, "磁盘读写出错"}, {0, "写入失败"},
  };
  for (const auto& c : cases) {
    for (const bool atFlush : {false, true}) {
      SCOPED_TRACE(std::string(c.reason) + (atFlush ? " at the flush" : " at a write"));
      Refusing refusing;
      refusing.code = c.code;
      refusing.atFlush = atFlush;
      std::ostream out(&refusing);
      std::istringstream in;
      std::ostringstream err;
      errno = EINVAL;
      const QStringList args{"kelvora-quote", "--new", "--format", "csv"};
      EXPECT_EQ(RunQuote(args, in, out, err), kExitFileFailed);
      EXPECT_EQ(Lines(err.str()), std::vector<std::string>{"kelvora-quote: 无法写入标准输出（" +
                                                           std::string(c.reason) + "）"});
    }
  }
}

// A --set text the window would refuse is refused before anything is read
// or written, so no file is written that could not be read again.
TEST_F(QuoteTest, ATextLongerThanAFieldTakesIsAUsageError) {
  QTemporaryDir out;
  const Outcome run = Quote({"--new", "--out", out.path(), "--set",
                             "TxtWireType=" + QString(kMaxFieldLength + 1, QChar('x'))});
  EXPECT_EQ(run.status, kExitUsage);
  EXPECT_NE(run.err.find("--set TxtWireType：文本长于 65535 个字符"), std::string::npos)
      << run.err.substr(0, 200);
  EXPECT_TRUE(QDir(out.path()).isEmpty());
  EXPECT_EQ(Quote({"--new", "--out", out.path(), "--set",
                   "TxtWireType=" + QString(kMaxFieldLength, QChar('x'))})
                .status,
            kExitOk);
}

// --out onto a full disk: the quotation is written whole, or the old one
// stays whole and the program fails with the reason; never success with
// less, and no temporary file left.
TEST_F(QuoteTest, OutOntoAFullDiskWritesTheFileWholeOrKeepsTheOldOne) {
  const struct {
    const char* name;
    int length;  // of the text typed into TxtWireType
    qint64 left;
    bool fits;
  } cases[] = {
      {"a small quotation, no room left", 1, 0, false},
      {"6,000 characters, 4 KiB left", 6000, 4096, false},
      {"20,000 characters, 4 KiB left", 20000, 4096, false},
      {"6,000 characters, room enough", 6000, 16384, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const QString kept = disk.path("q.kvq");
    std::string error;
    ASSERT_TRUE(
        quotation::WriteFile(kept.toStdString(), {quotation::StartUpTexts(), std::nullopt}, error));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    disk.Fill(c.left);
    const QString typed(c.length, QChar('x'));
    const Outcome run =
        Quote({"--set", "TxtWireType=" + typed, "--out", disk.path(QString()), kept});
    quotation::Quotation saved;
    ASSERT_TRUE(quotation::ReadFile(kept.toStdString(), saved, error)) << error;
    if (c.fits) {
      EXPECT_EQ(run.status, kExitOk) << run.err;
      EXPECT_EQ(saved.texts[Index(Field::TxtWireType)], typed.toStdString());
    } else {
      EXPECT_EQ(run.status, kExitFileFailed);
      EXPECT_NE(run.err.find("报价单 " + kept.toStdString() + "：无法保存（磁盘已满）"),
                std::string::npos)
          << run.err;
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), before);
      file.close();
    }
    EXPECT_EQ(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "q.kvq"}));
  }
}

// A console receives UTF-16, a whole character at a time however the
// UTF-8 is split between writes; a file or a pipe keeps the bytes.
TEST(Console, OnlyAConsoleReceivesUtf16) {
  const std::string text = "税17%\n￥562.50\n𠀀 x\n";
  const std::u16string expected = u"税17%\n￥562.50\n𠀀 x\n";
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, text.size()}) {
    SCOPED_TRACE(piece);
    std::u16string console;
    std::stringbuf outBytes;
    std::stringbuf errBytes;
    std::ostream out(&outBytes);
    std::ostream err(&errBytes);
    const ConsoleRouting routing(
        out, err, [](int stream) { return stream == 1; },
        [&console](int) {
          return [&console](const char16_t* t, std::size_t n) {
            console.append(t, n);
            return true;
          };
        });
    for (std::size_t at = 0; at < text.size(); at += piece) {
      out << text.substr(at, piece);
      err << text.substr(at, piece);
      out.flush();
    }
    EXPECT_EQ(console, expected);
    EXPECT_EQ(outBytes.str(), "");
    EXPECT_EQ(errBytes.str(), text);
  }
}

// The runtime flushes std::cout and std::cerr once more after main() has
// returned: when the routing ends, each routed stream has had what it holds
// sent and has its own buffer back, whichever of the two was a console.
TEST(Console, AtItsEndEachStreamIsFlushedAndHasItsOwnBufferBack) {
  for (const int consoles : {0b01, 0b10, 0b11}) {
    SCOPED_TRACE(consoles);
    std::array<std::u16string, 2> console;
    std::stringbuf outBytes;
    std::stringbuf errBytes;
    std::ostream out(&outBytes);
    std::ostream err(&errBytes);
    {
      const ConsoleRouting routing(
          out, err, [consoles](int stream) { return (consoles >> (stream - 1) & 1) != 0; },
          [&console](int stream) {
            return [&console, stream](const char16_t* t, std::size_t n) {
              console[static_cast<std::size_t>(stream - 1)].append(t, n);
              return true;
            };
          });
      out << "税17%";  // held in the console's buffer, never flushed here
      err << "报价单";
    }
    EXPECT_EQ(out.rdbuf(), &outBytes);
    EXPECT_EQ(err.rdbuf(), &errBytes);
    EXPECT_EQ(console[0], (consoles & 0b01) ? u"税17%" : u"");
    EXPECT_EQ(console[1], (consoles & 0b10) ? u"报价单" : u"");
    EXPECT_EQ(outBytes.str(), (consoles & 0b01) ? "" : "税17%");
    EXPECT_EQ(errBytes.str(), (consoles & 0b10) ? "" : "报价单");
    out << "x" << std::flush;  // what the runtime does at exit
    EXPECT_EQ(outBytes.str(), (consoles & 0b01) ? "x" : "税17%x");
  }
}

#ifdef _WIN32
// The file each sheet of a json run came from, a line each.
std::string FilesOf(const Outcome& run) {
  QStringList files;
  for (const std::string& line : Lines(run.out)) files << JsonLine(line).value("file").toString();
  return files.join(QChar('\n')).toStdString();
}

// Windows leaves wildcards to the program: the regular files of the folder
// whose names match the last component, in any case, sorted by name as
// Windows sorts (B after a), each named as typed.
TEST_F(QuoteTest, AWildcardNamesTheMatchingFilesOfItsFolderByName) {
  for (const char* name : {"a.kvq", "B.kvq", "d[1].kvq"}) Write(name, {});
  QFile(dir_.filePath("c.txt")).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QDir(dir_.path()).mkdir("e.kvq"));
  const QString native = QDir::toNativeSeparators(dir_.path()) + QChar('\\');
  const struct {
    QString pattern;
    QStringList files;
  } kCases[] = {
      {dir_.filePath("*.kvq"),
       {dir_.filePath("a.kvq"), dir_.filePath("B.kvq"), dir_.filePath("d[1].kvq")}},
      {dir_.filePath("?.kvq"), {dir_.filePath("a.kvq"), dir_.filePath("B.kvq")}},
      {native + "*.KVQ", {native + "a.kvq", native + "B.kvq", native + "d[1].kvq"}},
      {dir_.filePath("d[1]*"), {dir_.filePath("d[1].kvq")}},
      {dir_.filePath("a.kvq"), {dir_.filePath("a.kvq")}},
  };
  for (const auto& [pattern, files] : kCases) {
    SCOPED_TRACE(pattern.toStdString());
    const Outcome run = Quote({"--format", "json", pattern});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(FilesOf(run), files.join(QChar('\n')).toStdString());
  }
}

TEST_F(QuoteTest, AWildcardThatMatchesNothingIsOneLineNamingItAndTheOthersGoOn) {
  const QString a = Write("a.kvq", {});
  const QString none = dir_.filePath("none*.kvq");
  const Outcome run = Quote({"--format", "json", none, a});
  EXPECT_EQ(run.status, kExitFileFailed);
  EXPECT_EQ(Lines(run.err), std::vector<std::string>{"kelvora-quote: 报价单 " + none.toStdString() +
                                                     "：没有相符的文件"});
  EXPECT_EQ(FilesOf(run), a.toStdString());
}
#else
// Here the shell expands wildcards: a `*` that reaches the program is part
// of a name, also where files would match it.
TEST_F(QuoteTest, AWildcardIsPartOfAName) {
  Write("a.kvq", {});
  const Outcome run = Quote({"--format", "json", dir_.filePath("*.kvq")});
  EXPECT_EQ(run.status, kExitFileFailed);
  const auto errors = Lines(run.err);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(dir_.filePath("*.kvq").toStdString()), std::string::npos) << errors[0];
  EXPECT_EQ(run.out, "");
}
#endif

TEST_F(QuoteTest, AFailedFileIsOneLineNamingItAndTheOthersGoOn) {
  const QString good = Write("good.kvq", {});
  const QString bad = dir_.filePath("bad.kvq");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"format\": \"kelvora-quotation\", \"version\": 9, \"fields\": {}}");
  }
  const Outcome run = Quote({"--format", "json", bad, good});
  EXPECT_EQ(run.status, kExitFileFailed);
  const auto errors = Lines(run.err);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(bad.toStdString()), std::string::npos);
  EXPECT_NE(errors[0].find("由更新的版本制作"), std::string::npos);
  EXPECT_EQ(Lines(run.out).size(), 1u);
}

// Two quotations as the window leaves them, and a price list on which the
// copper of QZ-2 1.0 rose by 10 % (48 -> 52.8) on 2026-12-24.
class RecostTest : public QuoteTest {
 protected:
  void SetUp() override {
    a_ = Write("a.kvq", {{Field::TxtWireType, "QZ-2 1.0"},
                         {Field::TxtWireWg, "12.5"},
                         {Field::TxtWirePrice, "48"},
                         {Field::TxtWireCost, "600.00"},
                         {Field::TxtCoreType, "30Q130"},
                         {Field::TxtCoreWg, "40"},
                         {Field::TxtCorePrice, "12"},
                         {Field::TxtCoreCost, "480.00"},
                         {Field::TxtRGType, "装配"},
                         {Field::TxtRGWg, "1"},
                         {Field::TxtRGPrice, "150"},
                         {Field::TxtRGCost, "150.00"},
                         {Field::TxtCost, "1230.00"},
                         {Field::TxtRMBCost, "2214"}});
    b_ = Write("b.kvq", {{Field::TxtWireType, " ＱＺ-２ １.０"},  // full-width Q, Z: another type
                         {Field::TxtWireWg, "3"},
                         {Field::TxtWirePrice, "48"},
                         {Field::TxtWireCost, "144.00"},
                         {Field::TxtCoreType, "30Q130 "},
                         {Field::TxtCoreWg, "2.5"},
                         {Field::TxtCorePrice, "12"},
                         {Field::TxtCoreCost, "30.00"},
                         {Field::TxtCost, "174.00"}});
    prices_ = dir_.filePath("价格表.csv");
    WriteText(prices_,
              "\xEF\xBB\xBF项目;规格;单位;单价;生效日期;来源\r\n"
              "导线;QZ-2 1.0;元/kg;48;2026-12-01;上期所结算价 2026-12-01\r\n"
              "导线;QZ-2 1.0;元/kg;52.8;2026-12-24;上期所结算价 2026-12-24\r\n"
              "铁芯;30Q130;元/kg;13.8;2026-12-01;供应商报价\r\n");
  }

  void WriteText(const QString& path, std::string_view text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
  }

  quotation::Quotation Written(const QTemporaryDir& out, const char* name) {
    quotation::Quotation saved;
    std::string error;
    EXPECT_TRUE(
        quotation::ReadFile(out.filePath(QString::fromLatin1(name)).toStdString(), saved, error))
        << error;
    return saved;
  }

  QString a_, b_, prices_;
};

TEST_F(RecostTest, PricesRecostAFolderAsTypingTheNewPricesWould) {
  // Figures worked out by hand: usage x unit price, the total the sum of
  // the lines, the price total / 0.65 to cents, then x 1.17 to cents.
  struct Case {
    const char* day;
    const char* file;
    std::array<const char*, 3> prices;  // wire, core, labour
    std::array<const char*, 3> costs;
    const char* total;
    const char* quote;
  };
  const Case kCases[] = {
      {"2026-12-24",
       "a.kvq",
       {"52.8", "13.8", "150"},
       {"660.00", "552.00", "150.00"},
       "1362.00",
       "2451.59"},
      {"2026-12-23",
       "a.kvq",
       {"48", "13.8", "150"},
       {"600.00", "552.00", "150.00"},
       "1302.00",
       "2343.6"},
      {"2026-12-24", "b.kvq", {"48", "13.8", ""}, {"144.00", "34.50", ""}, "178.50", "321.31"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " on " + c.day);
    QTemporaryDir out;
    const Outcome run = Quote({"--prices", prices_, "--price-date", QString::fromLatin1(c.day),
                               "--format", "json", "--out", out.path(), a_, b_});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const quotation::Quotation q = Written(out, c.file);
    EXPECT_EQ(q.texts[Index(Field::TxtWirePrice)], c.prices[0]);
    EXPECT_EQ(q.texts[Index(Field::TxtCorePrice)], c.prices[1]);
    EXPECT_EQ(q.texts[Index(Field::TxtRGPrice)], c.prices[2]);
    EXPECT_EQ(q.texts[Index(Field::TxtWireCost)], c.costs[0]);
    EXPECT_EQ(q.texts[Index(Field::TxtCoreCost)], c.costs[1]);
    EXPECT_EQ(q.texts[Index(Field::TxtRGCost)], c.costs[2]);
    EXPECT_EQ(q.texts[Index(Field::TxtCost)], c.total);
    EXPECT_EQ(q.texts[Index(Field::TxtRMBCost)], c.quote);
    EXPECT_EQ(q.priceDate, c.day);
  }
}

TEST_F(RecostTest, TypesNotInTheListAreSaidAndLeftAlone) {
  const Outcome run =
      Quote({"--prices", prices_, "--price-date", "2026-12-24", "--format", "json", a_});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err,
            "kelvora-quote: 报价单 " + a_.toStdString() +
                "：已按价格表（2026-12-24）填单价：导线 QZ-2 1.0、铁芯 30Q130；价格表中没有："
                "人工 装配\n");
}

TEST_F(RecostTest, SetsAreTypedAfterThePrices) {
  QTemporaryDir out;
  const Outcome run = Quote({"--prices", prices_, "--price-date", "2026-12-24", "--set",
                             "TxtWirePrice=50", "--out", out.path(), a_});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(Written(out, "a.kvq").texts[Index(Field::TxtWireCost)], "625.00");
}

TEST_F(RecostTest, AListWithARefusedRowRecostsNothing) {
  WriteText(
      prices_,
      "项目,规格,单价,生效日期\n导线,QZ-2 1.0,52.8,2026-12-24\n铁芯,30Q130,十三,2026-12-01\n");
  QTemporaryDir out;
  const Outcome run = Quote({"--prices", prices_, "--out", out.path(), a_});
  EXPECT_EQ(run.status, kExitFileFailed);
  EXPECT_EQ(
      Lines(run.err),
      (std::vector<std::string>{
          "kelvora-quote: 价格表 " + prices_.toStdString() + "：第 3 行：单价不是数：“十三”",
          "kelvora-quote: 价格表 " + prices_.toStdString() + "：1 行被拒，没有重算任何报价单"}));
  EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(RecostTest, BadPriceOptionsAreRefused) {
  EXPECT_EQ(Quote({"--prices", prices_, "--price-date", "2026-02-30", a_}).status, kExitUsage);
  EXPECT_EQ(Quote({"--price-date", "2026-12-24", a_}).status, kExitUsage);
  const Outcome missing = Quote({"--prices", dir_.filePath("none.csv"), a_});
  EXPECT_EQ(missing.status, kExitFileFailed);
  EXPECT_EQ(missing.out, "");
  WriteText(prices_, "a,b\n1,2\n");
  const Outcome notAList = Quote({"--prices", prices_, a_});
  EXPECT_EQ(notAList.status, kExitFileFailed);
  EXPECT_NE(notAList.err.find("缺少列"), std::string::npos) << notAList.err;
}

}  // namespace
}  // namespace kelvora::quote
