#pragma once
// What every kind of value (check box, integer, real, amount, date, time, text) offers
// the form fields, the object bridge and the table cells: one converter per kind, each
// in its own RuduzedoWebValue<Kind> header. A converter parses and formats a value in
// the request's languages, compares two values, and says why a typed text is not one.
//
// A converter is a small value type; display options (decimals shown, seconds shown)
// are its fields, so the form field hands its own options to the converter it uses.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "base/web/RuduzedoWebElements.h"

namespace RuduzedoWebElements {
struct Messages;
}

namespace RuduzedoWebValue {

using RuduzedoWebElements::Messages;

// What a converter must offer: the value of a typed text in the languages
// (Accept-Language), nothing when the text is none; and the text shown for a value.
template <class K>
concept Kind = requires(const K k, const typename K::Value v, std::u16string_view s) {
  { k.Parse(s, s) } -> std::same_as<std::optional<typename K::Value>>;
  { k.Format(v, s) } -> std::same_as<std::u16string>;
};

// What a converter may offer, each with the default that fits most kinds. A kind
// whose `Parse` can fail gives a `Rejection`.

// Below zero, zero, above zero: the kind's `Compare`, else the values' order.
template <Kind K>
int CompareOf(const typename K::Value& a, const typename K::Value& b) {
  if constexpr (requires { K::Compare(a, b); }) {
    return K::Compare(a, b);
  } else {
    return (a > b) - (a < b);
  }
}

// A bound as a range message shows it: the kind's `Bound`, else as it formats values.
template <Kind K>
std::u16string BoundOf(const K& k, const typename K::Value& b, std::u16string_view languages) {
  if constexpr (requires { k.Bound(b, languages); }) {
    return k.Bound(b, languages);
  } else {
    return k.Format(b, languages);
  }
}

// Empty when a field accepts the text, else the message why not: the kind's
// `Rejection`, else every text is accepted.
template <Kind K>
std::u16string RejectionOf(const K& k, std::u16string_view text, std::u16string_view languages,
                           const Messages& m) {
  if constexpr (requires { k.Rejection(text, languages, m); }) {
    return k.Rejection(text, languages, m);
  } else {
    return {};
  }
}

// What a field expects, as its tooltip: the kind's `Tooltip`, else none.
template <Kind K>
std::u16string TooltipOf(const K& k, std::u16string_view languages, const Messages& m) {
  if constexpr (requires { k.Tooltip(languages, m); }) {
    return k.Tooltip(languages, m);
  } else {
    return {};
  }
}

// The text without leading and trailing blanks, tabs and line breaks.
std::u16string Strip(std::u16string_view s);

// ---- Numbers as people type them ----

// The thousands and decimal separators of a number text.
struct Separators {
  char16_t thousands = u',', decimal = u'.';
};

// The separators of integers and reals: German where the best fit of the languages
// among English and German is German, else English.
Separators NumberSeparators(std::u16string_view languages);

// A typed number in the form the separators describe: an optional sign, the digits
// plain or grouped in threes ("780000", "780.000"), then optionally the decimal
// separator and decimals ("3,5", ",5"); `unit` (a "€" or "%") may stand before or after
// it, with or without a blank. With `pointAsDecimal`, a single thousands separator that
// cannot be grouping ("3.5" on a German page) is read as the decimal separator; a single
// one followed by exactly three digits stays grouping ("1.234" is 1234). The result is
// the number in the form the separators' strings module reads ("-1234,5" becomes
// "-1234.5"), or nothing when the text is none of these.
std::optional<std::u16string> Normalized(std::u16string_view text, Separators sep,
                                         std::u16string_view unit, bool pointAsDecimal);

// A round number between the bounds for a refusal to show as an example: `preferred`
// when it lies between them, else their middle cut to two significant digits. Contradicting
// bounds give the lower one.
int64_t ExampleBetween(int64_t preferred, int64_t lo, int64_t hi);

// `pattern` with "^0" replaced by `a` and "^1" by `b`.
std::u16string Filled(std::u16string_view pattern, std::u16string_view a,
                      std::u16string_view b = {});

// The outcome of a range check: cOk, or cWarn or cError and the message.
struct Verdict {
  int code = RuduzedoWebElements::cOk;
  std::u16string msg;
};

// The words of the range rule in one language: the refusals below the minimum and
// above the maximum ("^0" is the bound) and the word for soft bounds.
struct RangeWords {
  std::u16string_view atLeast, atMost, usual;
};

// Hard bounds are errors that say what to type, soft bounds warnings ("usually" is the
// language's word), checked in the order minimum, maximum, soft minimum, soft maximum;
// an absent bound does not apply. The message is plain text; the error label escapes it.
template <Kind K>
Verdict Range(const K& k, const typename K::Value& v, const std::optional<typename K::Value>& min,
              const std::optional<typename K::Value>& max,
              const std::optional<typename K::Value>& softMin,
              const std::optional<typename K::Value>& softMax, std::u16string_view languages,
              const RangeWords& words) {
  using RuduzedoWebElements::cError;
  using RuduzedoWebElements::cWarn;
  const auto said = [&](std::u16string_view head, const typename K::Value& b) {
    std::u16string s(head);
    return s.append(BoundOf(k, b, languages));
  };
  const std::u16string usualSp = std::u16string(words.usual) + u" ";
  if (min && CompareOf<K>(v, *min) < 0)
    return {cError, Filled(words.atLeast, BoundOf(k, *min, languages))};
  if (max && CompareOf<K>(v, *max) > 0)
    return {cError, Filled(words.atMost, BoundOf(k, *max, languages))};
  if (softMin && CompareOf<K>(v, *softMin) < 0) return {cWarn, said(usualSp + u">= ", *softMin)};
  if (softMax && CompareOf<K>(v, *softMax) > 0) return {cWarn, said(usualSp + u"<= ", *softMax)};
  return {};
}

}  // namespace RuduzedoWebValue
