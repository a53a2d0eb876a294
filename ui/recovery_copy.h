#pragma once

// The recovery copy of the main window's sheet: what a crash would
// otherwise lose. While the sheet has unsaved changes, a copy of it (a
// quotation document that also names the sheet's file) is written into the
// program's data folder no later than kDelay after an edit, on a thread of
// its own, never on the keystroke's path. Saving the sheet or closing the
// window normally removes it. Each window holds a lock beside its copy, so
// a copy whose lock nobody holds was left by a window that ended without
// closing: the next start offers it back.

#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "quotation/quotation_file.h"

class QWidget;

namespace kelvora::ui {

class RecoveryCopy : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDelay{2000};

  // What the copy needs of the sheet.
  struct Sheet {
    std::function<quotation::Quotation()> quotation;  // its texts and its offer
    std::function<QString()> file;                    // the quotation file it belongs to, or empty
    std::function<bool()> unsaved;  // it differs from what its file (or a new sheet) holds
  };

  // Copies in `folder` (empty: the program's data folder, looked up when
  // first needed); a child of `dialogParent`, where its questions and notes
  // appear.
  RecoveryCopy(Sheet sheet, QWidget* dialogParent, QString folder = {});
  ~RecoveryCopy() override;

  // The sheet changed: a copy is written within kDelay, or removed when
  // nothing is unsaved any more.
  void Edited();
  // The sheet was saved, or the window closes normally: the copy goes.
  void Discard();

  // The copies left by windows that are no longer running, newest first.
  QStringList LeftCopies();

  // Offers each left copy, newest first, with the question "要恢复它吗？"
  // (恢复, the default, or 放弃). A copy that is recovered is handed to
  // `recover` (its texts and offer, and the file it belonged to) and removed; a
  // discarded one is removed; one that cannot be read is moved aside
  // (NAME.bad) with one note for all of them. A folder where no copy can
  // be written is said once.
  using Recover = std::function<void(const quotation::Quotation&, const QString& file)>;
  void OfferLeftCopies(const Recover& recover);

  // The question, which tests replace: true for 恢复.
  using Question = std::function<bool()>;
  void setQuestion(Question question) { ask_ = std::move(question); }

  // What the timer does once the delay has passed: the copy is handed to
  // the writer's thread (or removed, if nothing is unsaved any more).
  void WriteNow();
  // Waits for the copy being written, if any.
  void WaitForWrites();

 private:
  void SayOffOnce(const QString& why);
  const QString& Folder();
  QString CopyPath();

  Sheet sheet_;
  QWidget* dialogParent_;
  QString folder_;
  QString id_;
  std::unique_ptr<QLockFile> lock_;  // taken at the first copy
  QTimer due_;
  // The copy being written, one at a time, each on a thread of its own.
  // (Qt's thread pool would do, but under Wine a program whose pool has run
  // a task does not end.)
  std::unique_ptr<QThread> writer_;
  bool off_ = false;  // recovery is off: the folder takes no copy
  Question ask_;
};

}  // namespace kelvora::ui
