/*
 * Implements the text conventions over UTF-16 strings. Each parser first checks the whole text
 * with its Valid test and only then converts it, so malformed input yields 0 silently, while
 * overflow is logged through LogFailure together with the offending text. Numbers are written with
 * std::to_chars into a byte buffer and then widened unit by unit with Ascii. Reals are split by
 * SplitReal into sign, digit runs and exponent, reassembled as plain ASCII for std::from_chars,
 * and get their sign back afterwards. Find drives Exchange, and the UTF-8 routines combine
 * word-at-a-time ASCII paths, plus an SSE2 path where available, with a per-unit fallback.
 */
#include "base/core/RuduzedoStrings.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/RuduzedoLog.h"
#include "base/core/Trap.h"

namespace RuduzedoStrings {

using Ruduzedo::Pre;

namespace {

// Size of Find's shift table: units below it get a computed shift, larger ones fall back to a
// shift of one.
constexpr int shiftTableLen = 256;
// Largest scaled magnitude that RealToStr rounds in double arithmetic; beyond it a
// double has no fractional part left to round.
constexpr double exactScaledLimit = 9007199254740992.0;  // 2^53

// HexValid relies on the -1 for any unit that is not a digit in either case.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Splits off an optional leading sign; returns whether it was "-".
bool TakeSign(std::u16string_view& s) {
  if (s.empty() || (s[0] != u'+' && s[0] != u'-')) return false;
  bool neg = s[0] == u'-';
  // Only one sign is taken: "+-5" leaves "-5", which the digit checks then reject.
  s.remove_prefix(1);
  return neg;
}

// Widens each byte to one unit without decoding; the callers pass only ASCII digits and signs.
std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

void LogFailure(std::u16string_view tag, std::u16string_view s, std::u16string_view what) {
  // The message is the text followed by the suffix: s "99999999999" with what " too big" gives
  // "99999999999 too big".
  std::u16string msg(s);
  msg += what;
  RuduzedoLog::Error(tag, msg);
}

// The value of a signed number text in base `radix` whose digits were checked; 0, and
// a log line under `tag`, when it does not fit in `Int`. The magnitude is accumulated
// unsigned, so that the smallest value fits exactly.
template <class Int, unsigned radix, class DigitOf>
Int SignedValue(std::u16string_view s, DigitOf digitOf, std::u16string_view tag) {
  using Magnitude = std::make_unsigned_t<Int>;
  std::u16string_view digits = s;
  const bool neg = TakeSign(digits);
  // For int32 this is 2147483647 for a positive text and 2147483648, the magnitude of the smallest
  // value, for a negative one.
  const Magnitude limit = static_cast<Magnitude>(std::numeric_limits<Int>::max()) + (neg ? 1 : 0);
  Magnitude v = 0;
  for (char16_t c : digits) {
    const auto d = static_cast<Magnitude>(digitOf(c));
    // Checked before multiplying, so v never wraps: v * radix + d <= limit exactly when v <=
    // (limit - d) / radix. Hex "-80000000": v is 0x8000000 after seven digits, and the last 0
    // passes since (0x80000000 - 0) / 16 = 0x8000000.
    if (v > (limit - d) / radix) {
      LogFailure(tag, s, u" failed.");
      return 0;
    }
    v = v * radix + d;
  }
  if (!neg) return static_cast<Int>(v);
  // The smallest value is returned directly, because negating its magnitude as Int would overflow.
  return v == limit ? std::numeric_limits<Int>::min() : -static_cast<Int>(v);
}

}  // namespace

bool Valid(std::u16string_view s) { return s.find(u'\0') == std::u16string_view::npos; }

// Units from 256 up, including all other scripts, are returned unchanged.
char16_t UpperChar(char16_t ch) { return ch < 256 ? toUpperChars[ch] : ch; }
char16_t LowerChar(char16_t ch) { return ch < 256 ? toLowerChars[ch] : ch; }

void Upper(std::u16string& s) {
  for (auto& c : s) c = UpperChar(c);
}

void Lower(std::u16string& s) {
  for (auto& c : s) c = LowerChar(c);
}

std::u16string Lowered(std::u16string_view s) {
  std::u16string r(s);
  Lower(r);
  return r;
}

void Append(std::u16string& s, std::u16string_view t) { s.append(t); }
void AppendChar(std::u16string& s, char16_t ch) { s.push_back(ch); }

// ---- Booleans

namespace {
constexpr std::u16string_view trueWords[] = {u"true", u"$true", u"yes", u"ja", u"1"};
constexpr std::u16string_view falseWords[] = {u"false", u"$false", u"no", u"nein", u"0"};

bool OneOf(std::u16string_view s, const std::u16string_view (&words)[5]) {
  return std::find(std::begin(words), std::end(words), s) != std::end(words);
}
}  // namespace

bool BoolValid(std::u16string_view s) {
  // Lowered uses the same Latin-1 table, so "YES" and "Nein" are accepted.
  std::u16string l = Lowered(s);
  return OneOf(l, trueWords) || OneOf(l, falseWords);
}

// Any text that is not a true word, valid or not, gives false.
bool Bool(std::u16string_view s) { return OneOf(Lowered(s), trueWords); }

std::u16string BoolToStr(bool b) { return b ? u"TRUE" : u"FALSE"; }
void BoolToStr(bool b, std::u16string& s) { s = BoolToStr(b); }

// ---- Decimal integers

bool IntValid(std::u16string_view s) {
  // The sign is dropped before the digit test, so "-" alone leaves an empty text and is invalid.
  TakeSign(s);
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

std::int64_t IntL(std::u16string_view s) {
  // Validating first means SignedValue and its digit lambda only ever see '0'..'9' after the sign.
  if (!IntValid(s)) return 0;
  return SignedValue<std::int64_t, 10>(
      s, [](char16_t c) { return c - u'0'; }, u"RuduzedoStrings.IntL");
}

std::int32_t Int(std::u16string_view s) {
  // Goes through the 64-bit parser, so a value beyond 64 bits logs the IntL failure and returns 0
  // without the "too big" line.
  const std::int64_t v = IntL(s);
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    LogFailure(u"RuduzedoStrings.Int", s, u" too big");
    return 0;
  }
  return static_cast<std::int32_t>(v);
}

std::u16string IntToStr(std::int64_t i) {
  // Holds the 20 characters of the smallest int64; to_chars writes no terminator, hence the
  // explicit length below.
  char buf[intStrCapacity];
  auto res = std::to_chars(buf, buf + sizeof buf, i);
  return Ascii(std::string_view(buf, res.ptr - buf));
}

void IntToStr(std::int64_t i, std::u16string& s) { s = IntToStr(i); }

int IntStrLen(std::int64_t i) { return static_cast<int>(IntToStr(i).size()); }

std::size_t FindBelow(std::u16string_view s, char16_t limit) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time where the processor has 16-byte lanes; flipping the top bit
  // turns the signed compare into an unsigned one.
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  // XOR with 0x8000 on both sides maps unsigned order onto the signed compare: limit 0x0020
  // becomes 0x8020 and unit 0xFFFF becomes 0x7FFF, which does not compare below.
  const __m128i bound = _mm_set1_epi16(static_cast<short>(limit ^ 0x8000));
  for (; i + 8 <= s.size(); i += 8) {
    const __m128i v =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)), flip);
    const int hits = _mm_movemask_epi8(_mm_cmplt_epi16(v, bound));
    // movemask yields two bits per 16-bit lane, so the lowest set bit halved is the unit index:
    // bits 6 and 7 set means unit 3.
    if (hits != 0) return i + (std::countr_zero(static_cast<unsigned>(hits)) >> 1);
  }
