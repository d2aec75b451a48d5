/*
 * Shared helpers of the value converters: trimming, reading a typed number in a language's
 * separators, choosing a round example between two bounds, and filling "^0"/"^1" patterns.
 * Normalized drives the number path. It trims the text, drops the unit, then the sign, and checks
 * the digits with Grouped. It may read a lone thousands separator as the decimal one, then
 * rebuilds the number with a plain point. NumberSeparators chooses the separator pair through the
 * locale module's best fit.
 */
#include "base/web/RuduzedoWebValue.h"

#include <algorithm>

#include "base/core/RuduzedoLocale.h"

namespace RuduzedoWebValue {

namespace {

// Only these four ASCII characters count as blanks; a no-break space or other Unicode blank stays
// in the text.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The text without `unit` before or after it; the text itself when it has none there.
std::u16string_view WithoutUnit(std::u16string_view s, std::u16string_view unit) {
  if (unit.empty()) return s;
  // The unit is looked for first before the text, then after it, and only one of the two is
  // removed; the trim drops the blank between unit and digits ("€ 12" gives "12").
  if (s.substr(0, unit.size()) == unit) return Trimmed(s.substr(unit.size()));
  // The size test comes first because a unit longer than the text would make the start of the
  // suffix substr fall before the text's beginning.
  if (s.size() >= unit.size() && s.substr(s.size() - unit.size()) == unit) {
    return Trimmed(s.substr(0, s.size() - unit.size()));
  }
  return s;
}

// Digits grouped in threes by `t`, or plain; then `d` and at least one digit, or
// nothing. The sign is gone already; a leading `d` has a "0" before it.
bool Grouped(std::u16string_view s, char16_t t, char16_t d) {
  // Without a decimal separator, dec is npos and whole is the entire text.
  const std::size_t dec = s.find(d);
  const std::u16string_view whole = s.substr(0, dec);
  if (dec != std::u16string_view::npos) {
    const std::u16string_view frac = s.substr(dec + 1);
    // A trailing separator with no decimals ("12,") is refused, as is any non-digit after it.
    if (frac.empty() || !std::all_of(frac.begin(), frac.end(), IsDigit)) return false;
  }
  // An empty integer part (empty text, or a sign alone) is refused; a leading decimal separator
  // already got its "0" from the caller.
  if (whole.empty()) return false;
  if (std::all_of(whole.begin(), whole.end(), IsDigit)) return true;
  // One to three digits, then groups of the separator and exactly three digits.
  const std::size_t first = whole.find(t);
  // Also catches npos: text that is not all digits and has no separator fails here.
  if (first == 0 || first > 3) return false;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // Separators must sit at first, first+4, first+8 and so on: "1.234.567" has first 1 and
    // separators at 1 and 5, with digits everywhere else.
    const bool sepAt = i >= first && (i - first) % 4 == 0;
    if (sepAt ? whole[i] != t : !IsDigit(whole[i])) return false;
  }
  // The last group must be complete: "1.234" gives (5-1)%4 == 0, "1.23" gives 3 and fails.
  return (whole.size() - first) % 4 == 0;
}

}  // namespace

Separators NumberSeparators(std::u16string_view languages) {
  // German separators are chosen only when the best fit among "en,de" is exactly "de"; every other
  // language, or none, gets the English pair.
  if (RuduzedoLocale::LangBestFit(languages, u"en,de") == u"de") return {u'.', u','};
  return {u',', u'.'};
}

std::optional<std::u16string> Normalized(std::u16string_view text, Separators sep,
                                         std::u16string_view unit, bool pointAsDecimal) {
  // The unit is removed before the sign is read, so "-12 €" and "€ -12" both reach the sign check
  // as "-12".
  std::u16string_view s = WithoutUnit(Trimmed(text), unit);
  std::u16string n;
  if (!s.empty() && (s.front() == u'-' || s.front() == u'+')) {
    // A plus sign is dropped; only a minus is carried into the result.
    if (s.front() == u'-') n += u'-';
    s.remove_prefix(1);
  }
  std::u16string body(s);
  if (!body.empty() && body.front() == sep.decimal) body.insert(0, 1, u'0');
  // Reinterpretation happens only when the text fails as grouped, has exactly one thousands
  // separator and no decimal one. German "3.5" fails (the group after the dot has one digit) and
  // becomes "3,5"; "1.234" passes as grouped and stays 1234.
  if (!Grouped(body, sep.thousands, sep.decimal) && pointAsDecimal &&
      std::count(body.begin(), body.end(), sep.thousands) == 1 &&
      body.find(sep.decimal) == std::u16string::npos) {
    std::replace(body.begin(), body.end(), sep.thousands, sep.decimal);
    // ".5" was not caught by the earlier insert because its first character was the thousands
    // separator; after the swap it gets its "0" too.
    if (body.front() == sep.decimal) body.insert(0, 1, u'0');
  }
  if (!Grouped(body, sep.thousands, sep.decimal)) return std::nullopt;
  // Thousands separators are dropped and the decimal one becomes '.': German "-1.234,5" gives
  // "-1234.5".
  for (char16_t c : body) {
    if (c == sep.thousands) continue;
    n += c == sep.decimal ? u'.' : c;
  }
  return n;
}

int64_t ExampleBetween(int64_t preferred, int64_t lo, int64_t hi) {
  // Contradicting bounds give lo without looking at preferred.
  if (lo > hi) return lo;
  if (preferred >= lo && preferred <= hi) return preferred;
  // Halving each bound before adding keeps lo + hi from overflowing, at the cost of up to one unit
  // when both are odd.
  const int64_t mid = lo / 2 + hi / 2;
  // Two significant digits, towards zero: 1.050.000 becomes 1.000.000.
  int64_t p = 1;
  while (mid / p >= 100 || mid / p <= -100) p *= 10;
  // Truncation can leave the range, so the result is clamped: lo 1051, hi 1059 gives mid 1054, cut
  // to 1000, clamped to 1051.
  return std::clamp(mid / p * p, lo, hi);
}

std::u16string Filled(std::u16string_view pattern, std::u16string_view a, std::u16string_view b) {
  std::u16string s;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "^" that is followed by another character, or that ends the pattern, is copied unchanged.
    if (pattern[i] == u'^' && i + 1 < pattern.size() &&
        (pattern[i + 1] == u'0' || pattern[i + 1] == u'1')) {
      s += pattern[i + 1] == u'0' ? a : b;
      // Skips the digit of the placeholder that was just replaced.
      ++i;
      continue;
    }
    s += pattern[i];
  }
  return s;
}

// Works like Trimmed but returns an owned copy, for callers that keep the text.
std::u16string Strip(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

}  // namespace RuduzedoWebValue
