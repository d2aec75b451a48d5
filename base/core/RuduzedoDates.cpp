/*
 * Implements the calendar records. Dates convert to and from Julian day numbers for arithmetic and
 * weekdays, with the calendar in force picked per date, while times reduce to a plain second
 * count. All text forms go through ReadFields and WriteFields, which read and write numbers
 * between fixed separator characters; dates take field order and separator from StrFormat and
 * FormOf. Parsers clear the record first and store fields only when the whole text has the form.
 */
#include "base/core/RuduzedoDates.h"

#include <array>
#include <limits>

#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoDates {

namespace {

using Ruduzedo::Post;
using Ruduzedo::Pre;

// Last year under the Julian leap rule; LeapYear and IsGregorian split the calendar here.
constexpr int32_t lastJulianYear = 1582;
// October 1582: the 4th (Julian) is followed by the 15th (Gregorian).
constexpr int32_t reformMonth = 10, reformLastJulianDay = 4, reformFirstGregorianDay = 15;
// Julian day number of 1582-10-15, the first Gregorian day.
constexpr int64_t firstGregorianJdn = 2299161;

constexpr int32_t hoursPerDay = 24, minutesPerHour = 60, secondsPerMinute = 60;
constexpr int32_t secondsPerHour = minutesPerHour * secondsPerMinute;
constexpr int32_t msecPerSecond = 1000;
constexpr int32_t daysPerWeek = 7;
constexpr int32_t monthsPerYear = 12;
constexpr int32_t monthsPerQuarter = 3;
// A borrowed month counts 30 days in `Period`.
constexpr int32_t periodBorrowDays = 30;
// Numbers in time and stamp texts: more digits could overflow 32 bits.
constexpr int maxFieldDigits = 9;
constexpr std::u16string_view nullText = u"NULL";

bool LeapYear(int32_t year) {
  // Example: 1500 is a leap year here (Julian), 1700 is not, 2000 is.
  if (year <= lastJulianYear) return year % 4 == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t MonthDays(int32_t year, int32_t month) {
  static constexpr std::array<int32_t, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && LeapYear(year)) return 29;
  return days[month - 1];
}

int Sign(int64_t d) { return (d > 0) - (d < 0); }

bool IsGregorian(const Date& d) {
  // Compares year, then month, then day against 1582-10-15; gap dates are never valid, so only the
  // first Gregorian day matters.
  if (d.year != lastJulianYear) return d.year > lastJulianYear;
  if (d.month != reformMonth) return d.month > reformMonth;
  return d.day >= reformFirstGregorianDay;
}

// Julian day number of a valid date, in the calendar that was in force on it.
int64_t ToJdn(const Date& d) {
  // Months count from March so the leap day ends the shifted year. Example: 2000-01-01 gives a =
  // 1, y = 6799, m = 10, base = 2483641, and the Gregorian correction gives 2483641 - 67 + 16 -
  // 32045 = 2451545.
  int64_t a = (14 - d.month) / 12;
  int64_t y = int64_t{d.year} + 4800 - a;
  int64_t m = d.month + 12 * a - 3;
  int64_t base = d.day + (153 * m + 2) / 5 + 365 * y + y / 4;
  if (IsGregorian(d)) return base - y / 100 + y / 400 - 32045;
  return base - 32083;
}

// The inverse of ToJdn; the result's year may exceed 32 bits only for absurd input,
// which the caller checks.
void FromJdn(int64_t jdn, int64_t& year, int32_t& month, int32_t& day) {
  int64_t b = 0, c = 0;
  // From the reform on, b counts 146097-day cycles of 400 Gregorian years; before it b stays 0, so
  // the year term 100 * b vanishes.
  if (jdn >= firstGregorianJdn) {
    int64_t a = jdn + 32044;
    b = (4 * a + 3) / 146097;
    c = a - 146097 * b / 4;
  } else {
    c = jdn + 32082;
  }
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  day = static_cast<int32_t>(e - (153 * m + 2) / 5 + 1);
  month = static_cast<int32_t>(m + 3 - 12 * (m / 10));
  year = 100 * b + d - 4800 + m / 10;
}

using RuduzedoStrings::IsDigit;

// Reads 1..maxDigits digits at `pos`; false when there are none or too many.
bool ReadNumber(std::u16string_view s, size_t& pos, int maxDigits, int32_t& out) {
  int32_t v = 0;
  int n = 0;
  while (pos < s.size() && IsDigit(s[pos])) {
    // The nine-digit cap keeps v within 32 bits, since nine digits reach at most 999999999.
    if (++n > maxDigits) return false;
    v = v * 10 + (s[pos] - u'0');
    ++pos;
  }
  out = v;
  return n > 0;
}

bool ReadChar(std::u16string_view s, size_t& pos, char16_t c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// Reads numbers separated exactly by `seps`, with per-number digit limits, and
// requires the text to end after the last number.
template <size_t N>
bool ReadFields(std::u16string_view s, std::u16string_view seps,
                const std::array<int, N>& maxDigits, std::array<int32_t, N>& out) {
  size_t pos = 0;
  for (size_t i = 0; i < N; ++i) {
    // Separator i - 1 must sit directly between fields i - 1 and i; spaces, signs and trailing
    // text fail.
    if (i > 0 && !ReadChar(s, pos, seps[i - 1])) return false;
    if (!ReadNumber(s, pos, maxDigits[i], out[i])) return false;
  }
  return pos == s.size();
}

void AppendPadded(std::u16string& s, int64_t v, int width) {
  std::u16string digits;
  if (v < 0) {
    s += u'-';
    v = -v;
  }
  do {
    // Padding only widens and never cuts: 7 at width 2 gives 07, and 12345 at width 4 gives 12345.
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v > 0);
  if (static_cast<int>(digits.size()) < width) s.append(width - digits.size(), u'0');
  s += digits;
}

// Writes numbers zero-padded to their widths with `seps` between them: the form
// `ReadFields` reads.
template <size_t N>
std::u16string WriteFields(std::u16string_view seps, const std::array<int32_t, N>& values,
                           const std::array<int, N>& widths) {
  std::u16string s;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) s += seps[i - 1];
    AppendPadded(s, values[i], widths[i]);
  }
  return s;
}