#endif
  // Four units at a time: a lane below `limit` borrows into its own top bit, which
  // the lane did not have (the usual test for a lane below a bound).
  constexpr std::uint64_t ones = 0x0001000100010001u;
  constexpr std::uint64_t tops = 0x8000800080008000u;
  const std::uint64_t below = ones * limit;
  for (; i + 4 <= s.size(); i += 4) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    // A borrow from a lower lane can flag a lane that is not below, but that only stops the word
    // loop at i; the unit loop below then finds the exact index or scans on to the end.
    if (((w - below) & ~w & tops) != 0) break;
  }
  for (; i < s.size(); ++i) {
    if (s[i] < limit) return i;
  }
  return s.size();
}

// ---- Hexadecimal

bool HexValid(std::u16string_view s) {
  TakeSign(s);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return HexDigit(c) >= 0; });
}

std::int32_t HexToInt(std::u16string_view s) {
  if (!HexValid(s)) return 0;
  // The magnitude limit lets "7FFFFFFF" and "-80000000" through; "80000000" fails at its last
  // digit, is logged and gives 0.
  return SignedValue<std::int32_t, 16>(s, HexDigit, u"RuduzedoStrings.HexToInt");
}

std::u16string IntToHex(std::int64_t i) {
  Pre(i >= 0, 20);
  char buf[intStrCapacity];
  // to_chars writes lower-case letters in base 16, so 255 becomes "ff" before Upper makes it "FF".
  auto res = std::to_chars(buf, buf + sizeof buf, i, 16);
  std::u16string r = Ascii(std::string_view(buf, res.ptr - buf));
  Upper(r);
  return r;
}

