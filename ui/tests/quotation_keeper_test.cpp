// The quotation keeper on its own: a quotation's model, whose replaced
// quotations are counted, a plain widget for its dialogs, and its file
// dialogs and question replaced.

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "look/tests/modal_watch.h"
#include "quotation/quotation_file.h"
#include "quotation/quotation_model.h"
#include "quotation/tests/full_disk.h"
#include "ui/quotation_keeper.h"
#include "ui/tests/window_test_main.h"

using kelvora::Field;
using kelvora::ui::QuotationKeeper;
namespace quotation = kelvora::quotation;

// Runs a QuotationKeeper against a real model and real files, and checks what opening, leaving and
// saving do to both. init() builds a new model, parent and keeper for each test and replaces the
// dialogs by lambdas that answer from answer_ and reply_. Each replaced quotation is recorded in
// restored_, each suggested path in chosen_ and each unsaved-changes question in asked_. Results
// are read back from the file as well as from the model, and cleanup() fails on a message no test
// has taken.
class QuotationKeeperTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<kelvora::testing::ModalWatch> modals_;
  // Declared before parent_ and so destroyed after it: the keeper, owned by parent_, was given a
  // reference to this model.
  std::unique_ptr<quotation::QuotationModel> model_;
  std::unique_ptr<QWidget> parent_;
  QuotationKeeper* keeper_ = nullptr;  // a child of parent_
  QList<quotation::FieldTexts> restored_;
  QStringList chosen_;  // what each file dialog was offered
  QString answer_;      // what the file dialogs answer
  int asked_ = 0;       // how often the unsaved-changes question came
  QMessageBox::StandardButton reply_ = QMessageBox::Cancel;

  QString path(const QString& name) { return dir_.filePath(name); }
  // Writes a quotation of start-up texts with one field changed. A failed write only warns, since
  // QVERIFY cannot be used in a function that returns a value.
  QString writeFile(const QString& name, Field f, const std::string& text) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    texts[kelvora::Index(f)] = text;
    std::string error;
    if (!quotation::WriteFile(path(name).toStdString(), {texts, std::nullopt}, error))
      qWarning("%s", error.c_str());
    return path(name);
  }
  std::string saved(const QString& file, Field f) {
    quotation::Quotation read;
    std::string error;
    // The reason is returned as the text, so a file that cannot be read fails the comparison and
    // shows why.
    if (!quotation::ReadFile(file.toStdString(), read, error)) return "unreadable: " + error;
    return read.texts[kelvora::Index(f)];
  }

 private slots:
  void init() {
    modals_ = std::make_unique<kelvora::testing::ModalWatch>();
    model_ = std::make_unique<quotation::QuotationModel>();
    parent_ = std::make_unique<QWidget>();
    restored_.clear();
    chosen_.clear();
    answer_.clear();
    asked_ = 0;
    reply_ = QMessageBox::Cancel;
    keeper_ = new QuotationKeeper(*model_, parent_.get());
    // The model is the sender, so the connection ends with it in cleanup() and no test records the
    // replacements of another.
    QObject::connect(model_.get(), &quotation::QuotationModel::replaced,
                     [this] { restored_ << model_->Current().texts; });
    // The kind of dialog is ignored: opening and saving both get answer_, and both add to chosen_.
    keeper_->setFileChooser([this](QuotationKeeper::Choice, const QString& suggested) {
      chosen_ << suggested;
      return answer_;
    });
    keeper_->setQuestion([this] {
      ++asked_;
      return reply_;
    });
  }
  void cleanup() {
    // Deletes the keeper too, before the model it works on; keeper_ dangles from here until the
    // next init().
    parent_.reset();
    model_.reset();
    QVERIFY2(modals_->shown().isEmpty(), "a dialog came up that the test did not expect");
    modals_.reset();
  }

  void open_hands_the_files_texts_to_the_restorer() {
    QVERIFY(keeper_->Open(writeFile(QStringLiteral("q.kvq"), Field::TxtWireType, "QZ-2")));
    // One replacement for one Open(): the texts arrive as a whole, not field by field.
    QCOMPARE(restored_.size(), 1);
    QCOMPARE(restored_.front()[kelvora::Index(Field::TxtWireType)], std::string("QZ-2"));
    QCOMPARE(QString::fromStdString(model_->file()), path(QStringLiteral("q.kvq")));
    // Modified() counts only together with HasFile(): a sheet without a file has nothing to fall
    // behind.
    QVERIFY(!(model_->HasFile() && model_->Modified()));
  }

  void a_refused_file_is_reported_to_the_dialog_parent_and_changes_nothing() {
    model_->SetText(Field::TxtWireWg, "2");
    const QString bad = path(QStringLiteral("bad.kvq"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Well-formed but of version 2, so it is refused for its version and not for its syntax.
    f.write(R"({"format": "kelvora-quotation", "version": 2, "fields": {}})");
    f.close();
    QVERIFY(!keeper_->Open(bad));
    const QString shown = modals_->TakeMessage();
    QVERIFY2(shown.contains(QDir::toNativeSeparators(bad)) &&
                 shown.contains(QStringLiteral("由更新的版本制作")),
             qPrintable(shown));
    QVERIFY(restored_.isEmpty());
    // 2 x 45, the start-up price: the sheet typed before the refusal is still there and still
    // calculated.
    QCOMPARE(model_->sheet().Text(Field::TxtWireCost), std::string("90.00"));
    QVERIFY(QString::fromStdString(model_->file()).isEmpty());
  }

  // What leaving the sheet does, by whether it has a file, whether it
  // changed since, and the user's answer.
  void leaving_the_sheet_data() {
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("mayLeave");
    QTest::addColumn<bool>("savedAfter");
    // The rows that expect no question still carry Cancel, so a question put by mistake would also
    // keep the user from leaving.
    QTest::newRow("never had a file")
        << false << true << int(QMessageBox::Cancel) << false << true << false;
    QTest::newRow("unchanged since opened")
        << true << false << int(QMessageBox::Cancel) << false << true << false;
    QTest::newRow("changed, cancelled")
        << true << true << int(QMessageBox::Cancel) << true << false << false;
    QTest::newRow("changed, discarded")
        << true << true << int(QMessageBox::Discard) << true << true << false;
    QTest::newRow("changed, saved")
        << true << true << int(QMessageBox::Save) << true << true << true;
  }
  void leaving_the_sheet() {
    QFETCH(bool, hasFile);
    QFETCH(bool, changed);
    QFETCH(int, reply);
    QFETCH(bool, asks);
    QFETCH(bool, mayLeave);
    QFETCH(bool, savedAfter);
    // Written even when the sheet never opens it, so that the last check can show that nothing was
    // saved to it.
    const QString file = writeFile(QStringLiteral("a.kvq"), Field::TxtCoreWg, "");
    if (hasFile) QVERIFY(keeper_->Open(file));
    if (changed) model_->SetText(Field::TxtCoreWg, "7");
    reply_ = static_cast<QMessageBox::StandardButton>(reply);
    QCOMPARE(keeper_->MayLeaveSheet(), mayLeave);
    QCOMPARE(asked_, asks ? 1 : 0);
    // Only the Save row puts the 7 into the file; in the others it keeps the empty text it was
    // written with.
    QCOMPARE(saved(file, Field::TxtCoreWg), std::string(savedAfter ? "7" : ""));
  }

  // A file that someone else changed since the sheet read it is not
  // overwritten unasked; an unchanged or a deleted one is written at once.
  void a_file_changed_by_someone_else_is_not_overwritten_unasked_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<std::string>("fileHolds");  // TxtWireType
    QTest::addColumn<bool>("savedAs");
    using C = QuotationKeeper::Changed;
    // Cancel is the answer where no question is due: if one came after all, the file would not
    // hold "ours".
    QTest::newRow("unchanged") << "" << int(C::kCancel) << false << std::string("ours") << false;
    QTest::newRow("deleted: written again")
        << "delete" << int(C::kCancel) << false << std::string("ours") << false;
    QTest::newRow("changed, overwritten")
        << "change" << int(C::kOverwrite) << true << std::string("ours") << false;
    QTest::newRow("changed, saved elsewhere")
        << "change" << int(C::kSaveAs) << true << std::string("theirs") << true;
    QTest::newRow("changed, cancelled")
        << "change" << int(C::kCancel) << true << std::string("theirs") << false;
  }
  void a_file_changed_by_someone_else_is_not_overwritten_unasked() {
    QFETCH(QString, meanwhile);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    QFETCH(std::string, fileHolds);
    QFETCH(bool, savedAs);
    int askedChanged = 0;
    // Captures locals of this function by reference, so the keeper must not put this question
    // after the test returns.
    keeper_->setChangedQuestion([&] {
      ++askedChanged;
      return static_cast<QuotationKeeper::Changed>(answer);
    });
    const QString file = writeFile(QStringLiteral("q.kvq"), Field::TxtWireType, "");
    QVERIFY(keeper_->Open(file));
    model_->SetText(Field::TxtWireType, "ours");
    if (meanwhile == QStringLiteral("change")) {
      // Comes between the keeper's reading of the file and its Save(), as another program's write
      // would.
      writeFile(QStringLiteral("q.kvq"), Field::TxtWireType, "theirs");
    } else if (meanwhile == QStringLiteral("delete")) {
      QVERIFY(QFile::remove(file));
    }
    answer_ = path(QStringLiteral("elsewhere.kvq"));
    // The folder is shared by all rows, so the file left by "saved elsewhere" would otherwise be
    // found by the "cancelled" row after it.
    QFile::remove(answer_);
    keeper_->Save();
    QCOMPARE(askedChanged, asks ? 1 : 0);
    QCOMPARE(saved(file, Field::TxtWireType), fileHolds);
    QCOMPARE(QFile::exists(answer_), savedAs);
    // The change stays unsaved only if it reached neither file, which is the cancelled row: q.kvq
    // holds "theirs" and nothing was saved elsewhere.
    QCOMPARE((model_->HasFile() && model_->Modified()), fileHolds == "theirs" && !savedAs);
  }

  // A save onto a full disk writes the file whole, or is reported with the
  // system's reason while the file stays as it was and the sheet unsaved.
  void a_save_on_a_full_disk_is_whole_or_reported_data() {
    QTest::addColumn<int>("length");  // of the text typed
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("fits");
    // Each typed character takes one byte, so 6,000 cannot fit into 4,096 bytes nor 20,000 into
    // 16,384, while 6,000 fit into 16,384 with room for the other fields.
    QTest::newRow("a small change, no room") << 1 << qint64{0} << false;
    QTest::newRow("6,000 characters, 4 KiB left") << 6000 << qint64{4096} << false;
    QTest::newRow("20,000 characters, 16 KiB left") << 20000 << qint64{16384} << false;
    QTest::newRow("6,000 characters, room enough") << 6000 << qint64{16384} << true;
  }
  void a_save_on_a_full_disk_is_whole_or_reported() {
    QFETCH(int, length);
    QFETCH(qint64, left);
    QFETCH(bool, fits);
    kelvora::testing::FullDisk disk;
    // Where no small disk can be mounted the row is skipped with the reason, not failed.
    if (!disk.mounted()) QSKIP(disk.why().c_str());
    const QString file = disk.path(QStringLiteral("q.kvq"));
    std::string error;
    QVERIFY(
        quotation::WriteFile(file.toStdString(), {quotation::StartUpTexts(), std::nullopt}, error));
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    // The exact bytes are kept, as a failed save must leave the file identical and not merely
    // readable.
    const QByteArray before = read.readAll();
    read.close();
    QVERIFY(keeper_->Open(file));
    // Filled only after the file was written and opened, so that the save alone meets the lack of
    // room.
    disk.Fill(left);
    const std::string typed(static_cast<std::size_t>(length), 'x');
    model_->SetText(Field::TxtWireType, typed);
    QCOMPARE(keeper_->Save(), fits);
    if (fits) {
      QCOMPARE(saved(file, Field::TxtWireType), typed);
      QVERIFY(!(model_->HasFile() && model_->Modified()));
    } else {
      const QString shown = modals_->TakeMessage();
      QVERIFY2(
          shown.contains(QDir::toNativeSeparators(file) + QStringLiteral("：无法保存（磁盘已满）")),
          qPrintable(shown));
      QVERIFY((model_->HasFile() && model_->Modified()));
      QVERIFY(read.open(QIODevice::ReadOnly));
      QCOMPARE(read.readAll(), before);
    }
    // Holds for every row: neither a whole nor a failed save may leave a temporary file behind,
    // hidden ones included. The names come sorted, hence filler first.
    QCOMPARE(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("filler"), QStringLiteral("q.kvq")}));
  }

  void opening_another_file_asks_first_and_a_cancel_keeps_the_sheet() {
    QVERIFY(keeper_->Open(writeFile(QStringLiteral("a.kvq"), Field::TxtCoreWg, "")));
    model_->SetText(Field::TxtWireWg, "2");
    answer_ = writeFile(QStringLiteral("b.kvq"), Field::TxtCoreWg, "7");
    QVERIFY(!keeper_->OpenChosen());
    QCOMPARE(asked_, 1);
    // The one replacement is that of a.kvq; the cancelled opening added none.
    QCOMPARE(restored_.size(), 1);
    QCOMPARE(model_->sheet().Text(Field::TxtWireWg), std::string("2"));
    // The dialog came although the answer was Cancel: the file is picked first, and the question
    // is put after it.
    QCOMPARE(chosen_, QStringList{path(QStringLiteral("a.kvq"))});  // starts at the sheet's file
    // The same choice again, now giving up the typed weight: the 7 from b.kvq arrives and the
    // sheet belongs to that file.
    reply_ = QMessageBox::Discard;
    QVERIFY(keeper_->OpenChosen());
    QCOMPARE(model_->sheet().Text(Field::TxtCoreWg), std::string("7"));
    QCOMPARE(QString::fromStdString(model_->file()), answer_);
  }
};

KELVORA_WINDOW_TEST_MAIN(QuotationKeeperTest)
#include "quotation_keeper_test.moc"
