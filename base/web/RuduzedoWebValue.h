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

// The outcome of a range check: cOk, or cWarn or cError and the message.
struct Verdict {
  int code = RuduzedoWebElements::cOk;
  std::u16string msg;
};

// Hard bounds are errors, soft bounds warnings ("usually" is the language's word),
// checked in the order minimum, maximum, soft minimum, soft maximum; an absent bound
// does not apply. The message is plain text; the error label escapes it.
template <Kind K>
Verdict Range(const K& k, const typename K::Value& v, const std::optional<typename K::Value>& min,
              const std::optional<typename K::Value>& max,
              const std::optional<typename K::Value>& softMin,
              const std::optional<typename K::Value>& softMax, std::u16string_view languages,
              std::u16string_view usual) {
  using RuduzedoWebElements::cError;
  using RuduzedoWebElements::cWarn;
  const auto said = [&](std::u16string_view head, const typename K::Value& b) {
    std::u16string s(head);
    return s.append(BoundOf(k, b, languages));
  };
  const std::u16string usualSp = std::u16string(usual) + u" ";
  if (min && CompareOf<K>(v, *min) < 0) return {cError, said(u">= ", *min)};
  if (max && CompareOf<K>(v, *max) > 0) return {cError, said(u"<= ", *max)};
  if (softMin && CompareOf<K>(v, *softMin) < 0) return {cWarn, said(usualSp + u">= ", *softMin)};
  if (softMax && CompareOf<K>(v, *softMax) > 0) return {cWarn, said(usualSp + u"<= ", *softMax)};
  return {};
}

}  // namespace RuduzedoWebValue
