#pragma once
// Free text, taken as typed; the only rule is an optional greatest length.

#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Text {
  using Value = std::u16string;
  int maxlength = 0;  // characters; 0: unlimited

  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  std::u16string Format(const Value& v, std::u16string_view languages) const;
  // Longer than `maxlength`: the language's text with the number of characters too many.
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
};

}  // namespace RuduzedoWebValue
