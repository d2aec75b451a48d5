#include "base/web/RuduzedoWebValueReal.h"

#include <algorithm>

#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

namespace {

constexpr std::u16string_view allowed = u": - 0 1 2 3 4 5 6 7 8 9 . ,";
// The languages whose decimal comma the real kind knows.
constexpr std::u16string_view realLanguages = u"en,de";

}  // namespace

std::optional<Real::Value> Real::Parse(std::u16string_view s, std::u16string_view) const {
  if (!RuduzedoStrings::RealFits(s)) return std::nullopt;
  return RuduzedoStrings::Real(s);
}

std::u16string Real::Format(Value v, std::u16string_view languages) const {
  std::u16string s = RuduzedoStrings::RealToStr(v, std::max(frac, 0));
  if (RuduzedoLocale::LangBestFit(languages, realLanguages) == u"de") {
    RuduzedoStrings::ExchangeChar(s, u'.', u',');
  }
  return s;
}

std::u16string Real::Rejection(std::u16string_view text, std::u16string_view languages,
                               const Messages& m) const {
  if (Parse(text, languages)) return {};
  if (RuduzedoStrings::RealValid(text)) return std::u16string(m.range.Str());
  return std::u16string(m.type.real.Str()) + u"; " + m.chars.Str() + std::u16string(allowed);
}

std::u16string Real::Tooltip(std::u16string_view, const Messages& m) const {
  return std::u16string(m.type.real.Str());
}

}  // namespace RuduzedoWebValue
