/*
 * Maps single object fields to form elements and back: it picks an element for a field type and a
 * field type for an element, translates path names, and copies one value either way. Each copy
 * first tries a typed route (ToTyped or FromTyped), which WithTyped dispatches over the six typed
 * element classes. When the element and the field do not correspond, the value travels as text:
 * the field's text form is read, or Held renders the element's value. Numbers pass through Num,
 * which holds either an exact decimal with a scale or a real. That lets integer, long, currency,
 * real and decimal fields convert into each other, with Scaled doing the rounding and overflow
 * checks.
 */
#include "base/web/RuduzedoWebObjS.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebValueTime.h"

namespace RuduzedoWebObjS {

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
namespace O2 = RuduzedoObjects2;
using Ruduzedo::Pre;

namespace {

// Currency is held as an integer at this scale, so 12.34 is stored as 1234.
constexpr int32_t currencyScale = 2;
// The least scale a decimal field gets when a real is stored into it.
constexpr int32_t decimalScaleDefault = 2;

template <class T, class U>
T* As(U* p) {
  return dynamic_cast<T*>(p);
}

using RuduzedoStrings::IsDigit;

// ---- Numbers in transit ----

// A number read from a field or an element: exact as a decimal (integers have scale 0,
// amounts scale 2), or as a real.
struct Num {
  // A default Num means no value. FromInt, FromReal and FieldNum set this flag from their source.
  bool null = true;
  bool real = false;
  double r = 0;
  RuduzedoMath::Decimal d;
};

Num FromInt(int64_t v, int32_t scale, bool null) {
  Num n;
  n.null = null;
  n.d.val = v;
  n.d.scale = scale;
  return n;
}

Num FromReal(double v, bool null) {
  Num n;
  n.null = null;
  n.real = true;
  n.r = v;
  return n;
}

// Nothing is returned for non-numeric fields. Callers take that to mean the value must travel as
// text.
std::optional<Num> FieldNum(O::Simple& f) {
  if (auto* x = As<O::Integer>(&f)) return FromInt(x->val, 0, x->null);
  if (auto* x = As<O::Longint>(&f)) return FromInt(x->val, 0, x->null);
  if (auto* x = As<O2::Currency>(&f)) return FromInt(x->val, currencyScale, x->null);
  if (auto* x = As<O::Real>(&f)) return FromReal(x->val, x->null);
  if (auto* x = As<O::Decimal>(&f)) {
    Num n;
    n.null = x->null;
    n.d = x->val;
    return n;
  }
  return std::nullopt;
}

// The number as an integer of `scale` decimals (rounded); nothing when it does not fit.
std::optional<int64_t> Scaled(const Num& n, int32_t scale) {
  // A real is multiplied by 10^scale and rounded: 0.125 at scale 2 gives round(12.5) = 13. The
  // 9.2e18 bound keeps the cast within int64.
  if (n.real) {
    const double v = std::round(n.r * std::pow(10.0, scale));
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  RuduzedoMath::Decimal d = n.d;
  // Surplus decimals are rounded away by IntRound. Missing ones are added by multiplying by ten
  // once per digit, so decimal 5 at scale 0 becomes 500 at scale 2.
  if (d.scale > scale) return RuduzedoMath::IntRound(d.val, d.scale - scale);
  int64_t v = d.val;
  for (int32_t s = d.scale; s < scale; ++s) {
    // Checked before each multiplication. A value of 10^18 already fails the first step, because
    // ten times it exceeds the int64 maximum.
    if (std::llabs(v) > std::numeric_limits<int64_t>::max() / 10) return std::nullopt;
    v *= 10;
  }
  return v;
}

double AsReal(const Num& n) { return n.real ? n.r : n.d.Real(); }

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Stores the number into a numeric field; FALSE when the field is not numeric.
bool SetFieldNum(O::Simple& f, const Num& n) {
  // A null number clears any numeric field. A non-numeric field returns FALSE so that the caller
  // falls back to text.
  if (n.null) {
    if (FieldNum(f)) {
      f.Clear();
      return true;
    }
    return false;
  }
  if (auto* x = As<O::Integer>(&f)) {
    auto v = Scaled(n, 0);
    x->Clear();
    // A value that does not fit, such as 3000000000, leaves the field cleared rather than wrapped.
    if (v && FitsInt32(*v)) x->val = static_cast<int32_t>(*v), x->null = false;
    return true;
  }
  if (auto* x = As<O::Longint>(&f)) {
    auto v = Scaled(n, 0);
    x->Clear();
    if (v) x->val = *v, x->null = false;
    return true;
  }
  if (auto* x = As<O2::Currency>(&f)) {
    auto v = Scaled(n, currencyScale);
    x->Clear();
    if (v) x->val = *v, x->null = false;
    return true;
  }
  if (auto* x = As<O::Real>(&f)) {
    x->val = O::Real::Stored(AsReal(n));
    x->null = false;
    return true;
  }
  if (auto* x = As<O::Decimal>(&f)) {
    // From a real, the field keeps its own scale but at least 2, so 1.5 into a scale-0 field
    // stores 150 at scale 2. From an exact number the source's scale is taken over, so integer 7
    // stores as 7 at scale 0.
    const int32_t scale = n.real ? std::max(x->val.scale, decimalScaleDefault) : n.d.scale;
    auto v = Scaled(n, scale);
    x->Clear();
    if (v) x->val.val = *v, x->val.scale = scale, x->null = false;
    return true;
  }
  return false;
}

// ---- Texts ----

std::u16string Cut(std::u16string s, std::size_t maxLen) {
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

// Stores a text into a field; bounded strings take what fits.
void SetText(O::Simple& f, std::u16string_view text) {
  const std::size_t bound = StringBound(f);
  // The bound counts the terminator, so bound - 1 characters fit. A bound of 0 means the field is
  // not bounded and the text is kept whole.
  if (bound > 0 && text.size() > bound - 1) text = text.substr(0, bound - 1);
  f.StrSet(text);
}

// Every field text shown in an element is cut to csvMaxLen.
std::u16string FieldText(const O::Simple& f) { return Cut(O::TextOf(f), csvMaxLen); }

// ---- The typed elements ----

// Calls `f` with the element as its typed class (a check box or a ranged field);
// FALSE for every other element. The one place that tells the typed elements apart.
template <class F>
bool WithTyped(E::Element& e, F&& f) {
  // The comma expression calls `f` and then yields TRUE.
  if (auto* x = As<E::Boolean>(&e)) return f(*x), true;
  if (auto* x = As<E::Integer>(&e)) return f(*x), true;
  if (auto* x = As<E::Real>(&e)) return f(*x), true;
  if (auto* x = As<E::Currency>(&e)) return f(*x), true;
  if (auto* x = As<E::Date>(&e)) return f(*x), true;
  if (auto* x = As<E::Time>(&e)) return f(*x), true;
  return false;
}

// The field type that stores a typed element's value.
template <class X>
struct FieldType;
template <>
struct FieldType<E::Boolean> {
  using type = O::Boolean;
};
template <>
struct FieldType<E::Integer> {
  using type = O::Integer;
};
template <>
struct FieldType<E::Real> {
  using type = O::Real;
};
template <>
struct FieldType<E::Currency> {
  using type = O2::Currency;
};
template <>
struct FieldType<E::Date> {
  using type = O::Date;
};
template <>
struct FieldType<E::Time> {
  using type = O::Time;
};
template <class X>
using FieldOf = typename FieldType<X>::type;

// The element's value as an object of its own field type, for copying through text.
template <class X>
O::SimplePtr Held(const X& x) {
  // Elements without a `null` member always copy their value. A null element leaves `val` at the
  // field's default and marks the field null.
  auto o = std::make_shared<FieldOf<X>>();
  bool none = false;
  if constexpr (requires { x.null; }) none = x.null;
  if (!none) o->val = x.val;
  if constexpr (requires { o->null; }) o->null = none;
  return o;
}

// The element's value from a field's text form, as its own field type reads it.
template <class X>
void TakeText(X& x, std::u16string_view text) {
  // The text is parsed by the field type's own StrSet, so the element accepts the same text forms
  // as its field.
  FieldOf<X> t;
  t.StrSet(text);
  x.val = t.val;
  if constexpr (requires { x.null; }) x.null = t.null;
}

// A time field has no "no value" of its own: a text that is no time leaves it empty.
void TakeText(E::Time& x, std::u16string_view text) {
  const auto t = RuduzedoWebValue::Time{}.Parse(text, u"");
  // A failed parse marks the element null and stores a default Time.
  x.null = !t;
  x.val = t.value_or(RuduzedoDates::Time{});
}

void DeselectAll(E::SelectBase& s) {
  // The guard is needed because on an empty list Len() - 1 would be -1.
  if (s.Len() > 0) s.Excl(0, s.Len() - 1);
}

std::vector<uint8_t> FileBytes(const RuduzedoFiles::FilePtr& file, int& len) {
  // A nil file gives length 0 and an empty vector. `len` is an output, which the caller uses as
  // the blob's length.
  len = file ? file->Len() : 0;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(len));
  if (len > 0) file->RdNew()->ReadBlock(bytes, 0, len);
  return bytes;
}

}  // namespace

std::size_t StringBound(const O::Simple& field) {
  if (dynamic_cast<const O2::String16*>(&field)) return O2::String16::capacity;
  if (dynamic_cast<const O2::String32*>(&field)) return O2::String32::capacity;
  if (dynamic_cast<const O2::String64*>(&field)) return O2::String64::capacity;
  if (dynamic_cast<const O2::String128*>(&field)) return O2::String128::capacity;
  if (dynamic_cast<const O2::String256*>(&field)) return O2::String256::capacity;
  // Unbounded strings and all other fields give 0.
  return 0;
}

// ---- Element and field types ----

E::ElementPtr ElemCreate(const O::SimplePtr& field) {
  Pre(field != nullptr, 20);
  O::Simple* f = field.get();
  if (As<O::Reference>(f) || As<O::RefMulti>(f) || As<O::Longint>(f) || As<O::SetObj>(f) ||
      As<O::Decimal>(f) || As<O::Stamp>(f) || As<O::Blob>(f)) {
    return nullptr;
  }
  if (As<O::Boolean>(f)) return E::BooleanNew();
  if (As<O::Integer>(f)) return E::IntegerNew();
  if (As<O::Real>(f)) return E::RealNew();
  // Unbounded strings get a text area; bounded ones fall through to the plain input below.
  if (As<O::String>(f)) return E::TextAreaNew();
  if (As<O::Date>(f)) return E::DateNew();
  if (As<O::Time>(f)) return E::TimeNew();
  if (As<O2::Currency>(f)) return E::CurrencyNew();
  E::InputPtr in = E::InputNew();
  // The bound minus the terminator becomes maxlength, so the browser enforces the same limit that
  // SetText applies.
  if (std::size_t bound = StringBound(*f); bound > 0) in->maxlength = static_cast<int>(bound - 1);
  return in;
}

O::SimplePtr ObjCreate(const E::ElementPtr& elem) {
  Pre(elem != nullptr, 20);
  E::Element* e = elem.get();
  O::SimplePtr field;
  const bool typed = WithTyped(
      *e, [&field](auto& x) { field = std::make_shared<FieldOf<std::decay_t<decltype(x)>>>(); });
  if (typed) return field;
  // File elements are tested before Input so they map to a blob. A check-box input maps to a
  // Boolean.
  if (As<E::File>(e)) return std::make_shared<O::Blob>();
  if (As<E::SelectBase>(e) || As<E::TextArea>(e)) return std::make_shared<O::String>();
  if (As<E::SubmitButton>(e)) return nullptr;
  if (auto* in = As<E::Input>(e)) {
    if (in->type == u"checkbox") return std::make_shared<O::Boolean>();
    if (in->type == u"file") return std::make_shared<O::Blob>();
    return std::make_shared<O::String>();
  }
  return nullptr;
}

// ---- Names ----

std::u16string ElemName(std::u16string_view objName) {
  // Trace "a.b[1,2]": the point becomes '-', the '[' opens with '-', the comma becomes '-', and
  // ']' is dropped, giving "a-b-1-2".
  std::u16string out;
  bool inBracket = false;
  for (char16_t c : objName) {
    if (inBracket) {
      if (c == u']') {
        inBracket = false;
        continue;
      }
      // Inside brackets only digits and commas are allowed.
      Pre(IsDigit(c) || c == u',', 20);
      out.push_back(c == u',' ? u'-' : c);
      continue;
    }
    Pre(c != u']', 22);
    if (c == u'[') {
      inBracket = true;
      out.push_back(u'-');
    } else {
      out.push_back(c == u'.' ? u'-' : c);
    }
  }
  // An unclosed bracket at the end traps at 21.
  Pre(!inBracket, 21);
  return out;
}

std::u16string ObjName(std::u16string_view elemName) {
  // Trace "a-b-1-2": "-b" is not digits, so it gives '.'. "-1" opens "[1]". "-2" follows a ']',
  // which becomes ',', giving "a.b[1,2]".
  std::u16string out;
  std::size_t i = 0;
  while (i < elemName.size()) {
    const char16_t c = elemName[i];
    if (c != u'-') {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t end = elemName.find(u'-', i + 1);
    if (end == std::u16string_view::npos) end = elemName.size();
    const std::u16string_view seg = elemName.substr(i + 1, end - i - 1);
    // An empty segment, as in "a--b" or a trailing hyphen, is not an index and becomes a point.
    const bool index = !seg.empty() && std::all_of(seg.begin(), seg.end(), IsDigit);
    if (!index) {
      out.push_back(u'.');
      ++i;
      continue;
    }
    // Only an index that directly follows another index merges into the same brackets.
    if (!out.empty() && out.back() == u']') {
      out.back() = u',';
    } else {
      out.push_back(u'[');
    }
    out.append(seg);
    out.push_back(u']');
    i = end;
  }
  return out;
}

// ---- Copying ----

namespace {

// Typed copies into and out of the typed elements; FALSE where the element and the
// field do not correspond, and the value then travels as text.

bool ToTyped(O::Simple& f, E::Boolean& x) {
  auto* b = As<O::Boolean>(&f);
  if (!b) return false;
  x.val = b->val;
  return true;
}

bool ToTyped(O::Simple& f, E::Date& x) {
  if (auto* d = As<O::Date>(&f)) {
    x.val = d->val;
    return true;
  }
  if (auto* s = As<O::Stamp>(&f)) {
    RuduzedoDates::Time t;
    // The stamp's time of day is read but dropped; the element shows only the date.
    s->val.Get(x.val, t);
    return true;
  }
  return false;
}

bool ToTyped(O::Simple& f, E::Time& x) {
  auto* t = As<O::Time>(&f);
  if (!t) return false;
  x.val = t->val;
  // A present time field always gives the element a value.
  x.null = false;
  return true;
}

bool ToTyped(O::Simple& f, E::Integer& x) {
  auto n = FieldNum(f);
  if (!n) return false;
  // A null field or a value outside int32 leaves the element empty, so a Longint 5000000000 shows
  // as blank.
  auto v = n->null ? std::nullopt : Scaled(*n, 0);
  x.null = !v || !FitsInt32(*v);
  x.val = x.null ? 0 : static_cast<int32_t>(*v);
  return true;
}

bool ToTyped(O::Simple& f, E::Real& x) {
  auto n = FieldNum(f);
  if (!n) return false;
  x.null = n->null;
  x.val = n->null ? 0 : AsReal(*n);
  return true;
}

bool ToTyped(O::Simple& f, E::Currency& x) {
  auto n = FieldNum(f);
  if (!n) return false;
  // An integer field 7 shows as 700, that is 7.00. A value too large to scale leaves the element
  // empty.
  auto v = n->null ? std::nullopt : Scaled(*n, currencyScale);
  x.null = !v.has_value();
  x.val = v.value_or(0);
  return true;
}

bool FromTyped(const E::Boolean& x, O::Simple& f) {
  auto* b = As<O::Boolean>(&f);
  if (!b) return false;
  b->val = x.val;
  return true;
}

bool FromTyped(const E::Date& x, O::Simple& f) {
  if (auto* d = As<O::Date>(&f)) {
    d->val = x.val;
    return true;
  }
  if (auto* s = As<O::Stamp>(&f)) {
    RuduzedoDates::Date d;
    RuduzedoDates::Time t;
    // The stamp keeps its time of day, and only the date is replaced.
    s->val.Get(d, t);
    s->val.Set(x.val, t);
    return true;
  }
  return false;
}

bool FromTyped(const E::Time& x, O::Simple& f) {
  auto* t = As<O::Time>(&f);
  if (!t) return false;
  // A null element leaves the field cleared.
  t->Clear();
  if (!x.null) t->val = x.val;
  return true;
}

bool FromTyped(const E::Integer& x, O::Simple& f) {
  // Through SetFieldNum an Integer element can fill any numeric field, so 5 into a Currency field
  // stores 500.
  return SetFieldNum(f, FromInt(x.val, 0, x.null));
}

bool FromTyped(const E::Currency& x, O::Simple& f) {
  return SetFieldNum(f, FromInt(x.val, currencyScale, x.null));
}

bool FromTyped(const E::Real& x, O::Simple& f) { return SetFieldNum(f, FromReal(x.val, x.null)); }

}  // namespace

void ObjToElem(const O::SimplePtr& field, const E::ElementPtr& elem) {
  Pre(field != nullptr, 20);
  Pre(elem != nullptr, 21);
  O::Simple& f = *field;
  E::Element& e = *elem;
  // Filling an element clears `absent`, the flag that ElemToObj checks before it copies back.
  if (auto* form = As<E::ElemForm>(&e)) form->absent = false;
  const bool typed = WithTyped(e, [&f](auto& x) {
    // A field that does not match the element's type is shown through its text form.
    if (!ToTyped(f, x)) TakeText(x, FieldText(f));
  });
  if (typed) return;
  if (As<E::File>(&e) || As<E::SubmitButton>(&e)) return;  // no value to show
  if (auto* s = As<E::SelectBase>(&e)) {
    DeselectAll(*s);
    // Multi-reference fields separate items with commas. All other fields use semicolons, in both
    // directions.
    s->SelectionSetCsv(FieldText(f), As<O::RefMulti>(&f) ? u',' : u';');
    return;
  }
  if (auto* t = As<E::TextArea>(&e)) {
    t->string.Set(FieldText(f));
    return;
  }
  if (auto* in = As<E::Input>(&e)) {
    in->value.Set(FieldText(f));
    // maxlength follows the field's bound, so the element keeps the limit the field imposes.
    if (std::size_t bound = StringBound(f); bound > 0) in->maxlength = static_cast<int>(bound - 1);
  }
}

void ElemToObj(const E::ElementPtr& elem, const O::SimplePtr& field) {
  Pre(elem != nullptr, 20);
  Pre(field != nullptr, 21);
  O::Simple& f = *field;
  E::Element& e = *elem;
  // A field the form did not send keeps its value.
  if (auto* form = As<E::ElemForm>(&e); form && form->absent) return;
  const bool typed = WithTyped(e, [&f](auto& x) {
    // Held renders the element's value as text of its own field type, and SetText lets the target
    // field parse it. A Date element into a String field stores the date's text.
    if (!FromTyped(x, f)) SetText(f, Held(x)->StrGet());
  });
  if (typed) return;
  if (auto* x = As<E::File>(&e)) {
    if (auto* b = As<O::Blob>(&f)) {
      b->Clear();
      // FileBytes writes the byte count into the blob's `len`.
      b->val = FileBytes(x->file, b->len);
      return;
    }
    // A field that is not a blob receives a description of the upload instead of its contents.
    const std::u16string text = std::u16string(u"File-Name: ") + x->filename.Str() +
                                u" Content-Type: " + x->contentType.type.Str() + u"/" +
                                x->contentType.subtype.Str();
    SetText(f, Cut(text, csvMaxLen));
    return;
  }
  if (As<E::SubmitButton>(&e)) return;
  if (auto* s = As<E::SelectBase>(&e)) {
    const bool refs = As<O::RefMulti>(&f) != nullptr;
    SetText(f, Cut(s->SelectionGetCsv(refs ? u',' : u';'), csvMaxLen));
    return;
  }
  if (auto* t = As<E::TextArea>(&e)) {
    SetText(f, t->string.Str());
    return;
  }
  if (auto* in = As<E::Input>(&e)) SetText(f, in->value.Str());
}

}  // namespace RuduzedoWebObjS
