/*
 * Tests the Date, Time and Stamp value types through tables of inputs and expected results. The
 * tables cover the calendar rules (leap years, the ten days missing in October 1582), day
 * arithmetic, periods, and text output and parsing chosen by a language list. Operations given bad
 * input are expected to trap, and TrapCode turns each trap into its code, with 0 meaning the call
 * returned normally.
 */
#include "base/core/RuduzedoDates.h"

#include <gtest/gtest.h>

#include <string>

#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

using RuduzedoDates::Date;
using RuduzedoDates::Stamp;
using RuduzedoDates::Time;

namespace {

// Builds a Date from year, month and day in that order, so the rows read as year-month-day.
Date D(int y, int m, int d) { return Date{y, m, d}; }

TEST(RuduzedoDates, Validity) {
  struct Row {
    Date d;
    bool valid;
  } rows[] = {
      {D(1900, 2, 29), false},  {D(2000, 2, 29), true},  {D(1500, 2, 29), true},
      {D(1582, 10, 10), false}, {D(1582, 10, 5), false}, {D(1582, 10, 14), false},
      {D(1582, 10, 4), true},   {D(1582, 10, 15), true}, {D(2008, 4, 31), false},
      {D(2008, 12, 31), true},  {D(1, 1, 1), true},      {D(0, 1, 1), false},
      {D(2008, 13, 1), false},  {D(2008, 0, 1), false},  {D(2008, 1, 0), false},
      {Date{}, false},
  };
  // 1500-02-29 is valid while 1900-02-29 is not, so years before the reform follow the
  // every-fourth-year rule; 1582-10-05 to 1582-10-14 fall in the reform gap, and year 0 or a zero
  // month or day are invalid.
  for (const Row& r : rows) {
    EXPECT_EQ(r.d.Valid(), r.valid) << r.d.year << "-" << r.d.month << "-" << r.d.day;
  }
  // 1500 and 1600 are leap years but 1700 is not: the century rule applies only after the reform.
  EXPECT_TRUE(D(1500, 1, 1).IsLeapYear());
  EXPECT_FALSE(D(1700, 1, 1).IsLeapYear());
  EXPECT_TRUE(D(1600, 1, 1).IsLeapYear());
  EXPECT_EQ(D(2100, 2, 1).DaysInMonth(), 28);
  EXPECT_EQ(D(1500, 2, 1).DaysInMonth(), 29);
  // IsLeapYear on year 0 traps with 20 and DaysInMonth on month 13 with 21 rather than returning a
  // value.
  EXPECT_EQ(TrapCode([] { D(0, 1, 1).IsLeapYear(); }), 20);
  EXPECT_EQ(TrapCode([] { D(2000, 13, 1).DaysInMonth(); }), 21);
}

// DayOfWeek counts from Monday as 0: 2001-01-01 was a Monday and gives 0, 2000-01-01 a Saturday
// and gives 5, 2012-01-01 a Sunday and gives 6.
TEST(RuduzedoDates, DayOfWeekAndYear) {
  struct Row {
    Date d;
    int dow;
  } rows[] = {{D(2001, 1, 1), 0},
              {D(2000, 1, 1), 5},
              {D(2024, 1, 1), 0},
              {D(2012, 1, 1), 6},
              {D(1994, 11, 6), 6}};
  for (const Row& r : rows) EXPECT_EQ(r.d.DayOfWeek(), r.dow) << r.d.year;
  // DayOfYear counts 29 February in a leap year: 2008-03-01 is 31 + 29 + 1 = 61, while 2007-03-01
  // is 60.
  EXPECT_EQ(D(2008, 3, 1).DayOfYear(), 61);
  EXPECT_EQ(D(2007, 3, 1).DayOfYear(), 60);
  EXPECT_EQ(D(2008, 12, 31).DayOfYear(), 366);
  EXPECT_EQ(D(2008, 11, 30).Quarter(), 4);
  EXPECT_EQ(D(2008, 3, 31).Quarter(), 1);
  EXPECT_EQ(D(2008, 4, 1).Quarter(), 2);
  // DayOfWeek refuses 1582-12-31 with trap 20, and DayOfYear refuses the invalid 2001-02-29 with
  // the same code.
  EXPECT_EQ(TrapCode([] { D(1582, 12, 31).DayOfWeek(); }), 20);
  EXPECT_EQ(TrapCode([] { D(2001, 2, 29).DayOfYear(); }), 20);
}

TEST(RuduzedoDates, AddCarriesThroughMonthsYearsAndTheReform) {
  struct Row {
    Date from;
    int days;
    Date to;
  } rows[] = {
      {D(2008, 2, 28), 1, D(2008, 2, 29)},   {D(2008, 2, 29), 1, D(2008, 3, 1)},
      {D(2008, 12, 31), 1, D(2009, 1, 1)},   {D(2009, 1, 1), -1, D(2008, 12, 31)},
      {D(2008, 1, 1), 366, D(2009, 1, 1)},   {D(1582, 10, 4), 1, D(1582, 10, 15)},
      {D(1582, 10, 15), -1, D(1582, 10, 4)}, {D(1500, 2, 28), 1, D(1500, 2, 29)},
      {D(2000, 1, 1), 0, D(2000, 1, 1)},     {D(1, 1, 2), -1, D(1, 1, 1)},
  };
  // Add carries days into months and years in both directions and skips the reform gap: 1582-10-04
  // plus one is 1582-10-15, and one day back returns to 1582-10-04.
  for (const Row& r : rows) {
    Date d = r.from;
    d.Add(r.days);
    EXPECT_EQ(d, r.to) << r.from.year << "-" << r.from.month << "-" << r.from.day << " + "
                       << r.days;
  }
  // Walking across the reform day by day never meets an invalid date.
  Date d = D(1582, 9, 1);
  for (int i = 0; i < 100; ++i) {
    d.Add(1);
    ASSERT_TRUE(d.Valid());
  }
  // Traced: 29 steps reach 09-30, 4 more reach 10-04, the 34th jumps to 10-15, 16 more reach
  // 10-31, 30 reach 11-30 and the last 20 land on 12-20.
  EXPECT_EQ(d, D(1582, 12, 20));
  // Going below 0001-01-01 traps with 60; adding to an invalid date traps with 20.
  EXPECT_EQ(TrapCode([] { D(1, 1, 1).Add(-1); }), 60);
  EXPECT_EQ(TrapCode([] { D(2001, 2, 29).Add(1); }), 20);
}

TEST(RuduzedoDates, CompareAndCentury) {
  EXPECT_EQ(D(2008, 3, 7).Compare(D(2008, 3, 8)), -1);
  EXPECT_EQ(D(2008, 3, 7).Compare(D(2007, 12, 31)), 1);
  EXPECT_EQ(D(2008, 3, 7).Compare(D(2008, 3, 7)), 0);
  struct Row {
    int in, out;
  } rows[] = {{37, 2037}, {38, 1938}, {0, 2000}, {99, 1999}, {100, 100}, {2008, 2008}};
  // CenturyAdd maps two-digit years: 0 to 37 become 2000 to 2037, 38 to 99 become 1938 to 1999,
  // and 100 or more stay unchanged.
  for (const Row& r : rows) {
    Date d = D(r.in, 1, 1);
    d.CenturyAdd();
    EXPECT_EQ(d.year, r.out) << r.in;
  }
  // A negative year traps with 20.
  EXPECT_EQ(TrapCode([] { D(-1, 1, 1).CenturyAdd(); }), 20);
}

TEST(RuduzedoDates, Period) {
  struct Row {
    Date from, to, period;
  } rows[] = {
      {D(2008, 1, 1), D(2008, 12, 31), D(1, 0, 0)},
      {D(2008, 1, 5), D(2008, 1, 10), D(0, 0, 6)},
      {D(2008, 1, 20), D(2008, 2, 10), D(0, 0, 21)},
      {D(2008, 1, 31), D(2008, 3, 1), D(0, 1, 1)},    // last day to first day
      {D(2008, 1, 31), D(2008, 4, 30), D(0, 3, 1)},   // both last days
      {D(2007, 11, 15), D(2008, 2, 14), D(0, 3, 0)},  // months borrowed from the year
      {D(2006, 3, 1), D(2008, 2, 29), D(2, 0, 0)},
  };
  // Period returns the span as a Date whose year, month and day fields hold counts rather than a
  // calendar date; the rows show how last days of months and months borrowed from the year are
  // counted.
  for (const Row& r : rows) {
    Date p = Date::Period(r.from, r.to);
    EXPECT_EQ(p, r.period) << r.from.year << "-" << r.from.month << "-" << r.from.day;
  }
  // Equal start and end trap with 22; an invalid end date traps with 21.
  EXPECT_EQ(TrapCode([] { Date::Period(D(2008, 1, 1), D(2008, 1, 1)); }), 22);
  EXPECT_EQ(TrapCode([] { Date::Period(D(2008, 1, 1), D(2008, 2, 30)); }), 21);
}

TEST(RuduzedoDates, TextByLanguage) {
  const Date d = D(2008, 3, 7);
  struct Row {
    std::u16string languages, text;
  } rows[] = {
      {u"de-DE,de", u"07.03.2008"}, {u"en-gb", u"07/03/2008"}, {u"en-US", u"03/07/2008"},
      {u"en-GB", u"03/07/2008"},    {u"fr", u"2008-03-07"},    {u"", u"2008-03-07"},
  };
  // The language list decides the format: "de-DE,de" gives day.month.year, "en-gb" gives day first
  // with slashes, "en-US" and "en-GB" give month first, and any other language or an empty list
  // gives year-month-day.
  for (const Row& r : rows) {
    EXPECT_EQ(d.StrGet(r.languages), r.text);
    // Each text reads back in its own language.
    Date back;
    // StrSet must parse with the same language list that StrGet used, or a slash date could swap
    // day and month.
    back.StrSet(r.text, r.languages);
    EXPECT_EQ(back, d);
  }
  EXPECT_EQ(Date::StrFormat(u"de"), u"TT.MM.JJJJ");
  EXPECT_EQ(Date::StrFormat(u"fr"), u"YYYY-MM-DD");
  // An invalid date yields empty text; year 8 is padded to four digits.
  EXPECT_EQ(D(2008, 2, 30).StrGet(u"de"), u"");
  EXPECT_EQ(D(8, 1, 1).StrGet(u"de"), u"01.01.0008");
}

TEST(RuduzedoDates, TextToDate) {
  struct Row {
    std::u16string text, languages;
    Date date;  // cleared when the text is rejected
    bool valid;
  } rows[] = {
      {u"7.3.2008", u"de", D(2008, 3, 7), true},
      {u"2008-03-07", u"de", Date{}, false},
      {u"NULL", u"de", Date{}, true},
      {u"", u"en", Date{}, true},
      {u"1.1.08", u"de", D(8, 1, 1), true},
      {u"1.1.0", u"de", D(0, 1, 1), false},  // syntax right: kept for the century
      {u"31.2.2008", u"de", D(2008, 2, 31), false},
      {u"3/7/2008", u"en", D(2008, 3, 7), true},
      {u"2008-3-7", u"fr", D(2008, 3, 7), true},
      {u"07.03.20080", u"de", Date{}, false},
      {u"007.03.2008", u"de", Date{}, false},
      {u"07.03.2008.", u"de", Date{}, false},
      {u"07.03", u"de", Date{}, false},
      {u" 7.3.2008", u"de", Date{}, false},
      {u"7/3/2008", u"de", Date{}, false},
      {u"7.-3.2008", u"de", Date{}, false},
      {u"null", u"de", Date{}, false},
  };
  // A rejected text clears the date to Date{}; "NULL" and empty text also clear it but count as
  // valid; text of correct syntax with impossible values ("31.2.2008", "1.1.0") is stored as
  // parsed yet StrValid is false; "08" stays year 8 with no century added.
  for (const Row& r : rows) {
    // Starting from 1999-09-09 shows that every row overwrites the date, whether parsed or
    // cleared.
    Date d = D(1999, 9, 9);
    d.StrSet(r.text, r.languages);
    EXPECT_EQ(d, r.date) << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(Date::StrValid(r.text, r.languages), r.valid)
        << std::string(r.text.begin(), r.text.end());
  }
}

TEST(RuduzedoDates, TimeArithmetic) {
  Time t{1, 2, 3};
  // 1:02:03 is 3600 + 120 + 3 = 3723 seconds.
  EXPECT_EQ(t.Seconds(), 3723);
  t.Set(86399);
  EXPECT_EQ(t, (Time{23, 59, 59}));
  Time a{10, 0, 0};
  a.Difference(Time{8, 30, 15});
  EXPECT_EQ(a, (Time{1, 29, 45}));
  a.Sum(Time{0, 30, 15});
  EXPECT_EQ(a, (Time{2, 0, 0}));
  // Multiplying 2:00:00 by 13 gives 26:00:00: hours are not wrapped into days, so the result is no
  // longer Valid.
  a.Mul(13);
  EXPECT_EQ(a, (Time{26, 0, 0}));
  EXPECT_FALSE(a.Valid());
  // 26 hours divided by 4 is 6.5 hours, so 6:30:00.
  a.Div(4);
  EXPECT_EQ(a, (Time{6, 30, 0}));
  // Compare and Equal go by total seconds, so 6:29:60 equals 6:30:00 even though the fields
  // differ.
  EXPECT_EQ(a.Compare(Time{6, 29, 60}), 0);
  EXPECT_TRUE(a.Equal(Time{6, 29, 60}));
  EXPECT_EQ(a.Compare(Time{6, 30, 1}), -1);
  // A difference that would go negative, Set(-1) and Div(0) each trap with 20.
  EXPECT_EQ(TrapCode([] { Time{1, 0, 0}.Difference(Time{1, 0, 1}); }), 20);
  EXPECT_EQ(TrapCode([] { Time{}.Set(-1); }), 20);
  EXPECT_EQ(TrapCode([] { Time{}.Div(0); }), 20);
}

TEST(RuduzedoDates, TimeText) {
  // StrGet pads every field to two digits; a time outside the day such as 24:00:00 yields empty
  // text.
  EXPECT_EQ((Time{9, 5, 0}).StrGet(), u"09:05:00");
  EXPECT_EQ((Time{24, 0, 0}).StrGet(), u"");
  struct Row {
    std::u16string text;
    Time time;
    bool valid;
  } rows[] = {
      {u"9:5", {9, 5, 0}, true},
      {u"09:05:07", {9, 5, 7}, true},
      {u"0:0", {0, 0, 0}, true},
      {u"24:00", {24, 0, 0}, false},
      {u"12:60", {12, 60, 0}, false},
      {u"", {}, false},
      {u"12", {}, false},
      {u"12:", {}, false},
      {u"12:30:", {}, false},
      {u"12:30:00:00", {}, false},
      {u"12.30", {}, false},
      {u"1234567890:00", {}, false},
      {u"999999999:0:0", {999999999, 0, 0}, false},
  };
  // Out-of-range fields with valid syntax ("24:00", "12:60", a nine-digit hour) are stored but
  // invalid; malformed text, including a ten-digit hour, resets the time to Time{}.
  for (const Row& r : rows) {
    // Starting from 7:07:07 shows that each row overwrites the time.
    Time t{7, 7, 7};
    t.StrSet(r.text);
    EXPECT_EQ(t, r.time) << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(Time::StrValid(r.text), r.valid) << std::string(r.text.begin(), r.text.end());
  }
  // Parsed fields may be huge; comparing them must stay defined.
  Time big{999999999, 0, 0};
  EXPECT_EQ(big.Compare(Time{}), 1);
}

TEST(RuduzedoDates, Stamps) {
  // Field order is year, month, day, hour, minute, second, millisecond, as the text output shows.
  Stamp s{2008, 3, 7, 14, 5, 9, 42};
  EXPECT_EQ(s.StrGet(), u"2008-03-07 14:05:09.042");
  Stamp back;
  back.StrSet(s.StrGet());
  EXPECT_EQ(back, s);
  EXPECT_TRUE(Stamp::StrValid(u"2008-03-07 14:05:09.042"));

  // Only "YYYY-MM-DD hh:mm:ss.mmm" with exactly one space and three millisecond digits is
  // accepted; any other text resets the stamp to Stamp{}.
  for (std::u16string bad :
       {u"2008-03-07 14:05:09", u"2008-03-07T14:05:09.042", u"2008-03-07  14:05:09.042",
        u"2008-03-07 14:05:09.042 ", u"2008/03/07 14:05:09.042", u""}) {
    Stamp t = s;
    t.StrSet(bad);
    EXPECT_EQ(t, Stamp{}) << std::string(bad.begin(), bad.end());
    EXPECT_FALSE(Stamp::StrValid(bad));
  }
  EXPECT_FALSE(Stamp::StrValid(u"2008-02-30 14:05:09.042"));
  // A millisecond value of 1000 is out of range, so the text is empty.
  EXPECT_EQ((Stamp{2008, 3, 7, 14, 5, 9, 1000}).StrGet(), u"");

  Date d;
  Time t;
  // Get splits the stamp into date and time, dropping the milliseconds; Set joins them with
  // milliseconds 0.
  s.Get(d, t);
  EXPECT_EQ(d, D(2008, 3, 7));
  EXPECT_EQ(t, (Time{14, 5, 9}));
  Stamp joined;
  joined.Set(d, t);
  EXPECT_EQ(joined, (Stamp{2008, 3, 7, 14, 5, 9, 0}));

  struct Row {
    Stamp a, b;
    int cmp;
  } rows[] = {
      {{2008, 3, 7, 14, 5, 9, 42}, {2008, 3, 7, 14, 5, 9, 43}, -1},
      {{2008, 3, 7, 14, 5, 9, 42}, {2008, 3, 6, 23, 59, 59, 999}, 1},
      {{2008, 3, 7, 14, 5, 10, 0}, {2008, 3, 7, 14, 5, 9, 999}, 1},
      {{2008, 3, 7, 14, 5, 9, 42}, {2008, 3, 7, 14, 5, 9, 42}, 0},
  };
  // Compare orders by every field down to the millisecond, so an earlier day wins over a later
  // time of day.
  for (const Row& r : rows) EXPECT_EQ(r.a.Compare(r.b), r.cmp);
}

TEST(RuduzedoDates, HttpNames) {
  // WeekdayAbbr takes a DayOfWeek index, so 6 is Sunday; MonthFromAbbr ignores case and returns 0
  // for an unknown, longer or empty name; MonthAbbr(0) traps with 20.
  EXPECT_EQ(RuduzedoDates::WeekdayAbbr(D(2026, 12, 8).DayOfWeek()), u"Tue");
  EXPECT_EQ(RuduzedoDates::WeekdayAbbr(6), u"Sun");
  EXPECT_EQ(RuduzedoDates::MonthAbbr(12), u"Dec");
  EXPECT_EQ(RuduzedoDates::MonthFromAbbr(u"nov"), 11);
  EXPECT_EQ(RuduzedoDates::MonthFromAbbr(u"JAN"), 1);
  EXPECT_EQ(RuduzedoDates::MonthFromAbbr(u"Janu"), 0);
  EXPECT_EQ(RuduzedoDates::MonthFromAbbr(u""), 0);
  EXPECT_EQ(TrapCode([] { RuduzedoDates::MonthAbbr(0); }), 20);
}

}  // namespace
