#pragma once
// Times of day, HH:MM[:SS], the same in every language.

#include <optional>
#include <string>
#include <string_view>

#include "base/core/RuduzedoDates.h"
#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Time {
  using Value = RuduzedoDates::Time;
  bool precise = false;  // seconds shown

  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  // HH:MM:SS, or HH:MM unless `precise`.
  std::u16string Format(const Value& v, std::u16string_view languages) const;
  // A bound with seconds is shown with them even where the field hides seconds.
  std::u16string Bound(const Value& v, std::u16string_view languages) const;
  static int Compare(const Value& a, const Value& b) { return a.Compare(b); }
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
  std::u16string Tooltip(std::u16string_view languages, const Messages& m) const;
};

}  // namespace RuduzedoWebValue
