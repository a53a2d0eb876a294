// The atomic writer that every file of the program is saved through: a
// quotation, a recovery copy, the bytes of a customer's PDF.

#include "quotation/system_files.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "quotation/quotation_file.h"
#include "quotation/tests/full_disk.h"

namespace kelvora::quotation {
namespace {

std::string Slurp(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(unreadable)";
  return file.readAll().toStdString();
}

void Put(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

// Every entry of a folder, hidden ones too.
QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

// Each writer that shares the atomic writer, given the steps to use.
struct Writer {
  const char* name;
  const char* file;
  std::function<bool(const std::string& path, std::string& error, SaveSteps& steps)> write;
  std::string bytes;  // what it writes
};

std::vector<Writer> Writers() {
  Quotation quotation{StartUpTexts(), Offer{}};
  quotation.texts[Index(Field::TxtWireType)] = std::string(40000, 'x');  // three pieces
  const QDateTime saved = SavedStampNow();
  const std::string copy = SerializeRecoveryCopy(quotation, saved, "/home/李/q.kvq");
  const std::string pdf = "%PDF-1.4\n" + std::string(40000, 'p') + "\n%%EOF\n";
  return {
      {"quotation", "q.kvq",
       [quotation](const std::string& path, std::string& error, SaveSteps& steps) {
         return WriteFile(path, quotation, error, steps);
       },
       ""},
      {"recovery copy", "copy.kvq",
       [copy](const std::string& path, std::string& error, SaveSteps& steps) {
         return WriteRecoveryCopy(path, copy, error, steps);
       },
       copy},
      {"bytes of a PDF", "q.pdf",
       [pdf](const std::string& path, std::string& error, SaveSteps& steps) {
         return WriteQuotationBytes(path, pdf, error, steps);
       },
       pdf},
  };
}

// The two ways a temporary is made: without a name where the system can,
// else (another file system, or on Windows) with one.
enum class Way { kAsTheSystemCan, kNamed };
#ifdef _WIN32
constexpr Way kWays[] = {Way::kNamed};
#else
constexpr Way kWays[] = {Way::kAsTheSystemCan, Way::kNamed};
#endif
const char* NameOf(Way way) {
  return way == Way::kNamed ? "a named temporary" : "as the system can";
}

// Makes the temporary the way given.
class StepsMaking : public SaveSteps {
 public:
  explicit StepsMaking(Way way) : way_(way) {}
  bool Open(AtomicFile& file) override {
    return way_ == Way::kNamed ? OpenNamed(file) : SaveSteps::Open(file);
  }

 private:
  Way way_;
};

// Makes step `failAt` (counted from 1) fail with `code`. `late`: the real
// step ran first (the file was opened, half the piece taken, the rename
// done), then it fails.
class FailingStep : public StepsMaking {
 public:
  FailingStep(int failAt, int code, bool late, Way way = Way::kAsTheSystemCan)
      : StepsMaking(way), failAt_(failAt), code_(code), late_(late) {}
  bool Open(AtomicFile& file) override {
    return Step([&] { return StepsMaking::Open(file); });
  }
  qint64 Write(AtomicFile& file, const char* data, qint64 size) override {
    if (++step_ != failAt_) return SaveSteps::Write(file, data, size);
    return late_ ? SaveSteps::Write(file, data, size / 2) : -1;
  }
  bool Sync(AtomicFile& file) override {
    return Step([&] { return SaveSteps::Sync(file); });
  }
  bool Commit(AtomicFile& file) override {
    return Step([&] { return SaveSteps::Commit(file); });
  }
  bool SyncFolder(AtomicFile& file) override {
    return Step([&] { return SaveSteps::SyncFolder(file); });
  }
  int LastError() const override { return code_; }
  int steps() const { return step_; }

 private:
  bool Step(const std::function<bool()>& real) {
    if (++step_ != failAt_) return real();
    if (late_) real();
    return false;
  }
  int step_ = 0;
  int failAt_;
  int code_;
  bool late_;
};

#ifdef _WIN32
constexpr struct {
  int code;
  const char* reason;
} kCodes[] = {{112, "磁盘已满"}, {5, "没有权限"}};
#else
constexpr struct {
  int code;
  const char* reason;
} kCodes[] = {{ENOSPC, "磁盘已满"}, {EIO, "磁盘读写出错"}, {EDQUOT, "超出磁盘配额"}};
#endif

// Open, three pieces, the sync, the commit, the folder's sync: whichever
// fails, for whichever writer and either way of making the temporary, the
// old file (or none) is as it was, no temporary is left, and the reason is
// said.
TEST(AtomicWriter, AFailureAtAnyStepKeepsTheOldFile) {
  const char* const kStepNames[] = {"open", "first piece", "middle piece", "last piece",
                                    "sync", "commit",      "folder sync"};
  for (const Writer& writer : Writers()) {
    for (const Way way : kWays) {
      SCOPED_TRACE(NameOf(way));
      QTemporaryDir dir;
      const QString path = dir.filePath(writer.file);
      std::string error;
      FailingStep counting(0, 0, false, way);
      ASSERT_TRUE(writer.write(path.toStdString(), error, counting)) << error;
      ASSERT_EQ(counting.steps(), 7) << writer.name;
      if (!writer.bytes.empty()) {
        EXPECT_EQ(Slurp(path), writer.bytes) << writer.name;
      }
      for (const bool hadOld : {true, false}) {
        const std::string old = "the old file of " + std::string(writer.name);
        for (int at = 1; at <= 7; ++at) {
          for (const auto& c : kCodes) {
            for (const bool late : {false, true}) {
              SCOPED_TRACE(::testing::Message()
                           << writer.name << ", " << kStepNames[at - 1] << (late ? " (late)" : "")
                           << ", " << c.reason << (hadOld ? "" : ", no old file"));
              QFile::remove(path);
              if (hadOld) Put(path, old);
              FailingStep failing(at, c.code, late, way);
              EXPECT_FALSE(writer.write(path.toStdString(), error, failing));
              EXPECT_EQ(error, "报价单 " + path.toStdString() + "：无法保存（" + c.reason + "）");
              EXPECT_EQ(Listing(dir.path()), hadOld ? QStringList{writer.file} : QStringList{});
              if (hadOld) {
                EXPECT_EQ(Slurp(path), old);
              }
            }
          }
        }
      }
    }
  }
}

// The old file removed, or a file put at the name, while the new one is
// written: the new file takes the name all the same, and nothing else is
// left.
TEST(AtomicWriter, AFileThatWentOrCameWhileTheNewOneWasWrittenIsReplaced) {
  class Meanwhile : public StepsMaking {
   public:
    Meanwhile(Way way, std::function<void(const QString&)> change)
        : StepsMaking(way), change_(std::move(change)) {}
    bool Commit(AtomicFile& file) override {
      change_(file.target);
      return SaveSteps::Commit(file);
    }

   private:
    std::function<void(const QString&)> change_;
  };
  const struct {
    const char* name;
    bool hadOld;
    std::function<void(const QString&)> change;
  } cases[] = {
      {"the old file went", true, [](const QString& target) { QFile::remove(target); }},
      {"a file came", false, [](const QString& target) { Put(target, "another's"); }},
  };
  for (const auto& c : cases) {
    for (const Way way : kWays) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << NameOf(way));
      QTemporaryDir dir;
      const QString path = dir.filePath("q.kvq");
      if (c.hadOld) Put(path, "old");
      Meanwhile steps(way, c.change);
      std::string reason;
      ASSERT_TRUE(WriteAtomically(path.toStdString(), "new", reason, steps)) << reason;
      EXPECT_EQ(Slurp(path), "new");
      EXPECT_EQ(Listing(dir.path()), QStringList{"q.kvq"});
    }
  }
}

// On a real full disk, whatever the sizes: the new file whole and success,
// or the old file as it was and the reason; never success with less. It
// succeeds exactly when the new file's pages fit in what is free.
TEST(AtomicWriter, OnAFullDiskTheFileIsWholeOrAsItWas) {
  constexpr qint64 kPage = 4096;
  const qint64 sizes[] = {0, 100, 4095, 4096, 4097, 16383, 16384, 16385, 100000};
  const std::string old(3000, 'o');
  for (const qint64 size : sizes) {
    const std::string bytes(static_cast<std::size_t>(size), 'n');
    for (const qint64 left : {qint64{0}, qint64{1024}, qint64{4096}, qint64{16384}, size - 1}) {
      if (left < 0) continue;
      SCOPED_TRACE(::testing::Message() << size << " bytes, " << left << " bytes left");
      testing::FullDisk disk(512 * 1024);
      if (!disk.mounted()) GTEST_SKIP() << disk.why();
      const QString path = disk.path("q.pdf");
      Put(path, old);
      disk.Fill(left);
      const qint64 free = disk.Free();
      std::string reason;
      const bool written = WriteAtomically(path.toStdString(), bytes, reason);
      EXPECT_EQ(written, (size + kPage - 1) / kPage * kPage <= free) << free << " bytes free";
      if (written) {
        EXPECT_EQ(Slurp(path), bytes);
      } else {
        EXPECT_EQ(reason, "磁盘已满");
        EXPECT_EQ(Slurp(path), old);
      }
      EXPECT_EQ(Listing(disk.path(QString())), (QStringList{"filler", "q.pdf"}));
    }
  }
}

// The saves of a group, placed into two folders in turn: one old file
// placed twice, one old and one new file in each folder.
struct GroupSave {
  const char* folder;
  const char* file;
  const char* bytes;
};
constexpr GroupSave kGroupSaves[] = {
    {"a", "one.kvq", "new one"},   {"b", "three.kvq", "new three"},   {"a", "two.kvq", "new two"},
    {"b", "four.kvq", "new four"}, {"a", "one.kvq", "new one again"},
};
const std::map<std::string, std::string> kOldFiles{{"a/one.kvq", "old one"},
                                                   {"b/three.kvq", "old three"}};

// Every file of both folders, hidden ones too, by folder/name.
std::map<std::string, std::string> FilesOf(const QTemporaryDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"a", "b"}) {
    for (const QString& name : Listing(dir.filePath(folder))) {
      files[std::string(folder) + "/" + name.toStdString()] =
          Slurp(dir.filePath(folder) + "/" + name);
    }
  }
  return files;
}

