#pragma once

// Drives a cost sheet the way a user does, one keystroke at a time, and
// records what the sheet tells its observer.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/cost_sheet.h"

namespace kelvora::testing {

// Types `text` at the end of the field, one character (one UTF-8 sequence)
// per keystroke.
inline void Type(CostSheet& sheet, Field f, std::string_view text) {
  std::string current = sheet.Text(f);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      len = 4;
    } else if (lead >= 0xE0) {
      len = 3;
    } else if (lead >= 0xC0) {
      len = 2;
    }
    current.append(text.substr(i, len));
    i += len;
    sheet.SetText(f, current);
  }
}

// Deletes the last `count` bytes of the field, one Backspace per byte.
inline void Backspace(CostSheet& sheet, Field f, std::size_t count = 1) {
  std::string current = sheet.Text(f);
  for (std::size_t i = 0; i < count && !current.empty(); ++i) {
    current.pop_back();
    sheet.SetText(f, current);
  }
}

// Selects the whole text of the field and types over it.
inline void Retype(CostSheet& sheet, Field f, std::string_view text) {
  if (text.empty()) {
    sheet.SetText(f, "");
    return;
  }
  // The first key replaces the selection, the rest append.
  std::size_t first = 1;
  while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
  sheet.SetText(f, text.substr(0, first));
  Type(sheet, f, text.substr(first));
}

class Recorder : public SheetObserver {
 public:
  void FieldTextChanged(Field f) override { changes.push_back(f); }
  void PanelTextChanged(int panel) override { panels.push_back(panel); }
  void StepErrorChanged(Step s) override { errors.push_back(s); }

  void Clear() {
    changes.clear();
    panels.clear();
    errors.clear();
  }

  std::vector<Field> changes;
  std::vector<int> panels;
  std::vector<Step> errors;
};

using Texts = std::vector<std::pair<Field, std::string_view>>;

inline std::vector<std::string> Panels(const CostSheet& sheet) {
  std::vector<std::string> texts;
  for (int p = 1; p <= kWrittenPanels; ++p) texts.push_back(sheet.PanelText(p));
  return texts;
}

}  // namespace kelvora::testing
