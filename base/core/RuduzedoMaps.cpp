/*
 * Keeps a name table indexed by small integers. Set stores the lower-cased name at its index after
 * checking that it neither denotes another index nor is integer text for a different number. Index
 * searches the stored names and then falls back to reading integer text, and Get reads a name back
 * by index.
 */
#include "base/core/RuduzedoMaps.h"

#include <climits>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoMaps {

namespace {

using RuduzedoStrings::Lowered;

// The value of integer text within the INTEGER range; FALSE for anything else.
bool IntText(std::u16string_view s, int& value) {
  // Text longer than a sign and ten digits cannot be in range, so it is rejected before
  // conversion.
  constexpr std::size_t maxDigits = 11;  // sign and ten digits; longer text is out of range
  if (s.size() > maxDigits || !RuduzedoStrings::IntValid(s)) return false;
  long long v = RuduzedoStrings::IntL(s);
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int Lookup(const RuduzedoTypes::StrArr& arr, std::u16string_view lower) {
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (arr[i] == lower) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void Map::Set(int index, std::u16string_view name) {
  Ruduzedo::Pre(index >= 0, 20);
  Ruduzedo::Pre(!name.empty(), 21);
  std::u16string lower = Lowered(name);
  int value = 0;
  // Integer text may only name its own number: Set(5, "5") passes, while Set(4, "5") traps.
  Ruduzedo::Pre(!RuduzedoStrings::IntValid(lower) || (IntText(lower, value) && value == index), 22);
  int present = Lookup(arr, lower);
  // Setting a name again at its own index is allowed; setting it at another index traps.
  Ruduzedo::Pre(present < 0 || present == index, 23);
  if (arr.size() <= static_cast<std::size_t>(index))
    arr.resize(static_cast<std::size_t>(index) + 1);
  arr[index] = std::move(lower);
}

int Map::Index(std::u16string_view name) const {
  // Checked first because unnamed entries are empty strings.
  if (name.empty()) return -1;
  std::u16string lower = Lowered(name);
  int found = Lookup(arr, lower);
  if (found >= 0) return found;
  int value = 0;
  // A stored name wins over integer reading; integer text that is not stored, such as "7", yields
  // 7 even when that index lies beyond the array.
  return IntText(lower, value) ? value : -1;
}

void Map::Get(int index, std::u16string& name) const {
  Ruduzedo::Pre(index >= 0, 20);
  if (static_cast<std::size_t>(index) < arr.size())
    name = arr[index];
  else
    name.clear();
}

std::u16string Map::Get(int index) const {
  std::u16string name;
  Get(index, name);
  return name;
}

void Map::Clear() { arr.clear(); }

}  // namespace RuduzedoMaps