void MakeFolders(const QTemporaryDir& dir) {
  for (const char* folder : {"a", "b"}) ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
  for (const auto& [file, bytes] : kOldFiles)
    Put(dir.filePath(QString::fromStdString(file)), bytes);
}

// Each folder of a group is synced once, however many files went into it;
// where its sync fails, every file of the group in that folder is back as
// it was (a new one gone), the other folder's files are saved, and no
// temporary is left in either.
TEST(SaveGroup, EachFolderIsSyncedOnceAndAFailedSyncPutsBackItsFilesAlone) {
  class Syncs : public StepsMaking {
   public:
    Syncs(Way way, QString failing) : StepsMaking(way), failing_(std::move(failing)) {}
    bool SyncFolder(AtomicFile& file) override {
      const QString folder = QFileInfo(file.target).absolutePath();
      ++synced[folder.toStdString()];
      return QFileInfo(folder).fileName() != failing_ && SaveSteps::SyncFolder(file);
    }
    int LastError() const override { return kCodes[0].code; }
    std::map<std::string, int> synced;

   private:
    QString failing_;
  };
  for (const Way way : kWays) {
    for (const char* failing : {"", "a", "b"}) {
      SCOPED_TRACE(::testing::Message() << NameOf(way) << ", failing folder: " << failing);
      QTemporaryDir dir;
      MakeFolders(dir);
      Syncs steps(way, failing);
      std::map<std::string, std::string> expected = kOldFiles;
      std::vector<std::string> reasons;
      {
        SaveGroup group(steps);
        for (const GroupSave& save : kGroupSaves) {
          std::string reason;
          const QString path = dir.filePath(save.folder) + "/" + save.file;
          ASSERT_TRUE(group.Place(path.toStdString(), save.bytes, reason)) << reason;
          if (std::string(save.folder) != failing) {
            expected[std::string(save.folder) + "/" + save.file] = save.bytes;
          }
        }
        reasons = group.Finish();
      }
      ASSERT_EQ(reasons.size(), std::size(kGroupSaves));
      for (std::size_t i = 0; i < reasons.size(); ++i) {
        EXPECT_EQ(reasons[i], std::string(kGroupSaves[i].folder) == failing ? kCodes[0].reason : "")
            << i;
      }
      EXPECT_EQ(steps.synced, (std::map<std::string, int>{{dir.filePath("a").toStdString(), 1},
                                                          {dir.filePath("b").toStdString(), 1}}));
      EXPECT_EQ(FilesOf(dir), expected);
    }
  }
}

