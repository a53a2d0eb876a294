/*
 * Checks the quotation file from the text of its JSON to its fate on disk. Serialize and Parse are
 * tested on strings, then WriteFile and ReadFile in temporary folders, with CostSheet taking the
 * texts read. Refused input must give a reason and leave the caller's quotation as it was; a
 * failed save must leave the old file byte for byte. To make saves fail, the tests use a child
 * process with fewer rights or a size limit, and a small full file system. The last tests cover
 * recovery copies, the limit on what is read, and paths that are not regular files.
 */
#include "quotation/quotation_file.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <fstream>
#include <functional>
#include <sstream>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <csignal>
#include <cstring>
#endif

#include "quotation/system_files.h"
#include "quotation/tests/full_disk.h"

namespace kelvora::quotation {
namespace {

// Counts the Changes the sheet raises, by the texts its observer hears of
// outside a restore.
class Recorder : public SheetObserver {
 public:
  // Goes up by one per notice, so a field written twice would count twice.
  int changed = 0;
  void FieldTextChanged(Field) override { ++changed; }
};

FieldTexts SampleTexts() {
  // Texts that a careless writer or a recalculation would spoil: quotes, a tab, a line break, a
  // backslash, a control character, full-width digits, and costs that do not follow from the other
  // fields. Fields not listed keep their start-up text.
  const std::pair<Field, std::string_view> edits[] = {
      {Field::TxtWireType, "QZ-2 1.0 \"漆包线\", φ1.0"},
      {Field::TxtWireWg, "１２.５"},  // full-width digits
      {Field::TxtCoreType, ""},
      {Field::TxtCTType, "tab\tnew\nline \\ back"},
      {Field::TxtCost, "999.99"},  // typed by hand: no step wrote it
      {Field::TxtRMBCost, "1,234"},
      {Field::Combo1, "欧元"},
      {Field::TxtWhj, "\x01"},
  };
  FieldTexts t = StartUpTexts();
  for (const auto& [field, text] : edits) t[Index(field)] = std::string(text);
  return t;
}

TEST(QuotationFile, WritesTheFileTextInItsOrder) {
  FieldTexts t = StartUpTexts();
  t[Index(Field::TxtWireType)] = std::string("QZ-2 1.0");
  // A fixed offset of 8 * 3600 seconds gives the "+08:00" in the stamp on a machine in whatever
  // time zone.
  const QDateTime saved(QDate(2026, 12, 22), QTime(17, 5, 9), QTimeZone(8 * 3600));
  const std::string json = Serialize({t, std::nullopt}, saved);
  // rfind from position 0 matches at the start alone, so this pins the order of the head: format,
  // version, saved, then the fields.
  EXPECT_EQ(
      json.rfind(R"({"format": "kelvora-quotation", "version": 1, )"
                 R"("saved": "2026-12-22T17:05:09+08:00", "fields": {"TxtWireType": "QZ-2 1.0", )"
                 R"("TxtWireWg": "", "TxtWirePrice": "45", )",
                 0),
      0u);
  // The two braces close the fields and the document with nothing between them: without an offer
  // or a price date, neither member is written.
  EXPECT_NE(json.find(R"("Combo1": "美元", "TxthLv": "6.9", "TxtWhj": "0.1"}})"),
            std::string::npos);
}

// The runs between escapes: an escape first, last, beside another, alone,
// and none at all.
TEST(QuotationFile, EscapesEachByteJsonDoesNotTakeAndCopiesTheRunsBetween) {
  // Views, not C strings, so that a text can hold a zero byte; that row gives its length of 3, as
  // the view would otherwise end at the first byte and be empty.
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"", R"("")"},
      {"plain 漆包线", R"("plain 漆包线")"},
      {"\"", R"("\"")"},
      {"\"head", R"("\"head")"},
      {"tail\\", R"("tail\\")"},
      {"a\"\\\n\r\tb", R"("a\"\\\n\r\tb")"},
      {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"x\x7fy\x1bz", "\"x\x7fy\\u001bz\""},         // DEL is JSON's own
      {"\xe2\x80\xae\xff", "\"\xe2\x80\xae\xff\""},  // bytes from 0x80 on as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // Appended after what the string holds already.
    std::string out = "[";
    AppendJsonString(out, c.text);
    // Leaves out the "[" put there beforehand; the next check makes sure that it survived.
    EXPECT_EQ(std::string_view(out).substr(1), c.json);
    EXPECT_EQ(out.front(), '[');
  }
}

