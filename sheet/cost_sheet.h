#pragma once

// The cost sheet: the one data model of the program, and its recalculation.
//
// Every figure is the text of a named field. Assigning a field a different
// text raises its Change at once, nested inside the assignment; the handlers
// bound to that field run the steps, whose own assignments raise further
// Changes, so one edit is fully processed before SetText returns:
//
//   usage / unit price --RecalcLineCost--> row cost --RecalcTotal--> TxtCost
//     (the usage of the first six rows also: RefreshStatusBar)
//   TxtCost --reformat, RecalcQuote--> TxtRMBCost, TxtWhj; RefreshStatusBar
//   TxtMlv, TxtSLv, TxthLv, TxtRMBCost --RecalcQuote, RefreshStatusBar
//   TxtWhj, Combo1 (typed: Change, chosen from the list: Click) --RefreshStatusBar
//
// Every field the status bar shows, or a figure shown there depends on,
// ends its handler with RefreshStatusBar, so the panels never lag behind
// the fields; until the first refresh they are empty.
//
// Assigning the identical text raises nothing, which ends every cascade.
// A numeric error ends only the step that raised it: that step assigns
// nothing more, and the handlers around it run on. The sheet records, per
// step, the error of its last run, so the window can show it.
//
// The sheet knows no toolkit: an observer (the window) hears of every text
// that changes, every panel written and every step error set or cleared.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calc/numeric_error.h"
#include "sheet/fields.h"

namespace kelvora {

// The steps whose last numeric error the sheet records.
enum class Step : std::uint8_t {
  RecalcLineCostWire,
  RecalcLineCostCore,
  RecalcLineCostCT,
  RecalcLineCostBs,
  RecalcLineCostNm,
  RecalcLineCostIns,
  RecalcLineCostOther,
  RecalcLineCostRG,
  RecalcTotal,
  ReformatCost,
  RecalcQuote,
  RefreshStatusBar,
};
inline constexpr std::size_t kStepCount = 12;

// Every step with the cost row it computes (line-cost steps only) and the
// field whose error mark shows its error (none: the status bar).
struct StepInfo {
  Step step;
  std::optional<Row> row;
  std::optional<Field> marks;
};

inline constexpr std::array<StepInfo, kStepCount> kSteps{{
    {Step::RecalcLineCostWire, Row::Wire, Field::TxtWireCost},
    {Step::RecalcLineCostCore, Row::Core, Field::TxtCoreCost},
    {Step::RecalcLineCostCT, Row::CT, Field::TxtCTCost},
    {Step::RecalcLineCostBs, Row::Bs, Field::TxtBsCost},
    {Step::RecalcLineCostNm, Row::Nm, Field::TxtNmCost},
    {Step::RecalcLineCostIns, Row::Ins, Field::TxtInsCost},
    {Step::RecalcLineCostOther, Row::Other, Field::TxtOtherCost},
    {Step::RecalcLineCostRG, Row::RG, Field::TxtRGCost},
    {Step::RecalcTotal, std::nullopt, Field::TxtCost},
    {Step::ReformatCost, std::nullopt, Field::TxtCost},
    {Step::RecalcQuote, std::nullopt, Field::TxtRMBCost},
    {Step::RefreshStatusBar, std::nullopt, std::nullopt},
}};

constexpr bool StepTableIsSound() {
  for (std::size_t i = 0; i < kStepCount; ++i) {
    const StepInfo& info = kSteps[i];
    if (static_cast<std::size_t>(info.step) != i) return false;
    // A line-cost step marks the cost of its own row.
    if (info.row && info.marks != LineOf(*info.row).cost) return false;
  }
  return true;
}
static_assert(StepTableIsSound());

// The line-cost step of a row.
constexpr Step RecalcLineCostStep(Row r) {
  for (const StepInfo& info : kSteps) {
    if (info.row == r) return info.step;
  }
  return Step::RefreshStatusBar;  // unreachable: every row has its step
}

class SheetObserver {
 public:
  virtual ~SheetObserver() = default;
  // The field holds a new text; called before its Change handlers run.
  virtual void FieldTextChanged(Field) {}
  // Panel 1..6 shows a new text.
  virtual void PanelTextChanged(int /*panel*/) {}
  // The step's recorded error was set, changed or cleared.
  virtual void StepErrorChanged(Step) {}
};

class CostSheet {
 public:
  // Every field at its default text; nothing is raised.
  CostSheet();

  CostSheet(const CostSheet&) = delete;
  CostSheet& operator=(const CostSheet&) = delete;

  void SetObserver(SheetObserver* observer) { observer_ = observer; }

  const std::string& Text(Field f) const { return texts_[Index(f)]; }

  // The one way a field's text changes, whether the user edits it or a step
  // assigns it: a different text is stored and raises Change; the identical
  // text changes nothing.
  void SetText(Field f, std::string_view text);

  // Types each text into its field in turn, as SetText does (every Change
  // runs its steps), but refreshes the status bar only once, after the
  // last, and only if one of them would have refreshed it. The sheet ends
  // exactly as after typing them one by one: the status bar shows nothing
  // that a later edit of the batch could change without refreshing it.
  struct TypedText {
    Field field;
    std::string text;
  };
  void SetTexts(std::span<const TypedText> edits);

  // Puts back a kept quotation: every field takes its text without raising
  // Change (as at start-up, so typed totals and quotations stay as they
  // were), every recorded step error is cleared, then the status bar is
  // refreshed once.
  void Restore(const std::array<std::string, kFieldCount>& texts);

  // The user chose entry `index` of Combo1's list: its text becomes that
  // entry (no Change) and Click is raised. An index outside the list is
  // ignored.
  void ChooseComboEntry(std::size_t index);

  // Panel 1..7 of the status bar; empty until the first refresh.
  const std::string& PanelText(int panel) const;

  // The error that the step's last run raised; none once it completes.
  std::optional<NumericError::Kind> LastError(Step s) const { return errors_[Index(s)]; }

  // The steps. The handlers run them; they can also be run directly.
  void RecalcLineCost(Row row);
  void RecalcTotal();
  void ReformatCost();
  void RecalcQuote();
  void RefreshStatusBar();

 private:
  static constexpr std::size_t Index(Field f) { return kelvora::Index(f); }
  static constexpr std::size_t Index(Step s) { return static_cast<std::size_t>(s); }

  void RaiseChange(Field f);
  // RefreshStatusBar, or only noted while SetTexts holds it back.
  void StatusBarDue();
  template <class Body>
  void Run(Step step, Body&& body);
  void SetPanel(int panel, std::string text);
  void SetError(Step step, std::optional<NumericError::Kind> error);

  std::array<std::string, kFieldCount> texts_;
  std::array<std::string, kPanelCount> panels_;
  std::array<std::optional<NumericError::Kind>, kStepCount> errors_{};
  SheetObserver* observer_ = nullptr;
  bool holdStatusBar_ = false;
  bool statusBarDue_ = false;
};

// Where the window marks a step's error: the field of its result, or the
// status bar (none).
std::optional<Field> MarkTargetOf(Step s);
// The mark on a target: the error of the last step, in step order, that
// marks there and failed in its last run.
std::optional<NumericError::Kind> MarkOn(const CostSheet& sheet, std::optional<Field> target);
// The words of a mark.
std::string_view ErrorText(NumericError::Kind kind);

}  // namespace kelvora
