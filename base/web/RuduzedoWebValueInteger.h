#pragma once
// Whole numbers of 32 bits, written the same in every language and read as people type
// them: grouped in threes or not, and in percent fields with a "%".

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Integer {
  using Value = int32_t;
  bool percent = false;  // a "%" may stand before or after the number
  // Where the example of a refusal is taken from: the field's usual values.
  Value low = std::numeric_limits<Value>::min(), high = std::numeric_limits<Value>::max();

  // Optional sign and decimal digits, plain or grouped by the languages' thousands
  // separator; nothing beyond 32 bits (without logging overflow).
  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  std::u16string Format(Value v, std::u16string_view languages) const;
  // Not an integer (also a number with decimals): what to type, with an example, the
  // typed number's whole part where it lies between `low` and `high`; digits beyond 32
  // bits: the range text.
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
  std::u16string Tooltip(std::u16string_view languages, const Messages& m) const;
  // Characters that a value between the bounds needs at the most, grouped and with
  // " %" in percent fields; and room for two decimals, so that a mistyped fraction
  // reaches the check whole and is refused with its message rather than cut.
  int Width(Value min, Value max, std::u16string_view languages) const;
};

}  // namespace RuduzedoWebValue