// How a language writes dates: field order (indexes into day, month, year), separator
// and digit limits.
struct DateForm {
  std::array<int, 3> order;  // 0 = day, 1 = month, 2 = year
  char16_t sep;
  std::array<int, 3> maxDigits;
};

constexpr int fDay = 0, fMonth = 1, fYear = 2;

DateForm FormOf(std::u16string_view format) {
  if (format == formatDe) return {{fDay, fMonth, fYear}, u'.', {2, 2, 4}};
  if (format == formatEnGb) return {{fDay, fMonth, fYear}, u'/', {2, 2, 4}};
  if (format == formatEnUs) return {{fMonth, fDay, fYear}, u'/', {2, 2, 4}};
  return {{fYear, fMonth, fDay}, u'-', {4, 2, 2}};
}

constexpr std::array<std::u16string_view, 7> weekdays = {u"Mon", u"Tue", u"Wed", u"Thu",
                                                         u"Fri", u"Sat", u"Sun"};
constexpr std::array<std::u16string_view, 12> months = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

// "H:M" or "H:M:S"; false, and `t` untouched, for anything else.
bool ParseTime(std::u16string_view str, Time& t) {
  constexpr int w = maxFieldDigits;
  std::array<int32_t, 3> f{};
  // Tries three fields first: for 12:30 the missing second colon fails it, and the two-field read
  // gives 12:30:00.
  if (ReadFields<3>(str, u"::", {w, w, w}, f)) {
    t = Time{f[0], f[1], f[2]};
    return true;
  }
  std::array<int32_t, 2> hm{};
  if (!ReadFields<2>(str, u":", {w, w}, hm)) return false;
  t = Time{hm[0], hm[1], 0};
  return true;
}

}  // namespace

// ---- Date

void Date::Clear() { *this = Date{}; }

