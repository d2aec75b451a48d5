#include "base/web/RuduzedoWebValueInteger.h"

#include <algorithm>

#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebValueAmount.h"

namespace RuduzedoWebValue {

namespace {

constexpr std::u16string_view percentSign = u"%";
// More digits than a 32-bit integer has cannot be one.
constexpr std::size_t maxDigits = 10;
// A number an example prefers, where the field's values allow it.
constexpr int64_t exampleNumber = 12;
// Room for a decimal separator and two decimals (see Width).
constexpr int fractionRoom = 3;

std::u16string_view Unit(bool percent) { return percent ? percentSign : std::u16string_view(); }

// The normalized text without its sign and leading zeros: the digits that count.
std::size_t SignificantDigits(std::u16string_view n) {
  if (!n.empty() && n[0] == u'-') n.remove_prefix(1);
  while (n.size() > 1 && n[0] == u'0') n.remove_prefix(1);
  return n.size();
}

}  // namespace

std::optional<Integer::Value> Integer::Parse(std::u16string_view s,
                                             std::u16string_view languages) const {
  const std::optional<std::u16string> n =
      Normalized(s, NumberSeparators(languages), Unit(percent), false);
  if (!n || n->find(u'.') != std::u16string::npos) return std::nullopt;
  if (SignificantDigits(*n) > maxDigits) return std::nullopt;
  int64_t l = RuduzedoStrings::IntL(*n);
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
  const std::optional<std::u16string> n =
      Normalized(text, NumberSeparators(languages), Unit(percent), true);
  const bool fraction = n && n->find(u'.') != std::u16string::npos;
  if (n && !fraction) return std::u16string(m.range.Str());
  int64_t example = ExampleBetween(exampleNumber, low, high);
  if (fraction && n->find(u'.') <= maxDigits + 1) {
    // "12,5" was meant as a number near 12: offer that where the field takes it.
    const int64_t whole = RuduzedoStrings::IntL(n->substr(0, n->find(u'.')));
    if (whole >= low && whole <= high) example = whole;
  }
  return Filled(m.wanted.int_.Str(), RuduzedoStrings::IntToStr(example));
}

std::u16string Integer::Tooltip(std::u16string_view, const Messages& m) const {
  return std::u16string(m.type.int_.Str());
}

int Integer::Width(Value min, Value max, std::u16string_view languages) const {
  const std::size_t digits =
      std::max(Amount::Fixed(min, 0, languages).size(), Amount::Fixed(max, 0, languages).size());
  const std::size_t unit = percent ? 1 + percentSign.size() : 0;  // " %"
  return static_cast<int>(digits + unit) + fractionRoom;
}

}  // namespace RuduzedoWebValue
