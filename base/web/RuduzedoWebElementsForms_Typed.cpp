/*
 * Implements the check box and one shared template, Ranged<Self, K>, behind the integer, real,
 * date, time and currency fields, each pairing a field type with a value converter K got from
 * Self::Converter(). QuerySet parses the stripped submitted text into `val`, and into `null` where
 * the field has one, and keeps the text in `value`. Check parses `value` again, then applies hard
 * bounds as errors and soft bounds as warnings. Write formats `val` back into `value` unless a
 * message is showing. `requires` tests pick behaviour per field: a `null` member, `emptyIsZero`, a
 * converter Width, `rewrites`, and a K::Limit for bounds.
 */
#include "base/web/RuduzedoWebElementsForms.h"

#include <limits>
#include <type_traits>

#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms_Common.h"
#include "base/web/RuduzedoWebValueBool.h"

// The typed inputs: the check box, and the one ranged field over a kind's converter
// that the integer, real, date, time and amount fields are.

namespace RuduzedoWebElements {

using namespace forms;
using RuduzedoWebValue::Strip;

// ---- Boolean ----

void Boolean::SetDefault() {
  SetDefaultBase(u"boolean");
  type = u"checkbox";
}

void Boolean::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // The text comes from `val` on each write, so the box's checked state follows `val`, not earlier
  // submitted text.
  value.Set(RuduzedoWebValue::Bool{}.Format(val, p.languages));
  WriteBase(p, idPrefix);
}

int Boolean::Check(std::u16string_view) {
  ClearError();
  return cOk;
}

void Boolean::Clear() {
  ClearBase();
  val = false;
}

void Boolean::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                       std::u16string_view languages) {
  // An absent field leaves `val` unchanged; only Clear sets it false, so Clear has to run before
  // QuerySet to register an unticked box.
  if (!Field(query, idPrefix)) return;
  val = true;
  value.Set(RuduzedoWebValue::Bool{}.Format(val, languages));
}

BooleanPtr BooleanNew() { return Made<Boolean>(); }

// ---- Ranged ----

namespace {

// A bound as the range rule takes it: absent where the field says "no bound".
template <class K, class B>
std::optional<typename K::Value> Limit(const B& b) {
  // A bound already held as an optional passes through unchanged; a kind with a Limit for this
  // bound type maps it; any other bound is wrapped as present.
  if constexpr (std::is_same_v<B, std::optional<typename K::Value>>) {
    return b;
  } else if constexpr (requires { K::Limit(b); }) {
    return K::Limit(b);
  } else {
    return b;
  }
}

// Applies only when both bounds are present; a low bound above the high one fails Pre with the
// given code (20 for hard, 21 for soft bounds).
template <class K, class B>
void RequireOrdered(const B& lo, const B& hi, int code) {
  auto a = Limit<K>(lo), b = Limit<K>(hi);
  if (a && b) Pre(RuduzedoWebValue::CompareOf<K>(*a, *b) <= 0, code);
}

}  // namespace

template <class Self, RuduzedoWebValue::Kind K>
void Ranged<Self, K>::Take(const std::optional<Value>& v) {
  Self& s = Me();
  // The null flag is set only on field types that have one; `val` falls back to a default Value
  // when there is no value.
  if constexpr (requires { s.null; }) s.null = !v.has_value();
  s.val = v.value_or(Value{});
}

template <class Self, RuduzedoWebValue::Kind K>
bool Ranged<Self, K>::Shown() const {
  const Self& s = Me();
  // With no null member a value is always shown. An arithmetic value is hidden only when null and
  // 0, so null with val 5 still shows 5. Other values are hidden whenever null.
  if constexpr (!requires { s.null; }) {
    return true;
  } else if constexpr (std::is_arithmetic_v<Value>) {
    return !(s.null && s.val == 0);
  } else {
    return !s.null;
  }
}

template <class Self, RuduzedoWebValue::Kind K>
void Ranged<Self, K>::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  const Self& s = Me();
  const K k = s.Converter();
  // Only converters with a Width derive maxlength from the bounds; for the others the configured
  // maxlength stays.
  if constexpr (requires { k.Width(s.min, s.max, p.languages); }) {
    maxlength = k.Width(s.min, s.max, p.languages);
  }
  // While an error or warning is showing, the user's rejected text stays in `value` so it can be
  // corrected, instead of being overwritten from `val`.
  if (!MessageShown()) value.Set(Shown() ? k.Format(s.val, p.languages) : u"");
  WriteTooltip(p, idPrefix, RuduzedoWebValue::TooltipOf(k, p.languages, MessagesGet(p.languages)));
}