bool Date::IsLeapYear() const {
  Pre(year >= 1, 20);
  return LeapYear(year);
}

bool Date::Valid() const {
  if (year < 1 || month < 1 || month > monthsPerYear) return false;
  if (day < 1 || day > MonthDays(year, month)) return false;
  bool inGap = year == lastJulianYear && month == reformMonth && day > reformLastJulianDay &&
               day < reformFirstGregorianDay;
  return !inGap;
}

void Date::CenturyAdd() {
  Pre(year >= 0, 20);
  // Years from 100 up count as complete. Example: 37 becomes 2037, 38 becomes 1938, 0 becomes
  // 2000.
  if (year >= 100) return;
  year += year < centuryPivot ? 2000 : 1900;
}

int Date::Compare(const Date& b) const {
  // Packs the fields into one decimal number, 2024-03-05 giving 20240305, so order matches field
  // order while month and day stay below 100.
  auto key = [](const Date& d) { return int64_t{d.year} * 10000 + int64_t{d.month} * 100 + d.day; };
  return Sign(key(*this) - key(b));
}

int32_t Date::DayOfYear() const {
  Pre(Valid() && year > lastJulianYear, 20);
  int32_t n = daysBeforeMonth[month - 1] + day;
  if (month > 2 && LeapYear(year)) ++n;
  return n;
}

int32_t Date::DayOfWeek() const {
  Pre(Valid() && year > lastJulianYear, 20);
  // Julian day numbers modulo 7 give 0 on Monday: 2000-01-01 has 2451545, remainder 5, a Saturday.
  return static_cast<int32_t>(ToJdn(*this) % daysPerWeek);
}

int32_t Date::DaysInMonth() const {
  Pre(year >= 1, 20);
  Pre(month >= 1 && month <= monthsPerYear, 21);
  return MonthDays(year, month);
}

void Date::Add(int32_t days) {
  Pre(Valid(), 20);
  int64_t y = 0;
  int32_t m = 0, d = 0;
  // Goes through the Julian day number, so adding 1 to 1582-10-04 lands on 1582-10-15, and month
  // and year ends carry by themselves.
  FromJdn(ToJdn(*this) + days, y, m, d);
  // Checks the resulting year before narrowing it to 32 bits; a move before year 1 fails here.
  Post(y >= 1 && y <= std::numeric_limits<int32_t>::max(), 60);
  Set(static_cast<int32_t>(y), m, d);
  Post(Valid(), 61);
}

void Date::Set(int32_t y, int32_t m, int32_t d) {
  year = y;
  month = m;
  day = d;
}

Date Date::Period(const Date& from, const Date& to) {
  Pre(from.Valid(), 20);
  Pre(to.Valid(), 21);
  Pre(from.Compare(to) < 0, 22);
  Date p;
  // Starts from raw field differences; the cases below adjust spans that begin or end on a month
  // boundary, counting both ends.
  p.year = to.year - from.year;
  p.month = to.month - from.month;
  bool fromFirst = from.day == 1;
  bool fromLast = from.day == from.DaysInMonth();
  bool toFirst = to.day == 1;
  bool toLast = to.day == to.DaysInMonth();
  // Example: 2024-01-01 to 2024-03-31 gives 2 + 1 months and 0 days.
  if (fromFirst && toLast) {
    p.month += 1;
    p.day = 0;
  } else if (fromLast && toFirst) {
    p.day = 1;
    p.month -= 1;
  } else if (fromLast && toLast) {
    p.day = 1;
  } else {
    // Both ends count, hence the + 1: 2024-01-15 to 2024-02-10 gives 10 + 1 - 15 = -4 days,
    // borrowed below.
    p.day = to.day + 1 - from.day;
  }
  if (p.day < 0) {
    // The -4 above becomes 26 days and 0 months.
    p.day += periodBorrowDays;
    p.month -= 1;
  }
  // Carries months into years: 2023-11-10 to 2024-02-20 starts at 1 year and -9 months and ends at
  // 0 years, 3 months, 11 days.
  while (p.month < 0) {
    p.month += monthsPerYear;
    p.year -= 1;
  }
  while (p.month >= monthsPerYear) {
    p.month -= monthsPerYear;
    p.year += 1;
  }
  return p;
}

