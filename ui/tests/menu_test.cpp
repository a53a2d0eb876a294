/*
 * Triggers the main window's print, about and close commands and checks what they leave behind,
 * along with the page drawing that printing uses. Before each test init() opens the window and
 * hands it a print service that writes numbered PDF files into a temporary folder; cleanup()
 * closes it and fails when an unexpected dialog came up. Tests of failing prints swap in a service
 * with a fixed answer and read the message the window shows. The two drawing tests go round the
 * commands: they call DrawPage on an image and examine its pixels.
 */
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "about/frm_about.h"
#include "ui/frm_cost_list.h"
#include "ui/printing.h"
#include "ui/tests/window_finders.h"
#include "ui/tests/window_fixture.h"
#include "ui/tests/window_test_main.h"

using kelvora::ui::testing::Client;
using kelvora::ui::testing::Command;
using kelvora::ui::testing::EditOf;
using kelvora::ui::testing::FieldBox;

using kelvora::Field;
using kelvora::ui::FrmCostList;

namespace {

// Writes each page as a PDF file of its own, or answers as a failing
// print system would.
class FileService final : public kelvora::ui::PrintService {
 public:
  // The pattern holds a %1 for the job's number. The counter is borrowed, not owned, so it must
  // outlive the last call of Print().
  FileService(QString pattern, int* printed) : pattern_(std::move(pattern)), printed_(printed) {}
  kelvora::ui::PrintResult Print(const QString& jobName,
                                 const kelvora::ui::PageDrawer& draw) override {
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                         QMarginsF(10, 10, 10, 10));
    // The counter goes up before the file is opened: the first job writes page1.pdf, and a job
    // whose file cannot be opened is counted too.
    QFile file(pattern_.arg(++*printed_));
    if (!file.open(QIODevice::WriteOnly)) return {kelvora::ui::PrintResult::Kind::kFailed, {}, {}};
    file.write(kelvora::ui::RenderPdf(jobName, a4, draw));
    // A default-made result reports success.
    return {};
  }

 private:
  QString pattern_;
  int* printed_;
};

// Never calls the drawer and gives every job the same answer, so the window's handling of a
// failure needs no real printer.
class Answering final : public kelvora::ui::PrintService {
 public:
  explicit Answering(kelvora::ui::PrintResult answer) : answer_(std::move(answer)) {}
  kelvora::ui::PrintResult Print(const QString&, const kelvora::ui::PageDrawer&) override {
    return answer_;
  }

 private:
  kelvora::ui::PrintResult answer_;
};

}  // namespace

// Qt Test keeps the values of a data table by their meta type, so both enums must be declared
// before a column can hold them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(kelvora::ui::PrintResult::Kind)

Q_DECLARE_METATYPE(kelvora::Field)

class MenuTest : public QObject {
  Q_OBJECT

  kelvora::ui::testing::WindowUnderTest window_;
  QTemporaryDir dir_;
  int printed_ = 0;

  // Fields first, then panels, in a fixed order, so two snapshots can be compared as a whole.
  QStringList everyText() {
    QStringList texts;
    for (const auto& info : kelvora::kFields) texts << EditOf(&*window_, info.field)->text();
    return texts + kelvora::ui::testing::PanelTexts(*window_.get());
  }
  // Counts page objects in the raw bytes, so they must be written uncompressed and with this
  // spacing. The character after "Page" is part of each pattern because a bare "/Type /Page" would
  // also match the "/Type /Pages" tree node. A file that cannot be read gives -1, which no
  // expected count equals.
  static int PageCount(const QString& pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    return static_cast<int>(data.count("/Type /Page\n") + data.count("/Type /Page\r") +
                            data.count("/Type /Page/") + data.count("/Type /Page "));
  }

 private slots:
  void init() {
    QVERIFY(window_.Open());
    // The folder is shared by all tests, so starting at 0 makes each test write page1.pdf anew.
    printed_ = 0;
    window_->setPrintService(
        std::make_unique<FileService>(dir_.filePath(QStringLiteral("page%1.pdf")), &printed_));
  }
  void cleanup() { QVERIFY2(window_.Close(), "a dialog came up that the test did not expect"); }

  void print_makes_one_page_per_command_and_changes_nothing() {
    auto* usage = EditOf(&*window_, Field::TxtWireWg);
    QVERIFY(window_.Focus(Field::TxtWireWg));
    QTest::keyClicks(usage, QStringLiteral("2"));
    const QStringList before = everyText();

    // Printed twice, so that anything the first job left behind would show in the second.
    Command(&*window_, "P")->trigger();
    Command(&*window_, "P")->trigger();
    QCOMPARE(printed_, 2);
    for (int i = 1; i <= 2; ++i) {
      QCOMPARE(PageCount(dir_.filePath(QStringLiteral("page%1.pdf").arg(i))), 1);
    }
    QCOMPARE(everyText(), before);
    QVERIFY(usage->hasFocus());
  }

