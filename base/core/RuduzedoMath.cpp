#include "base/core/RuduzedoMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoMath {

namespace {

using Ruduzedo::Post;
using Ruduzedo::Pre;
using Wide = __int128;

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();
// Magnitude of the smallest 64-bit value, the largest magnitude a text may have.
constexpr Wide maxMagnitude = Wide{int64Max} + 1;
constexpr int digitsPerGroup = 3;
// The languages whose number conventions are known.
constexpr std::u16string_view knownLanguages = u"en-gb,en-us,en,de";

constexpr int32_t schrageA = 16807, schrageQ = 127773, schrageR = 2836;

constexpr Wide Pow10(int32_t n) {
  Wide p = 1;
  for (int32_t i = 0; i < n; ++i) p *= 10;
  return p;
}

bool Fits(Wide v) { return v >= int64Min && v <= int64Max; }

int Sign(Wide d) { return (d > 0) - (d < 0); }

// Floored division and remainder by a positive divisor.
Wide FloorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// Removes `scale` decimal digits one at a time (floored), adding 1 when the last digit
// removed, the most significant of them, is 5 or more: rounding half up towards
// positive infinity. Once the value is 0 or -1 the remaining digits removed are all 0
// or all 9, so the answer is known; this keeps huge scales cheap.
Wide Round(Wide val, int32_t scale) {
  int lastDigit = 0;
  for (int32_t i = 0; i < scale; ++i) {
    if (val == 0 || val == -1) return 0;
    Wide q = FloorDiv(val, 10);
    lastDigit = static_cast<int>(val - q * 10);
    val = q;
  }
  return lastDigit >= 5 ? val + 1 : val;
}

// `x`'s value at scale `s`, rounded when `s` is smaller than x's scale. The fields are
// public, so a scale set by hand outside 0..6 is caught here.
Wide AtScale(const Decimal& x, int32_t s) {
  Pre(x.scale >= 0 && x.scale <= maxScale && s >= 0 && s <= maxScale, 25);
  if (s >= x.scale) return Wide{x.val} * Pow10(s - x.scale);
  return Round(x.val, x.scale - s);
}

int64_t Narrow(Wide v, int code) {
  Post(Fits(v), code);
  return static_cast<int64_t>(v);
}

using RuduzedoStrings::IsDigit;

size_t DigitRun(std::u16string_view s, size_t pos) {
  size_t n = 0;
  while (pos + n < s.size() && IsDigit(s[pos + n])) ++n;
  return n;
}

// A decimal text split into its parts; the digit views point into the text.
struct DecimalText {
  bool negative = false;
  std::u16string_view intDigits;
  std::u16string_view fracDigits;
};

bool SplitDecimal(std::u16string_view s, DecimalText& t) {
  size_t pos = 0;
  if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
    t.negative = s[pos] == u'-';
    ++pos;
  }
  size_t n = DigitRun(s, pos);
  if (n == 0) return false;
  t.intDigits = s.substr(pos, n);
  pos += n;
  if (pos == s.size()) return true;
  if (s[pos] != u'.' && s[pos] != u',') return false;
  ++pos;
  n = DigitRun(s, pos);
  if (n == 0 || pos + n != s.size()) return false;
  t.fracDigits = s.substr(pos, n);
  return true;
}

// Appends digits to a magnitude; false once it exceeds what a 64-bit value can hold.
bool Accumulate(Wide& m, std::u16string_view digits) {
  for (char16_t c : digits) {
    m = m * 10 + (c - u'0');
    if (m > maxMagnitude) return false;
  }
  return true;
}

// The written value brought to `scale` in one rounding step (half up towards positive
// infinity, as `Rescale` does), however many fraction digits were written.
bool ScaledValue(const DecimalText& t, int32_t scale, int64_t& out) {
  Wide m = 0;
  std::u16string_view kept = t.fracDigits.substr(0, static_cast<size_t>(scale));
  std::u16string_view rest = t.fracDigits.substr(kept.size());
  if (!Accumulate(m, t.intDigits) || !Accumulate(m, kept)) return false;
  for (size_t i = kept.size(); i < static_cast<size_t>(scale); ++i) {
    if (!Accumulate(m, u"0")) return false;
  }
  // The cut part as a fraction f of the last kept digit: a positive value goes up when
  // f >= 1/2, a negative one goes down (away from zero) only when f > 1/2.
  bool up = false;
  if (!rest.empty()) {
    bool tailNonZero = rest.substr(1).find_first_not_of(u'0') != std::u16string_view::npos;
    up = t.negative ? (rest[0] > u'5' || (rest[0] == u'5' && tailNonZero)) : rest[0] >= u'5';
  }
  if (up) ++m;
  Wide v = t.negative ? -m : m;
  if (!Fits(v)) return false;
  out = static_cast<int64_t>(v);
  return true;
}

