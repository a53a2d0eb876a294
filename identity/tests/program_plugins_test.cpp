// How a program finds and loads its plugins: beside it first, then in the
// folder the installed program keeps them in, and each failure says which.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "identity/program_plugins.h"

namespace {

using kelvora::identity::LoadProgramPlugin;

// Each test gets its own temporary tree, with bin as the program's folder and lib/kelvora as the
// installed one, and asks for p.so through Load. SetUp makes both folders before a test body runs,
// because Put opens a file and makes no folder for it. What Put writes cannot be loaded, so the
// tests expect null and tell the cases apart by the path and the reason handed back.
class ProgramPlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("lib/kelvora")));
  }
  QString Bin() const { return root_.filePath(QStringLiteral("bin")); }
  // A file of that name that is no plugin.
  void Put(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is 13 bytes long, so a short write fails here.
    ASSERT_EQ(file.write("not a library"), 13);
  }
  QObject* Load(std::string& reason, QString& path) {
    return LoadProgramPlugin(Bin(), QStringLiteral("../lib/kelvora"), QStringLiteral("p.so"), path,
                             reason);
  }

  QTemporaryDir root_;
};

TEST_F(ProgramPlugins, AMissingPluginIsSaidByItsName) {
  std::string reason;
  QString path;
  EXPECT_EQ(Load(reason, path), nullptr);
  EXPECT_EQ(reason, "缺少 p.so");
}

TEST_F(ProgramPlugins, OneBesideTheProgramIsTakenBeforeTheInstalledFolder) {
  Put(root_.filePath(QStringLiteral("bin/p.so")));
  Put(root_.filePath(QStringLiteral("lib/kelvora/p.so")));
  std::string reason;
  QString path;
  EXPECT_EQ(Load(reason, path), nullptr);
  EXPECT_EQ(path, QDir(Bin()).filePath(QStringLiteral("p.so")));
  // rfind from position 0 can match only at the start, so the reason must open with the path.
  EXPECT_EQ(reason.rfind(path.toStdString() + " 无法载入（", 0), 0U) << reason;
}

TEST_F(ProgramPlugins, TheInstalledFolderIsFoundFromTheProgramsOwn) {
  Put(root_.filePath(QStringLiteral("lib/kelvora/p.so")));
  std::string reason;
  QString path;
  EXPECT_EQ(Load(reason, path), nullptr);
  EXPECT_EQ(path, QDir::cleanPath(root_.filePath(QStringLiteral("lib/kelvora/p.so"))));
  EXPECT_NE(reason.find("无法载入"), std::string::npos) << reason;
}

}  // namespace
