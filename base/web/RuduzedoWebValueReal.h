#pragma once
// Real numbers, shown with a fixed number of decimals and, where the best fit of the
// languages among English and German is German, a decimal comma; read as people type
// them, and in percent fields with a "%".

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Real {
  using Value = double;
  int frac = 2;          // decimals shown; below 0 counts as 0
  bool percent = false;  // a "%" may stand before or after the number
  // Where the example of a refusal is taken from: the field's usual values.
  Value low = -std::numeric_limits<Value>::max(), high = std::numeric_limits<Value>::max();

  // Digits, grouped in threes or not, with the languages' decimal separator (see
  // `Normalized`: on a German page "3,5" and "3.5" are 3.5, "1.234" is 1234); nothing
  // for a number too large for a double (its rejection is the range text).
  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  std::u16string Format(Value v, std::u16string_view languages) const;
  // Not a number: what to type, with an example between `low` and `high`.
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
  std::u16string Tooltip(std::u16string_view languages, const Messages& m) const;
  // Characters that a value between the bounds needs at the most, grouped, with the
  // decimals shown and " %" in percent fields; 0 (no limit) where a bound is beyond
  // what anyone types.
  int Width(Value min, Value max, std::u16string_view languages) const;
};

}  // namespace RuduzedoWebValue