// A file that could not be placed is as it was while the rest of its group
// is saved; a group never finished puts back every file it placed.
TEST(SaveGroup, WhatIsNotSavedIsAsItWas) {
  for (const Way way : kWays) {
    for (const bool finished : {true, false}) {
      SCOPED_TRACE(::testing::Message() << NameOf(way) << (finished ? "" : ", never finished"));
      QTemporaryDir dir;
      MakeFolders(dir);
      // The second save's sync fails: its open, one piece, then the sync.
      FailingStep steps(7, kCodes[0].code, false, way);
      std::map<std::string, std::string> expected = kOldFiles;
      {
        SaveGroup group(steps);
        for (std::size_t i = 0; i < std::size(kGroupSaves); ++i) {
          const GroupSave& save = kGroupSaves[i];
          std::string reason;
          const QString path = dir.filePath(save.folder) + "/" + save.file;
          const bool placed = group.Place(path.toStdString(), save.bytes, reason);
          EXPECT_EQ(placed, i != 1) << i;
          EXPECT_EQ(reason, placed ? "" : kCodes[0].reason) << i;
          if (placed && finished) expected[std::string(save.folder) + "/" + save.file] = save.bytes;
        }
        if (finished) {
          EXPECT_EQ(group.Finish(), std::vector<std::string>(std::size(kGroupSaves) - 1));
        }
      }
      EXPECT_EQ(FilesOf(dir), expected);
    }
  }
}