void IntToHex(std::int64_t i, std::u16string& s) { s = IntToHex(i); }

// ---- Reals

namespace {

// The parts of a real number text; `ok` is false when the text has another form.
struct RealParts {
  bool ok = false;
  bool neg = false;
  // Views into the caller's text, usable only while that text lives.
  std::u16string_view intDigits, fracDigits, expDigits;
  bool expNeg = false;
};

std::u16string_view TakeDigits(std::u16string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && IsDigit(s[n])) ++n;
  std::u16string_view d = s.substr(0, n);
  s.remove_prefix(n);
  return d;
}

RealParts SplitReal(std::u16string_view s) {
  RealParts p;
  p.neg = TakeSign(s);
  p.intDigits = TakeDigits(s);
  // A comma counts as decimal point like a period; a point must be followed by a digit, so "5." is
  // invalid while ".5" is valid.
  if (!s.empty() && (s[0] == u'.' || s[0] == u',')) {
    s.remove_prefix(1);
    p.fracDigits = TakeDigits(s);
    if (p.fracDigits.empty()) return p;
  }
  // Rejects texts with no mantissa digit, such as "-" or "E3".
  if (p.intDigits.empty() && p.fracDigits.empty()) return p;
  // Only an upper-case E starts the exponent: "1e3" leaves "e3" unconsumed and ok stays false.
  if (!s.empty() && s[0] == u'E') {
    s.remove_prefix(1);
    p.expNeg = TakeSign(s);
    p.expDigits = TakeDigits(s);
    if (p.expDigits.empty()) return p;
  }
  // "-1,5E-3" yields neg, intDigits "1", fracDigits "5", expNeg and expDigits "3" with nothing
  // left over, so ok.
  p.ok = s.empty();
  return p;
}

// Whether a real whose conversion is out of range is too large (rather than too
// small): the position of its first significant digit relative to the decimal point.
bool TooLarge(const RealParts& p) {
  // from_chars reports out of range only for huge or tiny magnitudes, so a value of at least 1
  // identifies the huge case; the cap keeps exp from overflowing on long exponent runs.
  constexpr long long expCap = 1000000;  // far beyond any double exponent
  long long exp = 0;
  for (char16_t c : p.expDigits) exp = std::min(expCap, exp * 10 + (c - u'0'));
  if (p.expNeg) exp = -exp;
  const auto firstInt = p.intDigits.find_first_not_of(u'0');
  if (firstInt != std::u16string_view::npos)
    return exp + static_cast<long long>(p.intDigits.size() - firstInt) > 0;
  const auto firstFrac = p.fracDigits.find_first_not_of(u'0');
  if (firstFrac == std::u16string_view::npos) return false;
  // A leading fraction digit at index k stands at 10^(exp - k - 1): "0.00012E5" has k = 3 and 5 -
  // 3 > 0, so it is too large.
  return exp - static_cast<long long>(firstFrac) > 0;
}

