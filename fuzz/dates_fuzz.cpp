// The date, time and stamp parsers on arbitrary text. Besides "no trap, no sanitizer
// report", what the parsers promise is checked: a text they call valid parses to a valid
// value, and that value's own text form parses back to the same value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/core/RuduzedoDates.h"
#include "fuzz/FuzzInput.h"

namespace {

using namespace RuduzedoDates;

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

void DateText(const std::u16string& s, std::u16string_view lang) {
  Date d;
  d.StrSet(s, lang);
  (void)Date::StrFormat(lang);
  if (!Date::StrValid(s, lang) || s.empty() || s == u"NULL") return;
  Require(d.Valid());
  std::u16string again = d.StrGet(lang);
  Require(!again.empty());
  Date e;
  e.StrSet(again, lang);
  Require(e == d);
  if (d.year > 1582) {
    Require(d.DayOfWeek() >= 0 && d.DayOfWeek() <= 6);
    Require(d.DayOfYear() >= 1 && d.DayOfYear() <= 366);
  }
}

// A time or stamp text: one the type takes is valid, and its own text reads back as
// the same value.
template <class T>
void RoundTrip(const std::u16string& s) {
  T v;
  v.StrSet(s);
  if (!T::StrValid(s)) return;
  Require(v.Valid());
  T u;
  u.StrSet(v.StrGet());
  Require(u == v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string_view lang =
      FuzzInput::languages[FuzzInput::Choice(data, size, FuzzInput::languages.size())];
  std::u16string s = FuzzInput::Text(data, size);
  DateText(s, lang);
  RoundTrip<Time>(s);
  RoundTrip<Stamp>(s);
  (void)MonthFromAbbr(s);
  return 0;
}