// Every ASCII byte at each end of a run and in its middle, and a longest
// field that is all escapes, so the text outgrows what was reserved for it.
TEST(QuotationFile, EveryTextReadsBackAsItWasWrittenWhateverItEscapes) {
  const QDateTime saved(QDate(2026, 12, 22), QTime(17, 5, 9), QTimeZone(8 * 3600));
  // Inserting at 0 to 4 in "abcd" puts the byte first, between two letters, and last. Over 128
  // bytes that makes 640 round trips, the zero byte among them.
  for (std::size_t at = 0; at <= 4; ++at) {
    for (int byte = 0; byte < 0x80; ++byte) {
      FieldTexts texts = StartUpTexts();
      texts[Index(Field::TxtWireType)] = "abcd";
      texts[Index(Field::TxtWireType)].insert(at, 1, static_cast<char>(byte));
      Quotation read;
      std::string reason;
      ASSERT_TRUE(Parse(Serialize({texts, std::nullopt}, saved), read, reason))
          << "byte " << byte << " at " << at << ": " << reason;
      EXPECT_EQ(read.texts, texts) << "byte " << byte << " at " << at;
    }
  }
  FieldTexts texts = StartUpTexts();
  // A reference into `texts`, so the loop fills the field itself. It appends, and so counts on
  // TxtRMBCost starting empty: with a start-up text in it the field would exceed kMaxFieldLength.
  std::string& escapes = texts[Index(Field::TxtRMBCost)];
  for (int i = 0; i < kMaxFieldLength; ++i) escapes += static_cast<char>(i % 0x20);
  Quotation read;
  std::string reason;
  const std::string json = Serialize({texts, std::nullopt}, saved);
  ASSERT_TRUE(Parse(json, read, reason)) << reason;
  EXPECT_EQ(read.texts, texts);
}

TEST(QuotationFile, RoundTripRestoresEveryTextWithoutAChange) {
  QTemporaryDir dir;
  // The name is not ASCII, so the path has to survive its conversions as well as the texts.
  const std::string path = dir.filePath("报价单.kvq").toStdString();
  const FieldTexts written = SampleTexts();
  std::string error;
  ASSERT_TRUE(WriteFile(path, {written, std::nullopt}, error)) << error;

  Quotation read;
  ASSERT_TRUE(ReadFile(path, read, error)) << error;
  EXPECT_EQ(read.texts, written);

  CostSheet sheet;
  Recorder recorder;
  // Set before Restore, so that the notices of the restore itself are counted.
  sheet.SetObserver(&recorder);
  sheet.Restore(read.texts);
  EXPECT_EQ(TextsOf(sheet), written) << "no step may run and rewrite a restored text";
  // SampleTexts changes eight fields and seven notices are expected: one of the eight texts is
  // what a fresh sheet holds already. Adding a sample text changes this number.
  EXPECT_EQ(recorder.changed, 7) << "one notice per restored text that differs";
  EXPECT_FALSE(sheet.PanelText(1).empty()) << "the status bar is refreshed once";
}

TEST(QuotationFile, MissingFieldsKeepStartUpTextsAndUnknownOnesAreIgnored) {
  Quotation read;
  std::string reason;
  // "Nonsense" holds a number, which would be refused in a known field; the type of a value is of
  // no concern when its name is unknown.
  ASSERT_TRUE(Parse(R"({"format": "kelvora-quotation", "version": 1,
                        "fields": {"TxtWireWg": "2", "Nonsense": 5}})",
                    read, reason))
      << reason;
  FieldTexts expected = StartUpTexts();
  expected[Index(Field::TxtWireWg)] = std::string("2");
  EXPECT_EQ(read.texts, expected);
}

