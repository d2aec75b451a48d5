/*
 * Converts configuration text into variables. PutVal checks its preconditions and then dispatches
 * on the item's type class to one Put helper per kind. Each helper parses the text first and
 * writes only when it converts. Set is PutVal after a designator lookup. Every helper turns a
 * refused write (IntSet, RealSet, PtrSet or StrSet returning false) into its kind's failure code,
 * so range errors come back as codes, not traps.
 */
#include "binding/VexokivMeta.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace VexokivMeta {

namespace {

using Registry::Item;

// Decimal integer text to a 64-bit value; false for bad text and for overflow.
bool ParseInt(std::u16string_view s, int64_t& v) {
  // Digits are read only after IntValid has accepted the text's form; the range is checked in the
  // loop below.
  if (!RuduzedoStrings::IntValid(s)) return false;
  bool neg = s[0] == u'-';
  std::size_t i = s[0] == u'-' || s[0] == u'+' ? 1 : 0;
  v = 0;
  constexpr int64_t lo = std::numeric_limits<int64_t>::min();
  for (; i < s.size(); ++i) {
    int d = s[i] - u'0';
    // Stops when v*10 - d would fall below the minimum. For "-9223372036854775808" the last step
    // has v = -922337203685477580 and d = 8; the bound equals v, so the minimum itself is reached.
    if (v < (lo + d) / 10) return false;  // accumulated negatively: the minimum fits too
    v = v * 10 - d;
  }
  if (neg) return true;
  // The minimum has no positive counterpart: "9223372036854775808" ends with v at the minimum and
  // is refused here.
  if (v == lo) return false;
  v = -v;
  return true;
}

bool ParseReal(std::u16string_view s, double& r) {
  if (!RuduzedoStrings::RealValid(s)) return false;
  std::string ascii;
  // A comma becomes a decimal point, so "1,5" reaches strtod as "1.5"; an overflow to infinity is
  // refused below.
  for (char16_t c : s) ascii.push_back(c == u',' ? '.' : static_cast<char>(c));
  r = std::strtod(ascii.c_str(), nullptr);
  return std::isfinite(r);
}

bool IsCharClass(Registry::TypeClass c) {
  return c == Registry::tChar || c == Registry::tShortchar;
}

int PutInteger(Item& item, std::u16string_view val, int failure) {
  int64_t v = 0;
  if (!ParseInt(val, v) || !item.IntSet(v)) return failure;
  return resOk;
}

int PutReal(Item& item, std::u16string_view val) {
  double r = 0;
  if (!ParseReal(val, r)) return failReal;
  // isfinite only bounds REAL. A SHORTREAL also refuses values beyond FLT_MAX, such as 1e39.
  if (item.Class() == Registry::tShortreal && std::fabs(r) > FLT_MAX) return failReal;
  return item.RealSet(r) ? resOk : failReal;
}

int PutChar(Item& item, std::u16string_view val) {
  char16_t c = val.empty() ? u'\0' : val[0];
  // A SHORTCHAR keeps the low byte, as a shortening conversion does.
  if (item.Class() == Registry::tShortchar) c &= 0xFF;
  // CharSet's result is not checked, so a character assignment always reports resOk.
  item.CharSet(c);
  return resOk;
}

int PutPointer(Item& item, std::u16string_view val) {
  if (val.empty()) return item.PtrSet(Registry::Ref{}) ? resOk : failPointer;
  Item src = Registry::Lookup(val);
  if (!src.Valid() || src.vis != Registry::Visibility::exported) return failPointer;
  Registry::Ref r;
  // A record type name yields a fresh instance from Registry::New, and a pointer variable or field
  // yields its current value. Other kinds and other classes are refused.
  if (src.kind == Registry::Kind::type) {
    if (src.Class() != Registry::tRecord) return failPointer;
    r = Registry::New(val);
    if (!r) return failPointer;
  } else if (src.kind == Registry::Kind::variable || src.kind == Registry::Kind::field) {
    if (src.Class() != Registry::tPointer) return failPointer;
    r = src.Ptr();
  } else {
    return failPointer;
  }
  return item.PtrSet(r) ? resOk : failPointer;
}

template <class R>
bool IsRecord(const Item& item) {
  // Compares the item's type with the registry's descriptor for R, so only these exact record
  // types match.
  return item.type == Registry::TypeOf<R>();
}

// Dates are written language-independently ("YYYY-MM-DD"): no language fits "".
int PutRecord(Item& item, std::u16string_view val) {
  if (IsRecord<RuduzedoDates::Date>(item)) {
    if (!RuduzedoDates::Date::StrValid(val, u"")) return failRecord;
    // item.addr points at the variable itself, so the value is written in place once StrValid has
    // accepted it.
    static_cast<RuduzedoDates::Date*>(item.addr)->StrSet(val, u"");
    return resOk;
  }
  if (IsRecord<RuduzedoDates::Time>(item)) {
    if (!RuduzedoDates::Time::StrValid(val)) return failRecord;
    static_cast<RuduzedoDates::Time*>(item.addr)->StrSet(val);
    return resOk;
  }
  if (IsRecord<RuduzedoDates::Stamp>(item)) {
    if (!RuduzedoDates::Stamp::StrValid(val)) return failRecord;
    static_cast<RuduzedoDates::Stamp*>(item.addr)->StrSet(val);
    return resOk;
  }
  return failRecord;
}

int PutArray(Item& item, std::u16string_view val) {
  const Registry::Type* elem = item.type->elem != nullptr ? item.type->elem() : nullptr;
  // An array of any other element type is not assignable at all (failType); a text array that
  // refuses the text gives failString.
  if (elem == nullptr || !IsCharClass(elem->cls)) return failType;
  return item.StrSet(val) ? resOk : failString;
}

}  // namespace

int Set(std::u16string_view var, std::u16string_view val) {
  Ruduzedo::Pre(!var.empty(), 20);
  return PutVal(Registry::Lookup(var), val);
}

int PutVal(Registry::Item item, std::u16string_view val) {
  Ruduzedo::Pre(item.Valid(), 20);
  Ruduzedo::Pre(item.kind == Registry::Kind::variable, 21);
  Ruduzedo::Pre(item.vis == Registry::Visibility::exported, 22);
  switch (item.Class()) {
    case Registry::tBoolean:
      if (!RuduzedoStrings::BoolValid(val)) return failBoolean;
      return item.BoolSet(RuduzedoStrings::Bool(val)) ? resOk : failBoolean;
    case Registry::tShortchar:
    case Registry::tChar:
      return PutChar(item, val);
    case Registry::tByte:
    case Registry::tShortint:
    case Registry::tInteger:
      return PutInteger(item, val, failInteger);
    case Registry::tLongint:
      return PutInteger(item, val, failLongint);
    case Registry::tShortreal:
    case Registry::tReal:
      return PutReal(item, val);
    case Registry::tSet:
      if (!RuduzedoSets::SetValid(val)) return failSet;
      return item.SetSet(RuduzedoSets::Set(val)) ? resOk : failSet;
    case Registry::tPointer:
      return PutPointer(item, val);
    case Registry::tRecord:
      return PutRecord(item, val);
    case Registry::tArray:
      return PutArray(item, val);
    default:
      return failType;
  }
}

}  // namespace VexokivMeta
