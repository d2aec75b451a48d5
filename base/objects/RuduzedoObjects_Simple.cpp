// The thirteen simple field types: values, text forms and conversions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/core/RuduzedoCrypt.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects.h"

namespace RuduzedoObjects {

using Ruduzedo::Pre;

namespace {

const Simple& AsSimple(const ObjectPtr& x) {
  Pre(x != nullptr, 20);
  // A null object or a non-simple one trips the precondition or TypeGuard.
  auto* s = dynamic_cast<const Simple*>(x.get());
  Ruduzedo::TypeGuard(s != nullptr);
  return *s;
}

// floor(v + 0.5) as a 64-bit integer; saturates outside its range, 0 for NaN.
int64_t RoundHalfUp(double v) {
  if (std::isnan(v)) return 0;
  double r = std::floor(v + 0.5);
  // The literal rounds to 2^63 as a double. Any r at or beyond it cannot fit and saturates.
  constexpr double lim = 9223372036854775807.0;
  if (r >= lim) return std::numeric_limits<int64_t>::max();
  if (r <= -lim) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// Whether v is an Integer's value; a wider one is refused, never cut to its low bits.
bool FitsInteger(int64_t v, std::u16string_view from) {
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    return true;
  }
  RuduzedoLog::Warn(u"RuduzedoObjects.Integer.Set", std::u16string(from) + u" " +
                                                        RuduzedoStrings::IntToStr(v) +
                                                        u" out of range -2147483648..2147483647");
  return false;
}

// The decimal rounded half up to an integer, exactly.
int64_t DecimalToInt(const RuduzedoMath::Decimal& d) {
  return RuduzedoMath::IntRound(d.val, d.scale);
}

// Compares two decimals exactly, whatever their scales.
int DecimalCompare(const RuduzedoMath::Decimal& a, const RuduzedoMath::Decimal& b) {
  __int128 x = a.val, y = b.val;
  // The value with the smaller scale is multiplied up to the other's scale, in 128 bits. 1.5 (15,
  // scale 1) against 1.50 (150, scale 2) gives 150 against 150, so they are equal.
  for (int s = a.scale; s < b.scale; ++s) x *= 10;
  for (int s = b.scale; s < a.scale; ++s) y *= 10;
  return (x > y) - (x < y);
}

// The smallest scale (at most six) that holds v exactly, else six.
RuduzedoMath::Decimal DecimalFromReal(double v) {
  RuduzedoMath::Decimal d;
  for (int32_t s = 0; s <= RuduzedoMath::maxScale; ++s) {
    if (!d.RealSet(v, s)) return {};
    // Stops at the first scale whose value reads back as the same double. A failing RealSet gives
    // a default Decimal.
    if (d.Real() == v) return d;
  }
  return d;
}

// True when the text holds a digit other than zero (tells an overflow, which parses
// to 0, from a written zero).
bool HasNonZeroDigit(std::u16string_view s) {
  for (char16_t c : s) {
    if (c >= u'1' && c <= u'9') return true;
  }
  return false;
}

template <class T>
std::shared_ptr<T> Fresh() {
  // Each New returns an object reset by its own Clear, so types that can be null start as null.
  auto p = std::make_shared<T>();
  p->Clear();
  return p;
}

}  // namespace

// ---- Reference ----

ObjectPtr Reference::New() const { return Fresh<Reference>(); }

void Reference::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  // A same-type source copies the value. Any other simple goes through its text, so an Integer
  // holding 12 gives id 12.
  if (auto* r = dynamic_cast<const Reference*>(&s)) {
    id = r->id;
    return;
  }
  StrSet(TextOf(s));
}

std::u16string Reference::StrGet() const { return RuduzedoStrings::IntToStr(id); }

// Ids are positive: anything else in a text (files are input) means no reference.
void Reference::StrSet(std::u16string_view str) { id = std::max(RuduzedoStrings::Int(str), 0); }

// ---- RefMulti ----

ObjectPtr RefMulti::New() const { return Fresh<RefMulti>(); }

