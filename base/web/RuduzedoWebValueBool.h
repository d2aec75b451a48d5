#pragma once
// Yes or no: a check box, checked when its text is not empty. As text, "1" is yes and
// every true word of the strings module ("1", "TRUE", ... in any case) reads as yes.

#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Bool {
  using Value = bool;

  // Always a value: anything but a true word is no.
  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  // "1" for yes, empty for no (the box is checked when its value is not empty).
  std::u16string Format(Value v, std::u16string_view languages) const;
};

}  // namespace RuduzedoWebValue
