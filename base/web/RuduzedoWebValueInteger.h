#pragma once
// Whole numbers of 32 bits, written the same in every language.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Integer {
  using Value = int32_t;

  // Optional sign and decimal digits; nothing beyond 32 bits (without logging overflow).
  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  std::u16string Format(Value v, std::u16string_view languages) const;
  // Not an integer; digits beyond 32 bits: the range text.
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
  std::u16string Tooltip(std::u16string_view languages, const Messages& m) const;
  // Characters that a value between the bounds needs at the most.
  int Width(Value min, Value max, std::u16string_view languages) const;
};

}  // namespace RuduzedoWebValue
