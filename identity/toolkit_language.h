#pragma once

// The program speaks Simplified Chinese, and so do the toolkit's own texts
// it shows: the buttons and dialogs of the windows, the help and usage
// errors of kelvora-quote.

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace kelvora::identity {

// Loads Qt's own Simplified Chinese texts into the running application,
// once; a Qt without them keeps its English. The translator lives as long
// as the application.
inline void EnsureToolkitTranslations() {
  static bool loaded = false;
  if (loaded || !QCoreApplication::instance()) return;
  loaded = true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The file by the name Qt gives it first: the search by the language
  // tries a dozen names, and every kelvora-quote run pays for it.
  if (translator->load(QStringLiteral("qtbase_zh_CN.qm"), folder) ||
      translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), folder)) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace kelvora::identity
