#include "ui/entry_flow.h"

#include <QKeyEvent>

#include "ui/frm_cost_list.h"

namespace kelvora::ui {

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {}

void FieldEdit::JoinEntryChain(QWidget* onEnter) {
  inChain_ = true;
  onEnter_ = onEnter;
}

void FieldEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (inChain_) SelectWholeText();
}

void FieldEdit::keyPressEvent(QKeyEvent* event) {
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

void ApplyEntryFlow(FrmCostList& window) {
  for (std::size_t i = 0; i + 1 < kTabOrder.size(); ++i) {
    QWidget::setTabOrder(window.fieldWidget(kTabOrder[i]), window.fieldWidget(kTabOrder[i + 1]));
  }
  for (const ChainLink& link : kEntryChain) {
    auto* edit = static_cast<FieldEdit*>(window.fieldWidget(link.field));
    edit->JoinEntryChain(link.onEnter ? window.fieldWidget(*link.onEnter) : nullptr);
  }
}

}  // namespace kelvora::ui
