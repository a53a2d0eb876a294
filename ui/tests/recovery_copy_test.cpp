// The recovery copy: written while the sheet has unsaved changes, removed
// when it is saved or the window closes, offered back at the next start
// when its window ended without closing, each copy in a window of its own
// and kept by that window; nothing in the folder that the program did not
// make there is followed, offered or removed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "about/frm_about.h"

#include "quotation/quotation_file.h"
#include "quotation/tests/full_disk.h"
#include "ui/frm_cost_list.h"
#include "ui/main_windows.h"
#include "ui/quotation_keeper.h"
#include "ui/recovery_copy.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::Command;
using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::FieldBox;
using kelvora::ui::testing::Panel;

using kelvora::Field;
using kelvora::ui::FrmCostList;
using kelvora::ui::MainWindows;
using kelvora::ui::RecoveryCopy;
using namespace std::chrono_literals;
namespace quotation = kelvora::quotation;

using kelvora::ui::testing::TypeOver;

class RecoveryCopyTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;
  QTemporaryDir dir_;
  QString folder_;  // the window's copies
  int asked_ = 0;
  bool recover_ = true;
  std::unique_ptr<MainWindows> windows_;

  // The program's windows, the first opened; questions answered as init()
  // says for the fixture's window.
  MainWindows& windows() {
    if (!windows_) {
      windows_ = std::make_unique<MainWindows>();
      windows_->setRecoveryDelay(50ms);
      windows_->setWindowSetUp([](FrmCostList& w) {
        w.quotationKeeper().setQuestion([] { return QMessageBox::Discard; });
      });
      windows_->Add().recoveryCopy().setQuestion([this] {
        ++asked_;
        return recover_;
      });
    }
    return *windows_;
  }
  static QString firstField(const FrmCostList* w) { return EditOf(w, Field::TxtWireType)->text(); }

  QStringList copies() const { return QDir(folder_).entryList({QStringLiteral("*.kvq")}); }
  // A copy as a window that was killed leaves it: no lock beside it.
  QString leaveCopy(const QString& name, std::initializer_list<std::pair<Field, std::string>> edits,
                    const QString& file = {}) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    for (const auto& [field, text] : edits) texts[kelvora::Index(field)] = text;
    std::string error;
    const QString path = QDir(folder_).filePath(name);
    if (!quotation::WriteRecoveryCopy(
            path.toStdString(),
            quotation::SerializeRecoveryCopy({texts, std::nullopt}, QDateTime::currentDateTime(),
                                             file.toStdString()),
            error)) {
      qWarning("%s", error.c_str());
    }
    return path;
  }
  QString writeFile(const QString& name, Field f, const std::string& text) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    texts[kelvora::Index(f)] = text;
    std::string error;
    quotation::WriteFile(dir_.filePath(name).toStdString(), {texts, std::nullopt}, error);
    return dir_.filePath(name);
  }
  // What a window shows: every text, mark and panel.
  static QStringList shown(const FrmCostList* w) {
    QStringList all;
    for (const auto& info : kelvora::kFields) {
      all << EditOf(w, info.field)->text() << FieldBox(w, info.field)->toolTip();
    }
    for (int p = 1; p <= kelvora::kPanelCount; ++p) all << Panel(w, p)->text();
    return all;
  }
  // A copy of a window that is no longer running, as another window of the
  // program sees them.
  QStringList leftCopies() {
    QWidget parent;
    RecoveryCopy other({[](quotation::Quotation& q) {
                          q = {quotation::StartUpTexts(), std::nullopt};
                        },
                        [] { return QString(); }, [] { return false; }},
                       &parent, folder_);
    QStringList names;
    for (const QString& path : other.LeftCopies()) names << QFileInfo(path).fileName();
    return names;
  }

 private slots:
  void init() {
    QVERIFY(window_.Open());
    folder_ = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
              QStringLiteral("/recovery");
    if (QFileInfo(folder_).isSymLink()) QFile::remove(folder_);  // never through it
    QDir(folder_).removeRecursively();
    QVERIFY(QDir().mkpath(folder_));
    asked_ = 0;
    recover_ = true;
    window_->recoveryCopy().setDelay(50ms);
    window_->recoveryCopy().setQuestion([this] {
      ++asked_;
      return recover_;
    });
    window_->quotationKeeper().setQuestion([] { return QMessageBox::Discard; });
  }
  void cleanup() {
    windows_.reset();  // as a killed program's windows: their copies stay
    if (QFileInfo(folder_).isSymLink()) QFile::remove(folder_);
    window_->close();
    QVERIFY2(window_.Close(), "a dialog came up that the test did not expect");
  }

  void an_edit_is_copied_within_the_delay_with_the_file_it_belongs_to() {
    const QString file = writeFile(QStringLiteral("q.kvq"), Field::TxtCoreWg, "3");
    QVERIFY(window_->quotationKeeper().Open(file));
    TypeOver(window_.get(), Field::TxtWireWg, QStringLiteral("2"));
    quotation::Quotation read;
    std::string belongsTo;
    auto copied = [&] {
      std::string error;
      return copies().size() == 1 &&
             quotation::ReadRecoveryCopy(QDir(folder_).filePath(copies().front()).toStdString(),
                                         read, belongsTo, error);
    };
    // The copy is written on a thread of its own, and a busy machine may
    // take one before the window has done with the keystroke: the copy
    // catches up with what the window shows.
    QTRY_VERIFY_WITH_TIMEOUT(copied() && read.texts == quotation::TextsOf(window_->sheet()), 3000);
    QCOMPARE(QString::fromStdString(belongsTo), file);
  }

  void saving_or_closing_removes_the_copy() {
    TypeOver(window_.get(), Field::TxtWireWg, QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    window_->quotationKeeper().setFileChooser(
        [this](auto, const QString&) { return dir_.filePath(QStringLiteral("saved.kvq")); });
    QVERIFY(window_->quotationKeeper().Save());
    QCOMPARE(copies(), QStringList());

    TypeOver(window_.get(), Field::TxtWireWg, QStringLiteral("3"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    window_->close();
    QCOMPARE(copies(), QStringList());
    QCOMPARE(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList());  // no lock left
  }

  void a_sheet_without_unsaved_changes_leaves_no_copy() {
    QVERIFY(
        window_->quotationKeeper().Open(writeFile(QStringLiteral("q.kvq"), Field::TxtCoreWg, "3")));
    window_->recoveryCopy().WriteNow();
    window_->recoveryCopy().WaitForWrites();
    QCOMPARE(copies(), QStringList());
  }

  // The recovered sheet is what opening the same texts as a file shows,
  // back with its file and marked as changed, in a window of its own: the
  // window that holds a file keeps it.
  void a_left_copy_is_recovered_as_a_file_is_opened() {
    const QString file = writeFile(QStringLiteral("mine.kvq"), Field::TxtCoreWg, "1");
    const std::initializer_list<std::pair<Field, std::string>> edits{
        {Field::TxtWireWg, "2"},      {Field::TxtWireType, "QZ-2"}, {Field::TxtBsWg, "1e308"},
        {Field::TxtBsPrice, "1e308"}, {Field::TxtRMBCost, "999"},   {Field::Combo1, "欧元"}};
    leaveCopy(QStringLiteral("left.kvq"), edits, file);
    const QString same = dir_.filePath(QStringLiteral("same.kvq"));
    quotation::FieldTexts texts = quotation::StartUpTexts();
    for (const auto& [field, text] : edits) texts[kelvora::Index(field)] = text;
    std::string error;
    QVERIFY(quotation::WriteFile(same.toStdString(), {texts, std::nullopt}, error));
    QVERIFY(window_->quotationKeeper().Open(same));
    const QStringList opened = shown(window_.get());
    FrmCostList* first = windows().windows().front();
    QVERIFY(first->quotationKeeper().Open(file));
    const QStringList mine = shown(first);

    windows().ProposeRecovery();
    QCOMPARE(asked_, 1);
    QCOMPARE(windows().windows().size(), std::size_t{2});
    QCOMPARE(shown(first), mine);
    FrmCostList* recovered = windows().windows().back();
    QCOMPARE(shown(recovered), opened);
    QCOMPARE(QString::fromStdString(recovered->model().file()), file);
    QVERIFY((recovered->model().HasFile() && recovered->model().Modified()));
    QTRY_COMPARE(QApplication::focusWidget(), FieldBox(recovered, Field::TxtWireType));
  }

  // Each copy comes back in a window of its own; the first in the window
  // that started while its sheet holds nothing. The windows lie apart and
  // share one about box.
  void each_recovered_copy_opens_in_a_window_of_its_own_data() {
    QTest::addColumn<QString>("held");          // what the first window holds
    QTest::addColumn<QStringList>("expected");  // each window's first field
    QTest::newRow("nothing: the newest copy in the first window")
        << QString() << QStringList{QStringLiteral("BBBB"), QStringLiteral("AAAA")};
    QTest::newRow("a file: every copy in a new window")
        << QStringLiteral("file")
        << QStringList{QString(), QStringLiteral("BBBB"), QStringLiteral("AAAA")};
    QTest::newRow("typed text: every copy in a new window")
        << QStringLiteral("typed")
        << QStringList{QStringLiteral("CCCC"), QStringLiteral("BBBB"), QStringLiteral("AAAA")};
  }
  void each_recovered_copy_opens_in_a_window_of_its_own() {
    QFETCH(QString, held);
    QFETCH(QStringList, expected);
    const QString a = leaveCopy(QStringLiteral("a.kvq"), {{Field::TxtWireType, "AAAA"}});
    leaveCopy(QStringLiteral("b.kvq"), {{Field::TxtWireType, "BBBB"}});
    QFile older(a);
    QVERIFY(older.open(QIODevice::ReadWrite));
    QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
    older.close();
    FrmCostList* first = windows().windows().front();
    if (held == QStringLiteral("file")) {
      QVERIFY(first->quotationKeeper().Open(
          writeFile(QStringLiteral("held.kvq"), Field::TxtWireType, "")));
    } else if (held == QStringLiteral("typed")) {
      TypeOver(first, Field::TxtWireType, QStringLiteral("CCCC"));
    }

    windows().ProposeRecovery();
    QCOMPARE(asked_, 2);
    QStringList texts;
    for (const FrmCostList* w : windows().windows()) texts << firstField(w);
    QCOMPARE(texts, expected);
    for (std::size_t i = 1; i < windows().windows().size(); ++i) {
      QCOMPARE(
          windows().windows()[i]->pos(),
          windows().windows()[i - 1]->pos() + QPoint(MainWindows::kOffset, MainWindows::kOffset));
    }
    Command(windows().windows().front(), "Ab")->trigger();
    Command(windows().windows().back(), "Ab")->trigger();
    QCOMPARE(windows().windows().back()->aboutBox().window(),
             windows().windows().front()->aboutBox().window());
    QCOMPARE(QApplication::topLevelWidgets().count(windows().aboutBox().window()), 1);
    windows().aboutBox().window()->close();
  }

  // The window that shows a recovered copy holds it from that moment, lock
  // and all: ended without closing before its own first copy, it leaves
  // the copy to be offered again; its next copy replaces it, and closing
  // the window removes it.
  void a_recovered_copy_is_kept_by_its_window_until_its_next_copy() {
    leaveCopy(QStringLiteral("left.kvq"), {{Field::TxtWireType, "AAAA"}});
    windows().setRecoveryDelay(1h);  // no copy of the window's own meanwhile
    windows().ProposeRecovery();
    QCOMPARE(firstField(windows().windows().front()), QStringLiteral("AAAA"));
    QCOMPARE(copies(), QStringList{QStringLiteral("left.kvq")});
    QCOMPARE(leftCopies(), QStringList());  // its window runs
    windows_.reset();                       // and ends without closing
    QCOMPARE(leftCopies(), QStringList{QStringLiteral("left.kvq")});

    windows().ProposeRecovery();
    FrmCostList* window = windows().windows().front();
    QCOMPARE(firstField(window), QStringLiteral("AAAA"));
    TypeOver(window, Field::TxtWireType, QStringLiteral("DDDD"));
    window->recoveryCopy().WriteNow();
    window->recoveryCopy().WaitForWrites();
    QCOMPARE(copies(), QStringList{QStringLiteral("left.kvq")});
    quotation::Quotation read;
    std::string file;
    std::string error;
    QVERIFY2(quotation::ReadRecoveryCopy(QDir(folder_).filePath(copies().front()).toStdString(),
                                         read, file, error),
             error.c_str());
    QCOMPARE(read.texts[kelvora::Index(Field::TxtWireType)], std::string("DDDD"));
    window->close();
    QCOMPARE(copies(), QStringList());
  }

  // An edit of the offer alone is copied, and comes back with the sheet.
  void an_edited_offer_is_copied_and_recovered() {
    const QString file = writeFile(QStringLiteral("offered.kvq"), Field::TxtCoreWg, "1");
    QVERIFY(window_->quotationKeeper().Open(file));
    const quotation::Offer offer{.customer = "Ostwind AG",
                                 .product = "",
                                 .quantity = "7",
                                 .validDays = "30",
                                 .number = "KQ-3",
                                 .date = "2026-12-01",
                                 .remarks = ""};
    window_->model().SetOffer(offer);
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    window_->recoveryCopy().WaitForWrites();
    quotation::Quotation copied;
    std::string belongsTo;
    std::string error;
    QVERIFY2(quotation::ReadRecoveryCopy(QDir(folder_).filePath(copies().front()).toStdString(),
                                         copied, belongsTo, error),
             error.c_str());
    QCOMPARE(copied.offer, std::optional<quotation::Offer>(offer));

    // As a killed window leaves it: a copy of its own, then a fresh window.
    const QString left = QDir(folder_).filePath(QStringLiteral("left.kvq"));
    QVERIFY(quotation::WriteRecoveryCopy(
        left.toStdString(),
        quotation::SerializeRecoveryCopy(copied, QDateTime::currentDateTime(), belongsTo), error));
    window_->close();
    windows().ProposeRecovery();
    FrmCostList* recovered = windows().windows().front();
    QCOMPARE(recovered->model().offer(), std::optional<quotation::Offer>(offer));
    QVERIFY((recovered->model().HasFile() && recovered->model().Modified()));
  }

  void copies_are_offered_newest_first_and_a_discarded_one_goes() {
    const QString older = leaveCopy(QStringLiteral("a.kvq"), {{Field::TxtWireType, "older"}});
    const QString newer = leaveCopy(QStringLiteral("b.kvq"), {{Field::TxtWireType, "newer"}});
    QFile f(older);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                          QFileDevice::FileModificationTime));
    f.close();
    windows().windows().front()->recoveryCopy().setQuestion([&] {
      ++asked_;
      return asked_ == 1;  // recover the first offered, discard the second
    });
    windows().ProposeRecovery();
    QCOMPARE(asked_, 2);
    QCOMPARE(windows().windows().size(), std::size_t{1});
    QCOMPARE(firstField(windows().windows().front()), QStringLiteral("newer"));
    QVERIFY(!QFile::exists(older));
    QCOMPARE(copies(), QStringList{QStringLiteral("b.kvq")});  // the window's now
  }

  void a_running_windows_copy_is_not_offered() {
    TypeOver(window_.get(), Field::TxtWireWg, QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    QCOMPARE(leftCopies(), QStringList());
  }

  // The ending decides, in any case; what only contains it, or ends
  // otherwise, is no copy.
  void only_names_with_the_copies_ending_are_copies() {
    for (const char* name : {"a.kvq", "B.KVQ", "c.Kvq"}) {
      leaveCopy(QString::fromLatin1(name), {{Field::TxtWireType, name}});
    }
    for (const char* name : {"d.kvq.bad", "e.kvq~", "kvq", "f.kv", "g.lock"}) {
      QFile other(QDir(folder_).filePath(QString::fromLatin1(name)));
      QVERIFY(other.open(QIODevice::WriteOnly));
    }
    QStringList left = leftCopies();
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("B.KVQ"), QStringLiteral("a.kvq"),
                                QStringLiteral("c.Kvq")}));
  }

  void an_unreadable_copy_is_moved_aside_with_one_note() {
    for (const char* name : {"bad1.kvq", "bad2.kvq"}) {
      QFile f(QDir(folder_).filePath(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("{not json");
    }
    window_->recoveryCopy().ProposeLeftCopies(
        [this](const quotation::Quotation&, const QString&) -> RecoveryCopy& {
          return window_->recoveryCopy();
        });
    QCOMPARE(asked_, 0);
    const QString note = window_.modals().TakeMessage();
    QVERIFY2(note.contains(QStringLiteral("bad1.kvq")) && note.contains(QStringLiteral("bad2.kvq")),
             qPrintable(note));
    QCOMPARE(QDir(folder_).entryList(QDir::Files),
             (QStringList{QStringLiteral("bad1.kvq.bad"), QStringLiteral("bad2.kvq.bad")}));
  }

  // A data folder that cannot be made (a file stands in its path, which
  // stops root too): one note, and the window works on.
  // A copy that the disk cannot take is said, with the reason, and the
  // copy before it stays whole.
  void a_copy_the_disk_refuses_is_said_and_the_one_before_stays() {
    kelvora::testing::FullDisk disk;
    if (!disk.mounted()) QSKIP(disk.why().c_str());
    quotation::Quotation sheet{quotation::StartUpTexts(), std::nullopt};
    QWidget parent;
    RecoveryCopy copy({[&sheet](quotation::Quotation& q) { q = sheet; }, [] { return QString(); },
                       [] { return true; }},
                      &parent, disk.path(QStringLiteral("recovery")));
    copy.WriteNow();
    copy.WaitForWrites();
    const QDir folder(disk.path(QStringLiteral("recovery")));
    const QStringList written = folder.entryList({QStringLiteral("*.kvq")});
    QCOMPARE(written.size(), 1);
    const QString path = folder.filePath(written.front());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    disk.Fill(4096);
    sheet.texts[kelvora::Index(Field::TxtWireType)] = std::string(6000, 'x');
    copy.WriteNow();
    copy.WaitForWrites();
    QTRY_VERIFY(!window_.modals().shown().isEmpty());
    const QString said = window_.modals().TakeMessage();
    QVERIFY2(said.contains(QStringLiteral("恢复副本已关闭")) &&
                 said.contains(QDir::toNativeSeparators(path) +
                               QStringLiteral("：无法保存（磁盘已满）")),
             qPrintable(said));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(folder.entryList({QStringLiteral("*.kvq")}, QDir::Files | QDir::Hidden), written);
    QCOMPARE(folder.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
             QStringList());
  }

  void a_folder_that_takes_no_copy_is_said_once() {
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QWidget parent;
    RecoveryCopy copy({[](quotation::Quotation& q) {
                         q = {quotation::StartUpTexts(), std::nullopt};
                       },
                       [] { return QString(); }, [] { return true; }},
                      &parent, dir_.filePath(QStringLiteral("blocker/recovery")));
    copy.ProposeLeftCopies(
        [&](const quotation::Quotation&, const QString&) -> RecoveryCopy& { return copy; });
    QVERIFY(window_.modals().TakeMessage().contains(QStringLiteral("恢复副本已关闭")));
    copy.Edited();
    copy.WriteNow();
    QCOMPARE(window_.modals().shown().size(), 0);
  }

  // What stands in the folder that the program did not make there is left
  // alone: not read, not offered, not removed, and said in one note.
  void what_is_not_the_programs_own_is_left_alone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a quotation outside") << QStringLiteral("link");
    QTest::newRow("a link to nothing") << QStringLiteral("dangling");
    QTest::newRow("another user's copy") << QStringLiteral("foreign");
  }
  void what_is_not_the_programs_own_is_left_alone() {
    QFETCH(QString, kind);
    const QString outside = writeFile(QStringLiteral("outside.kvq"), Field::TxtWireType, "mine");
    QFile original(outside);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    const QString stranger = QDir(folder_).filePath(QStringLiteral("stranger.kvq"));
    if (kind == QStringLiteral("foreign")) {
#ifdef _WIN32
      QSKIP("owners are not looked at on Windows");
#else
      if (::geteuid() != 0) QSKIP("only root can give a file to another user");
      leaveCopy(QStringLiteral("stranger.kvq"), {{Field::TxtWireType, "theirs"}});
      QVERIFY(::chown(QFile::encodeName(stranger).constData(), 65534, 65534) == 0);
#endif
    } else {
      std::error_code failed;
      std::filesystem::create_symlink(
          (kind == QStringLiteral("link") ? outside : dir_.filePath(QStringLiteral("none.kvq")))
              .toStdWString(),
          stranger.toStdWString(), failed);
      if (failed) QSKIP(qPrintable(QString::fromStdString("no link: " + failed.message())));
    }
    leaveCopy(QStringLiteral("own.kvq"), {{Field::TxtWireType, "own"}});

    const QStringList listed =
        QDir(folder_).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    windows().ProposeRecovery();
    QVERIFY2(asked_ == 1, qPrintable(listed.join(QChar(' '))));  // the program's own copy only
    QCOMPARE(firstField(windows().windows().front()), QStringLiteral("own"));
    const QString note = window_.modals().TakeMessage();
    QVERIFY2(note.contains(QStringLiteral("stranger.kvq")), qPrintable(note));
    QVERIFY(QFileInfo(stranger).isSymLink() || QFileInfo::exists(stranger));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), bytes);
  }

  // A recovery folder that is not the program's own turns recovery off,
  // said once: nothing in it is offered or removed, and no copy is written
  // into it.
  void a_folder_that_is_not_the_programs_own_turns_recovery_off_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a folder of quotations") << QStringLiteral("link");
    QTest::newRow("another user's folder") << QStringLiteral("foreign");
  }
  void a_folder_that_is_not_the_programs_own_turns_recovery_off() {
    QFETCH(QString, kind);
    const QString quotations = dir_.filePath(QStringLiteral("quotations"));
    QVERIFY(QDir().mkpath(quotations));
    const QString kept = QDir(quotations).filePath(QStringLiteral("kept.kvq"));
    QFile::remove(kept);
    QVERIFY(QFile::copy(writeFile(QStringLiteral("kept.kvq"), Field::TxtWireType, "kept"), kept));
    if (kind == QStringLiteral("link")) {
      QVERIFY(QDir(folder_).removeRecursively());
      std::error_code failed;
      std::filesystem::create_directory_symlink(quotations.toStdWString(), folder_.toStdWString(),
                                                failed);
      if (failed) QSKIP(qPrintable(QString::fromStdString("no link: " + failed.message())));
    } else {
#ifdef _WIN32
      QSKIP("owners are not looked at on Windows");
#else
      if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
      leaveCopy(QStringLiteral("kept.kvq"), {{Field::TxtWireType, "kept"}});
      QVERIFY(::chown(QFile::encodeName(folder_).constData(), 65534, 65534) == 0);
#endif
    }
    const QStringList before = QDir(folder_).entryList(QDir::Files);

    windows().ProposeRecovery();
    QCOMPARE(asked_, 0);
    QVERIFY(window_.modals().TakeMessage().contains(QStringLiteral("恢复副本已关闭")));
    FrmCostList* window = windows().windows().front();
    TypeOver(window, Field::TxtWireType, QStringLiteral("typed"));
    window->recoveryCopy().WriteNow();
    window->recoveryCopy().WaitForWrites();
    QCOMPARE(window_.modals().shown().size(), 0);  // said once
    QCOMPARE(QDir(folder_).entryList(QDir::Files), before);
    QVERIFY(QFile::exists(kept));
  }
};

KELVORA_WINDOW_TEST_MAIN(RecoveryCopyTest)
#include "recovery_copy_test.moc"
