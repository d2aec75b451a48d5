#include "base/web/RuduzedoWebValueText.h"

#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

std::optional<Text::Value> Text::Parse(std::u16string_view text, std::u16string_view) const {
  return Value(text);
}

std::u16string Text::Format(const Value& v, std::u16string_view) const { return v; }

std::u16string Text::Rejection(std::u16string_view text, std::u16string_view,
                               const Messages& m) const {
  const int len = static_cast<int>(text.size());
  if (maxlength <= 0 || len <= maxlength) return {};
  return RuduzedoLocale::ParamStr(m.textarea.Str(), RuduzedoStrings::IntToStr(len - maxlength));
}

}  // namespace RuduzedoWebValue
