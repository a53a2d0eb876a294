/*
 * Drives the window's save, Save As, open, drop and close commands and checks the files, titles,
 * texts and prompts that result. init() opens the window and gives its keeper a file chooser and a
 * question that answer from answer_ and reply_ and record into chosen_ and asked_, so a test sets
 * the answers before the key or close that prompts. writeFile() puts quotations to open into dir_,
 * and cleanup() closes the window and fails on an unexpected dialog. One test runs the command
 * line in the same process and compares its JSON with the window.
 */
#include <QAction>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <memory>
#include <sstream>

#include "identity/app_identity.h"
#include "quotation/quotation_file.h"
#include "quotation/tests/full_disk.h"
#include "quote/quote_tool.h"
#include "ui/frm_cost_list.h"
#include "ui/quotation_keeper.h"
#include "ui/recovery_copy.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::FieldBox;
using kelvora::ui::testing::Panel;

using kelvora::Field;
using kelvora::ui::FrmCostList;
using kelvora::ui::QuotationKeeper;
namespace quotation = kelvora::quotation;

using kelvora::ui::testing::TypeOver;

class FileCommandsTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;
  // Lives as long as the test object, so files that one test writes are still there in the next; a
  // test that depends on a file's content writes it first.
  QTemporaryDir dir_;
  QStringList chosen_;  // what each file dialog was offered
  QString answer_;      // what the file dialogs answer
  int asked_ = 0;       // how often the unsaved-changes question came
  // init() leaves this alone, and cleanup() sets it to Discard, so Cancel holds only until the
  // first cleanup. A test that depends on the reply sets it just before closing.
  QMessageBox::StandardButton reply_ = QMessageBox::Cancel;

  QuotationKeeper& keeper() { return window_->quotationKeeper(); }
  QString path(const QString& name) { return dir_.filePath(name); }
  // Pastes text over a field's whole text: one edit, as one --set is.
  void paste(Field f, const QString& text) {
    QLineEdit* edit = EditOf(&*window_, f);
    edit->setFocus();
    edit->selectAll();
    // Pasting over the selection makes one change. Typing 1e308 would pass through 1, 1e and 1e3,
    // each a change of its own.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  QString text(Field f) { return EditOf(&*window_, f)->text(); }
  // Fields not named in `edits` keep their start-up texts, so an empty list writes an untouched
  // sheet. A failed write only warns and the path is still returned; the failure then shows where
  // the test opens the file.
  QString writeFile(const QString& name,
                    std::initializer_list<std::pair<Field, std::string>> edits) {
    quotation::FieldTexts texts = quotation::StartUpTexts();
    for (const auto& [field, t] : edits) texts[kelvora::Index(field)] = t;
    std::string error;
    const bool written =
        quotation::WriteFile(path(name).toStdString(), {texts, std::nullopt}, error);
    if (!written) qWarning("%s", error.c_str());
    return path(name);
  }

 private slots:
  void init() {
    QVERIFY(window_.Open());
    chosen_.clear();
    answer_.clear();
    asked_ = 0;
    // An empty answer stands for a cancelled dialog. The kind of choice is ignored, so opening and
    // saving both get answer_.
    keeper().setFileChooser([this](QuotationKeeper::Choice, const QString& suggested) {
      chosen_ << suggested;
      return answer_;
    });
    keeper().setQuestion([this] {
      ++asked_;
      return reply_;
    });
  }
  void cleanup() {
    // A test may leave a changed sheet that has a file, and closing that asks the question. Cancel
    // would keep the window open, so the reply has to be Discard before Close().
    reply_ = QMessageBox::Discard;
    QVERIFY2(window_.Close(), "a dialog came up that the test did not expect");
  }

  void save_asks_for_a_file_once_then_keeps_to_it() {
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("2"));
    answer_ = path(QStringLiteral("first.kvq"));
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    const QString suggested = QStringLiteral("报价单-%1.kvq")
                                  .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QCOMPARE(chosen_,
             QStringList{QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                             .filePath(suggested)});
    QCOMPARE(QString::fromStdString(window_->model().file()), answer_);

    // 3 at the start-up price of 45 costs 135.00. Reading that from the file shows that the second
    // save wrote the new sheet, while chosen_ staying at one entry shows that it did not ask
    // again.
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("3"));
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(chosen_.size(), 1);
    quotation::Quotation saved;
    std::string error;
    QVERIFY(quotation::ReadFile(answer_.toStdString(), saved, error));
    QCOMPARE(QString::fromUtf8(saved.texts[kelvora::Index(Field::TxtWireCost)]),
             QStringLiteral("135.00"));

    // Save As asks although the sheet has a file, offers that file's path as the suggestion, and
    // moves the sheet to the new path.
    answer_ = path(QStringLiteral("second.kvq"));
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(chosen_.size(), 2);
    QCOMPARE(chosen_.last(), path(QStringLiteral("first.kvq")));
    QCOMPARE(QString::fromStdString(window_->model().file()), answer_);
    QVERIFY(QFile::exists(answer_));

    const QString second = answer_;
    answer_.clear();  // Save As cancelled: still the file it had
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(chosen_.size(), 3);
    QCOMPARE(QString::fromStdString(window_->model().file()), second);
  }

  // Ctrl+S onto a full disk: the message says why, the sheet stays unsaved,
  // the file and the recovery copy stay as they were.
  void a_save_the_disk_refuses_is_said_and_the_sheet_stays_unsaved() {
    kelvora::testing::FullDisk disk;
    if (!disk.mounted()) QSKIP(disk.why().c_str());
    const QString file = disk.path(QStringLiteral("q.kvq"));
    std::string error;
    QVERIFY(
        quotation::WriteFile(file.toStdString(), {quotation::StartUpTexts(), std::nullopt}, error));
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray before = read.readAll();
    read.close();
    QVERIFY(keeper().Open(file));
    // The disk is filled only after the file has been written, read into `before` and opened, as
    // those steps need it working.
    disk.Fill(4096);
    const QString copies = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                           QStringLiteral("/recovery");
    QDir(copies).removeRecursively();  // what the windows of other tests left
    // The text alone takes 6000 bytes, more than the 4096 passed to Fill(), and it leaves the
    // sheet different from its file.
    paste(Field::TxtWireType, QString(6000, QChar('x')));
    // The recovery copy goes to the local application data folder, not to the full disk. It has to
    // be complete before the folder is listed, hence the wait.
    window_->recoveryCopy().WriteNow();
    window_->recoveryCopy().WaitForWrites();
    const QStringList copy = QDir(copies).entryList({QStringLiteral("*.kvq")}, QDir::Files);
    QCOMPARE(copy.size(), 1);

    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    // The refusal comes as a message box, which is expected here and so is taken before cleanup()
    // looks for stray dialogs.
    const QString shown = window_.modals().TakeMessage();
    QVERIFY2(
        shown.contains(QDir::toNativeSeparators(file) + QStringLiteral("：无法保存（磁盘已满）")),
        qPrintable(shown));
    QVERIFY(window_->windowHandle()->title().startsWith(QStringLiteral("q.kvq* - ")));
    QVERIFY(window_->model().HasFile() && window_->model().Modified());
    // The bytes and the list of copies were both taken before the save, so a file cut short or a
    // copy removed by the failed save shows up in these comparisons.
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), before);
    QCOMPARE(QDir(copies).entryList({QStringLiteral("*.kvq")}, QDir::Files), copy);
    quotation::Quotation kept;
    std::string belongsTo;
    QVERIFY(quotation::ReadRecoveryCopy(QDir(copies).filePath(copy.front()).toStdString(), kept,
                                        belongsTo, error));
    QCOMPARE(kept.texts[kelvora::Index(Field::TxtWireType)], std::string(6000, 'x'));
    reply_ = QMessageBox::Discard;
  }

  void the_file_commands_are_actions_of_the_window_beside_the_menu_bar() {
    QStringList keys;
    for (const char* name : {"save", "saveAs", "open"}) {
      auto* action = window_->findChild<QAction*>(QString::fromLatin1(name));
      // Being a child of the window is not enough: Qt fires an action's shortcut only once the
      // action is added to a widget, so membership in actions() is checked too.
      QVERIFY2(action && window_->actions().contains(action), name);
      keys << action->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(keys, (QStringList{QStringLiteral("Ctrl+S"), QStringLiteral("Ctrl+Shift+S"),
                                QStringLiteral("Ctrl+O")}));
    // The menu bar keeps its three entries; the file commands work by shortcut and add none of
    // their own.
    QCOMPARE(window_->menuBar()->actions().size(), 3);
  }

  // The title shown names the sheet's file, and marks it while it has
  // unsaved changes.
  void the_title_names_the_file_and_marks_unsaved_changes() {
    // Reads the native window's title, which is what the user sees. QWidget::windowTitle() would
    // return a [*] placeholder unexpanded instead of showing or hiding the asterisk.
    auto shown = [this] { return window_->windowHandle()->title(); };
    const QString app = QString::fromUtf8(kelvora::identity::kWindowTitle);
    QCOMPARE(shown(), app);
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("2"));
    QCOMPARE(shown(), app);  // a new sheet has no file to name

    answer_ = path(QStringLiteral("报价 单.kvq"));
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shown(), QStringLiteral("报价 单.kvq - ") + app);
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("3"));
    QCOMPARE(shown(), QStringLiteral("报价 单.kvq* - ") + app);
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("2"));  // back to what the file holds
    QCOMPARE(shown(), QStringLiteral("报价 单.kvq - ") + app);
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("4"));
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shown(), QStringLiteral("报价 单.kvq - ") + app);

    QVERIFY(keeper().Open(writeFile(QStringLiteral("other.kvq"), {})));
    QCOMPARE(shown(), QStringLiteral("other.kvq - ") + app);
    QCOMPARE(window_->windowFilePath(), path(QStringLiteral("other.kvq")));
  }

  void open_restores_the_texts_exactly_and_refreshes_the_status_bar() {
    // A mark from before goes when the quotation is restored.
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("1e308"));
    // 1e308 times 1e308 is beyond the range of a double, so the cost step fails and leaves its
    // reason as the field's tool tip.
    TypeOver(&*window_, Field::TxtWirePrice, QStringLiteral("1e308"));
    QVERIFY(!EditOf(&*window_, Field::TxtWireCost)->toolTip().isEmpty());

    // These texts disagree with what the steps would calculate: 2 at 45 would cost 90.00, yet the
    // file holds no wire cost, a total of 999.99 and a home quotation with a comma. A
    // recalculation on opening would change them.
    answer_ = writeFile(QStringLiteral("kept.kvq"), {{Field::TxtWireType, "QZ-2 漆包线"},
                                                     {Field::TxtWireWg, "2"},
                                                     {Field::TxtCost, "999.99"},
                                                     {Field::TxtRMBCost, "1,234"}});
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(text(Field::TxtWireType), QStringLiteral("QZ-2 漆包线"));
    QCOMPARE(text(Field::TxtWireCost), QString());  // no step runs on a restored text
    QCOMPARE(text(Field::TxtCost), QStringLiteral("999.99"));
    QCOMPARE(text(Field::TxtRMBCost), QStringLiteral("1,234"));
    // The panels are not restored as texts but formed from the fields: the usage 2 shows as 2.00kg
    // and the total takes its yuan sign.
    QCOMPARE(Panel(&*window_, 1)->text(), QStringLiteral("2.00kg"));
    QCOMPARE(Panel(&*window_, 4)->text(), QStringLiteral("￥999.99"));
    QVERIFY(EditOf(&*window_, Field::TxtWireCost)->toolTip().isEmpty());
    QCOMPARE(QApplication::focusWidget(), FieldBox(&*window_, Field::TxtWireType));
    QVERIFY(!(window_->model().HasFile() && window_->model().Modified()));
  }

  void only_a_sheet_with_a_file_asks_before_closing() {
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("2"));
    window_->close();
    QCOMPARE(asked_, 0);
    QVERIFY(!window_->isVisible());

    // Shows the same window again rather than a new one, so the chooser and question set in init()
    // still apply and asked_ keeps counting.
    window_->Open();
    QVERIFY(keeper().Open(writeFile(QStringLiteral("q.kvq"), {})));
    window_->close();
    QCOMPARE(asked_, 0);  // nothing changed since it was opened

    window_->Open();
    TypeOver(&*window_, Field::TxtWireWg, QStringLiteral("2"));
    // Cancel has to leave the window open with its change intact, because the next close relies on
    // being asked about it again.
    reply_ = QMessageBox::Cancel;
    window_->close();
    QCOMPARE(asked_, 1);
    QVERIFY(window_->isVisible());

    // answer_ is still empty here, so this save succeeds only because the sheet already has a file
    // and needs no chooser.
    reply_ = QMessageBox::Save;
    window_->close();
    QCOMPARE(asked_, 2);
    QVERIFY(!window_->isVisible());
    QVERIFY(!(window_->model().HasFile() && window_->model().Modified()));
  }

  void a_dropped_quotation_opens() {
    const QString file = writeFile(QStringLiteral("dropped.kvq"), {{Field::TxtWireType, "拖入"}});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    // A line edit accepts dropped plain text by itself. Carrying the path as text beside the URL
    // shows that the drop opens the file instead of inserting the path.
    mime.setText(file);
    QLineEdit* target = EditOf(&*window_, Field::TxtCoreType);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The wait lets the opening finish after the drop event has returned.
    QTRY_COMPARE(text(Field::TxtWireType), QStringLiteral("拖入"));
    QCOMPARE(text(Field::TxtCoreType), QString());  // the path is not typed into the field
    QCOMPARE(QString::fromStdString(window_->model().file()), file);
  }

  // The window and kelvora-quote take the same file and the same edits to
  // the same 39 texts and six panels.
  void the_window_and_the_command_line_agree() {
    const QString file =
        writeFile(QStringLiteral("same.kvq"),
                  {{Field::TxtCoreWg, "3.5"}, {Field::TxtMlv, "40"}, {Field::TxtCost, "12"}});
    // The edits cover a full-width digit, a summary field, the currency and an overflow: 1e308 in
    // both price and usage makes the product fail. Both sides get them in this order, on top of
    // the file's texts.
    const std::pair<Field, QString> edits[] = {{Field::TxtWireWg, QStringLiteral("２.25")},
                                               {Field::TxtSLv, QStringLiteral("13")},
                                               {Field::Combo1, QStringLiteral("欧元")},
                                               {Field::TxtBsPrice, QStringLiteral("1e308")},
                                               {Field::TxtBsWg, QStringLiteral("1e308")}};
    QVERIFY(keeper().Open(file));
    QStringList args{QStringLiteral("kelvora-quote"), QStringLiteral("--format"),
                     QStringLiteral("json")};
    for (const auto& [field, t] : edits) {
      paste(field, t);
      args << QStringLiteral("--set")
           << QString::fromUtf8(kelvora::FieldName(field)) + QChar('=') + t;
    }
    args << file;
    std::istringstream in;
    std::ostringstream out, err;
    // A calculation that fails is not a failed run: the overflow is reported under "errors" in the
    // JSON and the exit code is still 0.
    QCOMPARE(kelvora::quote::RunQuote(args, in, out, err), 0);
    const QJsonObject sheet =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    const QJsonObject fields = sheet.value(QStringLiteral("fields")).toObject();
    for (const auto& info : kelvora::kFields) {
      QCOMPARE(fields.value(QString::fromUtf8(info.name)).toString(), text(info.field));
    }
    const QJsonArray panels = sheet.value(QStringLiteral("panels")).toArray();
    // Panel() counts from 1 and the JSON array from 0.
    for (int p = 1; p <= kelvora::kWrittenPanels; ++p)
      QCOMPARE(panels.at(p - 1).toString(), Panel(&*window_, p)->text());
    // The overflow must be the command line's only error, and the window must mark the same field.
    QCOMPARE(sheet.value(QStringLiteral("errors")).toObject().keys(),
             QStringList{QStringLiteral("TxtBsCost")});
    QVERIFY(!EditOf(&*window_, Field::TxtBsCost)->toolTip().isEmpty());
  }
};

KELVORA_WINDOW_TEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
