/*
 * Runs 200 seeded sequences of 300 random edits through a SheetChecker, which applies each edit
 * and returns a text saying what broke, empty if nothing did.
 */
#include <gtest/gtest.h>

#include <random>

#include "edit_script.h"
#include "sheet_checker.h"

namespace kelvora {
namespace {

// Many random edit sequences, fixed seeds: every invariant of the sheet
// holds after every edit.
TEST(SheetProperties, HoldAfterEveryRandomEdit) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    // Plain modulo on mt19937 output makes a seed replay the same draws with any standard library;
    // n must not be 0.
    auto next = [&rng](std::size_t n) {
      return static_cast<std::size_t>(rng() % static_cast<std::uint32_t>(n));
    };
    testing::SheetChecker checker;
    for (int step = 0; step < 300; ++step) {
      // Built from the sheet's current texts, so each edit depends on the ones before it.
      const testing::SheetEdit edit = testing::MakeEdit(checker.sheet(), next);
      const std::string broken = checker.Apply(edit);
      ASSERT_EQ(broken, "") << "seed " << seed << ", edit " << step << ": "
                            << (edit.kind == testing::SheetEdit::Kind::kSetText
                                    ? std::string(FieldName(edit.field)) + " <- '" + edit.text + "'"
                                    : "choose entry " + std::to_string(edit.entry));
    }
  }
}

}  // namespace
}  // namespace kelvora