void RefMulti::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* r = dynamic_cast<const RefMulti*>(&s)) {
    id = r->id;
    return;
  }
  StrSet(TextOf(s));
}

std::u16string RefMulti::StrGet() const {
  std::u16string s;
  for (int32_t i : id) {
    // Gaps are left out, so ids {3, 0, 5, 0} give "3,5".
    if (i <= 0) continue;
    if (!s.empty()) s += u',';
    s += RuduzedoStrings::IntToStr(i);
  }
  return s;
}

// The same as Add for each id in turn, in time linear in the number of ids (a file may
// hold lists of any length).
bool PlainId(std::u16string_view item, int32_t& id) {
  std::size_t from = 0, to = item.size();
  while (from < to && item[from] == u' ') ++from;
  while (to > from && item[to - 1] == u' ') --to;
  // Fast path: at most nine digits always fit an int32. Empty, longer or non-digit items return
  // false and go to the general reader.
  if (from == to || to - from > 9) return false;
  int32_t v = 0;
  for (std::size_t k = from; k < to; ++k) {
    if (item[k] < u'0' || item[k] > u'9') return false;
    v = v * 10 + (item[k] - u'0');
  }
  id = v;
  return true;
}

bool PlainInt(std::u16string_view text, int32_t& v) {
  // An optional leading minus, then one to nine digits. A lone "-", a plus sign or spaces return
  // false.
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 9) return false;
  int32_t m = 0;
  for (const char16_t c : text) {
    // The unsigned subtraction wraps characters below '0' to large values, so a single test
    // rejects both sides.
    const unsigned digit = static_cast<unsigned>(c) - u'0';
    if (digit > 9) return false;
    m = m * 10 + static_cast<int32_t>(digit);
  }
  v = negative ? -m : m;
  return true;
}

void RefMulti::StrSet(std::u16string_view str) {
  // Keeps the positive, unique ids in the order they are first seen.
  Clear();
  // Short lists are searched; a long one gets a set of the ids seen.
  constexpr size_t searchMax = 32;
  std::unordered_set<int32_t> seen;
  auto isNew = [this, &seen](int32_t i) {
    if (id.size() < searchMax) return std::find(id.begin(), id.end(), i) == id.end();
    // The set is built from id once the list reaches searchMax, then kept in step by each insert.
    if (seen.empty()) seen.insert(id.begin(), id.end());
    return seen.insert(i).second;
  };
  size_t pos = 0;
  // <= handles a trailing comma as one more, empty item, which both readers skip. "4,,4,7" gives
  // 4, 7.
  while (pos <= str.size()) {
    size_t end = str.find(u',', pos);
    if (end == std::u16string_view::npos) end = str.size();
    const std::u16string_view text = str.substr(pos, end - pos);
    pos = end + 1;
    int32_t i = 0;
    if (PlainId(text, i)) {
      if (i > 0 && isNew(i)) id.push_back(i);
      continue;
    }
    // Items the fast path refused have their spaces handled by KillChar and are validated before
    // reading.
    std::u16string item(text);
    RuduzedoStrings::KillChar(item, u' ');
    if (RuduzedoStrings::IntValid(item)) {
      i = RuduzedoStrings::Int(item);
      if (i > 0 && isNew(i)) id.push_back(i);
    }
  }
  // Grown in steps, as Add grows it.
  id.resize((id.size() + growStep - 1) / growStep * growStep, 0);
}

void RefMulti::Add(int32_t i) {
  // Non-positive ids and duplicates are ignored. The first 0 gap is filled before the list grows
  // by growStep.
  if (i <= 0) return;
  for (int32_t x : id) {
    if (x == i) return;
  }
  for (int32_t& x : id) {
    if (x == 0) {
      x = i;
      return;
    }
  }
  size_t used = id.size();
  id.resize(used + growStep, 0);
  id[used] = i;
}

void RefMulti::Remove(int32_t i) {
  for (int32_t& x : id) {
    // Leaves a 0 gap rather than shrinking, so Add can reuse the slot.
    if (x == i) x = 0;
  }
}

int RefMulti::Count() const {
  int n = 0;
  // Only positive entries count, never gaps.
  for (int32_t x : id) n += x > 0;
  return n;
}

