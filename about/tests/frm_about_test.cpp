/*
 * Drives the real about box through AboutBox with simulated mouse and keyboard input, and finds
 * its parts by object name. Each test gets a fresh box and a fresh watcher for message boxes from
 * init, and cleanup destroys both. The https handler is redirected to one UrlSink for the whole
 * run, so a click on a link adds to a list instead of starting a browser; init empties that list.
 * Tests that send keys rely on show, which waits until the window is active, because focus is only
 * settled then.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "about/frm_about.h"
#include "identity/app_identity.h"
#include "look/tests/modal_watch.h"

using kelvora::about::AboutBox;
using kelvora::about::FrmAbout;

namespace {

// The maker's web address is a build setting.
QString WebAddress() {
  // Data and size are passed separately, so the setting need not end in a zero byte.
  return QString::fromUtf8(kelvora::identity::kWebAddress.data(),
                           static_cast<qsizetype>(kelvora::identity::kWebAddress.size()));
}

// The version line: the build's four-part version, as the version
// information of the Windows programs and the entry in Apps spell it.
QString Version() {
  return QStringLiteral("版本 ") + QStringLiteral(KELVORA_BUILD_VERSION);
}

}  // namespace

// Receives the URLs that the about box opens.
class UrlSink : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

class FrmAboutTest : public QObject {
  Q_OBJECT

  UrlSink sink_;
  std::unique_ptr<AboutBox> box_;
  std::unique_ptr<kelvora::testing::ModalWatch> modals_;

  // Gives null when the window does not become active in time, so a caller that uses the pointer
  // should check it first.
  FrmAbout* show() {
    box_->Show();
    FrmAbout* w = box_->window();
    if (w && !QTest::qWaitForWindowActive(w)) return nullptr;
    return w;
  }
  // Looks in the window that is open now, so after a close and a new Show it finds the new
  // widgets. An unknown name or a wrong type gives null.
  template <class T>
  T* child(const char* name) {
    return box_->window()->findChild<T*>(QString::fromLatin1(name));
  }
  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

 private slots:
  // The slot is looked up by its name at run time, so the text must match UrlSink::open.
  void initTestCase() { QDesktopServices::setUrlHandler("https", &sink_, "open"); }
  void cleanupTestCase() { QDesktopServices::unsetUrlHandler("https"); }
  void init() {
    modals_ = std::make_unique<kelvora::testing::ModalWatch>();
    box_ = std::make_unique<AboutBox>();
    sink_.opened.clear();
  }
  void cleanup() {
    // The box goes first, so the watcher is still there while the window is destroyed.
    box_.reset();
    modals_.reset();
  }

  void load_sets_the_three_texts_from_the_identity() {
    FrmAbout* w = show();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("关于 Kelvora"));
    QCOMPARE(child<QLabel>("lblVersion")->text(), Version());
    QCOMPARE(child<QLabel>("lblTitle")->text(), QStringLiteral("Kelvora"));
    QCOMPARE(child<QLabel>("Label1")->text(),
             QStringLiteral("需要更多详尽的软件服务请登录") + WebAddress());
    // The client area of 5730 by 3555 twips at 15 twips to the pixel.
    QCOMPARE(w->size(), QSize(382, 237));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdOK"));
  }

  void the_etched_rule_is_a_grey_row_over_two_white_ones() {
    FrmAbout* w = show();
    QVERIFY(w);
    auto* rule = w->findChild<QWidget*>(QStringLiteral("Line1"));
    QVERIFY(rule);
    // In twips the rule starts at (90, 2445), which is pixel (6, 163); its width counts both end
    // pixels, 6 and 376.
    QCOMPARE(rule->geometry(), QRect(6, 163, 371, 3));
    // The rule is checked as it is drawn, so a wrong palette or an overlap of the two lines shows
    // up here as well as a wrong position.
    const QImage image = rule->grab().toImage();
    for (int x = 0; x < image.width(); ++x)
      QCOMPARE(image.pixelColor(x, 0), QColor(0x80, 0x80, 0x80));
    // The etched rule: its white line begins one pixel further in than the
    // grey one.
    QVERIFY(image.pixelColor(0, 1) != QColor(Qt::white));
    for (int x = 1; x < image.width(); ++x) {
      QCOMPARE(image.pixelColor(x, 1), QColor(Qt::white));
      QCOMPARE(image.pixelColor(x, 2), QColor(Qt::white));
    }
  }

  void a_second_show_while_open_keeps_one_box() {
    FrmAbout* first = show();
    box_->Show();
    QCOMPARE(box_->window(), first);
    int boxes = 0;
    // Comparing the pointers alone would miss a second box that AboutBox no longer points to, so
    // the visible top-level windows are counted too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<FrmAbout*>(w) && w->isVisible()) ++boxes;
    }
    QCOMPARE(boxes, 1);
  }

  void enter_and_escape_close_it_and_it_loads_again_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Enter on OK") << int(Qt::Key_Return) << "cmdOK";
    QTest::newRow("Esc on OK") << int(Qt::Key_Escape) << "cmdOK";
    QTest::newRow("Enter on the picture") << int(Qt::Key_Return) << "picIcon";
    QTest::newRow("Esc on the picture") << int(Qt::Key_Escape) << "picIcon";
  }
  void enter_and_escape_close_it_and_it_loads_again() {
    QFETCH(int, key);
    QFETCH(QString, focus);
    // The QPointer turns null when the dialog is really deleted; a hidden dialog would leave it
    // set.
    QPointer<FrmAbout> w = show();
    auto* target = w->findChild<QWidget*>(focus);
    target->setFocus();
    // Focus may arrive only after events are processed, and the key has to go to the widget that
    // holds it.
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    QTRY_VERIFY(!w);  // unloaded
    FrmAbout* again = show();
    QVERIFY(again);
    QCOMPARE(child<QLabel>("lblVersion")->text(), Version());
  }

  // The name is recorded before each Tab, so the first entry is the focus the box opens with and
  // the last Tab goes unchecked.
  void tab_order_is_ok_picture_sysinfo() {
    show();
    QStringList order;
    for (int i = 0; i < 3; ++i) {
      order << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QStringList{"cmdOK", "picIcon", "cmdSysInfo"}));
  }

  void links_open_the_web_address_and_other_labels_do_not_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("title") << "lblTitle" << true;
    QTest::newRow("picture") << "picIcon" << true;
    QTest::newRow("web line") << "Label1" << true;
    QTest::newRow("empty lower left") << "lblDisclaimer" << true;
    QTest::newRow("version line") << "lblVersion" << false;
    QTest::newRow("description") << "lblDescription" << false;
  }
  void links_open_the_web_address_and_other_labels_do_not() {
    QFETCH(QString, name);
    QFETCH(bool, opens);
    show();
    click(box_->window()->findChild<QWidget*>(name));
    // Comparing the whole list also catches a click that opens the address twice.
    QCOMPARE(sink_.opened,
             opens ? QList<QUrl>{QUrl(QStringLiteral("https://") + WebAddress())} : QList<QUrl>{});
  }

  void system_information_unavailable_says_so_in_chinese() {
    show();
    // No registry on this platform and no desktop viewer faked in: the
    // message, whatever is installed, once the path has no viewer on it.
    const QByteArray path = qgetenv("PATH");
    // A failed QVERIFY or QCOMPARE returns from the test at once; the guard puts PATH back on that
    // way out too, so later tests see the real one.
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    qputenv("PATH", "/nonexistent");
    // Alt+S, the access key of 系统信息(&S)..., through the window system.
    QTest::keyClick(box_->window()->windowHandle(), Qt::Key_S, Qt::AltModifier);
    // The button clicks itself a moment after its access key.
    QTRY_COMPARE(modals_->shown().size(), 1);
    // The reference points into the watcher's list, which lives until cleanup.
    const kelvora::testing::ShownDialog& message = modals_->shown().first();
    QCOMPARE(message.text, QStringLiteral("此时系统信息不可用"));
    QCOMPARE(message.title, QStringLiteral("Kelvora"));
    QVERIFY(!message.hasIcon);
    QCOMPARE(message.buttons, QStringLiteral("确定"));
  }
};

QTEST_MAIN(FrmAboutTest)
#include "frm_about_test.moc"