int32_t Date::Quarter() const {
  Pre(month >= 1 && month <= monthsPerYear, 20);
  return (month - 1) / monthsPerQuarter + 1;
}

std::u16string Date::StrGet(std::u16string_view languages) const {
  if (!Valid()) return {};
  DateForm f = FormOf(StrFormat(languages));
  // Reorders day, month and year into writing order with matching widths: for MM/DD/YYYY,
  // 2024-03-05 becomes 03/05/2024.
  const std::array<int32_t, 3> fields = {day, month, year};
  const std::array<int, 3> widths = {2, 2, 4};
  std::array<int32_t, 3> ordered{};
  std::array<int, 3> orderedWidths{};
  for (size_t i = 0; i < f.order.size(); ++i) {
    ordered[i] = fields[f.order[i]];
    orderedWidths[i] = widths[f.order[i]];
  }
  return WriteFields<3>(std::u16string{f.sep, f.sep}, ordered, orderedWidths);
}

void Date::StrSet(std::u16string_view str, std::u16string_view languages) {
  Clear();
  if (str.empty() || str == nullText) return;
  DateForm f = FormOf(StrFormat(languages));
  const std::u16string seps = {f.sep, f.sep};
  std::array<int32_t, 3> read{};
  if (!ReadFields<3>(str, seps, f.maxDigits, read)) return;
  std::array<int32_t, 3> fields{};
  // Inverts the reordering in StrGet; the values are stored unchecked, and Valid decides later.
  for (size_t i = 0; i < f.order.size(); ++i) fields[f.order[i]] = read[i];
  Set(fields[fYear], fields[fMonth], fields[fDay]);
}

bool Date::StrValid(std::u16string_view str, std::u16string_view languages) {
  // An empty or NULL text counts as valid, unlike Time::StrValid, which has no such case.
  if (str.empty() || str == nullText) return true;
  Date d;
  d.StrSet(str, languages);
  return d.Valid();
}

std::u16string_view Date::StrFormat(std::u16string_view languages) {
  // Any fit other than the four compared tags falls back to ISO; plain en takes the US pattern.
  std::u16string fit = RuduzedoLocale::LangBestFit(languages, knownLanguages);
  if (fit == u"de") return formatDe;
  if (fit == u"en-gb") return formatEnGb;
  if (fit == u"en-us" || fit == u"en") return formatEnUs;
  return formatIso;
}

// ---- Time

void Time::Clear() { *this = Time{}; }

bool Time::Valid() const {
  return hour >= 0 && hour < hoursPerDay && minute >= 0 && minute < minutesPerHour && second >= 0 &&
         second < secondsPerMinute;
}

int64_t Time::Seconds() const {
  return int64_t{hour} * secondsPerHour + int64_t{minute} * secondsPerMinute + second;
}

void Time::Set(int32_t seconds) {
  Pre(seconds >= 0, 20);
  // Example: 3725 seconds give 1 hour, 2 minutes, 5 seconds; the hour is not reduced modulo 24.
  hour = seconds / secondsPerHour;
  minute = seconds / secondsPerMinute % minutesPerHour;
  second = seconds % secondsPerMinute;
}

int Time::Compare(const Time& x) const { return Sign(Seconds() - x.Seconds()); }

void Time::Difference(const Time& x) {
  int64_t s = Seconds() - x.Seconds();
  Pre(s >= 0 && s <= std::numeric_limits<int32_t>::max(), 20);
  Set(static_cast<int32_t>(s));
}

void Time::Div(int32_t n) {
  Pre(n > 0, 20);
  // Truncates toward zero; the range check also catches negative counts from negative fields.
  int64_t s = Seconds() / n;
  Pre(s >= 0 && s <= std::numeric_limits<int32_t>::max(), 21);
  Set(static_cast<int32_t>(s));
}

bool Time::Equal(const Time& x) const { return Seconds() == x.Seconds(); }

