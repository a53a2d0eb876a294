#include "ui/field_edit.h"

#include <QAction>

#include <QClipboard>
#include <QCompleter>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFrame>
#include <QStylePainter>

namespace kelvora::ui {

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &FieldEdit::CountHistory);
}

void FieldEdit::JoinEntryChain(QWidget* onEnter) {
  inChain_ = true;
  onEnter_ = onEnter;
}

void FieldEdit::PasteChecked() {
  if (Admits(QGuiApplication::clipboard()->text().size(), true)) paste();
}

bool FieldEdit::event(QEvent* event) {
  // Every key pressed comes here first; the window's commands all have Ctrl.
  if (event->type() == QEvent::ShortcutOverride && isCommand_ &&
      (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier) &&
      isCommand_(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()))) {
    event->ignore();
    return true;
  }
  return QLineEdit::event(event);
}

void FieldEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (inChain_) SelectWholeText();
}

void FieldEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    PasteChecked();
    event->accept();
    return;
  }
  // A key that types: the line edit inserts its text over the selection.
  const QString typed = event->text();
  if (!typed.isEmpty() && typed.front().isPrint() && !Admits(typed.size(), true)) {
    event->accept();
    return;
  }
  if (inChain_) FocusNextOnEnter(event->key());
  // The key goes on to the line edit as usual.
  QLineEdit::keyPressEvent(event);
}

void FieldEdit::SelectWholeText() {
  setSelection(0, static_cast<int>(text().size()));
}

void FieldEdit::FocusNextOnEnter(int key) {
  // Enter of the main keyboard or the keypad, with any modifiers.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  if (onEnter_) onEnter_->setFocus(Qt::OtherFocusReason);
}

void FieldEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The line edit's own menu, its Paste checked like the key.
  QMenu* menu = createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))) {
      connect(action, &QAction::triggered, this, &FieldEdit::PasteChecked);
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void FieldEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button inserts the selection of another window at the caret.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
      !Admits(clipboard->text(QClipboard::Selection).size(), false)) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void FieldEdit::dragEnterEvent(QDragEnterEvent* event) {
  // Refused as it enters, before the drag moves the caret.
  if (event->source() != this && !Admits(event->mimeData()->text().size(), false)) {
    event->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void FieldEdit::dropEvent(QDropEvent* event) {
  // A text moved within the box keeps its length.
  if (event->source() != this && !Admits(event->mimeData()->text().size(), false)) {
    event->ignore();
    return;
  }
  QLineEdit::dropEvent(event);
}

void FieldEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!Admits(event->commitString().size(), true)) {
    event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

void FieldEdit::paintEvent(QPaintEvent* event) {
  if (!PrintLook::Active()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  panel.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  // The text where the line edit puts it: inside its contents, 2 pixels in
  // from the sides and 1 from top and bottom, centred vertically. A text
  // wider than the box shows its start.
  QRect box = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  box = box.marginsRemoved(textMargins()).adjusted(2, 1, -2, -1);
  Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
  if (fontMetrics().horizontalAdvance(text()) > box.width()) align = Qt::AlignLeft;
  painter.setClipRect(box);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter) | Qt::TextSingleLine, text());
}

bool FieldEdit::Admits(qsizetype inserted, bool replacesSelection) {
  const qsizetype now = text().size();
  const qsizetype after = now - (replacesSelection ? selectionLength() : 0) + inserted;
  if (after <= kMaxFieldLength || after <= now) return true;
  emit refused();
  return false;
}

void FieldEdit::CountHistory(const QString& text) {
  // A change removed at most the old text and inserted at most the new one,
  // one history entry a character.
  historyUse_ += lastLength_ + text.size();
  lastLength_ = text.size();
  if (historyUse_ <= kHistoryBudget || forgetQueued_) return;
  // Not inside the line edit's own signal: after the edit has ended.
  forgetQueued_ = true;
  QMetaObject::invokeMethod(this, &FieldEdit::ForgetHistory, Qt::QueuedConnection);
}

void FieldEdit::ForgetHistory() {
  forgetQueued_ = false;
  historyUse_ = 0;
  if (!isUndoAvailable() && !isRedoAvailable()) return;
  // Setting the text anew empties the history; the caret, the selection
  // and the modified flag are put back as they were.
  const int start = selectionStart();
  const int length = selectionLength();
  const int caret = cursorPosition();
  const bool modified = isModified();
  {
    const QSignalBlocker quiet(this);
    setText(text());
  }
  if (length > 0 && caret == start) {
    setSelection(start + length, -length);
  } else if (length > 0) {
    setSelection(start, length);
  } else {
    setCursorPosition(caret);
  }
  setModified(modified);
}

FieldCombo::FieldCombo(QWidget* parent) : QComboBox(parent), editor_(new FieldEdit(this)) {
  // Editable by its own editor alone: setEditable would first make a line
  // edit of the toolkit's, with its completer, only for this one to replace
  // them. (The list's popup is made at the box's first entry either way.)
  // Nor does the box complete anything: every keystroke stays the user's
  // own. Given an editor without a completer, the toolkit would make one
  // over the box's list; this empty one costs the start far less, and the
  // box drops it at once.
  editor_->setCompleter(new QCompleter(editor_));
  setLineEdit(editor_);
  setCompleter(nullptr);
}

void FieldCombo::paintEvent(QPaintEvent* event) {
  if (!PrintLook::Active()) {
    QComboBox::paintEvent(event);
    return;
  }
  // On paper the box is drawn as lines and a filled arrow, less the focus:
  // the style would draw its frame and arrow through cached bitmaps. The
  // text is the editor's own, which draws itself.
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(palette().color(QPalette::Window).darker(140));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawRoundedRect(frame, 2, 2);
  const QRect button =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
  painter.drawLine(QPointF(button.left() + 0.5, frame.top() + 2),
                   QPointF(button.left() + 0.5, frame.bottom() - 2));
  const QPointF centre = QRectF(button).center();
  const QPointF arrow[] = {centre + QPointF(-3, -1.5), centre + QPointF(3, -1.5),
                           centre + QPointF(0, 1.5)};
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::ButtonText));
  painter.drawPolygon(arrow, 3);
}

}  // namespace kelvora::ui
