/*
 * Date converter over RuduzedoDates::Date. Parse lets the date type read the text in the
 * languages' format, adds a century, and keeps only valid dates. Rejection and Tooltip both show
 * that format, and Limit turns an invalid bound into no bound.
 */
#include "base/web/RuduzedoWebValueDate.h"

#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

std::optional<Date::Value> Date::Parse(std::u16string_view text,
                                       std::u16string_view languages) const {
  Value d;
  d.StrSet(text, languages);
  // A century is added only for a two-digit year that came with a month and a day, so text read
  // only in part is not completed.
  if (d.year >= 0 && d.year <= 99 && d.month > 0 && d.day > 0) d.CenturyAdd();
  if (!d.Valid()) return std::nullopt;
  return d;
}

std::u16string Date::Format(const Value& v, std::u16string_view languages) const {
  return v.StrGet(languages);
}

std::u16string Date::Rejection(std::u16string_view text, std::u16string_view languages,
                               const Messages& m) const {
  // Rejection reuses Parse, so it refuses exactly the texts Parse refuses.
  if (Parse(text, languages)) return {};
  return std::u16string(m.type.date.Str()) + u"; " + m.format.Str() + u": " +
         std::u16string(Value::StrFormat(languages));
}

std::u16string Date::Tooltip(std::u16string_view languages, const Messages& m) const {
  return std::u16string(m.type.date.Str()) + u" " + std::u16string(Value::StrFormat(languages));
}

std::optional<Date::Value> Date::Limit(const Value& b) {
  if (!b.Valid()) return std::nullopt;
  return b;
}

}  // namespace RuduzedoWebValue
