/*
 * Both functions build their box on the stack and block in exec until it closes. ShowMessage
 * installs the translator first, since its OK button carries the toolkit's own text; the buttons
 * of Ask carry the caller's.
 */
#include "look/message_box.h"

#include <QPushButton>

#include "identity/app_identity.h"
#include "identity/toolkit_language.h"

namespace kelvora::look {

int Ask(QWidget* parent, const QString& question, const QStringList& answers, int enter,
        int escape) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(identity::kTitle), question,
                  QMessageBox::NoButton, parent);
  QList<QAbstractButton*> buttons;
  for (const QString& answer : answers) buttons << box.addButton(answer, QMessageBox::ActionRole);
  box.setDefaultButton(static_cast<QPushButton*>(buttons.value(enter)));
  box.setEscapeButton(buttons.value(escape));
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  // A box closed with none of the answers pressed gives -1 here, which becomes `escape`.
  const auto pressed = static_cast<int>(buttons.indexOf(box.clickedButton()));
  return pressed < 0 ? escape : pressed;
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  identity::EnsureToolkitTranslations();
  QMessageBox box(icon, QString::fromUtf8(identity::kTitle), text, QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace kelvora::look
