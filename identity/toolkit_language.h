#pragma once

// The program speaks Simplified Chinese, and so do the toolkit's own texts
// it shows: the buttons and dialogs of the windows, the help and usage
// errors of kelvora-quote, the reasons it gives (a file that is no JSON).

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <mutex>

namespace kelvora::identity {

// Qt's own Simplified Chinese texts, read from their file when the toolkit
// first asks for one of its texts, on whichever thread: a kelvora-quote run
// that has nothing of the toolkit's to say never reads them.
class ToolkitTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;

  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    std::call_once(read_, [this] {
      const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
      // The file by the name Qt gives it first: the search by the language
      // tries a dozen names. A Qt without them keeps its English.
      if (!texts_.load(QStringLiteral("qtbase_zh_CN.qm"), folder)) {
        (void)texts_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder);
      }
    });
    return texts_.translate(context, sourceText, disambiguation, n);
  }

 private:
  mutable std::once_flag read_;
  mutable QTranslator texts_;
};

// Gives the running application Qt's own Simplified Chinese texts, once;
// the translator lives as long as the application.
inline void EnsureToolkitTranslations() {
  static bool installed = false;
  if (installed || !QCoreApplication::instance()) return;
  installed = true;
  QCoreApplication::installTranslator(new ToolkitTranslator(QCoreApplication::instance()));
}

}  // namespace kelvora::identity
