#include "resources/message_box.h"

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
  loaded = true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  EnsureToolkitTranslations();
  QMessageBox box(icon, QString::fromUtf8(identity::kTitle), text, QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace kelvora::look
