/*
 * Check box converter: reading goes through the strings module's Bool, writing gives "1" or empty
 * text, and both ignore the languages.
 */
#include "base/web/RuduzedoWebValueBool.h"

#include "base/core/RuduzedoStrings.h"

namespace RuduzedoWebValue {

std::optional<Bool::Value> Bool::Parse(std::u16string_view text, std::u16string_view) const {
  return RuduzedoStrings::Bool(text);
}

std::u16string Bool::Format(Value v, std::u16string_view) const { return v ? u"1" : u""; }

}  // namespace RuduzedoWebValue