  void the_page_shows_no_caret_and_no_focus_frame_data() {
    QTest::addColumn<Field>("field");
    QTest::newRow("a text box") << Field::TxtWireWg;
    QTest::newRow("the currency box") << Field::Combo1;
  }
  void the_page_shows_no_caret_and_no_focus_frame() {
    QFETCH(Field, field);
    // The page, drawn twice as large as the window: the field as it is
    // drawn with the focus in it, and with the focus elsewhere.
    auto page = [this] {
      // 722 by 1010 is twice 361 by 505, the proportions the next test works with, so the drawing
      // fills the image at a scale of 2 with no rest.
      QImage image(722, 1010, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      kelvora::ui::DrawPage(*Client(&*window_), painter, QRectF(0, 0, 722, 1010));
      return image;
    };
    QWidget* widget = FieldBox(&*window_, field);
    // The field's place in the window, doubled like the page: a box at (10, 20) sized 50 by 18 is
    // cut out at (20, 40) sized 100 by 36.
    const QRect box(widget->geometry().topLeft() * 2, widget->size() * 2);
    // Styles may draw the focus frame only after the focus has moved by keyboard. Without this key
    // there might be no frame to leave out, and the test would prove nothing.
    QTest::keyClick(EditOf(&*window_, Field::TxtWireType), Qt::Key_Tab);  // a focus change by key
    QVERIFY(window_.Focus(field, Qt::TabFocusReason));
    // Focus by Tab selects the whole text, and that highlight would differ from the unfocused
    // field for a reason this test is not about.
    EditOf(&*window_, field)->deselect();
    const QImage focused = page().copy(box);
    QVERIFY(window_.Focus(Field::TxtCost, Qt::TabFocusReason));
    QCOMPARE(page().copy(box), focused);
  }

  void the_page_shows_the_window_image_in_its_proportions() {
    // Taller than the window's shape needs, so the width sets the scale and the bottom of the page
    // must stay white.
    QImage page(1000, 2000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    kelvora::ui::DrawPage(*Client(&*window_), painter, QRectF(0, 0, 1000, 2000));
    painter.end();
    // The image fills the width: 1000 wide, 1000 * 505 / 361 high.
    const int height = qRound(1000.0 * 505 / 361);
    // The expected height is 1398.9, rounded to 1399, and dark pixels are tolerated down to row
    // 1401 to allow for rounding at the edge.
    int darkRows = 0;
    for (int y = 0; y < page.height(); ++y) {
      // Every seventh column is enough to find rows with something drawn. A row counts once, at
      // its first dark pixel.
      for (int x = 0; x < page.width(); x += 7) {
        if (qGray(page.pixel(x, y)) < 100) {
          ++darkRows;
          QVERIFY2(y <= height + 2, "drawing below the window's image");
          break;
        }
      }
    }
    QVERIFY(darkRows > 100);  // texts, frames and rules, not a blank page
  }

  void a_print_that_fails_says_why_and_changes_nothing_data() {
    using Kind = kelvora::ui::PrintResult::Kind;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");
    // The answer in the test carries a printer name in every row, but the first two messages do
    // not use it, and only the last adds the detail.
    QTest::newRow("no default printer")
        << Kind::kNoDefaultPrinter << QString() << QStringLiteral("未打印：没有默认打印机。");
    QTest::newRow("service down") << Kind::kServiceDown << QString()
                                  << QStringLiteral("未打印：打印服务没有应答。");
    QTest::newRow("printer refusing jobs")
        << Kind::kRefused << QString() << QStringLiteral("未打印：打印机“办公室”不接受打印任务。");
    QTest::newRow("printer failed")
        << Kind::kFailed << QStringLiteral("Printer is out of paper")
        << QStringLiteral("未打印：打印机“办公室”出错：Printer is out of paper");
  }
  void a_print_that_fails_says_why_and_changes_nothing() {
    QFETCH(kelvora::ui::PrintResult::Kind, kind);
    QFETCH(QString, detail);
    QFETCH(QString, message);
    window_->setPrintService(std::make_unique<Answering>(
        kelvora::ui::PrintResult{kind, QStringLiteral("办公室"), detail}));
    const QStringList before = everyText();
    Command(&*window_, "P")->trigger();
    // The message is recorded as its title, a bar and its text.
    QCOMPARE(window_.modals().TakeMessage(), QStringLiteral("Kelvora|") + message);
    QCOMPARE(everyText(), before);
  }

  void about_opens_one_box_and_both_windows_keep_the_program_running() {
    Command(&*window_, "Ab")->trigger();
    QWidget* box = window_->aboutBox().window();
    QVERIFY(box);
    // The command given again must bring back the same window and not build another.
    Command(&*window_, "Ab")->trigger();
    QCOMPARE(window_->aboutBox().window(), box);
    QCOMPARE(QApplication::topLevelWidgets().count(box), 1);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("关于 Kelvora"));
    // Both windows end the program when the last of them closes.
    QVERIFY(box->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(window_->testAttribute(Qt::WA_QuitOnClose));
    box->close();
  }

  void close_command_closes_the_main_window() {
    // cleanup() still calls Close() afterwards, on a window that is already closed.
    Command(&*window_, "cl")->trigger();
    QVERIFY(!window_->isVisible());
  }
};

KELVORA_WINDOW_TEST_MAIN(MenuTest)
#include "menu_test.moc"
