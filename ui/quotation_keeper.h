#pragma once

// The quotation file of the main window: the standard keys save (Ctrl+S),
// save under a new name (Ctrl+Shift+S) and open (Ctrl+O); a .kvq file
// dropped onto the window opens it. Once the sheet belongs to a file,
// closing the window or opening another file with unsaved changes asks
// first; a sheet that never had a file closes without asking.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <functional>

#include "quotation/quotation_file.h"

namespace kelvora::ui {

class FrmCostList;

class QuotationKeeper : public QObject {
  Q_OBJECT

 public:
  // Serves `window` for its whole life (the window is its parent).
  explicit QuotationKeeper(FrmCostList* window);

  // Opens the quotation at `path`: asks about unsaved changes first, then
  // restores it exactly. A refused file is reported and changes nothing.
  // True when the file was opened.
  bool Open(const QString& path);
  // Saves to the sheet's file, or asks for one the first time. True when
  // saved.
  bool Save();
  // Asks for a file and saves there.
  bool SaveAs();

  // The file the sheet belongs to, or empty.
  const QString& file() const { return file_; }
  // The sheet belongs to a file and differs from what was last opened or
  // saved there.
  bool HasUnsavedChanges() const;

  // The dialogs, which tests replace: choose a file to save to (or open)
  // starting at `suggested`; empty when cancelled.
  enum class Choice { kSave, kOpen };
  using FileChooser = std::function<QString(Choice, const QString& suggested)>;
  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  // Save, Discard or Cancel, when there are unsaved changes.
  using Question = std::function<QMessageBox::StandardButton()>;
  void setQuestion(Question question) { ask_ = std::move(question); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Unsaved changes are saved or discarded; false when the user cancels
  // (or a save fails).
  bool MayLeaveSheet();
  bool SaveTo(const QString& path);
  QString SuggestedPath() const;
  // The folder of the last file opened or saved, else Documents.
  QString LastFolder() const;
  void Report(const std::string& error);

  FrmCostList* window_;
  QString file_;
  quotation::FieldTexts kept_{};  // what the file holds
  QString lastFolder_;            // empty until a file is opened or saved
  FileChooser chooseFile_;
  Question ask_;
};

}  // namespace kelvora::ui
