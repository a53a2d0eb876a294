#pragma once

// The keyboard entry flow of the main window.
//  - Tab and Shift+Tab walk the 39 widgets that take the focus, wrapping.
//  - The entry chain: the usage and unit price of each row, then margin,
//    tax, home quotation and exchange rate. A chain field selects its whole
//    text when it gains the focus (SelectWholeText), and Enter in any but
//    the last moves the focus to the next (FocusNextOnEnter). Neither step
//    consumes the key or changes a text.

#include <array>
#include <optional>

#include "sheet/fields.h"
#include "ui/field_widgets.h"

namespace kelvora::ui {

inline constexpr std::array<Field, 39> kTabOrder{
    Field::TxtWireType,  Field::TxtWireWg,    Field::TxtWirePrice,  Field::TxtCoreType,
    Field::TxtCoreWg,    Field::TxtCorePrice, Field::TxtCTType,     Field::TxtCTWg,
    Field::TxtCTPrice,   Field::TxtBsType,    Field::TxtBsWg,       Field::TxtBsPrice,
    Field::TxtNmType,    Field::TxtNmWg,      Field::TxtNmPrice,    Field::TxtInsType,
    Field::TxtInsWg,     Field::TxtInsPrice,  Field::TxtWireCost,   Field::TxtCoreCost,
    Field::TxtCTCost,    Field::TxtBsCost,    Field::TxtNmCost,     Field::TxtInsCost,
    Field::TxtOtherType, Field::TxtOtherWg,   Field::TxtOtherPrice, Field::TxtOtherCost,
    Field::TxtRGType,    Field::TxtRGWg,      Field::TxtRGPrice,    Field::TxtRGCost,
    Field::TxtCost,      Field::TxtMlv,       Field::TxtSLv,        Field::TxtRMBCost,
    Field::TxthLv,       Field::TxtWhj,       Field::Combo1,
};

struct ChainLink {
  Field field;
  std::optional<Field> onEnter;  // where Enter moves the focus; none for the last
};

inline constexpr std::array<ChainLink, 20> kEntryChain{{
    {Field::TxtWireWg, Field::TxtWirePrice},
    {Field::TxtWirePrice, Field::TxtCoreWg},
    {Field::TxtCoreWg, Field::TxtCorePrice},
    {Field::TxtCorePrice, Field::TxtCTWg},
    {Field::TxtCTWg, Field::TxtCTPrice},
    {Field::TxtCTPrice, Field::TxtBsWg},
    {Field::TxtBsWg, Field::TxtBsPrice},
    {Field::TxtBsPrice, Field::TxtNmWg},
    {Field::TxtNmWg, Field::TxtNmPrice},
    {Field::TxtNmPrice, Field::TxtInsWg},
    {Field::TxtInsWg, Field::TxtInsPrice},
    {Field::TxtInsPrice, Field::TxtOtherWg},
    {Field::TxtOtherWg, Field::TxtOtherPrice},
    {Field::TxtOtherPrice, Field::TxtRGWg},
    {Field::TxtRGWg, Field::TxtRGPrice},
    {Field::TxtRGPrice, Field::TxtMlv},
    {Field::TxtMlv, Field::TxtSLv},
    {Field::TxtSLv, Field::TxtRMBCost},
    {Field::TxtRMBCost, Field::TxthLv},
    {Field::TxthLv, std::nullopt},
}};

// Every field takes the focus, once.
constexpr bool VisitsEveryFieldOnce(const std::array<Field, kTabOrder.size()>& order) {
  std::array<bool, kFieldCount> seen{};
  for (Field f : order) {
    if (Index(f) >= kFieldCount || seen[Index(f)]) return false;
    seen[Index(f)] = true;
  }
  return order.size() == kFieldCount;
}
static_assert(VisitsEveryFieldOnce(kTabOrder), "the Tab order walks every field once");

// The chain is made of text boxes: Combo1 is neither a link nor a target.
constexpr bool ChainAvoidsCombo() {
  for (const ChainLink& link : kEntryChain) {
    if (link.field == Field::Combo1 || link.onEnter == Field::Combo1) return false;
  }
  return true;
}
static_assert(ChainAvoidsCombo(), "the entry chain holds text boxes only");

// Sets the Tab order and joins the chain fields.
void ApplyEntryFlow(const FieldTable& fields);

}  // namespace kelvora::ui
