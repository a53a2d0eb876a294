// The recovery copy: written while the sheet has unsaved changes, removed
// when it is saved or the window closes, offered back at the next start
// when its window ended without closing.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "quotation/quotation_file.h"
#include "quotation/tests/full_disk.h"
#include "ui/frm_cost_list.h"
#include "ui/quotation_keeper.h"
#include "ui/recovery_copy.h"
#include "ui/tests/window_fixture.h"

using kelvora::Field;
using kelvora::ui::RecoveryCopy;
namespace quotation = kelvora::quotation;

using kelvora::ui::testing::TypeText;

class RecoveryCopyTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;
  QTemporaryDir dir_;
  QString folder_;  // the window's copies
  int asked_ = 0;
  bool recover_ = true;

  QStringList copies() const { return QDir(folder_).entryList({QStringLiteral("*.kvq")}); }
  void type(Field f, const QString& text) {
    QLineEdit* edit = window_->lineEdit(f);
    edit->setFocus();
    edit->selectAll();
    TypeText(edit, text);
  }
  // A copy as a window that was killed leaves it: no lock beside it.
  QString leaveCopy(const QString& name, std::initializer_list<std::pair<Field, std::string>> edits,
                    const QString& file = {}) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    for (const auto& [field, text] : edits) texts[kelvora::Index(field)] = text;
    std::string error;
    const QString path = QDir(folder_).filePath(name);
    if (!quotation::WriteRecoveryCopy(path.toStdString(),
                                      quotation::SerializeRecoveryCopy(
                                          texts, QDateTime::currentDateTime(), file.toStdString()),
                                      error)) {
      qWarning("%s", error.c_str());
    }
    return path;
  }
  QString writeFile(const QString& name, Field f, const std::string& text) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    texts[kelvora::Index(f)] = text;
    std::string error;
    quotation::WriteFile(dir_.filePath(name).toStdString(), texts, error);
    return dir_.filePath(name);
  }
  // What the window shows: every text, mark and panel.
  QStringList shown() const {
    QStringList all;
    for (const auto& info : kelvora::kFields) {
      all << window_->lineEdit(info.field)->text() << window_->fieldWidget(info.field)->toolTip();
    }
    for (int p = 1; p <= kelvora::kPanelCount; ++p) all << window_->panel(p)->text();
    return all;
  }

 private slots:
  void init() {
    QVERIFY(window_.Open());
    folder_ = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
              QStringLiteral("/recovery");
    QDir(folder_).removeRecursively();
    QVERIFY(QDir().mkpath(folder_));
    asked_ = 0;
    recover_ = true;
    window_->recoveryCopy().setQuestion([this] {
      ++asked_;
      return recover_;
    });
    window_->quotationKeeper().setQuestion([] { return QMessageBox::Discard; });
  }
  void cleanup() {
    window_->close();
    QVERIFY2(window_.Close(), "a dialog came up that the test did not expect");
  }

  void an_edit_is_copied_within_the_delay_with_the_file_it_belongs_to() {
    const QString file = writeFile(QStringLiteral("q.kvq"), Field::TxtCoreWg, "3");
    QVERIFY(window_->quotationKeeper().Open(file));
    type(Field::TxtWireWg, QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    window_->recoveryCopy().WaitForWrites();
    quotation::FieldTexts texts;
    std::string belongsTo;
    std::string error;
    QVERIFY(quotation::ReadRecoveryCopy(QDir(folder_).filePath(copies().front()).toStdString(),
                                        texts, belongsTo, error));
    QCOMPARE(texts, quotation::TextsOf(window_->sheet()));
    QCOMPARE(QString::fromStdString(belongsTo), file);
  }

  void saving_or_closing_removes_the_copy() {
    type(Field::TxtWireWg, QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    window_->quotationKeeper().setFileChooser(
        [this](auto, const QString&) { return dir_.filePath(QStringLiteral("saved.kvq")); });
    QVERIFY(window_->quotationKeeper().Save());
    QCOMPARE(copies(), QStringList());

    type(Field::TxtWireWg, QStringLiteral("3"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    window_->close();
    QCOMPARE(copies(), QStringList());
    QCOMPARE(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList());  // no lock left
  }

  void a_sheet_without_unsaved_changes_leaves_no_copy() {
    QVERIFY(
        window_->quotationKeeper().Open(writeFile(QStringLiteral("q.kvq"), Field::TxtCoreWg, "3")));
    window_->recoveryCopy().Edited();
    QTest::qWait(2500);
    QCOMPARE(copies(), QStringList());
  }

  // The recovered sheet is what opening the same texts as a file shows,
  // back with its file and marked as changed.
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
    QVERIFY(quotation::WriteFile(same.toStdString(), texts, error));
    QVERIFY(window_->quotationKeeper().Open(same));
    const QStringList opened = shown();
    QVERIFY(window_->quotationKeeper().Open(file));

    window_->OfferRecovery();
    QCOMPARE(asked_, 1);
    QCOMPARE(shown(), opened);
    QCOMPARE(QString::fromStdString(window_->model().file()), file);
    QVERIFY((window_->model().HasFile() && window_->model().Modified()));
    QCOMPARE(QApplication::focusWidget(), window_->fieldWidget(Field::TxtWireType));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);  // the window's own copy now
    QVERIFY(!copies().contains(QStringLiteral("left.kvq")));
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
    QVERIFY(window_.Close());
    QVERIFY(window_.Open());
    window_->recoveryCopy().setQuestion([] { return true; });
    window_->quotationKeeper().setQuestion([] { return QMessageBox::Discard; });
    window_->OfferRecovery();
    QCOMPARE(window_->model().offer(), std::optional<quotation::Offer>(offer));
    QVERIFY((window_->model().HasFile() && window_->model().Modified()));
  }

  void copies_are_offered_newest_first_and_a_discarded_one_goes() {
    const QString older = leaveCopy(QStringLiteral("a.kvq"), {{Field::TxtWireType, "older"}});
    const QString newer = leaveCopy(QStringLiteral("b.kvq"), {{Field::TxtWireType, "newer"}});
    QFile f(older);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                          QFileDevice::FileModificationTime));
    f.close();
    QStringList seen;
    window_->recoveryCopy().setQuestion([&] {
      seen << window_->lineEdit(Field::TxtWireType)->text();
      return seen.size() == 1;  // recover the first offered, discard the second
    });
    window_->OfferRecovery();
    QCOMPARE(window_->lineEdit(Field::TxtWireType)->text(), QStringLiteral("newer"));
    QCOMPARE(seen.size(), 2);
    QVERIFY(!QFile::exists(older) && !QFile::exists(newer));
  }

  void a_running_windows_copy_is_not_offered() {
    type(Field::TxtWireWg, QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 3000);
    QWidget parent;
    RecoveryCopy other({[] {
                          return quotation::Quotation{quotation::StartUpTexts(), std::nullopt};
                        },
                        [] { return QString(); }, [] { return false; }},
                       &parent, folder_);
    QCOMPARE(other.LeftCopies(), QStringList());
  }

  void an_unreadable_copy_is_moved_aside_with_one_note() {
    for (const char* name : {"bad1.kvq", "bad2.kvq"}) {
      QFile f(QDir(folder_).filePath(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("{not json");
    }
    window_->OfferRecovery();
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
    RecoveryCopy copy({[&sheet] { return sheet; }, [] { return QString(); }, [] { return true; }},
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
    RecoveryCopy copy({[] {
                         return quotation::Quotation{quotation::StartUpTexts(), std::nullopt};
                       },
                       [] { return QString(); }, [] { return true; }},
                      &parent, dir_.filePath(QStringLiteral("blocker/recovery")));
    copy.OfferLeftCopies([](const quotation::Quotation&, const QString&) {});
    QVERIFY(window_.modals().TakeMessage().contains(QStringLiteral("恢复副本已关闭")));
    copy.Edited();
    QTest::qWait(2500);
    QCOMPARE(window_.modals().shown().size(), 0);
  }
};

QTEST_MAIN(RecoveryCopyTest)
#include "recovery_copy_test.moc"