// ---- Boolean ----

ObjectPtr Boolean::New() const { return Fresh<Boolean>(); }

void Boolean::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* b = dynamic_cast<const Boolean*>(&s)) {
    val = b->val;
    return;
  }
  StrSet(TextOf(s));
}

void Boolean::StrSet(std::u16string_view str) { val = RuduzedoStrings::Bool(str); }

// ---- Integer ----

void Integer::Clear() {
  val = 0;
  // null means no value. val is also zeroed, which is what Compare reads for a null Integer.
  null = true;
}

ObjectPtr Integer::New() const { return Fresh<Integer>(); }

void Integer::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* i = dynamic_cast<const Integer*>(&s)) {
    val = i->val;
    null = i->null;
  } else if (auto* l = dynamic_cast<const Longint*>(&s)) {
    SetWide(l->val, l->null, u"Longint");
  } else if (auto* r = dynamic_cast<const Real*>(&s)) {
    SetWide(RoundHalfUp(r->val), r->null, u"Real");
  } else if (auto* d = dynamic_cast<const Decimal*>(&s)) {
    SetWide(DecimalToInt(d->val), d->null, u"Decimal");
  } else {
    StrSet(TextOf(s));
  }
}

void Integer::SetWide(int64_t v, bool isNull, std::u16string_view from) {
  Clear();
  // A null source or an out-of-range value leaves the Integer null. A Longint of 3000000000 is
  // logged and becomes null.
  if (isNull || !FitsInteger(v, from)) return;
  val = static_cast<int32_t>(v);
  null = false;
}

int Integer::Compare(const ObjectPtr& x) const {
  Pre(x != nullptr, 20);
  const auto* s = dynamic_cast<const Simple*>(x.get());
  Pre(s != nullptr, 21);
  // Wider values compare as they are: one outside the range is no Integer's value.
  int64_t other = 0;
  if (auto* l = dynamic_cast<const Longint*>(s)) {
    other = l->val;
  } else if (auto* r = dynamic_cast<const Real*>(s)) {
    other = RoundHalfUp(r->val);
  } else if (auto* d = dynamic_cast<const Decimal*>(s)) {
    other = DecimalToInt(d->val);
  } else {
    // Text and other simples go through Integer::Set. Unreadable text is cleared to val 0, so it
    // compares as 0.
    Integer y;
    y.Set(x);
    other = y.val;
  }
  return (val > other) - (val < other);
}

std::u16string Integer::StrGet() const {
  if (null) return {};
  return RuduzedoStrings::IntToStr(val);
}

void Integer::StrSet(std::u16string_view str) {
  Clear();
  // Fast path for plain decimal text. Everything else goes to the general reader.
  if (PlainInt(str, val)) {
    null = false;
    return;
  }
  if (!RuduzedoStrings::IntValid(str)) return;
  int32_t v = RuduzedoStrings::Int(str);
  if (v == 0 && HasNonZeroDigit(str)) return;  // out of range (logged by Int)
  val = v;
  null = false;
}

// ---- Longint ----

void Longint::Clear() {
  val = 0;
  null = true;
}

ObjectPtr Longint::New() const { return Fresh<Longint>(); }

void Longint::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* i = dynamic_cast<const Integer*>(&s)) {
    val = i->val;
    null = i->null;
  } else if (auto* l = dynamic_cast<const Longint*>(&s)) {
    val = l->val;
    null = l->null;
  } else if (auto* r = dynamic_cast<const Real*>(&s)) {
    val = RoundHalfUp(r->val);
    null = r->null;
  } else if (auto* d = dynamic_cast<const Decimal*>(&s)) {
    val = DecimalToInt(d->val);
    null = d->null;
  } else {
    StrSet(TextOf(s));
  }
}

int Longint::Compare(const ObjectPtr& x) const {
  Pre(x != nullptr, 20);
  Pre(dynamic_cast<const Simple*>(x.get()) != nullptr, 21);
  Longint y;
  // Everything goes through Longint::Set, so a Real is rounded half up and a Decimal rounded
  // exactly before comparing.
  y.Set(x);
  return (val > y.val) - (val < y.val);
}

