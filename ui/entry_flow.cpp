#include "ui/entry_flow.h"

namespace kelvora::ui {

void ApplyEntryFlow(const std::array<QWidget*, kFieldCount>& fields) {
  for (std::size_t i = 0; i + 1 < kTabOrder.size(); ++i) {
    QWidget::setTabOrder(fields[Index(kTabOrder[i])], fields[Index(kTabOrder[i + 1])]);
  }
  for (const ChainLink& link : kEntryChain) {
    // A text box: the chain avoids Combo1.
    auto* edit = static_cast<FieldEdit*>(fields[Index(link.field)]);
    edit->JoinEntryChain(link.onEnter ? fields[Index(*link.onEnter)] : nullptr);
  }
}

}  // namespace kelvora::ui
