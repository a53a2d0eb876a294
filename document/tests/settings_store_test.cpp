#include "document/settings_store.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "document/tests/broken_settings.h"
#include "identity/app_identity.h"

namespace kelvora::document {
namespace {

using kelvora::testing::BrokenSettings;

// Settings of the test's own: a folder where they are a file; on Windows,
// where they are the registry's, the program's key emptied first, since
// the suites that ran before kept theirs there.
void FreshSettings(const QTemporaryDir& dir) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
#ifdef _WIN32
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvora"),
            QStringLiteral("Kelvora"))
      .clear();
#endif
}

TEST(SettingsStore, KeepsTheSenderWhereTheProgramAlwaysKeptIt) {
  QTemporaryDir dir;
  FreshSettings(dir);
  SettingsStore store;
  const Sender fresh = store.ReadSender();
  EXPECT_EQ(fresh.name, std::string(identity::kCompanyName));
  EXPECT_EQ(fresh.email, "");
  Sender sender{"江苏某某变压器有限公司", "南京市", "025-5555", "a@b.example"};
  // Every value of the table, each a text of its own.
  for (const SenderKey& key : kSenderKeys) {
    if ((sender.*key.member).empty()) sender.*key.member = std::string(key.name) + " 值";
  }
  ASSERT_TRUE(store.WriteSender(sender)) << store.failure();
  ASSERT_TRUE(store.SetText("document/language", "2")) << store.failure();
  EXPECT_EQ(SettingsStore().ReadSender(), sender);
  EXPECT_EQ(SettingsStore().Text("document/language"), "2");
  EXPECT_EQ(store.Text("document/folder"), std::nullopt);
  // The keys and the place of earlier versions, so that no user's sender
  // is lost.
  const QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvora"),
                          QStringLiteral("Kelvora"));
  EXPECT_EQ(earlier.value(QStringLiteral("sender/telephone")).toString(),
            QStringLiteral("025-5555"));
  EXPECT_EQ(earlier.value(QStringLiteral("document/language")).toInt(), 2);
  EXPECT_TRUE(store.failure().empty());
  EXPECT_EQ(store.TakeNotice(), "");
}

TEST(SettingsStore, ATextLongerThanAFieldIsCutToTheField) {
  QTemporaryDir dir;
  FreshSettings(dir);
  SettingsStore store;
  Sender sender;
  sender.address.assign(kMaxFieldLength + 1, 'x');
  ASSERT_TRUE(store.WriteSender(sender)) << store.failure();
  EXPECT_EQ(store.ReadSender().address.size(), static_cast<std::size_t>(kMaxFieldLength));
}

// Each kind of settings that cannot be used, with what the user is told.
struct Broken {
  const char* name;
  BrokenSettings::Kind kind;
  const char* says;
};

class SettingsThatCannotBeKept : public ::testing::TestWithParam<Broken> {};

TEST_P(SettingsThatCannotBeKept, AreSaidOnceAndNeverBlock) {
  const Broken& c = GetParam();
  const BrokenSettings broken(c.kind);
  if (!broken.why().empty()) GTEST_SKIP() << broken.why();
  SettingsStore store;
  // Read: the defaults, or what the file holds where it can still be read.
  const Sender sender = store.ReadSender();
  EXPECT_EQ(sender.name, BrokenSettings::Readable(c.kind) ? std::string("Kept Name")
                                                          : std::string(identity::kCompanyName));
  // Written: never said to be kept.
  EXPECT_FALSE(store.WriteSender({"Neuer Name", "", "+49 30 1234", ""}));
  EXPECT_EQ(store.failure().rfind("设置无法保存：", 0), 0u) << store.failure();
  EXPECT_NE(store.failure().find(c.says), std::string::npos) << store.failure();
  const std::string notice = store.TakeNotice();
  EXPECT_EQ(notice.rfind("设置无法保存：", 0), 0u) << notice;
  // Once: what follows is not told again.
  store.ReadSender();
  store.WriteSender({"Neuer Name", "", "+49 30 1234", ""});
  EXPECT_EQ(store.TakeNotice(), "");
  // Nothing was put in the place of what the settings file was, nor was
  // the file cut short.
  if (BrokenSettings::Readable(c.kind)) {
    EXPECT_EQ(SettingsStore().ReadSender().name, "Kept Name");
  }
  const QFileInfo after(broken.file());
  if (c.kind == BrokenSettings::kFifo || c.kind == BrokenSettings::kDevice) {
    EXPECT_FALSE(after.isFile());
    EXPECT_TRUE(after.exists());
  }
  if (c.kind == BrokenSettings::kFolder) {
    EXPECT_TRUE(after.isDir());
  }
}

const Broken kBroken[] = {
    {"Fifo", BrokenSettings::kFifo, "是命名管道，不是普通文件"},
    {"Folder", BrokenSettings::kFolder, "是文件夹"},
    {"Device", BrokenSettings::kDevice, "是设备，不是普通文件"},
    {"BehindAFile", BrokenSettings::kBehindAFile, "无法读取（路径中有一项不是文件夹）"},
    {"ReadOnly", BrokenSettings::kReadOnly, "（只读文件系统）"},
    {"FullDisk", BrokenSettings::kFull, "Kelvora.conf（磁盘已满）"},
    // Room for the lock file alone: the last bytes of the file itself
    // never fit.
    {"FullDiskButTheLockFile", BrokenSettings::kFullButLock, "Kelvora.conf（磁盘已满）"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, SettingsThatCannotBeKept, ::testing::ValuesIn(kBroken),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kelvora::document
