/*
 * Parses the days, types, items and prices of a price list and finds the price in force on a given
 * day. Rows sit in one vector in the order added, while for each item and type key a second vector
 * holds their indexes sorted by day. Add keeps that order, and the lookups need it for their
 * binary search. The row pointers handed out lead into the row vector, so a later Add can
 * invalidate them.
 */
#include "prices/price_list.h"

#include <algorithm>
#include <cmath>

#include "calc/numeric_text.h"

namespace kelvora::prices {
namespace {

std::string_view Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A run of 1 to `most` ASCII digits at `pos`, moved past.
std::optional<int> Digits(std::string_view s, std::size_t& pos, std::size_t least,
                          std::size_t most) {
  int value = 0;
  std::size_t n = 0;
  while (pos < s.size() && n < most && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  // The position has already moved past a run that is too short, so a caller that gets none has to
  // give up rather than try again from there.
  if (n < least) return std::nullopt;
  return value;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::optional<Day> ReadDay(std::string_view text) {
  // The folded text is kept in a variable because Trimmed returns a view into it.
  const std::string folded = FoldNumberForms(text);
  const std::string_view s = Trimmed(folded);
  std::size_t pos = 0;
  const auto year = Digits(s, pos, 4, 4);
  if (!year || pos >= s.size() || (s[pos] != '-' && s[pos] != '/')) return std::nullopt;
  const char separator = s[pos++];
  const auto month = Digits(s, pos, 1, 2);
  // In "2026-123-4" the month stops after two digits, and the 3 found here is no separator.
  if (!month || pos >= s.size() || s[pos] != separator) return std::nullopt;
  ++pos;
  const auto day = Digits(s, pos, 1, 2);
  if (!day || pos != s.size()) return std::nullopt;
  const Day d{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
              std::chrono::day(static_cast<unsigned>(*day))};
  // Digits limits only the number of digits, so "2026-02-30" gets this far and fails against the
  // calendar.
  if (!d.ok()) return std::nullopt;
  return d;
}

std::string DayText(Day day) {
  const auto two = [](unsigned v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  std::string year = std::to_string(static_cast<int>(day.year()));
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return year + "-" + two(static_cast<unsigned>(day.month())) + "-" +
         two(static_cast<unsigned>(day.day()));
}

std::string TypeKey(std::string_view type) {
  return std::string(Trimmed(FoldNumberForms(type)));
}

std::optional<Row> ItemNamed(std::string_view name) {
  const std::string_view s = Trimmed(name);
  for (const CostLine& line : kCostLines) {
    if (s == ItemName(line.row) || SameLetters(s, line.key)) return line.row;
  }
  return std::nullopt;
}

std::string ItemName(Row item) {
  std::string name(LineOf(item).caption);
  std::erase(name, ' ');
  return name;
}

std::string PriceRefusal(std::string_view text) {
  const auto number = ReadWholeNumber(text);
  if (!number) return "单价不是数";
  // Tested before the sign, so an infinite value of either sign counts as out of range.
  if (!std::isfinite(number->value)) return "单价超出范围";
  if (number->value < 0) return "单价小于零";
  return {};
}

bool PriceList::Add(PriceRow row) {
  Dated& dated = index_[static_cast<std::size_t>(row.item)][TypeKey(row.type)];
  // Finds the first row with a later day, so a row of the same day can only stand just before it.
  // With 1 and 24 December present, adding the 20th stops at the 24th and goes in between.
  const auto later = std::upper_bound(dated.begin(), dated.end(), row.from,
                                      [this](Day d, std::size_t i) { return d < rows_[i].from; });
  if (later != dated.begin() && rows_[*(later - 1)].from == row.from) return false;
  // The size is the index the row is about to get, so it must be read before the push_back.
  dated.insert(later, rows_.size());
  rows_.push_back(std::move(row));
  return true;
}

const PriceRow* PriceList::PriceOnKey(Row item, const std::string& key, Day day) const {
  const auto& types = index_[static_cast<std::size_t>(item)];
  const auto it = types.find(key);
  if (it == types.end()) return nullptr;
  const Dated& dated = it->second;
  const auto later = std::upper_bound(dated.begin(), dated.end(), day,
                                      [this](Day d, std::size_t i) { return d < rows_[i].from; });
  // Every row of this type starts after the day, so no price holds yet.
  if (later == dated.begin()) return nullptr;
  return &rows_[*(later - 1)];
}

const PriceRow* PriceList::PriceOn(Row item, std::string_view type, Day day) const {
  return PriceOnKey(item, TypeKey(type), day);
}

const PriceRow* PriceList::RowFrom(Row item, std::string_view type, Day day) const {
  const PriceRow* row = PriceOn(item, type, day);
  // PriceOn gives the latest row up to the day, so a row from that very day would be the one
  // returned.
  return row && row->from == day ? row : nullptr;
}

std::vector<const PriceRow*> PriceList::On(Day day) const {
  std::vector<const PriceRow*> current;
  for (const CostLine& line : kCostLines) {
    const auto& types = index_[static_cast<std::size_t>(line.row)];
    std::vector<const std::string*> keys;
    for (const auto& [key, dated] : types) keys.push_back(&key);
    // The map is unordered; sorting the keys by their bytes makes the order repeatable.
    std::sort(keys.begin(), keys.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    for (const std::string* key : keys) {
      if (const PriceRow* row = PriceOnKey(line.row, *key, day)) current.push_back(row);
    }
  }
  return current;
}

}  // namespace kelvora::prices