template <class Self, RuduzedoWebValue::Kind K>
int Ranged<Self, K>::Check(std::u16string_view languages) {
  const Self& s = Me();
  // Bad bounds are caught before any message is cleared or any text parsed.
  RequireOrdered<K>(s.min, s.max, 20);
  RequireOrdered<K>(s.softMin, s.softMax, 21);
  ClearError();
  const Messages& m = MessagesGet(languages);
  const K k = s.Converter();
  const std::u16string text = Strip(value.Str());
  Value v{};
  if (text.empty()) {
    const int r = CheckMandatory(languages);
    // Without emptyIsZero an empty field ends with the mandatory result. With it, an editable
    // optional field goes on with v = Value{}, so a minimum of 1 fails on empty text.
    if constexpr (!requires { Self::emptyIsZero; }) return r;
    if (r != cOk || !Editable()) return r;
  } else {
    if (std::u16string why = RuduzedoWebValue::RejectionOf(k, text, languages, m); !why.empty()) {
      return Message(cError, why);
    }
    // RejectionOf returned no reason, so Parse is expected to succeed on this text and the
    // optional is dereferenced.
    v = *k.Parse(text, languages);
  }
  RuduzedoWebValue::Verdict r = RuduzedoWebValue::Range(
      k, v, Limit<K>(s.min), Limit<K>(s.max), Limit<K>(s.softMin), Limit<K>(s.softMax), languages,
      {m.atLeast.Str(), m.atMost.Str(), m.usual.Str()});
  return r.code == cOk ? cOk : Message(r.code, r.msg);
}

template <class Self, RuduzedoWebValue::Kind K>
void Ranged<Self, K>::Clear() {
  ClearBase();
  Take(std::nullopt);
  absent = false;
}

template <class Self, RuduzedoWebValue::Kind K>
void Ranged<Self, K>::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                               std::u16string_view languages) {
  auto n = Field(query, idPrefix);
  absent = !n || !n->val;
  if (absent) return;
  std::u16string text = Strip(*n->val);
  const K k = Me().Converter();
  const std::optional<Value> v = k.Parse(text, languages);
  Take(v);
  // For converters with `rewrites`, parsed text is replaced by its formatted form; unparseable
  // text stays as typed, with null set by Take.
  if constexpr (requires { K::rewrites; }) {
    if (v) text = k.Format(*v, languages);
  }
  value.Set(text);
}

// The member templates are defined in this file, so every field and converter pairing used must be
// instantiated here.
template class Ranged<Integer, RuduzedoWebValue::Integer>;
template class Ranged<Real, RuduzedoWebValue::Real>;
template class Ranged<Date, RuduzedoWebValue::Date>;
template class Ranged<Time, RuduzedoWebValue::Time>;
template class Ranged<Currency, RuduzedoWebValue::Amount>;

// ---- Integer ----

void Integer::SetDefault() {
  SetDefaultBase(u"integer");
  style.Set(numberStyle);
  if (size <= 0) size = numberSizeDefault;
  min = std::numeric_limits<int32_t>::min();
  max = std::numeric_limits<int32_t>::max();
  softMin = min;
  softMax = max;
}

IntegerPtr IntegerNew() { return Made<Integer>(); }

// ---- Real ----

void Real::SetDefault() {
  SetDefaultBase(u"real");
  style.Set(numberStyle);
  if (size <= 0) size = numberSizeDefault;
  frac = realFracDefault;
  min = -std::numeric_limits<double>::max();
  max = std::numeric_limits<double>::max();
  softMin = min;
  softMax = max;
}

RealPtr RealNew() { return Made<Real>(); }

// ---- Date ----

void Date::SetDefault() {
  SetDefaultBase(u"date");
  if (maxlength <= 0) maxlength = dateMaxlengthDefault;
  if (size <= 0) size = dateMaxlengthDefault;
  min.Set(1000, 1, 1);
  max.Set(2999, 12, 31);
  softMin.Set(1900, 1, 1);
  softMax.Set(2099, 12, 31);
}

DatePtr DateNew() { return Made<Date>(); }

// ---- Time ----

void Time::SetDefault() {
  SetDefaultBase(u"time");
  if (maxlength <= 0) maxlength = timeMaxlengthDefault;
  if (size <= 0) size = timeMaxlengthDefault;
  min.reset();
  max.reset();
  softMin.reset();
  softMax.reset();
}

TimePtr TimeNew() { return Made<Time>(); }

// ---- Currency ----

void Currency::SetDefault() {
  SetDefaultBase(u"currency");
  style.Set(numberStyle);
  if (size <= 0) size = numberSizeDefault;
  precise = false;
  min = std::numeric_limits<int64_t>::min();
  max = std::numeric_limits<int64_t>::max();
  softMin = min;
  softMax = max;
  // SetDefaultBase has already made the error label, so it can be dereferenced; the span is added
  // only once, ahead of the error text.
  if (error->prefix) return;
  auto span = GenericNew();
  span->tag = u"span";
  span->class_.Set(u"inpute");
  error->prefix = span;
}

void Currency::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  // The currency sign is written into the error label's prefix span on every write, escaped like
  // message text.
  if (auto span = std::dynamic_pointer_cast<Generic>(error ? error->prefix : nullptr)) {
    span->string.Set(Escaped(sign, crlfSpace));
  }
  Ranged::Write(p, idPrefix);
}

CurrencyPtr CurrencyNew() { return Made<Currency>(); }

}  // namespace RuduzedoWebElements