std::u16string Longint::StrGet() const {
  if (null) return {};
  return RuduzedoStrings::IntToStr(val);
}

void Longint::StrSet(std::u16string_view str) {
  Clear();
  if (!RuduzedoStrings::IntValid(str)) return;
  int64_t v = RuduzedoStrings::IntL(str);
  if (v == 0 && HasNonZeroDigit(str)) return;  // out of range (logged by IntL)
  val = v;
  null = false;
}

// ---- Real ----

void Real::Clear() {
  val = 0.0;
  null = true;
}

ObjectPtr Real::New() const { return Fresh<Real>(); }

void Real::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* i = dynamic_cast<const Integer*>(&s)) {
    val = i->val;
    null = i->null;
  } else if (auto* l = dynamic_cast<const Longint*>(&s)) {
    val = static_cast<double>(l->val);
    null = l->null;
  } else if (auto* r = dynamic_cast<const Real*>(&s)) {
    val = r->val;
    null = r->null;
  } else if (auto* d = dynamic_cast<const Decimal*>(&s)) {
    val = d->val.Real();
    null = d->null;
  } else {
    StrSet(TextOf(s));
  }
}

int Real::Compare(const ObjectPtr& x) const {
  Pre(x != nullptr, 20);
  Pre(dynamic_cast<const Simple*>(x.get()) != nullptr, 21);
  Real y;
  y.Set(x);
  return (val > y.val) - (val < y.val);
}

double Real::Stored(double v) {
  // A round trip through text at fracDigits digits gives the value a stored real reads back as.
  // Infinities and NaN pass through unchanged.
  if (!std::isfinite(v)) return v;
  return RuduzedoStrings::Real(RuduzedoStrings::RealToStr(v, fracDigits));
}

std::u16string Real::StrGet() const {
  // Only a null zero prints as empty. A non-null 0.0 prints as a number.
  if (val == 0.0 && null) return {};
  return RuduzedoStrings::RealToStr(val, fracDigits);
}

namespace {

// A real in the form values are stored in ("-35.08": at most fifteen digits, at most
// `Real::fracDigits` of them after the point) read directly, as its stored value: the
// digits and the power of ten are exact doubles and their quotient is correctly rounded,
// which is the value the general reader gives; fifteen digits come back unchanged from
// the rounding to stored decimals. False for any other text, and for zero, whose sign
// the general reader keeps.
bool PlainReal(std::u16string_view str, double& val) {
  // Indexed by the number of digits after the point.
  constexpr double tens[] = {1, 10, 100, 1000};
  static_assert(std::size(tens) == Real::fracDigits + 1);
  std::size_t i = 0;
  const bool negative = !str.empty() && str[0] == u'-';
  if (negative) ++i;
  int64_t m = 0;
  int digits = 0, frac = 0;
  bool point = false;
  for (; i < str.size(); ++i) {
    const char16_t c = str[i];
    if (c == u'.' && !point && digits > 0) {
      point = true;
      continue;
    }
    // Returns false for any other character, a second point, a point with no digits before it, a
    // sixteenth digit or a digit past fracDigits.
    if (c < u'0' || c > u'9' || digits == 15 || (point && frac == Real::fracDigits)) return false;
    m = m * 10 + (c - u'0');
    ++digits;
    frac += point ? 1 : 0;
  }
  if (digits == 0 || (point && frac == 0) || m == 0) return false;
  // "-35.08" gives m 3508 and frac 2, so the value is -3508 / 100.
  val = static_cast<double>(negative ? -m : m) / tens[frac];
  return true;
}

}  // namespace

void Real::StrSet(std::u16string_view str) {
  Clear();
  if (PlainReal(str, val)) {
    null = false;
    return;
  }
  // Too large for a double: no value rather than 0.
  if (!RuduzedoStrings::RealFits(str)) return;
  double v = RuduzedoStrings::Real(str);
  if (!std::isfinite(v)) return;
  // Rounded as the store would round it, so reading text matches reading it back from the store.
  val = Stored(v);
  null = false;
}

