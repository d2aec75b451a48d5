/*
 * Orders UTF-16 texts ignoring case by comparing code units after RuduzedoStrings::LowerChar.
 */
#include "base/core/RuduzedoStrings2.h"

#include <algorithm>

#include "base/core/RuduzedoStrings.h"

namespace RuduzedoStrings2 {

int Compare(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = RuduzedoStrings::LowerChar(a[i]);
    const char16_t y = RuduzedoStrings::LowerChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareBeg(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // Only the common prefix length counts: "abc" against "AB" compares "ab" with "AB" and gives 0,
  // where Compare would give 1.
  return Compare(a.substr(0, n), b.substr(0, n));
}

}  // namespace RuduzedoStrings2
