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

// What a ranged field asks of its converter.
template <class K>
concept Kind = requires(const K k, const typename K::Value v, std::u16string_view s,
                        const Messages& m) {
  // The value of a typed text in the languages (Accept-Language); nothing when it is none.
  { k.Parse(s, s) } -> std::same_as<std::optional<typename K::Value>>;
  // The text the field shows for the value.
  { k.Format(v, s) } -> std::same_as<std::u16string>;
  // Below zero, zero, above zero.
  { K::Compare(v, v) } -> std::same_as<int>;
  // Empty when the field accepts the text; else the message that says why not.
  { k.Rejection(s, s, m) } -> std::same_as<std::u16string>;
  // The field's tooltip: what it expects.
  { k.Tooltip(s, m) } -> std::same_as<std::u16string>;
};

// A bound as a range message shows it: as the kind formats values, unless the kind
// has a `Bound` of its own.
template <class K>
std::u16string BoundText(const K& k, const typename K::Value& b, std::u16string_view languages) {
  if constexpr (requires { k.Bound(b, languages); }) {
    return k.Bound(b, languages);
  } else {
    return k.Format(b, languages);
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
    return s.append(BoundText(k, b, languages));
  };
  const std::u16string usualSp = std::u16string(usual) + u" ";
  if (min && K::Compare(v, *min) < 0) return {cError, said(u">= ", *min)};
  if (max && K::Compare(v, *max) > 0) return {cError, said(u"<= ", *max)};
  if (softMin && K::Compare(v, *softMin) < 0) return {cWarn, said(usualSp + u">= ", *softMin)};
  if (softMax && K::Compare(v, *softMax) > 0) return {cWarn, said(usualSp + u"<= ", *softMax)};
  return {};
}

template <class T>
int Compare3(const T& a, const T& b) {
  return (a > b) - (a < b);
}

}  // namespace RuduzedoWebValue
