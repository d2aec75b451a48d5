/*
 * Real converter over doubles. Parse reads the text with Normalized and point-as-decimal, so
 * German "3.5" is 3,5, then keeps it only when the strings module's RealFits accepts it. Format
 * writes `frac` decimals and swaps the point for the languages' decimal separator. Rejection and
 * Width take their example and size from the `low`, `high`, `frac` and `percent` fields, with
 * examples counted in tenths through ExampleBetween.
 */
#include "base/web/RuduzedoWebValueReal.h"

#include <algorithm>
#include <cmath>

#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebValueAmount.h"

namespace RuduzedoWebValue {

namespace {

constexpr std::u16string_view percentSign = u"%";
// A number an example prefers, in tenths, where the field's values allow it: 4,5.
constexpr int64_t exampleTenths = 45;
// Bounds beyond this many units need no input limit: nobody types them.
constexpr double widthBoundMax = 1e15;

std::u16string_view Unit(bool percent) { return percent ? percentSign : std::u16string_view(); }

// The tenths of a bound, kept far from the ends of 64 bits.
int64_t Tenths(double v, bool up) {
  // Clamping before the cast keeps huge or infinite bounds inside int64: at most 1e16 tenths.
  const double t = std::clamp(v * 10, -widthBoundMax * 10, widthBoundMax * 10);
  // The lower bound is rounded up and the upper down, so the example stays inside: low 0.25 is 2.5
  // tenths, giving 3, that is 0.3.
  return static_cast<int64_t>(up ? std::ceil(t) : std::floor(t));
}

}  // namespace

std::optional<Real::Value> Real::Parse(std::u16string_view s, std::u16string_view languages) const {
  const std::optional<std::u16string> n =
      Normalized(s, NumberSeparators(languages), Unit(percent), true);
  // A text in the right form that RealFits refuses gives nothing; Rejection then shows the range
  // text.
  if (!n || !RuduzedoStrings::RealFits(*n)) return std::nullopt;
  return RuduzedoStrings::Real(*n);
}

std::u16string Real::Format(Value v, std::u16string_view languages) const {
  // A negative `frac` is treated as zero decimals.
  std::u16string s = RuduzedoStrings::RealToStr(v, std::max(frac, 0));
  RuduzedoStrings::ExchangeChar(s, u'.', NumberSeparators(languages).decimal);
  return s;
}

std::u16string Real::Rejection(std::u16string_view text, std::u16string_view languages,
                               const Messages& m) const {
  if (Parse(text, languages)) return {};
  if (Normalized(text, NumberSeparators(languages), Unit(percent), true)) {
    return std::u16string(m.range.Str());
  }
  const int64_t tenths = ExampleBetween(exampleTenths, Tenths(low, true), Tenths(high, false));
  // The braces set the first field of a Real used only for formatting: 0 for a whole example, 1
  // otherwise.
  const Real shown{tenths % 10 == 0 ? 0 : 1};
  // 45 tenths become 4.5, shown as "4,5" in German.
  return Filled(m.wanted.real.Str(), shown.Format(static_cast<double>(tenths) / 10, languages));
}

std::u16string Real::Tooltip(std::u16string_view, const Messages& m) const {
  return std::u16string(m.type.real.Str());
}

int Real::Width(Value min, Value max, std::u16string_view languages) const {
  // Written as a negation so that NaN bounds also give 0; bounds beyond 1e15 give 0 too, meaning
  // no input limit.
  if (!(std::fabs(min) <= widthBoundMax && std::fabs(max) <= widthBoundMax)) return 0;
  const int decimals = std::max(frac, 0);
  const auto chars = [&](double v) {
    const double whole = std::trunc(v);
    // The whole part is formatted grouped; truncating -0.5 gives 0 and drops the sign, so one
    // character is added for the minus.
    return Amount::Fixed(static_cast<int64_t>(whole), 0, languages).size() +
           (v < 0 && whole == 0 ? 1 : 0) +  // "-0,5"
           (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
  };
  // In percent fields, two more characters for a blank and the "%".
  const std::size_t unit = percent ? 1 + percentSign.size() : 0;  // " %"
  return static_cast<int>(std::max(chars(min), chars(max)) + unit);
}

}  // namespace RuduzedoWebValue