TEST(QuotationFile, RefusesBadFileTextsAndChangesNothing) {
  // 65536 characters here and 65535 below, one on each side of the longest field. Both files are
  // far below the size limit, so it is the field's length that decides.
  const std::string tooLong = std::string(R"({"format": "kelvora-quotation", "version": 1, )") +
                              R"("fields": {"TxtWireType": ")" + std::string(65536, 'x') + "\"}}";
  const std::string longestAllowed =
      std::string(R"({"format": "kelvora-quotation", "version": 1, )") +
      R"("fields": {"TxtWireType": ")" + std::string(65535, 'x') + "\"}}";
  // The reason is the start of what Parse gives. For version 1e300 the row leaves off the number
  // that the row for version 2 expects. 1.5 and "1" are invalid versions, not newer ones. An empty
  // price date is refused too: a quotation without one leaves the member out.
  const struct {
    const char* name;
    std::string json;
    std::string reason;
  } cases[] = {
      {"not JSON", "{\"format\": ", "不是 JSON 文档"},
      {"an array", R"(["kelvora-quotation"])", "不是 Kelvora 报价单"},
      {"another format", R"({"format": "other", "version": 1, "fields": {}})",
       "不是 Kelvora 报价单"},
      {"no version", R"({"format": "kelvora-quotation", "fields": {}})", "版本号无效"},
      {"newer version", R"({"format": "kelvora-quotation", "version": 2, "fields": {}})",
       "由更新的版本制作（版本 2）"},
      {"a version beyond every integer",
       R"({"format": "kelvora-quotation", "version": 1e300, "fields": {}})", "由更新的版本制作"},
      {"a fractional version", R"({"format": "kelvora-quotation", "version": 1.5, "fields": {}})",
       "版本号无效"},
      {"a version as text", R"({"format": "kelvora-quotation", "version": "1", "fields": {}})",
       "版本号无效"},
      {"no fields", R"({"format": "kelvora-quotation", "version": 1})", "没有 fields 对象"},
      {"a number for a text",
       R"({"format": "kelvora-quotation", "version": 1, "fields": {"TxtMlv": 35}})",
       "字段 TxtMlv 的值不是文本"},
      {"a text too long", tooLong, "字段 TxtWireType 长于 65535 个字符"},
      {"a price date that is a number",
       R"({"format": "kelvora-quotation", "version": 1, "fields": {}, "priceDate": 20261224})",
       "priceDate 不是文本"},
      {"a price date that is no day",
       R"({"format": "kelvora-quotation", "version": 1, "fields": {}, "priceDate": "2026-02-30"})",
       "priceDate 须是 2026-12-26 这样的日期"},
      {"a price date in another form",
       R"({"format": "kelvora-quotation", "version": 1, "fields": {}, "priceDate": "2026/12/24"})",
       "priceDate 须是 2026-12-26 这样的日期"},
      {"an empty price date",
       R"({"format": "kelvora-quotation", "version": 1, "fields": {}, "priceDate": ""})",
       "priceDate 须是 2026-12-26 这样的日期"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the sample texts, not the start-up ones, so a Parse that reset the fields before
    // refusing would be noticed.
    Quotation quotation{SampleTexts(), std::nullopt};
    std::string reason;
    EXPECT_FALSE(Parse(c.json, quotation, reason));
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    EXPECT_EQ(quotation.texts, SampleTexts());
  }
  Quotation longest;
  std::string reason;
  EXPECT_TRUE(Parse(longestAllowed, longest, reason)) << reason;
}

TEST(QuotationFile, ThePriceDateIsAMemberOfItsOwnAndReadsBack) {
  const QDateTime saved(QDate(2026, 12, 24), QTime(9, 0), QTimeZone(8 * 3600));
  Quotation filled{SampleTexts(), std::nullopt, "2026-12-24"};
  const std::string json = Serialize(filled, saved);
  // The closing brace right after the date shows that the member stands beside "fields" and comes
  // last in the document.
  EXPECT_NE(json.find(R"(, "priceDate": "2026-12-24"})"), std::string::npos) << json;
  Quotation read;
  std::string reason;
  ASSERT_TRUE(Parse(json, read, reason)) << reason;
  EXPECT_EQ(read.priceDate, "2026-12-24");
  EXPECT_EQ(read.texts, SampleTexts());
  // A quotation never filled has no such member, and reads back without one.
  const std::string plain = Serialize({SampleTexts(), std::nullopt}, saved);
  EXPECT_EQ(plain.find("priceDate"), std::string::npos);
  // `read` still holds 2026-12-24 from the first Parse, so the empty date expected next shows that
  // Parse clears what the text lacks.
  ASSERT_TRUE(Parse(plain, read, reason)) << reason;
  EXPECT_EQ(read.priceDate, "");
}

