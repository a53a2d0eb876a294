#pragma once

// The recovery copy of a main window's sheet: what a crash would otherwise
// lose. While the sheet has unsaved changes, a copy of it (the quotation's
// file text with one more member naming the sheet's file) is on disk in the
// program's data folder no later than the delay (kDelay, 2 s) after an
// edit. The window's thread only copies the sheet's texts, into room kept
// from the copy before; the copy's file text is made and written on a
// thread the window keeps, off the keystroke's path. Saving the sheet or
// closing the window normally removes it. Each window holds a lock beside
// its copy, so a copy whose lock nobody holds was left by a window that
// ended without closing: the next start proposes it, and the window that
// shows it again takes the copy over with its lock.
//
// The folder holds only what the program made there: a folder that is a
// symbolic link (on Windows any reparse point) or, on POSIX systems, one
// that another user owns turns recovery off; a copy that is a link or
// another user's is neither proposed, nor read, nor removed.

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
  // The program's delay.
  static constexpr std::chrono::milliseconds kDelay{2000};

  // What the copy needs of the sheet.
  struct Sheet {
    // Its texts and its offer, put into the quotation given: the same one
    // each time, so that its texts keep their room.
    std::function<void(quotation::Quotation&)> copy;
    std::function<QString()> file;  // the quotation file it belongs to, or empty
    std::function<bool()> unsaved;  // it differs from what its file (or a new sheet) holds
  };

  // Copies in `folder` (empty: the program's data folder, looked up when
  // first needed), each on disk within `delay` of an edit; a child of
  // `dialogParent`, where its questions and notes appear.
  RecoveryCopy(Sheet sheet, QWidget* dialogParent, QString folder = {},
               std::chrono::milliseconds delay = kDelay);
  ~RecoveryCopy() override;

  std::chrono::milliseconds delay() const { return delay_; }
  void setDelay(std::chrono::milliseconds delay);

  // The sheet changed: a copy is on disk within the delay, or removed when
  // nothing is unsaved any more.
  void Edited();
  // The sheet was saved, or the window closes normally: the copy goes.
  void Discard();

  // The copies left by windows that are no longer running, newest first;
  // only the program's own (regular files of the user, not links).
  QStringList LeftCopies();

  // Proposes each left copy, newest first, with the question "要恢复它吗？"
  // (恢复, the default, or 放弃), holding its lock meanwhile. A copy that is
  // recovered is handed to `recover` (its texts and offer, and the file it
  // belonged to), which shows it in a window and gives that window's copy;
  // the copy then belongs to that window, lock and all, until the window's
  // next copy replaces it. A discarded one is removed; one that cannot be
  // read is moved aside (NAME.bad) with one note for all of them. What is
  // not the program's own is left alone, with one note. A folder where no
  // copy can be written is said once.
  using Recover = std::function<RecoveryCopy&(const quotation::Quotation&, const QString& file)>;
  void ProposeLeftCopies(const Recover& recover);

  // The question, which tests replace: true for 恢复.
  using Question = std::function<bool()>;
  void setQuestion(Question question) { ask_ = std::move(question); }

  // What the timer does when the copy is due: the copy is handed to the
  // writer's thread (or removed, if nothing is unsaved any more).
  void WriteNow();
  // The file the window's copy is written to.
  QString CopyPath();
  // Waits for the copy being written, if any.
  void WaitForWrites();

 private:
  struct Survey {
    QStringList left;       // the program's own copies whose window is gone
    QStringList strangers;  // names in the folder that are not the program's
  };
  Survey Look();
  // The folder exists and is the program's own; else recovery is said off.
  bool FolderReady();
  // Takes over the left copy at `path`, whose lock is held.
  void Adopt(const QString& path, std::unique_ptr<QLockFile> lock);
  void SayOffOnce(const QString& why);
  const QString& Folder();

  Sheet sheet_;
  QWidget* dialogParent_;
  QString folder_;
  QString id_;
  std::unique_ptr<QLockFile> lock_;  // taken at the first copy
  std::chrono::milliseconds delay_;
  QTimer due_;
  // The copy being written, one at a time, each on a thread of its own.
  // (Qt's thread pool would do, but under Wine a program whose pool has run
  // a task does not end.)
  std::unique_ptr<QThread> writer_;
  quotation::Quotation snapshot_;  // what the writer writes; the window's between copies
  bool off_ = false;               // recovery is off: the folder takes no copy
  bool strangersSaid_ = false;
  Question ask_;
};

}  // namespace kelvora::ui
