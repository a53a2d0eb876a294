#pragma once

// The modal-dialog watchdog of the window tests. Made in init(), it answers
// every modal dialog that comes up while the test runs, so that none can
// block it: a message box is accepted, any other dialog rejected, and what
// each showed is kept for the test to compare.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <utility>

namespace kelvora::testing {

struct ShownDialog {
  QString title;
  QString text;     // a message box's text; empty for other dialogs
  QString buttons;  // the texts of a message box's buttons, joined by '|'
  bool hasIcon = false;
};

class ModalWatch : public QObject {
 public:
  ModalWatch() {
    connect(&timer_, &QTimer::timeout, this, &ModalWatch::Answer);
    timer_.start(5);
  }

  // The dialogs answered so far, oldest first.
  const QList<ShownDialog>& shown() const { return shown_; }
  // The one message box answered since the last call ("title|text"), or
  // an empty text when there was none or more than one.
  QString TakeMessage() {
    const QList<ShownDialog> all = std::exchange(shown_, {});
    return all.size() == 1 ? all.first().title + QChar('|') + all.first().text : QString();
  }

 private:
  void Answer() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    ShownDialog seen{dialog->windowTitle(), {}, {}, false};
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      seen.text = box->text();
      seen.hasIcon = box->icon() != QMessageBox::NoIcon;
      QStringList buttons;
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      seen.buttons = buttons.join(QChar('|'));
      shown_ << seen;
      box->accept();
    } else {
      shown_ << seen;
      dialog->reject();
    }
  }

  QTimer timer_;
  QList<ShownDialog> shown_;
};

}  // namespace kelvora::testing