void LogFailure(std::u16string_view proc, std::u16string_view text) {
  std::u16string msg = u"RuduzedoMath.";
  msg += proc;
  msg += u' ';
  msg += text;
  msg += u" failed.";
  RuduzedoLog::Error(msg);
}

// Parses `str` into `d` at `scale`, or at the scale its fraction digits ask for (at most
// `maxScale`) without one; a number that does not fit is logged and leaves `d` alone.
bool ParseDecimal(std::u16string_view str, std::optional<int32_t> scale, Decimal& d) {
  DecimalText t;
  if (!SplitDecimal(str, t)) return false;
  const auto written = static_cast<int32_t>(std::min<size_t>(t.fracDigits.size(), maxScale));
  const int32_t s = scale.value_or(written);
  int64_t v = 0;
  if (!ScaledValue(t, s, v)) {
    LogFailure(u"StrSet", str);
    return false;
  }
  d.val = v;
  d.scale = s;
  return true;
}

std::u16string MagnitudeDigits(int64_t val) {
  // Unsigned, so that the smallest 64-bit value has a magnitude too.
  uint64_t m = val < 0 ? uint64_t{0} - static_cast<uint64_t>(val) : static_cast<uint64_t>(val);
  std::u16string d;
  do {
    d.insert(d.begin(), static_cast<char16_t>(u'0' + m % 10));
    m /= 10;
  } while (m > 0);
  return d;
}

// Where a currency text's parts lie; positions index the text.
struct CurText {
  bool negative = false;
  size_t begin = 0;    // first digit
  size_t dSepPos = 0;  // position of dSep, or the text's size when absent
};

// Optional dSep followed by at least one digit, then the end of the text.
bool FractionTail(std::u16string_view s, size_t pos, char16_t dSep) {
  if (pos == s.size()) return true;
  if (s[pos] != dSep) return false;
  size_t n = DigitRun(s, pos + 1);
  return n > 0 && pos + 1 + n == s.size();
}

bool MatchCur(std::u16string_view s, char16_t tSep, char16_t dSep, CurText& t) {
  size_t pos = 0;
  if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
    t.negative = s[pos] == u'-';
    ++pos;
  }
  t.begin = pos;
  size_t lead = DigitRun(s, pos);
  if (lead == 0) return false;
  pos += lead;
  // Plain digits.
  if (FractionTail(s, pos, dSep)) {
    t.dSepPos = pos;
    return true;
  }
  // One to three digits, then groups of tSep and exactly three digits.
  if (lead > static_cast<size_t>(digitsPerGroup)) return false;
  int groups = 0;
  while (pos < s.size() && s[pos] == tSep && DigitRun(s, pos + 1) == digitsPerGroup) {
    pos += 1 + digitsPerGroup;
    ++groups;
  }
  if (groups == 0 || !FractionTail(s, pos, dSep)) return false;
  t.dSepPos = pos;
  return true;
}

}  // namespace

int64_t IntRound(int64_t val, int32_t scale) {
  Pre(scale >= 0, 20);
  return static_cast<int64_t>(Round(val, scale));
}

// ---- Decimal

void Decimal::Add(const Decimal& x) { val = Narrow(Wide{val} + AtScale(x, scale), 60); }

void Decimal::Clear() { *this = Decimal{}; }

int Decimal::Compare(const Decimal& x) const { return Sign(Wide{val} - AtScale(x, scale)); }

void Decimal::Div(const Decimal& x) {
  Pre(x.val != 0, 20);
  Pre(x.scale >= 0 && x.scale <= maxScale, 21);
  // this / x = (val * 10^x.scale / x.val) at this scale; round that quotient half up:
  // floor(n / d + 1/2) = floor((2n + d) / 2d) for d > 0.
  Wide n = Wide{val} * Pow10(x.scale);
  Wide d = x.val;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  val = Narrow(FloorDiv(2 * n + d, 2 * d), 60);
}

void Decimal::IntSet(int64_t v, int32_t s) {
  Pre(s >= 0 && s <= maxScale, 20);
  val = v;
  scale = s;
}

void Decimal::Mul(const Decimal& x) {
  Wide xv = AtScale(x, scale);
  Post(Fits(xv), 60);
  val = Narrow(Round(Wide{val} * xv, scale), 61);
}

double Decimal::Real() const {
  Pre(scale >= 0 && scale <= maxScale, 20);
  return static_cast<double>(val) / static_cast<double>(Pow10(scale));
}

bool Decimal::RealSet(double r, int32_t s) {
  Pre(s >= 0 && s <= maxScale, 20);
  double v = std::floor(r * static_cast<double>(Pow10(s)) + 0.5);
  // 2^63 is exact as a double; every double below it converts without overflow.
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(v) || v < -limit || v >= limit) return false;
  val = static_cast<int64_t>(v);
  scale = s;
  return true;
}

