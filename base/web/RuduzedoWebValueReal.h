#pragma once
// Real numbers, shown with a fixed number of decimals and, where the best fit of the
// languages among English and German is German, a decimal comma.

#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Real {
  using Value = double;
  int frac = 2;  // decimals shown; below 0 counts as 0

  // Digits with a decimal point or comma, as the strings module reads reals; nothing
  // for a number too large for a double (its rejection is the range text).
  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  std::u16string Format(Value v, std::u16string_view languages) const;
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
  std::u16string Tooltip(std::u16string_view languages, const Messages& m) const;
};

}  // namespace RuduzedoWebValue
