#pragma once
// Amounts of money in hundredths, and the fixed-point numbers around them, in the
// number format of the languages: the one place where money becomes text.
//
// Typed amounts are read as people type them: with 0, 1 or 2 decimals, the integer
// digits grouped with the language's thousands separator or not (1,234,567.89 in
// English, 1.234.567,89 in German), and a "€" before or after them.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebValue.h"

namespace RuduzedoWebValue {

struct Amount {
  using Value = int64_t;  // hundredths
  bool precise = false;   // always two decimals; else whole amounts without decimals
  // Where the example of a refusal is taken from: the field's usual values.
  Value low = std::numeric_limits<Value>::min(), high = std::numeric_limits<Value>::max();

  using Separators = RuduzedoWebValue::Separators;
  // The thousands and decimal separators of the languages.
  static Separators SeparatorsOf(std::u16string_view languages);

  // Hundredths, rounded half up when the text has more decimals; nothing for text that
  // is not an amount and for amounts beyond 64 bits.
  std::optional<Value> Parse(std::u16string_view text, std::u16string_view languages) const;
  // With two decimals when `precise` or when the amount has cents; else whole units.
  std::u16string Format(Value v, std::u16string_view languages) const;
  // Not an amount, or more than two decimals: what to type, with an example between
  // `low` and `high`; digits beyond 64 bits: the range text.
  std::u16string Rejection(std::u16string_view text, std::u16string_view languages,
                           const Messages& m) const;
  std::u16string Tooltip(std::u16string_view languages, const Messages& m) const;
  // Characters that an amount between the bounds needs at the most: grouped, with two
  // decimals and " €".
  int Width(Value min, Value max, std::u16string_view languages) const;

  // `v` with `scale` decimals, grouped: 123456 with scale 2 is 1.234,56 in German.
  static std::u16string Fixed(int64_t v, int scale, std::u16string_view languages);
  // The same without thousands separators, as spreadsheets read numbers.
  static std::u16string Plain(int64_t v, int scale, std::u16string_view languages);
  // The whole units of hundredths, rounded down (also below zero), grouped.
  static std::u16string Whole(Value v, std::u16string_view languages);
  static int64_t WholeUnits(Value v);
  // A number written with a decimal point, with the languages' decimal separator.
  static std::u16string Localized(std::u16string text, std::u16string_view languages);
};

}  // namespace RuduzedoWebValue
