/*
 * Turns the two constant tables into widget state: neighbours in kTabOrder become Qt tab links,
 * and each entry-chain edit receives the box Enter leads to, or null at the end.
 */
#include "ui/entry_flow.h"

#include "ui/field_edit.h"

namespace kelvora::ui {

void ApplyEntryFlow(const FieldTable& fields) {
  for (std::size_t i = 0; i + 1 < kTabOrder.size(); ++i) {
    QWidget::setTabOrder(fields[Index(kTabOrder[i])].box, fields[Index(kTabOrder[i + 1])].box);
  }
  for (const ChainLink& link : kEntryChain) {
    fields[Index(link.field)].edit->JoinEntryChain(link.onEnter ? fields[Index(*link.onEnter)].box
                                                                : nullptr);
  }
}

}  // namespace kelvora::ui