#ifndef _WIN32
// A replaced file keeps its permissions, as QSaveFile kept them; a new one
// gets what the umask leaves of 0666.
TEST(AtomicWriter, KeepsThePermissionsOfTheFileItReplaces) {
  const struct {
    const char* name;
    int old;  // -1: no old file
    mode_t umask;
    mode_t expected;
  } cases[] = {
      {"private file", 0600, 022, 0600},      {"group may read", 0640, 077, 0640},
      {"read-only file", 0444, 022, 0444},    {"new file, umask 022", -1, 022, 0644},
      {"new file, umask 077", -1, 077, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("q.kvq");
    if (c.old >= 0) {
      Put(path, "old");
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.old)), 0);
    }
    const mode_t before = ::umask(c.umask);
    std::string reason;
    const bool written = WriteAtomically(path.toStdString(), "new", reason);
    ::umask(before);
    ASSERT_TRUE(written) << reason;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(Slurp(path), "new");
  }
}

// A save onto a symbolic link replaces the file it leads to: the link
// stays. Onto a folder or a FIFO nothing is replaced.
TEST(AtomicWriter, ASaveThroughALinkReplacesItsTargetAndOnlyRegularFilesAreReplaced) {
  QTemporaryDir dir;
  const QString real = dir.filePath("real.kvq");
  Put(real, "old");
  ASSERT_TRUE(QFile::link(real, dir.filePath("link.kvq")));
  std::string reason;
  ASSERT_TRUE(WriteAtomically(dir.filePath("link.kvq").toStdString(), "new", reason)) << reason;
  EXPECT_TRUE(QFileInfo(dir.filePath("link.kvq")).isSymbolicLink());
  EXPECT_EQ(Slurp(real), "new");

  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kvq"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.kvq")).constData(), 0600), 0);
  for (const auto& [name, why] :
       {std::pair{"folder.kvq", "是文件夹"}, std::pair{"fifo.kvq", "是命名管道，不是普通文件"}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(WriteAtomically(dir.filePath(name).toStdString(), "new", reason));
    EXPECT_EQ(reason, why);
  }
  EXPECT_EQ(Listing(dir.path()), (QStringList{"fifo.kvq", "folder.kvq", "link.kvq", "real.kvq"}));
}
#endif