void Decimal::Rescale(int32_t s) {
  Pre(s >= 0 && s <= maxScale, 20);
  val = Narrow(AtScale(*this, s), 60);
  scale = s;
}

std::u16string Decimal::StrGet() const {
  Pre(scale >= 0 && scale <= maxScale, 20);
  std::u16string digits = MagnitudeDigits(val);
  if (digits.size() < static_cast<size_t>(scale) + 1) {
    digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), u'0');
  }
  std::u16string s = val < 0 ? u"-" : u"";
  s += digits.substr(0, digits.size() - scale);
  if (scale > 0) {
    s += u'.';
    s += digits.substr(digits.size() - scale);
  }
  return s;
}

int32_t Decimal::StrLen() const { return static_cast<int32_t>(StrGet().size()) + 1; }

bool Decimal::StrSet(std::u16string_view str) { return ParseDecimal(str, std::nullopt, *this); }

bool Decimal::StrSetScale(std::u16string_view str, int32_t s) {
  Pre(s >= 0 && s <= maxScale, 20);
  return ParseDecimal(str, s, *this);
}

bool Decimal::StrValid(std::u16string_view str) {
  DecimalText t;
  return SplitDecimal(str, t);
}

void Decimal::Sub(const Decimal& x) { val = Narrow(Wide{val} - AtScale(x, scale), 60); }

// ---- Currency text

void CurSep(std::u16string_view languages, char16_t& tSep, char16_t& dSep) {
  std::u16string fit = RuduzedoLocale::LangBestFit(languages, knownLanguages);
  if (fit == u"de" || fit == u"en-gb") {
    tSep = u'.';
    dSep = u',';
    return;
  }
  if (fit == u"en-us" || fit == u"en") {
    tSep = u',';
    dSep = u'.';
    return;
  }
  tSep = u' ';
  dSep = u'.';
}

int32_t CurStrLen(int64_t val, int32_t scale) {
  Pre(scale >= 0, 20);
  size_t digits = std::max(MagnitudeDigits(val).size(), static_cast<size_t>(scale) + 1);
  size_t intDigits = digits - scale;
  size_t len = (val < 0 ? 1 : 0) + digits + (scale > 0 ? 1 : 0) + (intDigits - 1) / 3;
  return static_cast<int32_t>(len) + 1;
}

std::u16string CurToStr(int64_t val, int32_t scale, char16_t tSep, char16_t dSep) {
  Pre(scale >= 0, 20);
  Pre(tSep != 0, 21);
  Pre(dSep != 0, 22);
  std::u16string digits = MagnitudeDigits(val);
  if (digits.size() < static_cast<size_t>(scale) + 1) {
    digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), u'0');
  }
  size_t intDigits = digits.size() - scale;
  std::u16string s = val < 0 ? u"-" : u"";
  for (size_t i = 0; i < intDigits; ++i) {
    if (i > 0 && (intDigits - i) % digitsPerGroup == 0) s += tSep;
    s += digits[i];
  }
  if (scale > 0) {
    s += dSep;
    s += digits.substr(intDigits);
  }
  return s;
}

bool CurValid(std::u16string_view s, char16_t tSep, char16_t dSep) {
  Pre(tSep != 0 && dSep != 0 && tSep != dSep, 20);
  CurText t;
  return MatchCur(s, tSep, dSep, t);
}

bool Cur(std::u16string_view s, char16_t tSep, char16_t dSep, int64_t& val, int32_t& scale) {
  Pre(tSep != 0 && dSep != 0 && tSep != dSep, 20);
  CurText t;
  if (!MatchCur(s, tSep, dSep, t)) return false;
  Wide m = 0;
  bool ok = true;
  int32_t fracDigits = 0;
  for (size_t i = t.begin; i < s.size() && ok; ++i) {
    if (!IsDigit(s[i])) continue;
    ok = Accumulate(m, s.substr(i, 1));
    if (i > t.dSepPos) ++fracDigits;
  }
  Wide v = t.negative ? -m : m;
  if (!ok || !Fits(v)) {
    LogFailure(u"Cur", s);
    return false;
  }
  val = static_cast<int64_t>(v);
  scale = fracDigits;
  return true;
}

// ---- Random

int32_t Random::Int() {
  int64_t hi = seed / schrageQ;
  int64_t lo = seed % schrageQ;
  int64_t t = schrageA * lo - schrageR * hi;
  if (t <= 0) t += modulus;
  seed = static_cast<int32_t>(t);
  return seed;
}

double Random::Real() { return Int() / static_cast<double>(modulus); }

void Random::Set(int32_t s) {
  Pre(s > 0, 20);
  Pre(s < modulus, 21);
  seed = s;
}

void Random::SetDefault() { seed = defaultSeed; }

}  // namespace RuduzedoMath
