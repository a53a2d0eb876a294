#include "sheet/cost_sheet.h"

#include <cmath>
#include <span>

#include "calc/numeric_text.h"
#include "calc/yusuan.h"

namespace kelvora {
namespace {

// What a field's Change runs. One entry per handler family. The status bar
// is refreshed last by every handler whose field it shows, directly or
// through a figure it recomputes, so that it never shows a figure the sheet
// no longer holds.
enum class OnChange : std::uint8_t {
  kNothing,
  kLineCost,    // RecalcLineCost of the field's row
  kUsage,       // RecalcLineCost of the field's row, RefreshStatusBar (the usage sum)
  kTotal,       // RecalcTotal
  kTotalField,  // reformat TxtCost, RecalcQuote, RefreshStatusBar
  kQuote,       // RecalcQuote, RefreshStatusBar
  kStatusBar,   // RefreshStatusBar
};

struct Binding {
  Field field;
  OnChange handler;
};

// The Change bindings of the sheet; every field not listed raises Change
// with no handler (the Type fields).
constexpr Binding kChangeBindings[] = {
    {Field::TxtWireWg, OnChange::kUsage},     {Field::TxtWirePrice, OnChange::kLineCost},
    {Field::TxtCoreWg, OnChange::kUsage},     {Field::TxtCorePrice, OnChange::kLineCost},
    {Field::TxtCTWg, OnChange::kUsage},       {Field::TxtCTPrice, OnChange::kLineCost},
    {Field::TxtBsWg, OnChange::kUsage},       {Field::TxtBsPrice, OnChange::kLineCost},
    {Field::TxtNmWg, OnChange::kUsage},       {Field::TxtNmPrice, OnChange::kLineCost},
    {Field::TxtInsWg, OnChange::kUsage},      {Field::TxtInsPrice, OnChange::kLineCost},
    {Field::TxtOtherWg, OnChange::kLineCost}, {Field::TxtOtherPrice, OnChange::kLineCost},
    {Field::TxtRGWg, OnChange::kLineCost},    {Field::TxtRGPrice, OnChange::kLineCost},
    {Field::TxtWireCost, OnChange::kTotal},   {Field::TxtCoreCost, OnChange::kTotal},
    {Field::TxtCTCost, OnChange::kTotal},     {Field::TxtBsCost, OnChange::kTotal},
    {Field::TxtNmCost, OnChange::kTotal},     {Field::TxtInsCost, OnChange::kTotal},
    {Field::TxtOtherCost, OnChange::kTotal},  {Field::TxtRGCost, OnChange::kTotal},
    {Field::TxtCost, OnChange::kTotalField},  {Field::TxtRMBCost, OnChange::kQuote},
    {Field::TxtMlv, OnChange::kQuote},        {Field::TxtSLv, OnChange::kQuote},
    {Field::TxthLv, OnChange::kQuote},        {Field::Combo1, OnChange::kStatusBar},
    {Field::TxtWhj, OnChange::kStatusBar},
};

constexpr std::array<OnChange, kFieldCount> MakeHandlerTable() {
  std::array<OnChange, kFieldCount> table{};
  for (const Binding& b : kChangeBindings) table[Index(b.field)] = b.handler;
  return table;
}
constexpr std::array<OnChange, kFieldCount> kHandlerOf = MakeHandlerTable();

// The row whose usage or unit price a field is.
constexpr std::array<Row, kFieldCount> MakeRowTable() {
  std::array<Row, kFieldCount> table{};
  for (const CostLine& line : kCostLines) {
    table[Index(line.usage)] = line.row;
    table[Index(line.price)] = line.row;
  }
  return table;
}
constexpr std::array<Row, kFieldCount> kRowOf = MakeRowTable();

// The additions of the total run in this order; it decides the last bit.
constexpr std::array<Row, kRowCount> kTotalOrder{Row::Core, Row::Wire, Row::CT, Row::Bs,
                                                 Row::Nm,   Row::Ins,  Row::RG, Row::Other};

// The usage sum of the status bar covers the first six rows, in this order.
constexpr std::array<Row, 6> kUsageOrder{Row::Core, Row::Wire, Row::CT, Row::Bs, Row::Nm, Row::Ins};

double Checked(double sum) {
  if (!std::isfinite(sum)) RaiseOverflow();
  return sum;
}

// A column of rows added in double precision, left to right in the given
// order (the order decides the last bit); kOverflow when the sum leaves the
// double range.
double SumInOrder(const CostSheet& sheet, std::span<const Row> order, Field CostLine::*column) {
  double sum = 0;
  for (Row r : order) {
    sum = Checked(sum + ReadLeadingNumber(sheet.Text(LineOf(r).*column)));
  }
  return sum;
}

float ReadSingle(const std::string& text) {
  return NarrowToSingle(ReadLeadingNumber(text));
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text;
  text.reserve(a.size() + b.size() + c.size());
  text.append(a).append(b).append(c);
  return text;
}

}  // namespace

CostSheet::CostSheet() {
  for (const FieldInfo& info : kFields) texts_[Index(info.field)] = info.defaultText;
}

void CostSheet::SetText(Field f, std::string_view text) {
  std::string& current = texts_[Index(f)];
  if (current == text) return;
  current.assign(text);
  if (observer_) observer_->FieldTextChanged(f);
  RaiseChange(f);
}

void CostSheet::SetTexts(std::span<const TypedText> edits) {
  const bool outermost = !holdStatusBar_;
  holdStatusBar_ = true;
  for (const TypedText& edit : edits) SetText(edit.field, edit.text);
  if (!outermost) return;
  holdStatusBar_ = false;
  if (statusBarDue_) {
    statusBarDue_ = false;
    RefreshStatusBar();
  }
}

void CostSheet::StatusBarDue() {
  if (holdStatusBar_) {
    statusBarDue_ = true;
  } else {
    RefreshStatusBar();
  }
}

void CostSheet::Restore(const std::array<std::string, kFieldCount>& texts) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (texts_[i] == texts[i]) continue;
    texts_[i] = texts[i];
    if (observer_) observer_->FieldTextChanged(static_cast<Field>(i));
  }
  for (const StepInfo& info : kSteps) SetError(info.step, std::nullopt);
  RefreshStatusBar();
}