void Time::Mul(int32_t n) {
  Pre(n >= 0, 20);
  int64_t base = Seconds();
  // With base and n both within 32 bits, the 64-bit product cannot overflow, so one check
  // afterwards is enough.
  Pre(base >= 0 && base <= std::numeric_limits<int32_t>::max(), 21);
  int64_t s = base * n;
  Pre(s <= std::numeric_limits<int32_t>::max(), 22);
  Set(static_cast<int32_t>(s));
}

std::u16string Time::StrGet() const {
  if (!Valid()) return {};
  return WriteFields<3>(u"::", {hour, minute, second}, {2, 2, 2});
}

void Time::StrSet(std::u16string_view str) {
  Clear();
  ParseTime(str, *this);
}

bool Time::StrValid(std::u16string_view str) {
  Time t;
  return ParseTime(str, t) && t.Valid();
}

void Time::Sum(const Time& x) {
  int64_t s = Seconds() + x.Seconds();
  Pre(s >= 0 && s <= std::numeric_limits<int32_t>::max(), 20);
  Set(static_cast<int32_t>(s));
}

// ---- Stamp

void Stamp::Clear() { *this = Stamp{}; }

int Stamp::Compare(const Stamp& x) const {
  Date da, db;
  Time ta, tb;
  Get(da, ta);
  x.Get(db, tb);
  if (int c = da.Compare(db)) return c;
  if (int c = ta.Compare(tb)) return c;
  return Sign(int64_t{msec} - x.msec);
}

void Stamp::Get(Date& date, Time& time) const {
  date.Set(year, month, day);
  time.hour = hour;
  time.minute = minute;
  time.second = second;
}

void Stamp::Set(const Date& date, const Time& time) {
  year = date.year;
  month = date.month;
  day = date.day;
  hour = time.hour;
  minute = time.minute;
  second = time.second;
  msec = 0;
}

bool Stamp::Valid() const {
  Date d;
  Time t;
  Get(d, t);
  return d.Valid() && t.Valid() && msec >= 0 && msec < msecPerSecond;
}

std::u16string Stamp::StrGet() const {
  if (!Valid()) return {};
  // Separator i goes between fields i and i + 1, as in 2024-03-05 07:08:09.010.
  return WriteFields<7>(u"-- ::.", {year, month, day, hour, minute, second, msec},
                        {4, 2, 2, 2, 2, 2, 3});
}

void Stamp::StrSet(std::u16string_view str) {
  Clear();
  constexpr int w = maxFieldDigits;
  std::array<int32_t, 7> f{};
  // The widths written by StrGet are not required: 2024-3-5 7:8:9.10 also parses, with 10
  // milliseconds.
  if (!ReadFields<7>(str, u"-- ::.", {w, w, w, w, w, w, w}, f)) return;
  year = f[0];
  month = f[1];
  day = f[2];
  hour = f[3];
  minute = f[4];
  second = f[5];
  msec = f[6];
}

bool Stamp::StrValid(std::u16string_view str) {
  Stamp s;
  s.StrSet(str);
  return s.Valid();
}

// ---- Names for HTTP dates

std::u16string_view WeekdayAbbr(int32_t dayOfWeek) {
  Pre(dayOfWeek >= 0 && dayOfWeek < daysPerWeek, 20);
  return weekdays[dayOfWeek];
}

std::u16string_view MonthAbbr(int32_t month) {
  Pre(month >= 1 && month <= monthsPerYear, 20);
  return months[month - 1];
}

int32_t MonthFromAbbr(std::u16string_view name) {
  // Only names of exactly three letters can match; LowerAscii folds A-Z only, so JAN gives 1 and
  // January gives 0.
  for (size_t i = 0; i < months.size(); ++i) {
    std::u16string_view m = months[i];
    if (name.size() != m.size()) continue;
    bool same = true;
    for (size_t k = 0; k < m.size() && same; ++k) same = LowerAscii(name[k]) == LowerAscii(m[k]);
    if (same) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

}  // namespace RuduzedoDates