TEST(QuotationFile, RefusesFilesItCannotTakeAndNamesThem) {
  QTemporaryDir dir;
  const QString big = dir.filePath("big.kvq");
  {
    // The block closes the file at its end, so that all of it is on disk before ReadFile looks.
    // One byte over the limit is enough to be refused, and the reason is the size, though blanks
    // are no JSON either.
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(kMaxFileBytes + 1, ' '));
  }
  const struct {
    QString path;
    std::string reason;
  } cases[] = {
      {big, "文件大于 8 MiB"},
      {dir.filePath("missing.kvq"), "无法读取"},
      {dir.path(), "是文件夹"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    Quotation quotation{SampleTexts(), std::nullopt};
    std::string error;
    EXPECT_FALSE(ReadFile(c.path.toStdString(), quotation, error));
    // The message has to name the path as well as the reason, whichever comes first.
    EXPECT_NE(error.find(c.path.toStdString()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(quotation.texts, SampleTexts());
  }
}

TEST(QuotationFile, SaveIntoAMissingFolderFailsAndSaysWhy) {
  QTemporaryDir dir;
  // WriteFile is not to create the folder; a mistyped path ends in a message that names it.
  const std::string path = dir.filePath("no such folder/q.kvq").toStdString();
  std::string error;
  EXPECT_FALSE(WriteFile(path, {StartUpTexts(), std::nullopt}, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("无法保存"), std::string::npos) << error;
}

#ifndef _WIN32
// Reads in binary mode, so that comparisons are byte for byte. A file that cannot be opened gives
// an empty text, so an old file that was lost differs from `before`.
std::string Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `save` in a child process and hands back what it said: WriteFile's
// error, or "saved". Lets a save run where the test itself must not: as
// another user, or under a limit that would stop the test too.
std::string InChild(const std::function<void()>& prepare, const std::string& path,
                    const Quotation& quotation) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  // The child sends its result through the pipe and leaves by _exit, which runs no exit handlers
  // and flushes none of the output buffers copied from the test. If `prepare` ends the child
  // early, nothing is sent and the caller gets an empty text, which fails its search for a reason.
  if (child == 0) {
    close(out[0]);
    prepare();
    std::string error;
    const std::string said = WriteFile(path, quotation, error) ? std::string("saved") : error;
    [[maybe_unused]] const ssize_t written = write(out[1], said.data(), said.size());
    _exit(0);
  }
  // The parent has to close its writing end before it reads: as long as one is open, read would
  // wait for more and not report the end.
  close(out[1]);
  std::string said;
  char buffer[4096];
  // Read to the end before waiting for the child. The other way round, a message larger than the
  // pipe holds would leave both waiting for each other.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return said;
}

// The old file stays as it was, byte for byte, whatever stops the save.
TEST(QuotationFile, FailedSaveKeepsTheOldFileAndSaysWhy) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("locked");
  ASSERT_TRUE(QDir().mkdir(folder));
  const std::string path = (folder + "/old.kvq").toStdString();
  std::string error;
  ASSERT_TRUE(WriteFile(path, {StartUpTexts(), std::nullopt}, error));
  const std::string before = Slurp(QString::fromStdString(path));
  // Others may pass through the test's folders, and read but not write the
  // locked one; root writes anywhere, so the save runs as nobody then.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ExeOther);
  // Without write permission on the folder, no file can be created or renamed in it, though the
  // old one can still be read.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther);
  const std::string said = InChild(
      [] {
        // An ordinary user is held back by the permissions already and has nothing to give up.
        if (geteuid() != 0) return;
        const passwd* nobody = getpwnam("nobody");
        // The order matters: groups first, user last, because once the user is changed the process
        // may no longer change its groups. If a step fails the child ends, since a save still
        // running as root would succeed.
        if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0) {
          _exit(1);
        }
      },
      path, {SampleTexts(), std::nullopt});
  EXPECT_NE(said.find(path), std::string::npos) << said;
  EXPECT_NE(said.find("无法保存"), std::string::npos) << said;
  EXPECT_EQ(Slurp(QString::fromStdString(path)), before);
  // Gives the write permission back, without which the temporary folder could not be removed with
  // its contents when the test ends.
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A write that the system refuses part way (here the file size limit,
// which stops root too) is a failed save, not a shortened file.
TEST(QuotationFile, AWriteRefusedPartWayKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("old.kvq").toStdString();
  std::string error;
  ASSERT_TRUE(WriteFile(path, {StartUpTexts(), std::nullopt}, error));
  const std::string before = Slurp(QString::fromStdString(path));
  FieldTexts longer = SampleTexts();
  // These 20000 characters take the new file well past the limit set below, so the write starts
  // and is then refused.
  longer[Index(Field::TxtWireType)] = std::string(20000, 'x');
  const std::string said = InChild(
      [&before] {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error that WriteFile can report.
        signal(SIGXFSZ, SIG_IGN);
        // The old file's size and 4096 bytes more, as the soft limit. It holds for the child
        // alone, so the test's own files are unaffected, and the pipe for the answer is not bound
        // by it.
        const rlimit limit{before.size() + 4096, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
      },
      path, {longer, std::nullopt});
  EXPECT_NE(said.find("无法保存（文件过大）"), std::string::npos) << said;
  EXPECT_EQ(Slurp(QString::fromStdString(path)), before);
  // Hidden files are listed too, so a leftover under a dotted name would show.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.kvq"})
      << "the unfinished file is removed";
}

// On a full disk, with nothing or a little room left, a save fails with the
// system's reason and leaves the old file as it was.
TEST(QuotationFile, ASaveOnAFullDiskKeepsTheOldFile) {
  for (const qint64 left : {qint64{0}, qint64{4096}}) {
    SCOPED_TRACE(left);
    // A new file system for each round, unmounted at the end of it, so the second starts empty
    // again.
    testing::FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string path = disk.path("q.kvq").toStdString();
    std::string error;
    // The old file has to be there before Fill takes the room; afterwards there would be none for
    // it.
    ASSERT_TRUE(WriteFile(path, {StartUpTexts(), std::nullopt}, error)) << error;
    const std::string before = Slurp(QString::fromStdString(path));
    disk.Fill(left);
    FieldTexts longer = SampleTexts();
    // More than either amount left: with 0 bytes free there is no room to begin with, and with
    // 4096 it runs out part way through 20000 characters.
    longer[Index(Field::TxtWireType)] = std::string(20000, 'x');
    EXPECT_FALSE(WriteFile(path, {longer, std::nullopt}, error));
    EXPECT_NE(error.find("无法保存（磁盘已满）"), std::string::npos) << error;
    EXPECT_EQ(Slurp(QString::fromStdString(path)), before);
    // Nothing but the file that took up the room and the old quotation may remain; an unfinished
    // file would go on using a disk that is full.
    EXPECT_EQ(
        QDir(QFileInfo(QString::fromStdString(path)).path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList{"filler", "q.kvq"}));
  }
}
#endif

// A recovery copy names the file its sheet belongs to; read as a quotation
// it is one, the extra member ignored.
TEST(QuotationFile, ARecoveryCopyKeepsTheTextsAndTheFileItBelongsTo) {
  QTemporaryDir dir;
  for (const std::string& belongsTo : {std::string(), std::string("/home/李/报价 单.kvq")}) {
    SCOPED_TRACE(belongsTo);
    const std::string path = dir.filePath("copy.kvq").toStdString();
    // One moment for both texts; two calls for the time could give different stamps and make the
    // comparison fail now and then.
    const QDateTime saved = QDateTime::currentDateTime();
    const Quotation sample{SampleTexts(), std::nullopt};
    const std::string copy = SerializeRecoveryCopy(sample, saved, belongsTo);
    // The quotation's file text with the member last, as copies always were.
    std::string expected = Serialize(sample, saved);
    // A sheet that belongs to no file gets no member at all, not an empty one.
    if (!belongsTo.empty()) {
      std::string member = ", \"file\": ";
      AppendJsonString(member, belongsTo);
      // The place is counted from the end: before the last two characters of the file text.
      // Whoever changes how Serialize ends a file has to change this number too.
      expected.insert(expected.size() - 2, member);
    }
    EXPECT_EQ(copy, expected);
    std::string error;
    ASSERT_TRUE(WriteRecoveryCopy(path, copy, error)) << error;
    Quotation read{StartUpTexts(), std::nullopt};
    // Filled beforehand, so the round without a file shows that ReadRecoveryCopy clears the name
    // and does not just leave it alone.
    std::string file = "stale";
    ASSERT_TRUE(ReadRecoveryCopy(path, read, file, error)) << error;
    EXPECT_EQ(read.texts, SampleTexts());
    EXPECT_EQ(file, belongsTo);
    Quotation asQuotation{StartUpTexts(), std::nullopt};
    ASSERT_TRUE(ReadFile(path, asQuotation, error)) << error;
    EXPECT_EQ(asQuotation.texts, SampleTexts());
  }
}

// A file is read whole up to the limit, around each size the reading
// grows its buffer at, and one past the limit at most, however large: by
// both readers, the straight one and the toolkit's file.
TEST(QuotationFile, AFileIsReadWholeUpToOnePastTheLimit) {
  QTemporaryDir dir;
  const QString path = dir.filePath("报价 q.kvq");
  const qint64 sizes[] = {0,
                          1,
                          16383,
                          16384,
                          16385,
                          kMaxFileBytes / 2 - 1,
                          kMaxFileBytes / 2,
                          kMaxFileBytes - 1,
                          kMaxFileBytes,
                          kMaxFileBytes + 1,
                          kMaxFileBytes + 4096};
  for (const qint64 size : sizes) {
    SCOPED_TRACE(size);
    QByteArray bytes(size, 'x');
    // Marks every 4093rd byte with a letter that depends on its position: a at 0, l at 4093 (4093
    // % 26 is 11), w at 8186. The step is odd, so the marks shift within each block of 16384, and
    // a block lost, doubled or moved would show.
    for (qint64 i = 0; i < size; i += 4093) bytes[i] = static_cast<char>('a' + i % 26);
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(f.write(bytes), size);
    }
    QByteArray read;
    std::string error;
    ASSERT_TRUE(ReadFileBytes(path.toStdString(), read, error)) << error;
    // For the largest size, 4096 bytes over, kMaxFileBytes + 1 are expected back. The one byte too
    // many tells the caller that the file is too large, without reading the rest.
    EXPECT_EQ(read, bytes.left(kMaxFileBytes + 1));
    // Through the toolkit's file, as recovery copies are read: the same.
    QFile opened(path);
    ASSERT_TRUE(OpenRegularFile(opened, error)) << error;
    QByteArray viaFile;
    ASSERT_TRUE(ReadOpenFile(opened, kMaxFileBytes + 1, viaFile, error)) << error;
    EXPECT_EQ(viaFile, read);
  }
}

#ifndef _WIN32
// Only a regular file, or a link to one, is read: a FIFO, a socket or a
// device is refused at once, before anything could block.
TEST(QuotationFile, OnlyRegularFilesAreRead) {
  QTemporaryDir dir;
  const QString regular = dir.filePath("q.kvq");
  std::string error;
  ASSERT_TRUE(WriteFile(regular.toStdString(), {SampleTexts(), std::nullopt}, error));
  ASSERT_TRUE(QFile::link(regular, dir.filePath("link.kvq")));
  const QString fifo = dir.filePath("fifo.kvq");
  // Nobody opens this FIFO for writing, so a plain open for reading would wait without end and
  // hang the test.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString socketPath = dir.filePath("s.kvq");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and the copy leaves its last byte alone, so the path stays
  // terminated however long it is.
  std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(),
               sizeof address.sun_path - 1);
  // Binding is what makes the socket appear as an entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // The link leads to a regular file and is read like one. /dev/zero gives bytes without end, so
  // it has to be refused for what it is, not for its size.
  const struct {
    QString path;
    const char* reason;  // empty: read
  } cases[] = {
      {dir.filePath("link.kvq"), ""},
      {fifo, "是命名管道，不是普通文件"},
      {socketPath, "是套接字，不是普通文件"},
      {"/dev/zero", "是设备，不是普通文件"},
      {dir.path(), "是文件夹"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // Holds the start-up texts, so finding the sample texts afterwards proves that the file behind
    // the link was read.
    Quotation quotation{StartUpTexts(), std::nullopt};
    const bool read = ReadFile(c.path.toStdString(), quotation, error);
    if (*c.reason == '\0') {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ(quotation.texts, SampleTexts());
    } else {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_NE(error.find(c.path.toStdString()), std::string::npos) << error;
    }
  }
  ::close(sock);
}
#endif

}  // namespace
}  // namespace kelvora::quotation
