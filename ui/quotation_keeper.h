#pragma once

// The quotation file of one cost sheet: saving it, saving it under a new
// name, opening another, and opening a .kvq file dropped onto any widget
// it watches. Once the sheet belongs to a file, leaving it with unsaved
// changes (closing the window, opening another file) asks first; a sheet
// that never had a file is left without asking.
//
// The keeper holds what it needs and no more: the quotation's model, which
// it reads and writes files through, and the widget its dialogs belong to.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <functional>

#include "quotation/quotation_model.h"

class QWidget;

namespace kelvora::ui {

class QuotationKeeper : public QObject {
  Q_OBJECT

 public:
  // Keeps the file of `model` for as long as `dialogParent` lives (its
  // QObject parent).
  QuotationKeeper(quotation::QuotationModel& model, QWidget* dialogParent);

  // Opens the quotation at `path`: asks about unsaved changes first, then
  // restores it exactly. A refused file is reported and changes nothing.
  // True when the file was opened.
  bool Open(const QString& path);
  // Asks for a file, starting at the sheet's own or the last folder, and
  // opens it. True when a file was opened.
  bool OpenChosen();
  // Saves to the sheet's file, or asks for one the first time. True when
  // saved.
  bool Save();
  // Asks for a file and saves there.
  bool SaveAs();

  // Unsaved changes are saved or discarded, as the user says; false when
  // the user cancels (or the save fails), and the sheet must then stay.
  bool MayLeaveSheet();

  // Takes back a sheet recovered after a crash: its texts are shown as an
  // opened file's are, it belongs to `file` again (if it had one), and it
  // counts as changed.
  void Recovered(const quotation::Quotation& recovered, const QString& file);

  // The dialogs, which tests replace: choose a file to save to (or open)
  // starting at `suggested`; empty when cancelled.
  enum class Choice { kSave, kOpen };
  using FileChooser = std::function<QString(Choice, const QString& suggested)>;
  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  // Save, Discard or Cancel, when there are unsaved changes.
  using Question = std::function<QMessageBox::StandardButton()>;
  void setQuestion(Question question) { ask_ = std::move(question); }
  // 覆盖, 另存为… or 取消, when the sheet's file was changed by someone else
  // since the sheet last read or wrote it.
  enum class Changed { kOverwrite, kSaveAs, kCancel };
  using ChangedQuestion = std::function<Changed()>;
  void setChangedQuestion(ChangedQuestion question) { askChanged_ = std::move(question); }

 protected:
  // Installed on a widget, takes the drags and drops of one quotation file.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool SaveTo(const QString& path);
  QString SuggestedPath() const;
  // The folder of the last file opened or saved, else Documents.
  QString LastFolder() const;
  void Report(const std::string& error);

  QString File() const;

  quotation::QuotationModel& model_;
  QWidget* dialogParent_;
  QString lastFolder_;  // empty until a file is opened or saved
  FileChooser chooseFile_;
  Question ask_;
  ChangedQuestion askChanged_;
};

}  // namespace kelvora::ui