std::string RealAscii(const RealParts& p) {
  // Builds the form from_chars reads: no sign, "." for either point, "e" for the exponent and "0"
  // before a bare fraction, so ",5E2" becomes "0.5e2".
  std::string t(p.intDigits.begin(), p.intDigits.end());
  if (t.empty()) t = "0";
  if (!p.fracDigits.empty()) {
    t += '.';
    t.append(p.fracDigits.begin(), p.fracDigits.end());
  }
  if (!p.expDigits.empty()) {
    t += p.expNeg ? "e-" : "e";
    t.append(p.expDigits.begin(), p.expDigits.end());
  }
  return t;
}

// Digits of a non-negative integral double.
std::string IntegralDigits(double v) {
  // Below 2^53 every integral double converts to int64 exactly.
  if (v < exactScaledLimit) return std::to_string(static_cast<std::int64_t>(v));
  // Room for the 309 integral digits of the largest double, plus one spare byte.
  char buf[std::numeric_limits<double>::max_exponent10 + 2];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
  return std::string(buf, res.ptr);
}

// Digits of round-half-up(m * 10^frac), m >= 0, as text without a decimal point.
std::string ScaledDigits(double m, int frac) {
  // m = 1.25 with frac 1 gives scaled 12.5, and 12.5 + 0.5 floors to 13, giving "13".
  const double scaled = m * std::pow(10.0, frac);
  if (std::isfinite(scaled) && scaled < exactScaledLimit)
    return IntegralDigits(std::floor(scaled + 0.5));
  // Too large to hold a fraction: the exact decimal expansion of m has the digits.
  std::string buf(std::numeric_limits<double>::max_exponent10 + frac + 4, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), m, std::chars_format::fixed, frac);
  std::string t(buf.data(), res.ptr);
  t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
  return t;
}

}  // namespace

bool RealValid(std::u16string_view s) { return SplitReal(s).ok; }

bool RealFits(std::u16string_view s) {
  const RealParts p = SplitReal(s);
  if (!p.ok) return false;
  const std::string t = RealAscii(p);
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // An out-of-range value still fits when TooLarge calls it tiny, matching the 0 that Real returns
  // for it.
  return res.ec != std::errc::result_out_of_range || !TooLarge(p);
}

double Real(std::u16string_view s) {
  const RealParts p = SplitReal(s);
  if (!p.ok) return 0;
  const std::string t = RealAscii(p);
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // Tiny and huge values both give 0, but only the huge case is logged.
  if (res.ec == std::errc::result_out_of_range) {
    if (TooLarge(p)) LogFailure(u"RuduzedoStrings.Real", s, u" failed.");
    return 0;
  }
  return p.neg ? -v : v;
}

std::u16string RealToStr(double r, int frac) {
  Pre(frac >= 0, 20);
  // Handled before scaling, since ScaledDigits cannot format these.
  if (std::isnan(r)) return u"NaN";
  if (std::isinf(r)) return r < 0 ? u"-Inf" : u"Inf";
  std::string d = ScaledDigits(std::fabs(r), frac);
  // All zeros means the value rounded to zero, and the sign is dropped with it: -0.001 with frac 2
  // gives "0".
  d.erase(0, std::min(d.find_first_not_of('0'), d.size()));
  if (d.empty()) return u"0";
  // Pads so that a digit stands before the point: 0.05 with frac 2 gives "5", then "005", then
  // "0.05".
  if (d.size() < static_cast<std::size_t>(frac) + 1) d.insert(0, frac + 1 - d.size(), '0');
  if (frac > 0) d.insert(d.size() - frac, 1, '.');
  if (r < 0) d.insert(0, 1, '-');
  return Ascii(d);
}

