#pragma once
// Calendar dates in the date format of the languages. A two-digit year gets its
// century. An invalid date stands for "no date" (and, as a bound, for "no bound").

#include <optional>
#include <string>
#include <string_view>

#include "base/core/RuduzedoDates.h"
#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Date {
  using Value = RuduzedoDates::Date;
  // The field shows a typed date in its normal form.
  static constexpr bool rewrites = true;

  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  // Empty for an invalid date.
  std::u16string Format(const Value& v, std::u16string_view languages) const;
  static int Compare(const Value& a, const Value& b) { return a.Compare(b); }
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
  std::u16string Tooltip(std::u16string_view languages, const Messages& m) const;
  // A bound applies only when it is a valid date.
  static std::optional<Value> Limit(const Value& b);
};

}  // namespace RuduzedoWebValue