void CostSheet::ChooseComboEntry(std::size_t index) {
  if (index >= kComboEntries.size()) return;
  std::string& current = texts_[Index(Field::Combo1)];
  if (current != kComboEntries[index]) {
    current.assign(kComboEntries[index]);
    if (observer_) observer_->FieldTextChanged(Field::Combo1);
  }
  // Click, not Change.
  RefreshStatusBar();
}

const std::string& CostSheet::PanelText(int panel) const {
  return panels_[static_cast<std::size_t>(panel - 1)];
}

void CostSheet::RaiseChange(Field f) {
  switch (kHandlerOf[Index(f)]) {
    case OnChange::kNothing:
      break;
    case OnChange::kLineCost:
      RecalcLineCost(kRowOf[Index(f)]);
      break;
    case OnChange::kUsage:
      RecalcLineCost(kRowOf[Index(f)]);
      StatusBarDue();
      break;
    case OnChange::kTotal:
      RecalcTotal();
      break;
    case OnChange::kTotalField:
      ReformatCost();
      RecalcQuote();
      StatusBarDue();
      break;
    case OnChange::kQuote:
      RecalcQuote();
      StatusBarDue();
      break;
    case OnChange::kStatusBar:
      StatusBarDue();
      break;
  }
}

template <class Body>
void CostSheet::Run(Step step, Body&& body) {
  try {
    body();
  } catch (const NumericError& e) {
    SetError(step, e.kind());
    return;
  }
  SetError(step, std::nullopt);
}

void CostSheet::SetError(Step step, std::optional<NumericError::Kind> error) {
  auto& slot = errors_[Index(step)];
  if (slot == error) return;
  slot = error;
  if (observer_) observer_->StepErrorChanged(step);
}

void CostSheet::SetPanel(int panel, std::string text) {
  std::string& current = panels_[static_cast<std::size_t>(panel - 1)];
  if (current == text) return;
  current = std::move(text);
  if (observer_) observer_->PanelTextChanged(panel);
}

void CostSheet::RecalcLineCost(Row row) {
  const CostLine& line = LineOf(row);
  Run(RecalcLineCostStep(row),
      [&] { SetText(line.cost, YuSuan::CalcLineCost(Text(line.usage), Text(line.price))); });
}

void CostSheet::RecalcTotal() {
  Run(Step::RecalcTotal, [&] {
    SetText(Field::TxtCost, FormatTwoDecimals(SumInOrder(*this, kTotalOrder, &CostLine::cost)));
  });
}

void CostSheet::ReformatCost() {
  Run(Step::ReformatCost,
      [&] { SetText(Field::TxtCost, FormatTwoDecimals(Text(Field::TxtCost))); });
}

void CostSheet::RecalcQuote() {
  Run(Step::RecalcQuote, [&] {
    const float cost = ReadSingle(Text(Field::TxtCost));
    const float margin = ReadSingle(Text(Field::TxtMlv));
    const float price = YuSuan::CalcMarginPrice(cost, margin);
    const float tax = ReadSingle(Text(Field::TxtSLv));
    SetText(Field::TxtRMBCost, SingleToText(YuSuan::CalcTaxedPrice(price, tax)));
    // The foreign quotation is computed from the home quotation exactly as
    // the field shows it.
    const float quote = ReadSingle(Text(Field::TxtRMBCost));
    const float rate = ReadSingle(Text(Field::TxthLv));
    SetText(Field::TxtWhj, SingleToText(YuSuan::CalcForeignPrice(quote, rate)));
  });
}

void CostSheet::RefreshStatusBar() {
  Run(Step::RefreshStatusBar, [&] {
    // Every panel is written only once the sum is known not to overflow.
    std::string usage =
        Joined(FormatTwoDecimals(SumInOrder(*this, kUsageOrder, &CostLine::usage)), "kg");
    SetPanel(1, std::move(usage));
    SetPanel(2, Joined("毛", Text(Field::TxtMlv), "%"));
    SetPanel(3, Joined("税", Text(Field::TxtSLv), "%"));
    SetPanel(4, Joined("￥", Text(Field::TxtCost)));
    SetPanel(5, Joined("￥", Text(Field::TxtRMBCost)));
    SetPanel(6, Joined(Text(Field::Combo1), Text(Field::TxtWhj)));
  });
}

std::optional<Field> MarkTargetOf(Step s) {
  return kSteps[static_cast<std::size_t>(s)].marks;
}

std::optional<NumericError::Kind> MarkOn(const CostSheet& sheet, std::optional<Field> target) {
  std::optional<NumericError::Kind> shown;
  for (const StepInfo& info : kSteps) {
    if (info.marks == target && sheet.LastError(info.step)) shown = sheet.LastError(info.step);
  }
  return shown;
}

std::string_view ErrorText(NumericError::Kind kind) {
  return kind == NumericError::Kind::kOverflow ? "溢出" : "除数为零";
}

}  // namespace kelvora