// ---- Set ----

ObjectPtr SetObj::New() const { return Fresh<SetObj>(); }

void SetObj::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* o = dynamic_cast<const SetObj*>(&s)) {
    val = o->val;
    return;
  }
  StrSet(TextOf(s));
}

std::u16string SetObj::StrGet() const { return RuduzedoSets::SetToStr(val); }

void SetObj::StrSet(std::u16string_view str) { val = RuduzedoSets::Set(str); }

// ---- String ----

ObjectPtr String::New() const { return Fresh<String>(); }

void String::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  // Any simple becomes a String through its text form, so a null Integer becomes empty text.
  val = s.StrGet();
}

// ---- Decimal ----

void Decimal::Clear() {
  val.Clear();
  null = true;
}

ObjectPtr Decimal::New() const { return Fresh<Decimal>(); }

void Decimal::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* i = dynamic_cast<const Integer*>(&s)) {
    val.IntSet(i->val, 0);
    null = i->null;
  } else if (auto* l = dynamic_cast<const Longint*>(&s)) {
    val.IntSet(l->val, 0);
    null = l->null;
  } else if (auto* r = dynamic_cast<const Real*>(&s)) {
    val = DecimalFromReal(r->val);
    null = r->null;
  } else if (auto* d = dynamic_cast<const Decimal*>(&s)) {
    val = d->val;
    null = d->null;
  } else {
    StrSet(TextOf(s));
  }
}

int Decimal::Compare(const ObjectPtr& x) const {
  Pre(x != nullptr, 20);
  Pre(dynamic_cast<const Simple*>(x.get()) != nullptr, 21);
  Decimal y;
  y.Set(x);
  return DecimalCompare(val, y.val);
}

std::u16string Decimal::StrGet() const {
  // As for Real, only a null zero prints as empty.
  if (val.val == 0 && null) return {};
  return val.StrGet();
}

void Decimal::StrSet(std::u16string_view str) {
  Clear();
  // Empty text stays null without reaching the parser.
  if (str.empty()) return;
  if (!val.StrSet(str)) return;
  null = false;
}

// ---- Date, Time, Stamp ----

ObjectPtr Date::New() const { return Fresh<Date>(); }

void Date::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* d = dynamic_cast<const Date*>(&s)) {
    val = d->val;
    return;
  }
  StrSet(TextOf(s));
}

ObjectPtr Time::New() const { return Fresh<Time>(); }

void Time::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* t = dynamic_cast<const Time*>(&s)) {
    val = t->val;
    return;
  }
  StrSet(TextOf(s));
}

ObjectPtr Stamp::New() const { return Fresh<Stamp>(); }

void Stamp::Set(const ObjectPtr& x) {
  const Simple& s = AsSimple(x);
  if (auto* t = dynamic_cast<const Stamp*>(&s)) {
    val = t->val;
    return;
  }
  StrSet(TextOf(s));
}

// ---- Blob ----

void Blob::Clear() {
  val.clear();
  len = 0;
}

ObjectPtr Blob::New() const { return Fresh<Blob>(); }

void Blob::Set(const ObjectPtr& x) {
  Pre(x != nullptr, 20);
  // Only a Blob can be assigned. Any other type trips TypeGuard.
  auto* b = dynamic_cast<const Blob*>(x.get());
  Ruduzedo::TypeGuard(b != nullptr);
  Clear();
  // Copies only the first len bytes of the source, whatever val holds beyond them.
  val.assign(b->val.begin(), b->val.begin() + b->len);
  len = b->len;
}

std::u16string Blob::StrGet() const {
  // Only the first len bytes are encoded.
  std::string_view bytes(reinterpret_cast<const char*>(val.data()), static_cast<size_t>(len));
  return RuduzedoCrypt::Base64Code(bytes);
}

void Blob::StrSet(std::u16string_view str) {
  Clear();
  std::string bytes = RuduzedoCrypt::Base64Decode(str);
  val.assign(bytes.begin(), bytes.end());
  // len follows the number of decoded bytes.
  len = static_cast<int>(val.size());
}

}  // namespace RuduzedoObjects
