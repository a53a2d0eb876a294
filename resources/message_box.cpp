/*
 * Puts questions and notices to the user in modal boxes and waits for them to close. ShowMessage
 * loads Qt's Chinese texts first, as its OK button is Qt's own; Ask labels its buttons itself and
 * returns the pressed one's index.
 */
#include "resources/message_box.h"

#include <QPushButton>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "resources/app_identity.h"
#include "resources/appearance.h"

namespace kelvora::look {

void EnsureToolkitTranslations() {
  static bool loaded = false;
  if (loaded) return;
  // Set before loading, so a failed load is not tried again.
  loaded = true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

int Ask(QWidget* parent, const QString& question, const QStringList& answers, int enter,
        int escape) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(identity::kTitle), question,
                  QMessageBox::NoButton, parent);
  QList<QAbstractButton*> buttons;
  for (const QString& answer : answers) buttons << box.addButton(answer, QMessageBox::ActionRole);
  // An index outside the list gives a null button.
  box.setDefaultButton(static_cast<QPushButton*>(buttons.value(enter)));
  box.setEscapeButton(buttons.value(escape));
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  // Any result that is none of the answers counts as `escape`.
  const auto pressed = static_cast<int>(buttons.indexOf(box.clickedButton()));
  return pressed < 0 ? escape : pressed;
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  EnsureToolkitTranslations();
  QMessageBox box(icon, QString::fromUtf8(identity::kTitle), text, QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace kelvora::look
