#pragma once

// FieldEdit: the text box of every field of the window (and Combo1's
// editor).
//
// Each field holds at most kMaxFieldLength characters. No real figure or
// type needs more than a few hundred, and a line edit's time and
// memory grow with its text: its undo history keeps one entry for every
// character inserted or removed. An edit that would make the text longer
// than the limit is refused whole before the line edit sees it, whichever
// way it comes (a key, Paste, the context menu, the middle button, a drop,
// an input method): the text and the caret stay, and `refused` is emitted.
// A text the program itself sets may be longer; the user may shorten it.
//
// While a PrintLook lives, the boxes draw as on paper: frame and text,
// without the caret, the selection or the focus frame.
//
// The undo history is forgotten once the edits since it began could have
// filled it with more than kHistoryBudget entries, so that any number of
// edits leaves it bounded.

#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <functional>

#include "sheet/fields.h"

namespace kelvora::ui {

// The boxes draw as on paper for as long as one of these lives.
class PrintLook {
 public:
  PrintLook() { ++depth_; }
  ~PrintLook() { --depth_; }
  PrintLook(const PrintLook&) = delete;
  PrintLook& operator=(const PrintLook&) = delete;
  static bool Active() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

class FieldEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Entries of the undo history after which it is forgotten: one entry is
  // 16 bytes, and one edit adds at most 2 × kMaxFieldLength more.
  static constexpr qsizetype kHistoryBudget = 65536;

  explicit FieldEdit(QWidget* parent = nullptr);

  // Makes the box a link of the entry chain: it selects its whole text when
  // it gains the focus, and Enter moves the focus to `onEnter` (when not
  // null). Neither consumes the key or changes the text.
  void JoinEntryChain(QWidget* onEnter);

  // Inserts the clipboard's text as Paste does, unless that would make the
  // text too long.
  void PasteChecked();

  // Whether a key is one of the window's own commands, which the window
  // hands each field: such a key is the window's, even where the line edit
  // binds it (Ctrl+E, end of line, on X11).
  using CommandKeys = std::function<bool(const QKeySequence&)>;
  void setCommandKeys(CommandKeys isCommand) { isCommand_ = std::move(isCommand); }

 signals:
  // An edit was refused because the text would have been too long.
  void refused();

 protected:
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SelectWholeText();
  void FocusNextOnEnter(int key);
  // Whether inserting `inserted` characters (over the selection, if it is
  // replaced) keeps the text within the limit or no longer than it is;
  // emits `refused` if not.
  bool Admits(qsizetype inserted, bool replacesSelection);
  void CountHistory(const QString& text);
  void ForgetHistory();

  CommandKeys isCommand_;
  bool inChain_ = false;
  QWidget* onEnter_ = nullptr;
  qsizetype lastLength_ = 0;
  qsizetype historyUse_ = 0;
  bool forgetQueued_ = false;
};

// Combo1: an editable combo box whose editor is a FieldEdit.
class FieldCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit FieldCombo(QWidget* parent = nullptr);
  FieldEdit* editor() const { return editor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FieldEdit* editor_;
};

}  // namespace kelvora::ui