void RealToStr(double r, int frac, std::u16string& s) { s = RealToStr(r, frac); }

// ---- Search and replace

int Find(std::u16string_view s, std::u16string_view pat, int start) {
  if (pat.empty()) return 0;
  const std::size_t n = s.size(), m = pat.size();
  std::size_t pos = static_cast<std::size_t>(std::max(start, 0));
  // A negative start counts as 0; a window that cannot hold the pattern fails at once.
  if (pos > n || m > n - pos) return -1;
  std::size_t shift[shiftTableLen];
  // A unit's shift lines up its last occurrence in the pattern under the unit just past the
  // window; an absent unit skips the window plus one. Pattern "abca": 'a' 1, 'b' 3, 'c' 2, any
  // other unit 5.
  std::fill(std::begin(shift), std::end(shift), m + 1);
  for (std::size_t i = 0; i < m; ++i) {
    if (pat[i] < shiftTableLen) shift[pat[i]] = m - i;
  }
  for (;;) {
    std::size_t k = m;
    while (k > 0 && s[pos + k - 1] == pat[k - 1]) --k;
    if (k == 0) return static_cast<int>(pos);
    // No unit follows the window, so no shift can be taken and the text is exhausted.
    if (pos + m >= n) return -1;
    // A character beyond the table may occur in the pattern: move by one only.
    const char16_t next = s[pos + m];
    pos += next < shiftTableLen ? shift[next] : 1;
    if (pos + m > n) return -1;
  }
}

void Exchange(std::u16string& s, std::u16string_view from, std::u16string_view to) {
  if (from.empty()) return;
  std::u16string r;
  std::size_t pos = 0;
  for (;;) {
    // Each search resumes after the previous match, so inserted text is never rescanned and
    // matches never overlap: replacing "aa" with "b" in "aaa" gives "ba".
    const int hit = Find(s, from, static_cast<int>(pos));
    if (hit < 0) break;
    r.append(s, pos, hit - pos);
    r.append(to);
    pos = hit + from.size();
  }
  r.append(s, pos);
  s = std::move(r);
}

void ExchangeChar(std::u16string& s, char16_t from, char16_t to) {
  std::replace(s.begin(), s.end(), from, to);
}

std::u16string Extract(std::u16string_view in, int pos, int len) {
  // A start outside the text or a non-positive length gives an empty result; substr clips len at
  // the end.
  if (pos < 0 || len <= 0 || static_cast<std::size_t>(pos) >= in.size()) return {};
  return std::u16string(in.substr(pos, len));
}

void Extract(std::u16string_view in, int pos, int len, std::u16string& out) {
  out = Extract(in, pos, len);
}

void Shift(std::u16string& s, int shift) {
  if (shift > 0) {
    s.insert(0, static_cast<std::size_t>(shift), u' ');
    return;
  }
  // The negation goes through long long so that INT_MIN does not overflow; a shift of 0 erases
  // nothing.
  const std::size_t cut = std::min(s.size(), static_cast<std::size_t>(-(long long)shift));
  s.erase(0, cut);
}

void KillChar(std::u16string& s, char16_t ch) {
  s.erase(std::remove(s.begin(), s.end(), ch), s.end());
}

void KillCharHead(std::u16string& s, char16_t ch) {
  // When every unit is ch, find_first_not_of gives npos and the min turns it into erasing
  // everything.
  s.erase(0, std::min(s.find_first_not_of(ch), s.size()));
}

void KillCharTail(std::u16string& s, char16_t ch) {
  const auto last = s.find_last_not_of(ch);
  // A text made only of ch becomes empty.
  s.erase(last == std::u16string::npos ? 0 : last + 1);
}

void StripDupChar(std::u16string& s, char16_t ch) {
  // std::unique treats two neighbours as duplicates only when both are ch, so only runs of ch
  // collapse.
  auto end =
      std::unique(s.begin(), s.end(), [ch](char16_t a, char16_t b) { return a == ch && b == ch; });
  s.erase(end, s.end());
}

