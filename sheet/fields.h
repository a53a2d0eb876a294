#pragma once

// The field catalogue of the main window: every field of the cost sheet by
// its control name, the eight cost rows, the default texts, the list of the
// currency box and the status bar panels. Data only; the behaviour is in
// cost_sheet.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvora {

// Every text field and the currency box, in screen order. A row's four
// fields stand together: Type, Wg (usage), Price (unit price), Cost.
// clang-format off
enum class Field : std::uint8_t {
  TxtWireType, TxtWireWg, TxtWirePrice, TxtWireCost,
  TxtCoreType, TxtCoreWg, TxtCorePrice, TxtCoreCost,
  TxtCTType, TxtCTWg, TxtCTPrice, TxtCTCost,
  TxtBsType, TxtBsWg, TxtBsPrice, TxtBsCost,
  TxtNmType, TxtNmWg, TxtNmPrice, TxtNmCost,
  TxtInsType, TxtInsWg, TxtInsPrice, TxtInsCost,
  TxtOtherType, TxtOtherWg, TxtOtherPrice, TxtOtherCost,
  TxtRGType, TxtRGWg, TxtRGPrice, TxtRGCost,
  TxtCost, TxtMlv, TxtSLv, TxtRMBCost, Combo1, TxthLv, TxtWhj,
};
// clang-format on
inline constexpr std::size_t kFieldCount = 39;

constexpr std::size_t Index(Field f) {
  return static_cast<std::size_t>(f);
}

// A currency as the currency box names it, with its ISO 4217 code: the
// code says which currency a name is, whatever the name's spelling.
struct Currency {
  std::string_view name;
  std::string_view code;
};

// The currency box's text at start-up, which is not one of its list.
inline constexpr Currency kStartCurrency{"美元", "USD"};

// The list of the currency box, top to bottom.
inline constexpr std::array<Currency, 5> kCurrencies{{
    {"美元$", "USD"},
    {"港元hk", "HKD"},
    {"欧元", "EUR"},
    {"人民币￥", "CNY"},
    {"台币", "TWD"},
}};

struct FieldInfo {
  Field field;
  std::string_view name;         // the control name
  std::string_view defaultText;  // the text at start-up
};

inline constexpr std::array<FieldInfo, kFieldCount> kFields{{
    {Field::TxtWireType, "TxtWireType", ""},
    {Field::TxtWireWg, "TxtWireWg", ""},
    {Field::TxtWirePrice, "TxtWirePrice", "45"},
    {Field::TxtWireCost, "TxtWireCost", ""},
    {Field::TxtCoreType, "TxtCoreType", ""},
    {Field::TxtCoreWg, "TxtCoreWg", ""},
    {Field::TxtCorePrice, "TxtCorePrice", "25"},
    {Field::TxtCoreCost, "TxtCoreCost", ""},
    {Field::TxtCTType, "TxtCTType", ""},
    {Field::TxtCTWg, "TxtCTWg", ""},
    {Field::TxtCTPrice, "TxtCTPrice", "1"},
    {Field::TxtCTCost, "TxtCTCost", ""},
    {Field::TxtBsType, "TxtBsType", ""},
    {Field::TxtBsWg, "TxtBsWg", ""},
    {Field::TxtBsPrice, "TxtBsPrice", ""},
    {Field::TxtBsCost, "TxtBsCost", ""},
    {Field::TxtNmType, "TxtNmType", ""},
    {Field::TxtNmWg, "TxtNmWg", ""},
    {Field::TxtNmPrice, "TxtNmPrice", ""},
    {Field::TxtNmCost, "TxtNmCost", ""},
    {Field::TxtInsType, "TxtInsType", ""},
    {Field::TxtInsWg, "TxtInsWg", ""},
    {Field::TxtInsPrice, "TxtInsPrice", ""},
    {Field::TxtInsCost, "TxtInsCost", ""},
    {Field::TxtOtherType, "TxtOtherType", ""},
    {Field::TxtOtherWg, "TxtOtherWg", ""},
    {Field::TxtOtherPrice, "TxtOtherPrice", ""},
    {Field::TxtOtherCost, "TxtOtherCost", ""},
    {Field::TxtRGType, "TxtRGType", ""},
    {Field::TxtRGWg, "TxtRGWg", ""},
    {Field::TxtRGPrice, "TxtRGPrice", ""},
    {Field::TxtRGCost, "TxtRGCost", ""},
    {Field::TxtCost, "TxtCost", ""},
    {Field::TxtMlv, "TxtMlv", "35"},
    {Field::TxtSLv, "TxtSLv", "17"},
    {Field::TxtRMBCost, "TxtRMBCost", ""},
    {Field::Combo1, "Combo1", kStartCurrency.name},
    {Field::TxthLv, "TxthLv", "6.9"},
    {Field::TxtWhj, "TxtWhj", "0.1"},
}};

