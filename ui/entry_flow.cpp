#include "ui/entry_flow.h"

#include "ui/frm_cost_list.h"

namespace kelvora::ui {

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
