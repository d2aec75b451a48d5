/*
 * Amount converter for money held as int64 hundredths. Cents reads the text. It uses Normalized
 * with the euro sign as unit and no reinterpretation of a lone thousands separator, then the math
 * module's Cur gives an integer and its number of decimals. That result is scaled or rounded to
 * exactly two decimals. Parse and Rejection both go through Cents, and Rejection also uses the
 * decimal count and the `low`/`high` fields for its example. Formatting and Width go through
 * Fixed, with the separators the math module's CurSep gives for the languages.
 */
#include "base/web/RuduzedoWebValueAmount.h"

#include <algorithm>

#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"

namespace RuduzedoWebValue {

namespace {

constexpr int32_t centsScale = 2;
// The euro sign is the unit a typed amount may carry, and its length is counted in Width.
constexpr std::u16string_view euro = u"\u20ac";
// A whole amount an example prefers, in units, where the field's values allow it.
constexpr int64_t exampleUnits = 42'000;

// 10^n for small n.
int64_t Pow10(int32_t n) {
  int64_t p = 1;
  for (int32_t i = 0; i < n; ++i) p *= 10;
  return p;
}

// The hundredths and the number of decimals typed, `valid` whether the text has the
// form of an amount; nothing for text of another form and for amounts beyond 64 bits.
std::optional<int64_t> Cents(std::u16string_view s, Amount::Separators sep, int32_t& scale,
                             bool& valid) {
  // No point-as-decimal reading for money: German "3.5" is not an amount, while "3.500" is 3500.
  const std::optional<std::u16string> n = Normalized(s, sep, euro, false);
  // valid records only the form, before conversion, so Rejection can tell a mistyped amount from
  // one too large for 64 bits.
  valid = n.has_value();
  if (!n) return std::nullopt;
  int64_t v = 0;
  if (!RuduzedoMath::Cur(*n, u',', u'.', v, scale)) return std::nullopt;
  // More than two decimals are rounded down to two: 1.235 is read as 1235 with scale 3 and loses
  // one digit, giving 124 hundredths.
  if (scale > centsScale) return RuduzedoMath::IntRound(v, scale - centsScale);
  int64_t cents = 0;
  // Fewer decimals are scaled up: "3,5" is 35 with scale 1, times 10 gives 350; overflow of the
  // product gives nothing.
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
  bool valid = false;
  // The decimal count is dropped here, so Parse accepts and rounds extra decimals that Rejection
  // refuses.
  return Cents(text, SeparatorsOf(languages), scale, valid);
}

std::u16string Amount::Format(Value v, std::u16string_view languages) const {
  // A negative amount with cents also has a nonzero remainder: 12300 shows as "123" and 12350 as
  // "123,50" in German.
  if (precise || v % 100 != 0) return Fixed(v, centsScale, languages);
  return Whole(v, languages);
}

std::u16string Amount::Rejection(std::u16string_view text, std::u16string_view languages,
                                 const Messages& m) const {
  int32_t scale = 0;
  bool valid = false;
  const std::optional<int64_t> cents = Cents(text, SeparatorsOf(languages), scale, valid);
  if (cents && scale <= centsScale) return {};
  // The right form that still gave no hundredths can only have failed on size, so the range text
  // is shown.
  if (valid && !cents) return std::u16string(m.range.Str());
  // Far enough from the ends of 64 bits that the example's half unit fits.
  constexpr int64_t unitsMax = std::numeric_limits<int64_t>::max() / 100 - 1;
  // The lower bound in whole units is rounded up when low has cents, so the example is not below
  // it: low 150 gives 2 and low -150 gives -1.
  const int64_t units = std::clamp(
      ExampleBetween(exampleUnits, WholeUnits(low) + (low % 100 != 0 ? 1 : 0), WholeUnits(high)),
      -unitsMax, unitsMax);
  // The second example adds half a unit away from zero: 42000 units gives 4200050 hundredths,
  // shown as "42.000,50" in German, and -3 gives "-3,50".
  const int64_t half = units < 0 ? units * 100 - 50 : units * 100 + 50;
  return Filled(m.wanted.amount.Str(), Fixed(units, 0, languages),
                Fixed(half, centsScale, languages));
}

std::u16string Amount::Tooltip(std::u16string_view, const Messages& m) const {
  return std::u16string(m.type.currency.Str());
}

int Amount::Width(Value min, Value max, std::u16string_view languages) const {
  // Both bounds are measured with two decimals and grouping: 123456 is "1.234,56", 8 characters.
  const std::size_t digits =
      std::max(Fixed(min, centsScale, languages).size(), Fixed(max, centsScale, languages).size());
  // Adds one character for the blank before the euro sign and then the sign itself, so 8 digits
  // give 10.
  return static_cast<int>(digits + 1 + euro.size());
}

std::u16string Amount::Fixed(int64_t v, int scale, std::u16string_view languages) {
  const Separators sep = SeparatorsOf(languages);
  return RuduzedoMath::CurToStr(v, scale, sep.thousands, sep.decimal);
}

std::u16string Amount::Plain(int64_t v, int scale, std::u16string_view languages) {
  const Separators sep = SeparatorsOf(languages);
  std::u16string s = RuduzedoMath::CurToStr(v, scale, sep.thousands, sep.decimal);
  // Every thousands separator is removed after formatting; the decimal separator stays as the
  // languages write it.
  s.erase(std::remove(s.begin(), s.end(), sep.thousands), s.end());
  return s;
}

std::u16string Amount::Whole(Value v, std::u16string_view languages) {
  return Fixed(WholeUnits(v), 0, languages);
}

int64_t Amount::WholeUnits(Value v) {
  int64_t q = v / 100;
  // C++ division truncates towards zero, so a negative remainder steps the quotient down: -150
  // gives -1 remainder -50, hence -2.
  return (v % 100 < 0) ? q - 1 : q;
}

std::u16string Amount::Localized(std::u16string text, std::u16string_view languages) {
  // Every '.' in the text is replaced, so the text must carry no thousands separators; in English
  // the text is unchanged.
  RuduzedoStrings::ExchangeChar(text, u'.', SeparatorsOf(languages).decimal);
  return text;
}

}  // namespace RuduzedoWebValue