void StripSpace(std::u16string& s) {
  // Trimming first leaves only inner runs for StripDupChar to collapse.
  KillCharHead(s, u' ');
  KillCharTail(s, u' ');
  StripDupChar(s, u' ');
}

void Unstring(std::u16string_view in, char16_t delimiter, std::vector<std::u16string>& out,
              int& cols) {
  cols = 0;
  if (!in.empty()) {
    for (;;) {
      const auto d = in.find(delimiter);
      // Existing rows are reused and overwritten; a new row is appended only when needed.
      if (out.size() <= static_cast<std::size_t>(cols)) out.emplace_back();
      out[cols++].assign(in.substr(0, d));
      // A trailing delimiter yields an empty last field, so "a,b," gives 3 fields.
      if (d == std::u16string_view::npos) break;
      in.remove_prefix(d + 1);
    }
  }
  // Rows left over from an earlier, longer split are cleared but kept in out.
  for (std::size_t i = cols; i < out.size(); ++i) out[i].clear();
}

std::vector<std::u16string> Unstring(std::u16string_view in, char16_t delimiter) {
  std::vector<std::u16string> out;
  int cols = 0;
  Unstring(in, delimiter, out, cols);
  return out;
}

// ---- UTF-8

void Utf8EncodeChar(char16_t ch, std::string& out) {
  // A surrogate unit takes the three-byte branch on its own, like any unit from 0x800.
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

namespace {

bool IsContinuation(std::string_view in, std::size_t pos) {
  return pos < in.size() && (static_cast<unsigned char>(in[pos]) & 0xC0) == 0x80;
}

}  // namespace

char16_t Utf8DecodeChar(std::string_view in, std::size_t& pos) {
  Pre(pos < in.size(), 20);
  const unsigned lead = static_cast<unsigned char>(in[pos++]);
  if (lead < 0x80) return static_cast<char16_t>(lead);
  // Only the lead byte is consumed, so the next call starts at the following byte.
  if (lead < 0xC0) return replacementChar;  // a continuation byte cannot start
  // Leads from 0xF0 claim three continuation bytes, which are consumed and then discarded as
  // U+FFFD by the final check.
  const int more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  unsigned v = lead & (lead < 0xE0 ? 0x1F : 0x0F);
  for (int k = 0; k < more; ++k) {
    // The byte that fails to continue is not consumed, so it starts the next character.
    if (!IsContinuation(in, pos)) return replacementChar;
    v = (v << 6) | (static_cast<unsigned char>(in[pos++]) & 0x3F);
  }
  // Four-byte sequences lie beyond 16-bit characters.
  return more == 3 ? replacementChar : static_cast<char16_t>(v);
}

char32_t Utf8DecodeWide(std::string_view in, std::size_t& pos) {
  constexpr char32_t wideStart = 0x10000, wideEnd = 0x110000;
  // With fewer than four bytes left, pos stays unchanged, so a caller can fall back to
  // Utf8DecodeChar.
  if (pos + 4 > in.size()) return 0;
  const unsigned lead = static_cast<unsigned char>(in[pos]);
  if (lead < 0xF0 || lead > 0xF4) return 0;
  char32_t v = lead & 0x07;
  for (std::size_t k = 1; k < 4; ++k) {
    if (!IsContinuation(in, pos + k)) return 0;
    v = (v << 6) | (static_cast<unsigned char>(in[pos + k]) & 0x3F);
  }
  // F0 80 80 80 decodes to 0 and F4 90 80 80 to 0x110000; both are refused.
  if (v < wideStart || v >= wideEnd) return 0;  // overlong or beyond Unicode
  pos += 4;
  return v;
}

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The 4 bytes of the pair hi, lo.
char* PutPair(char16_t hi, char16_t lo, char* p) {
  // Each unit contributes 10 bits: D800 DC00 gives 0x10000, written as F0 90 80 80.
  const char32_t v = 0x10000 + ((static_cast<char32_t>(hi - 0xD800) << 10) | (lo - 0xDC00));
  *p++ = static_cast<char>(0xF0 | (v >> 18));
  *p++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
  *p++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
  *p++ = static_cast<char>(0x80 | (v & 0x3F));
  return p;
}

}  // namespace

