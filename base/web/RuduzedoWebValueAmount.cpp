#include "base/web/RuduzedoWebValueAmount.h"

#include <algorithm>

#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

namespace {

constexpr int32_t centsScale = 2;

// 10^n for small n.
int64_t Pow10(int32_t n) {
  int64_t p = 1;
  for (int32_t i = 0; i < n; ++i) p *= 10;
  return p;
}

// The hundredths and the number of decimals typed; nothing for invalid text and for
// amounts beyond 64 bits.
std::optional<int64_t> Cents(std::u16string_view s, Amount::Separators sep, int32_t& scale) {
  if (!RuduzedoMath::CurValid(s, sep.thousands, sep.decimal)) return std::nullopt;
  int64_t v = 0;
  if (!RuduzedoMath::Cur(s, sep.thousands, sep.decimal, v, scale)) return std::nullopt;
  if (scale > centsScale) return RuduzedoMath::IntRound(v, scale - centsScale);
  int64_t cents = 0;
  if (__builtin_mul_overflow(v, Pow10(centsScale - scale), &cents)) return std::nullopt;
  return cents;
}

}  // namespace

Amount::Separators Amount::SeparatorsOf(std::u16string_view languages) {
  Separators s;
  RuduzedoMath::CurSep(languages, s.thousands, s.decimal);
  return s;
}

std::optional<Amount::Value> Amount::Parse(std::u16string_view text,
                                           std::u16string_view languages) const {
  int32_t scale = 0;
  return Cents(text, SeparatorsOf(languages), scale);
}

std::u16string Amount::Format(Value v, std::u16string_view languages) const {
  if (precise || v % 100 != 0) return Fixed(v, centsScale, languages);
  return Whole(v, languages);
}

std::u16string Amount::Rejection(std::u16string_view text, std::u16string_view languages,
                                 const Messages& m) const {
  const Separators sep = SeparatorsOf(languages);
  int32_t scale = 0;
  if (!Cents(text, sep, scale)) {
    if (RuduzedoMath::CurValid(text, sep.thousands, sep.decimal)) {
      return std::u16string(m.range.Str());
    }
    const std::u16string t(1, sep.thousands), d(1, sep.decimal);
    return std::u16string(m.type.currency.Str()) + u"; " + m.format.Str() + u": 1" + t + u"234" +
           t + u"567" + d + u"89";
  }
  if (scale != 0 && scale != centsScale) return std::u16string(m.currency.decimalplaces.Str());
  return {};
}

std::u16string Amount::Tooltip(std::u16string_view, const Messages& m) const {
  return std::u16string(m.type.currency.Str());
}

int Amount::Width(Value min, Value max, std::u16string_view languages) const {
  return static_cast<int>(
      std::max(Fixed(min, centsScale, languages).size(), Fixed(max, centsScale, languages).size()));
}

std::u16string Amount::Fixed(int64_t v, int scale, std::u16string_view languages) {
  const Separators sep = SeparatorsOf(languages);
  return RuduzedoMath::CurToStr(v, scale, sep.thousands, sep.decimal);
}

std::u16string Amount::Plain(int64_t v, int scale, std::u16string_view languages) {
  const Separators sep = SeparatorsOf(languages);
  std::u16string s = RuduzedoMath::CurToStr(v, scale, sep.thousands, sep.decimal);
  s.erase(std::remove(s.begin(), s.end(), sep.thousands), s.end());
  return s;
}

std::u16string Amount::Whole(Value v, std::u16string_view languages) {
  return Fixed(WholeUnits(v), 0, languages);
}

int64_t Amount::WholeUnits(Value v) {
  int64_t q = v / 100;
  return (v % 100 < 0) ? q - 1 : q;
}

std::u16string Amount::Localized(std::u16string text, std::u16string_view languages) {
  RuduzedoStrings::ExchangeChar(text, u'.', SeparatorsOf(languages).decimal);
  return text;
}

}  // namespace RuduzedoWebValue
