#pragma once

// Applies edits to a cost sheet as a user makes them and checks, after
// each one, what must hold whatever was typed:
//  - no exception escapes the sheet;
//  - each row's cost is CalcLineCost of its usage and unit price, unless
//    the cost was typed into since they last changed, or the row's last
//    line cost step failed;
//  - from the first quotation on, TxtRMBCost is the quotation of TxtCost,
//    TxtMlv and TxtSLv, unless the last quotation step failed;
//  - from the first refresh on, every edit leaves the status bar showing
//    what RefreshStatusBar writes for the fields as they are now (unless
//    that step failed); until then every panel is empty;
//  - no field grows beyond the longest text typed plus the longest number
//    the sheet writes.
// Used by the property test and the fuzzer alike.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "calc/numeric_text.h"
#include "calc/yusuan.h"
#include "sheet/cost_sheet.h"

namespace kelvora::testing {

struct SheetEdit {
  enum class Kind { kSetText, kChooseEntry } kind;
  Field field;        // for kSetText
  std::string text;   // the field's new text, for kSetText
  std::size_t entry;  // for kChooseEntry; may lie outside the list
};

class SheetChecker : private SheetObserver {
 public:
  // Longer than any number the sheet writes: 309 integer digits, a sign,
  // the point and two decimals, and a margin.
  static constexpr std::size_t kLongestWritten = 400;

  SheetChecker() { sheet_.SetObserver(this); }
  ~SheetChecker() override { sheet_.SetObserver(nullptr); }

  CostSheet& sheet() { return sheet_; }

  // Applies the edit; returns what broke, or an empty text.
  std::string Apply(const SheetEdit& edit) {
    try {
      if (edit.kind == SheetEdit::Kind::kSetText) {
        longestTyped_ = std::max(longestTyped_, edit.text.size());
        const bool differs = sheet_.Text(edit.field) != edit.text;
        sheet_.SetText(edit.field, edit.text);
        if (differs) NoteUserEdit(edit.field);
      } else {
        sheet_.ChooseComboEntry(edit.entry);
      }
    } catch (const std::exception& e) {
      return std::string("exception escaped: ") + e.what();
    }
    return Check();
  }

 private:
  void FieldTextChanged(Field f) override {
    if (f == Field::TxtRMBCost) quoted_ = true;
  }
  void PanelTextChanged(int) override { refreshed_ = true; }

  void NoteUserEdit(Field f) {
    for (std::size_t r = 0; r < kRowCount; ++r) {
      const CostLine& line = kCostLines[r];
      if (f == line.usage || f == line.price) {
        computed_[r] = true;
        typedCost_[r] = false;
      } else if (f == line.cost) {
        typedCost_[r] = true;
      }
    }
  }

  std::array<std::string, 6> Panels() const {
    std::array<std::string, 6> p;
    for (int i = 0; i < 6; ++i) p[static_cast<std::size_t>(i)] = sheet_.PanelText(i + 1);
    return p;
  }

  std::string ExpectedQuote() const {
    auto single = [this](Field f) { return NarrowToSingle(ReadLeadingNumber(sheet_.Text(f))); };
    const float price = YuSuan::CalcMarginPrice(single(Field::TxtCost), single(Field::TxtMlv));
    return SingleToText(YuSuan::CalcTaxedPrice(price, single(Field::TxtSLv)));
  }

  std::array<std::string, 6> ExpectedPanels() const {
    double sum = 0;
    const Row order[] = {Row::Core, Row::Wire, Row::CT, Row::Bs, Row::Nm, Row::Ins};
    for (std::size_t i = 0; i < 6; ++i) {
      const double v = ReadLeadingNumber(sheet_.Text(LineOf(order[i]).usage));
      sum = i == 0 ? v : sum + v;
    }
    return {FormatTwoDecimals(sum) + "kg",
            "毛" + sheet_.Text(Field::TxtMlv) + "%",
            "税" + sheet_.Text(Field::TxtSLv) + "%",
            "￥" + sheet_.Text(Field::TxtCost),
            "￥" + sheet_.Text(Field::TxtRMBCost),
            sheet_.Text(Field::Combo1) + sheet_.Text(Field::TxtWhj)};
  }

  std::string Check() {
    for (std::size_t r = 0; r < kRowCount; ++r) {
      const CostLine& line = kCostLines[r];
      if (!computed_[r] || typedCost_[r] || sheet_.LastError(RecalcLineCostStep(line.row))) {
        continue;
      }
      std::string expected;
      try {
        expected = YuSuan::CalcLineCost(sheet_.Text(line.usage), sheet_.Text(line.price));
      } catch (const NumericError&) {
        return "line cost of " + std::string(line.key) + " failed but no error is recorded";
      }
      if (sheet_.Text(line.cost) != expected) {
        return std::string(FieldName(line.cost)) + " is '" + sheet_.Text(line.cost) +
               "', expected '" + expected + "'";
      }
    }

    if (quoted_ && !sheet_.LastError(Step::RecalcQuote)) {
      std::string expected;
      try {
        expected = ExpectedQuote();
      } catch (const NumericError&) {
        return "the quotation fails but no error is recorded";
      }
      if (sheet_.Text(Field::TxtRMBCost) != expected) {
        return "TxtRMBCost is '" + sheet_.Text(Field::TxtRMBCost) + "', expected '" + expected +
               "'";
      }
    }

    if (!sheet_.LastError(Step::RefreshStatusBar)) {
      const std::array<std::string, 6> expected =
          refreshed_ ? ExpectedPanels() : std::array<std::string, 6>{};
      if (Panels() != expected) {
        std::string shown;
        for (const std::string& p : Panels()) shown += "[" + p + "]";
        return "the status bar shows " + shown;
      }
    }

    for (const FieldInfo& info : kFields) {
      if (sheet_.Text(info.field).size() > longestTyped_ + kLongestWritten) {
        return std::string(info.name) + " grew beyond every text typed";
      }
    }
    return {};
  }

  CostSheet sheet_;
  std::array<bool, kRowCount> computed_{};   // usage or price edited at least once
  std::array<bool, kRowCount> typedCost_{};  // cost typed into since then
  bool quoted_ = false;
  bool refreshed_ = false;  // a panel has been written
  std::size_t longestTyped_ = 0;
};

}  // namespace kelvora::testing