std::size_t Utf8PieceEnd(std::u16string_view s, std::size_t n) {
  if (n >= s.size()) return s.size();
  // Backs off one unit when n would split a pair: a high surrogate at index 3 followed by a low
  // one at 4 turns n = 4 into 3.
  return IsHighSurrogate(s[n - 1]) && IsLowSurrogate(s[n]) ? n - 1 : n;
}

char* Utf8Put(std::u16string_view s, char* p) {
  std::size_t i = 0;
  while (i < s.size()) {
#if defined(__SSE2__)
    // Eight ASCII units at a time where the processor has 16-byte lanes.
    if (i + 8 <= s.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
      // Every unit has bits 7 to 15 clear and fits in a byte; packus narrows the eight units and
      // storel writes exactly those eight bytes.
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
        p += 8;
        i += 8;
        continue;
      }
    }
#endif
    // Four ASCII units at a time: the usual page is almost all ASCII.
    if (i + 4 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, sizeof w);
      // Tests bits 7 to 15 of all four units at once.
      if ((w & 0xFF80FF80FF80FF80u) == 0) {
        p[0] = static_cast<char>(s[i]);
        p[1] = static_cast<char>(s[i + 1]);
        p[2] = static_cast<char>(s[i + 2]);
        p[3] = static_cast<char>(s[i + 3]);
        p += 4;
        i += 4;
        continue;
      }
    }
    const char16_t ch = s[i++];
    if (ch < 0x80) {
      *p++ = static_cast<char>(ch);
    } else if (IsHighSurrogate(ch) && i < s.size() && IsLowSurrogate(s[i])) {
      p = PutPair(ch, s[i++], p);
    } else if (ch < 0x800) {
      *p++ = static_cast<char>(0xC0 | (ch >> 6));
      *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      *p++ = static_cast<char>(0xE0 | (ch >> 12));
      *p++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return p;
}

void Utf8Append(std::u16string_view s, std::string& out) {
  const std::size_t start = out.size();
  // A pair is 2 units for 4 bytes, so 3 bytes per unit is the worst case for any input.
  out.resize(start + 3 * s.size());  // the most three bytes per character can take
  char* end = Utf8Put(s, out.data() + start);
  // Shrinks the reserve to the bytes Utf8Put actually wrote.
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string Utf8Encode(std::u16string_view s) {
  std::string out;
  Utf8Append(s, out);
  return out;
}

std::u16string Utf8Decode(std::string_view bytes) {
  // Never more characters than bytes: written in place, cut to size at the end.
  std::u16string out(bytes.size(), u'\0');
  char16_t* to = out.data();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    // ASCII is copied directly. From 0xF0 the 4-byte path is tried first; when it fails, pos has
    // not moved and Utf8DecodeChar turns the same lead into U+FFFD.
    if (b < 0x80) {
      *to++ = b;
      ++pos;
    } else if (const char32_t w = b >= 0xF0 ? Utf8DecodeWide(bytes, pos) : 0; w != 0) {
      // Four bytes give two units.
      *to++ = static_cast<char16_t>(0xD800 + ((w - 0x10000) >> 10));
      *to++ = static_cast<char16_t>(0xDC00 + ((w - 0x10000) & 0x3FF));
    } else {
      *to++ = Utf8DecodeChar(bytes, pos);
    }
  }
  // The 4-byte branch writes 2 units for 4 bytes and every other branch writes 1 unit for at least
  // 1 byte, so the buffer can only shrink here.
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

std::u16string FromUtf8(std::string_view bytes) { return Utf8Decode(bytes); }
std::string ToUtf8(std::u16string_view s) { return Utf8Encode(s); }

}  // namespace RuduzedoStrings