constexpr bool CatalogueFollowsTheEnum() {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (Index(kFields[i].field) != i) return false;
  }
  return true;
}
static_assert(CatalogueFollowsTheEnum());

constexpr std::string_view FieldName(Field f) {
  return kFields[Index(f)].name;
}
std::optional<Field> FieldByName(std::string_view name);

// The eight cost items, top to bottom.
enum class Row : std::uint8_t { Wire, Core, CT, Bs, Nm, Ins, Other, RG };
inline constexpr std::size_t kRowCount = 8;

struct CostLine {
  Row row;
  std::string_view key;
  std::string_view caption;
  Field type, usage, price, cost;
};

inline constexpr std::array<CostLine, kRowCount> kCostLines{{
    {Row::Wire, "Wire", "导线", Field::TxtWireType, Field::TxtWireWg, Field::TxtWirePrice,
     Field::TxtWireCost},
    {Row::Core, "Core", "铁芯", Field::TxtCoreType, Field::TxtCoreWg, Field::TxtCorePrice,
     Field::TxtCoreCost},
    {Row::CT, "CT", "撑条", Field::TxtCTType, Field::TxtCTWg, Field::TxtCTPrice, Field::TxtCTCost},
    {Row::Bs, "Bs", "支架", Field::TxtBsType, Field::TxtBsWg, Field::TxtBsPrice, Field::TxtBsCost},
    {Row::Nm, "Nm", "螺杆/帽", Field::TxtNmType, Field::TxtNmWg, Field::TxtNmPrice,
     Field::TxtNmCost},
    {Row::Ins, "Ins", "绝缘材料", Field::TxtInsType, Field::TxtInsWg, Field::TxtInsPrice,
     Field::TxtInsCost},
    {Row::Other, "Other", "杂   项", Field::TxtOtherType, Field::TxtOtherWg, Field::TxtOtherPrice,
     Field::TxtOtherCost},
    {Row::RG, "RG", "人   工", Field::TxtRGType, Field::TxtRGWg, Field::TxtRGPrice,
     Field::TxtRGCost},
}};

constexpr const CostLine& LineOf(Row r) {
  return kCostLines[static_cast<std::size_t>(r)];
}

// The entries of the currency box, as kCurrencies names them.
inline constexpr std::array<std::string_view, kCurrencies.size()> kComboEntries = [] {
  std::array<std::string_view, kCurrencies.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kCurrencies[i].name;
  return names;
}();

// The status bar: seven panels, numbered 1 to 7; the sheet writes 1 to 6.
inline constexpr int kPanelCount = 7;
inline constexpr int kWrittenPanels = 6;

// The longest text, in UTF-16 code units, that a user may give a field and
// that a quotation file may hold. The sheet itself takes any length.
inline constexpr int kMaxFieldLength = 65535;

// The words over the cost rows' columns: type (grade), usage, unit price,
// line cost.
struct ColumnHeadings {
  std::string_view type, usage, price, cost;
};
inline constexpr ColumnHeadings kColumnHeadings{"规格", "用量", "单价", "成本"};

// The caption of each summary field below the cost rows, top to bottom, as
// the window shows it (blanks space out the short ones).
struct SummaryCaption {
  Field field;
  std::string_view caption;
};
inline constexpr std::array<SummaryCaption, 7> kSummaryCaptions{{
    {Field::TxtCost, "合   计"},
    {Field::TxtMlv, "毛 利%"},
    {Field::TxtSLv, "税 率%"},
    {Field::TxtRMBCost, "人民币报价"},
    {Field::Combo1, "外汇种类"},
    {Field::TxthLv, "外汇汇率"},
    {Field::TxtWhj, "外汇报价"},
}};

// The caption of a summary field; empty for any other field.
constexpr std::string_view SummaryCaptionOf(Field f) {
  for (const SummaryCaption& item : kSummaryCaptions) {
    if (item.field == f) return item.caption;
  }
  return {};
}

}  // namespace kelvora
