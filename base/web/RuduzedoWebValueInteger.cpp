#include "base/web/RuduzedoWebValueInteger.h"

#include <algorithm>
#include <limits>

#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

namespace {

constexpr std::u16string_view allowed = u": - 0 1 2 3 4 5 6 7 8 9";
// More digits than a 32-bit integer has cannot be one.
constexpr std::size_t maxDigits = 10;

}  // namespace

std::optional<Integer::Value> Integer::Parse(std::u16string_view s, std::u16string_view) const {
  if (!RuduzedoStrings::IntValid(s)) return std::nullopt;
  std::size_t digits = s.size() - ((s[0] == u'+' || s[0] == u'-') ? 1 : 0);
  std::size_t lead = s.size() - digits;
  while (digits > 1 && s[lead] == u'0') {
    ++lead;
    --digits;
  }
  if (digits > maxDigits) return std::nullopt;
  int64_t l = RuduzedoStrings::IntL(s);
  if (l < std::numeric_limits<Value>::min() || l > std::numeric_limits<Value>::max()) {
    return std::nullopt;
  }
  return static_cast<Value>(l);
}

std::u16string Integer::Format(Value v, std::u16string_view) const {
  return RuduzedoStrings::IntToStr(v);
}

std::u16string Integer::Rejection(std::u16string_view text, std::u16string_view languages,
                                  const Messages& m) const {
  if (Parse(text, languages)) return {};
  if (RuduzedoStrings::IntValid(text)) return std::u16string(m.range.Str());
  return std::u16string(m.type.int_.Str()) + u"; " + m.chars.Str() + std::u16string(allowed);
}

std::u16string Integer::Tooltip(std::u16string_view, const Messages& m) const {
  return std::u16string(m.type.int_.Str());
}

int Integer::Width(Value min, Value max, std::u16string_view) const {
  return std::max(RuduzedoStrings::IntStrLen(min), RuduzedoStrings::IntStrLen(max));
}

}  // namespace RuduzedoWebValue
