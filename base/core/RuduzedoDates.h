#pragma once
// Calendar types: dates, times of day and stamps, with validation, calendar arithmetic,
// date text forms that follow the user's languages and a language-independent stamp
// form for files and logs.
//
// Calendar: up to 1582 the Julian leap rule, from 1583 on the Gregorian one; October
// 1582 lacks the days 5 to 14. A cleared record has all fields 0 and is not a valid
// date or stamp (a cleared time is midnight and is valid).
//
// Text that comes from users never traps: a text that does not have the expected form
// leaves the record cleared. The parsers store what is written when the form is right,
// even when the result is not a valid date or time (a form field adds the century to a
// two-digit year afterwards); `StrValid` says whether the result is valid.

#include <cstdint>
#include <string>
#include <string_view>

namespace RuduzedoDates {

// Days before each month of a common year.
inline constexpr int32_t daysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                                181, 212, 243, 273, 304, 334};

// The years that `CenturyAdd` maps to 20xx are those below this pivot.
inline constexpr int32_t centuryPivot = 38;

// Date text patterns, as shown to users next to a date field.
inline constexpr std::u16string_view formatDe = u"TT.MM.JJJJ";
inline constexpr std::u16string_view formatEnGb = u"DD/MM/YYYY";
inline constexpr std::u16string_view formatEnUs = u"MM/DD/YYYY";
inline constexpr std::u16string_view formatIso = u"YYYY-MM-DD";

// The languages whose date and number conventions this library knows.
inline constexpr std::u16string_view knownLanguages = u"en-gb,en-us,en,de";

struct Date {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;

  void Clear();
  // Leap rule of `year`: Julian up to 1582, Gregorian after. Requires year >= 1.
  bool IsLeapYear() const;
  bool Valid() const;
  // A year below 100 becomes 20yy below the pivot, else 19yy. Requires year >= 0.
  void CenturyAdd();
  // Sign of this date minus `b` (-1, 0, 1), by fields; needs no valid dates.
  int Compare(const Date& b) const;
  // 1..366. Requires a valid date after 1582.
  int32_t DayOfYear() const;
  // 0 = Monday .. 6 = Sunday. Requires a valid date after 1582.
  int32_t DayOfWeek() const;
  // Days of `month` in `year`. Requires year >= 1 and month 1..12.
  int32_t DaysInMonth() const;
  // Moves the date by `days` (negative allowed). Requires a valid date; the result is
  // valid (moving before the year 1 traps).
  void Add(int32_t days);
  void Set(int32_t year, int32_t month, int32_t day);
  // The span from `from` to `to`, both days included, as years, months and days held
  // in the fields of the result. Requires both valid and `from` strictly before `to`.
  static Date Period(const Date& from, const Date& to);
  // 1..4 from the month. Requires month 1..12.
  int32_t Quarter() const;
  // The date pattern for the preferred languages (Accept-Language syntax): one of the
  // format constants above.
  static std::u16string_view StrFormat(std::u16string_view languages);
  // The date in the pattern of the languages; empty for an invalid date.
  std::u16string StrGet(std::u16string_view languages) const;
  // Parses a date written in the pattern of the languages; see the top comment.
  // An empty text or "NULL" leaves the date cleared.
  void StrSet(std::u16string_view str, std::u16string_view languages);
  // True for an empty text or "NULL", else when the text parses to a valid date.
  static bool StrValid(std::u16string_view str, std::u16string_view languages);

  friend bool operator==(const Date&, const Date&) = default;
};

// A time of day; as a duration (after `Sum`, `Mul`) the hour may exceed 23.
struct Time {
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;

  void Clear();
  bool Valid() const;
  // hour * 3600 + minute * 60 + second (64 bits: parsed fields may be large).
  int64_t Seconds() const;
  // The inverse of `Seconds`. Requires seconds >= 0.
  void Set(int32_t seconds);
  // Sign of the difference of the second counts.
  int Compare(const Time& x) const;
  // This time becomes this minus `x`. Requires x not later than this time (and a
  // difference that fits in 32 bits).
  void Difference(const Time& x);
  // This time becomes its second count divided by `n` (truncated). Requires n > 0
  // and a non-negative second count that fits in 32 bits.
  void Div(int32_t n);
  bool Equal(const Time& x) const;
  // This time becomes its second count times `n`. Requires n >= 0 and no overflow.
  void Mul(int32_t n);
  // "HH:MM:SS"; empty for an invalid time.
  std::u16string StrGet() const;
  // Parses "H:M" or "H:M:S" (seconds default to 0); anything else leaves it cleared.
  void StrSet(std::u16string_view str);
  // True when the text parses to a valid time.
  static bool StrValid(std::u16string_view str);
  // This time becomes this plus `x`. Requires no overflow.
  void Sum(const Time& x);

  friend bool operator==(const Time&, const Time&) = default;
};

struct Stamp {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t msec = 0;

  void Clear();
  // Sign of the first difference of date, time and milliseconds.
  int Compare(const Stamp& x) const;
  void Get(Date& date, Time& time) const;
  // Joins a date and a time; the milliseconds become 0.
  void Set(const Date& date, const Time& time);
  bool Valid() const;
  // "YYYY-MM-DD HH:MM:SS.mmm"; empty for an invalid stamp.
  std::u16string StrGet() const;
  // Parses the form of `StrGet` (numbers of any length up to nine digits); any other
  // text leaves the stamp cleared.
  void StrSet(std::u16string_view str);
  // True when the text parses to a valid stamp.
  static bool StrValid(std::u16string_view str);

  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// English names used by HTTP header dates.
// "Mon" .. "Sun" for a day of the week 0..6 (as `Date::DayOfWeek`). Requires 0..6.
std::u16string_view WeekdayAbbr(int32_t dayOfWeek);
// "Jan" .. "Dec" for 1..12. Requires 1..12.
std::u16string_view MonthAbbr(int32_t month);
// 1..12 for "jan" .. "dec" compared without regard to case; 0 for anything else.
int32_t MonthFromAbbr(std::u16string_view name);

}  // namespace RuduzedoDates
