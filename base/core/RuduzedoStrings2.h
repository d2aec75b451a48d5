#pragma once
// Comparison of texts ignoring case (through the case tables of RuduzedoStrings).

#include <string_view>

namespace RuduzedoStrings2 {

// Compares the lower-cased texts ordinally: -1, 0 or 1 as `a` sorts before, equal to or
// after `b`.
int Compare(std::u16string_view a, std::u16string_view b);
// Cuts the longer text to the length of the shorter one, then compares like Compare.
int CompareBeg(std::u16string_view a, std::u16string_view b);

}  // namespace RuduzedoStrings2
