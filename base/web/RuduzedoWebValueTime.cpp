/*
 * Times of day are accepted only when the date type's own string check passes, and are formatted
 * from its string, cut to HH:MM unless precise. Bound formats through a temporary Time that is
 * precise whenever the value has seconds, so 08:30:15 is not shown as 08:30.
 */
#include "base/web/RuduzedoWebValueTime.h"

#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

namespace {

constexpr std::u16string_view pattern = u": HH:MM[:SS]";
constexpr std::u16string_view withSeconds = u"HH:MM:SS";
constexpr std::u16string_view withoutSeconds = u"HH:MM";
constexpr std::size_t shortLen = 5;

}  // namespace

std::optional<Time::Value> Time::Parse(std::u16string_view text, std::u16string_view) const {
  if (!Value::StrValid(text)) return std::nullopt;
  Value t;
  t.StrSet(text);
  return t;
}

std::u16string Time::Format(const Value& v, std::u16string_view) const {
  std::u16string s = v.StrGet();
  // shortLen 5 is the length of HH:MM; a string of that length or shorter stays whole.
  if (!precise && s.size() > shortLen) s.resize(shortLen);
  return s;
}

std::u16string Time::Bound(const Value& v, std::u16string_view languages) const {
  return Time{precise || v.second != 0}.Format(v, languages);
}

std::u16string Time::Rejection(std::u16string_view text, std::u16string_view languages,
                               const Messages& m) const {
  if (Parse(text, languages)) return {};
  // Empty when Parse succeeds, otherwise the type text, the format text and the pattern.
  return std::u16string(m.type.time.Str()) + u"; " + m.format.Str() + std::u16string(pattern);
}

std::u16string Time::Tooltip(std::u16string_view, const Messages& m) const {
  return std::u16string(m.type.time.Str()) + u" " +
         std::u16string(precise ? withSeconds : withoutSeconds);
}

}  // namespace RuduzedoWebValue