// Fails the test on any message Qt prints: a file name must never make a
// pattern that Qt warns about.
class NoMessages {
 public:
  NoMessages() { previous_ = qInstallMessageHandler(&Fail); }
  ~NoMessages() { qInstallMessageHandler(previous_); }
  NoMessages(const NoMessages&) = delete;
  NoMessages& operator=(const NoMessages&) = delete;

 private:
  static void Fail(QtMsgType, const QMessageLogContext&, const QString& message) {
    ADD_FAILURE() << "Qt said: " << message.toStdString();
  }
  QtMessageHandler previous_;
};

void MakeOld(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                               QFileDevice::FileModificationTime));
}

// Only what a killed save of the same file left, of exactly the
// temporary's shape and old enough, is removed; everything else beside the
// file survives every save, whatever its name.
TEST(AtomicWriter, RemovesOnlyTheTemporariesOfKilledSavesOfTheSameFile) {
#ifdef _WIN32
  const QStringList targets{"q.kvq", "a[b]c.kvq", "q.pdf"};
#else
  const QStringList targets{"q.kvq", "a[b]*?.kvq", "q.pdf"};
#endif
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    NoMessages quiet;
    QTemporaryDir dir;
    const QString t = target;
    QStringList survivors{
        t + ".backup",
        t + ".261225",
        t + ".abcdef",
        t + ".Ab3xZ9",
        "." + t + ".kelvora-abcde.tmp",    // one letter short
        "." + t + ".kelvora-abcdefg.tmp",  // one too many
        "." + t + ".kelvora-abc_ef.tmp",
        "." + t + ".kelvora-abc.ef.tmp",
        "." + t + ".kelvora-abcdé.tmp",
        "." + t + ".kelvora-abcdef.tmpx",
        "." + t + ".kelvora-abcdef.tmp.kvq",
        "." + t + ".kelvora-abcdef.TMP",
        "." + t + ".kelvora-abcdef",
        t + ".kelvora-abcdef.tmp",         // no dot in front
        ".x" + t + ".kelvora-abcdef.tmp",  // another file's
        "." + t + "x.kelvora-abcdef.tmp",
        ".other.kvq.kelvora-abcdef.tmp",
    };
#ifndef _WIN32
    // (Windows takes names without case: this is the .TMP one there.)
    survivors << "." + t + ".Kelvora-abcdef.tmp"
              << "." + t + ".kelvora-ab[d]f.tmp"
              << "." + t + ".kelvora-a*?def.tmp";
#endif
    for (const QString& name : survivors) {
      Put(dir.filePath(name), "the user's");
      MakeOld(dir.filePath(name));
    }
    // Of the right shape, but in use by a save running now, or a folder.
    const QString running = "." + t + ".kelvora-Run9ng.tmp";
    Put(dir.filePath(running), "being written");
    const QString folder = "." + t + ".kelvora-Folder.tmp";
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    const QString left = "." + t + ".kelvora-Ab3xZ9.tmp";
    Put(dir.filePath(left), "left by a killed save");
    MakeOld(dir.filePath(left));
    EXPECT_TRUE(IsTemporaryOf(left, t));

    std::string error;
    ASSERT_TRUE(WriteQuotationBytes(dir.filePath(t).toStdString(), "saved", error)) << error;
    QStringList expected = survivors;
    expected << running << folder << t;
    expected.sort();
    QStringList listing = Listing(dir.path());
    listing.sort();
    EXPECT_EQ(listing.join(QChar('\n')).toStdString(), expected.join(QChar('\n')).toStdString());
    for (const QString& name : survivors) EXPECT_EQ(Slurp(dir.filePath(name)), "the user's");
  }
}

}  // namespace
}  // namespace kelvora::quotation
