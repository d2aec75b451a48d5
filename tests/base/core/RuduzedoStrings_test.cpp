/*
 * Tests the RuduzedoStrings utilities on UTF-16 strings. They cover case mapping through tables,
 * appending into fixed-capacity Chars fields, and parsing and formatting booleans, integers,
 * hexadecimal and real numbers. They also cover searching, replacing and trimming, splitting, and
 * UTF-8 conversion in both directions. Parsers return 0 on failure; the LogWatch fixture raises
 * the global log to error level so tests can check which overflow messages are written. FindBelow
 * and Utf8Put are driven at every length and position around the step sizes their comments name.
 */
#include "base/core/RuduzedoStrings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "base/core/RuduzedoLog.h"
#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

using namespace RuduzedoStrings;

namespace {

// Narrows to UTF-8 so failing rows can be printed by gtest.
std::string Narrow(std::u16string_view s) { return ToUtf8(s); }

// Watches the global log for the error messages of the parsers.
class LogWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    RuduzedoLog::Init();
    // At error level the parsers' error messages are recorded; Clear empties the ring so Logged()
    // starts as "".
    RuduzedoLog::log->level = RuduzedoLog::error;
    RuduzedoLog::Clear();
  }
  void TearDown() override { RuduzedoLog::log->level = RuduzedoLog::none; }
  // The newest message, or "" when nothing was written since SetUp.
  std::u16string Logged() const {
    const auto& l = *RuduzedoLog::log;
    // index() marks the slot of the newest entry.
    return l.msg()[l.index()];
  }
};

}  // namespace

TEST(RuduzedoStrings, CaseTables) {
  std::u16string s = u"straße äö ÿ×÷ Ω";
  Upper(s);
  // Only characters with a partner in the tables change: ß, ÿ, × and ÷ keep their form, and Ω lies
  // beyond the tables.
  EXPECT_EQ(s, u"STRAßE ÄÖ ÿ×÷ Ω");
  Lower(s);
  EXPECT_EQ(s, u"straße äö ÿ×÷ Ω");
  EXPECT_EQ(UpperChar(u'à'), u'À');
  EXPECT_EQ(UpperChar(u'þ'), u'Þ');
  EXPECT_EQ(LowerChar(u'Ø'), u'ø');
  EXPECT_EQ(UpperChar(u'ω'), u'ω');  // beyond the tables
  // Hexadecimal digits are uppercase.
  EXPECT_EQ(digitChars[15], u'F');
}

TEST(RuduzedoStrings, AppendCutsAtTheFieldCapacity) {
  Ruduzedo::Chars<5> f(u"ab");
  // A Chars<5> field holds at most four characters here, so "abcdef" is cut to "abcd".
  Append(f, u"cdef");
  EXPECT_EQ(f, u"abcd");
  std::u16string s = u"ab";
  Append(s, u"cd");
  AppendChar(s, u'e');
  EXPECT_EQ(s, u"abcde");
  EXPECT_TRUE(Valid(u"abc"));
  // An embedded null character makes a string invalid.
  EXPECT_FALSE(Valid(std::u16string(u"a\0b", 3)));
}

TEST(RuduzedoStrings, Booleans) {
  struct Row {
    std::u16string_view s;
    bool valid, value;
  };
  // Words in either case and with or without a leading '$' are accepted, and so are 1 and 0; any
  // invalid text reads as false.
  const Row rows[] = {{u"JA", true, true}, {u"$TRUE", true, true},   {u"yes", true, true},
                      {u"1", true, true},  {u"True", true, true},    {u"nein", true, false},
                      {u"0", true, false}, {u"$false", true, false}, {u"No", true, false},
                      {u"", false, false}, {u"y", false, false},     {u" true", false, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(BoolValid(r.s), r.valid) << Narrow(r.s);
    EXPECT_EQ(Bool(r.s), r.value) << Narrow(r.s);
  }
  Ruduzedo::Chars<6> wide;
  // "FALSE" fits a Chars<6>; "TRUE" does not fit a Chars<4>, which holds three characters, so the
  // short form "1" is written instead.
  BoolToStr(false, wide);
  EXPECT_EQ(wide, u"FALSE");
  Ruduzedo::Chars<4> narrow;
  BoolToStr(true, narrow);
  EXPECT_EQ(narrow, u"1");
  EXPECT_EQ(BoolToStr(true), u"TRUE");
}

TEST(RuduzedoStrings, IntValid) {
  for (auto s : {u"+7", u"-0", u"123", u"007"}) EXPECT_TRUE(IntValid(s)) << Narrow(s);
  // Only ASCII digits with at most one leading sign count; spaces, separators, exponents and other
  // scripts' digits are rejected.
  for (auto s : {u"", u"-", u" 7", u"7 ", u"1.000", u"+-1", u"1e3", u"٣"})
    EXPECT_FALSE(IntValid(s)) << Narrow(s);
}

TEST_F(LogWatch, IntegersAndTheirOverflowMessages) {
  struct Row {
    std::u16string_view s;
    std::int64_t intL;
    std::int32_t i;
    std::u16string_view logged;  // newest log entry afterwards
  };
  // IntL parses any 64-bit value silently, while Int returns 0 and logs "too big" for values
  // outside 32 bits; invalid text gives 0 with no message.
  const Row rows[] = {
      {u"+7", 7, 7, u""},
      {u"-2147483648", -2147483648LL, std::numeric_limits<std::int32_t>::min(), u""},
      {u"2147483647", 2147483647, 2147483647, u""},
      {u"2147483648", 2147483648LL, 0, u"Error: RuduzedoStrings.Int 2147483648 too big"},
      {u"-2147483649", -2147483649LL, 0, u"Error: RuduzedoStrings.Int -2147483649 too big"},
      {u"abc", 0, 0, u""},
      {u"", 0, 0, u""},
      {u"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 0,
       u"Error: RuduzedoStrings.Int 9223372036854775807 too big"},
      {u"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 0,
       u"Error: RuduzedoStrings.Int -9223372036854775808 too big"},
  };
  for (const auto& r : rows) {
    RuduzedoLog::Clear();
    EXPECT_EQ(IntL(r.s), r.intL) << Narrow(r.s);
    EXPECT_EQ(Logged(), u"") << Narrow(r.s);
    EXPECT_EQ(Int(r.s), r.i) << Narrow(r.s);
    EXPECT_EQ(Logged(), r.logged) << Narrow(r.s);
  }
  // Past the 64-bit range even IntL returns 0, and it logs "failed." instead.
  for (auto s : {u"9223372036854775808", u"-9223372036854775809", u"99999999999999999999"}) {
    RuduzedoLog::Clear();
    EXPECT_EQ(IntL(s), 0) << Narrow(s);
    EXPECT_EQ(Logged(), u"Error: RuduzedoStrings.IntL " + std::u16string(s) + u" failed.");
  }
}

TEST(RuduzedoStrings, IntToStr) {
  const std::int64_t values[] = {0,
                                 7,
                                 -7,
                                 1234567890,
                                 std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
  for (auto v : values) {
    std::u16string s = IntToStr(v);
    EXPECT_EQ(IntL(s), v);
    EXPECT_EQ(IntStrLen(v), static_cast<int>(s.size()));
  }
  EXPECT_EQ(IntToStr(-42), u"-42");
  // The 64-bit minimum has 19 digits plus the sign, 20 characters.
  EXPECT_EQ(IntStrLen(std::numeric_limits<std::int64_t>::min()), 20);
}

TEST_F(LogWatch, Hexadecimal) {
  struct Row {
    std::u16string_view s;
    bool valid;
    std::int32_t value;
    bool overflow;
  };
  // Up to eight digits are read into 32 bits: 7FFFFFFF fits and -80000000 is the minimum, while
  // 80000000 is valid text that overflows to 0 with a log line. A 0x prefix is not accepted.
  const Row rows[] = {{u"ff", true, 255, false},
                      {u"FF", true, 255, false},
                      {u"-1a", true, -26, false},
                      {u"7FFFFFFF", true, 2147483647, false},
                      {u"-80000000", true, std::numeric_limits<std::int32_t>::min(), false},
                      {u"80000000", true, 0, true},
                      {u"123456789", true, 0, true},
                      {u"0x1", false, 0, false},
                      {u"g", false, 0, false},
                      {u"", false, 0, false}};
  for (const auto& r : rows) {
    RuduzedoLog::Clear();
    EXPECT_EQ(HexValid(r.s), r.valid) << Narrow(r.s);
    EXPECT_EQ(HexToInt(r.s), r.value) << Narrow(r.s);
    const std::u16string expected =
        r.overflow ? u"Error: RuduzedoStrings.HexToInt " + std::u16string(r.s) + u" failed." : u"";
    EXPECT_EQ(Logged(), expected) << Narrow(r.s);
  }
  EXPECT_EQ(IntToHex(0), u"0");
  EXPECT_EQ(IntToHex(48879), u"BEEF");
  // Negative values trap.
  EXPECT_EQ(TrapCode([] { IntToHex(-1); }), 20);
}

TEST(RuduzedoStrings, RealValidAndReal) {
  struct Row {
    std::u16string_view s;
    bool valid;
    double value;
  };
  // The decimal separator may be '.' or ','. The exponent marker must be an uppercase E, a digit
  // must follow a separator, and 1E-400 is valid but underflows to 0.
  const Row rows[] = {
      {u"1", true, 1},      {u"-2.5", true, -2.5},    {u"+2,25", true, 2.25}, {u".5", true, 0.5},
      {u"1E3", true, 1000}, {u"1.5E-2", true, 0.015}, {u"-3E+2", true, -300}, {u"1e3", false, 0},
      {u"1.", false, 0},    {u"", false, 0},          {u"-", false, 0},       {u"E5", false, 0},
      {u"1E", false, 0},    {u"1.2.3", false, 0},     {u" 1", false, 0},      {u"1E-400", true, 0}};
  for (const auto& r : rows) {
    EXPECT_EQ(RealValid(r.s), r.valid) << Narrow(r.s);
    EXPECT_DOUBLE_EQ(Real(r.s), r.value) << Narrow(r.s);
  }
}

// A valid real fits unless it is too large for a double; one too small counts as 0.
TEST(RuduzedoStrings, RealFitsWhereADoubleHoldsIt) {
  // 1 followed by 308 zeros is 1E308, below the largest double; with 309 zeros it exceeds it.
  const std::u16string digits308 = u"1" + std::u16string(308, u'0');
  const std::u16string digits309 = u"1" + std::u16string(309, u'0');
  struct Row {
    std::u16string s;
    bool fits;
  } rows[] = {{u"35.08", true},       {digits308, true},
              {digits309, false},     {u"-" + digits309, false},
              {u"1E308", true},       {u"1E309", false},
              {u"0.0001E-320", true}, {u"1E-400", true},
              {u"abc", false},        {std::u16string(u"5\0", 2), false}};
  for (const Row& r : rows) EXPECT_EQ(RealFits(r.s), r.fits) << Narrow(r.s).substr(0, 20);
}

TEST_F(LogWatch, RealOverflowIsLogged) {
  // Overflow returns 0 and logs "failed.", while underflow returns 0 silently.
  EXPECT_EQ(Real(u"1E400"), 0);
  EXPECT_EQ(Logged(), u"Error: RuduzedoStrings.Real 1E400 failed.");
  RuduzedoLog::Clear();
  EXPECT_EQ(Real(u"0.0001E-320"), 0);
  EXPECT_EQ(Logged(), u"");
}

TEST(RuduzedoStrings, RealToStr) {
  struct Row {
    double r;
    int frac;
    std::u16string_view s;
  };
  // Rounding goes half away from zero (-1.25 to -1.3, 2.5 to 3). Values that round to zero print
  // as a plain "0" with neither sign nor fraction digits, yet -0.5 keeps both.
  const Row rows[] = {{2.5, 2, u"2.50"},
                      {0.05, 2, u"0.05"},
                      {0.004, 2, u"0"},
                      {-0.004, 2, u"0"},
                      {0.005, 2, u"0.01"},
                      {-1.25, 1, u"-1.3"},
                      {2.5, 0, u"3"},
                      {0, 3, u"0"},
                      {123.456, 2, u"123.46"},
                      {-0.5, 3, u"-0.500"},
                      {1e20, 1, u"100000000000000000000.0"}};
  for (const auto& r : rows) EXPECT_EQ(RealToStr(r.r, r.frac), r.s) << r.r << " " << r.frac;
  // A negative number of fraction digits traps.
  EXPECT_EQ(TrapCode([] { RealToStr(1, -1); }), 20);
}

TEST(RuduzedoStrings, Find) {
  struct Row {
    std::u16string_view s, pat;
    int start, index;
  };
  // Results are absolute indices. A start at or past the end gives -1, an empty pattern gives 0
  // whatever the start, and "aaab" shows a partial match being retried one position later.
  const Row rows[] = {{u"hello world", u"world", 0, 6},
                      {u"hello world", u"o", 5, 7},
                      {u"hello world", u"o", 8, -1},
                      {u"abc", u"", 2, 0},
                      {u"abc", u"abcd", 0, -1},
                      {u"abc", u"c", 3, -1},
                      {u"abc", u"c", 9, -1},
                      {u"aaab", u"aab", 0, 1},
                      {u"xaxbxc", u"xc", 0, 4},
                      {u"€ und € x", u"€ x", 1, 6},
                      {u"abcabd", u"abd", 0, 3}};
  for (const auto& r : rows)
    EXPECT_EQ(Find(r.s, r.pat, r.start), r.index) << Narrow(r.s) << " / " << Narrow(r.pat);
  // Every occurrence is found whichever character follows the window.
  const std::u16string text = u"the cat sat on the mat; the end";
  // Every start is checked against std::u16string::find.
  for (int start = 0; start < static_cast<int>(text.size()); ++start) {
    const auto expected = text.find(u"the", start);
    EXPECT_EQ(Find(text, u"the", start),
              expected == std::u16string::npos ? -1 : static_cast<int>(expected));
  }
}

TEST(RuduzedoStrings, ExchangeAndExtract) {
  std::u16string s = u"a-b--c";
  // Inserted text is not searched again, so replacing "-" with "--" does not loop.
  Exchange(s, u"-", u"--");
  EXPECT_EQ(s, u"a--b----c");
  Exchange(s, u"--", u"");
  EXPECT_EQ(s, u"abc");
  // An empty search string leaves the text unchanged.
  Exchange(s, u"", u"x");
  EXPECT_EQ(s, u"abc");
  Ruduzedo::Chars<6> f(u"a.b.c");
  // The result "a::b::c" is cut to the field's five characters.
  Exchange(f, u".", u"::");
  EXPECT_EQ(f, u"a::b:");
  ExchangeChar(s, u'b', u'B');
  EXPECT_EQ(s, u"aBc");
  // Extract(start, length) clips the length at the end, and a start outside the string gives an
  // empty result.
  EXPECT_EQ(Extract(u"abcdef", 2, 3), u"cde");
  EXPECT_EQ(Extract(u"abcdef", 4, 10), u"ef");
  EXPECT_EQ(Extract(u"abcdef", 6, 1), u"");
  EXPECT_EQ(Extract(u"abcdef", -1, 2), u"");
}

TEST(RuduzedoStrings, ShiftKillStrip) {
  struct Row {
    std::u16string_view in;
    std::function<void(std::u16string&)> op;
    std::u16string_view out;
  };
  // A positive shift prepends spaces, a negative one removes leading characters, and removing more
  // than the length empties the string.
  const Row rows[] = {
      {u"ab", [](auto& s) { Shift(s, 2); }, u"  ab"},
      {u"abcd", [](auto& s) { Shift(s, -3); }, u"d"},
      {u"ab", [](auto& s) { Shift(s, -5); }, u""},
      {u"a.b..c", [](auto& s) { KillChar(s, u'.'); }, u"abc"},
      {u"..a.", [](auto& s) { KillCharHead(s, u'.'); }, u"a."},
      {u".a..", [](auto& s) { KillCharTail(s, u'.'); }, u".a"},
      {u"...", [](auto& s) { KillCharTail(s, u'.'); }, u""},
      {u"a..b...c.", [](auto& s) { StripDupChar(s, u'.'); }, u"a.b.c."},
      {u"  a   b  ", [](auto& s) { StripSpace(s); }, u"a b"},
      {u"   ", [](auto& s) { StripSpace(s); }, u""},
  };
  for (const auto& r : rows) {
    std::u16string s(r.in);
    r.op(s);
    EXPECT_EQ(s, r.out) << Narrow(r.in);
  }
}

TEST(RuduzedoStrings, Unstring) {
  std::vector<std::u16string> rows(4, u"old");
  int cols = -1;
  // cols gets the number of fields, 3 for "a;;b", and the unused rows are cleared while the vector
  // keeps its size.
  Unstring(u"a;;b", u';', rows, cols);
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"a", u"", u"b", u""}));
  Unstring(u"", u';', rows, cols);
  EXPECT_EQ(cols, 0);
  EXPECT_EQ(rows, std::vector<std::u16string>(4));
  // The returning form keeps the empty field after a trailing delimiter.
  EXPECT_EQ(Unstring(u"1,2,3,4,5,", u','),
            (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5", u""}));
}

TEST(RuduzedoStrings, Utf8) {
  struct Row {
    std::u16string_view text;
    std::string_view bytes;
  };
  const Row rows[] = {{u"A", "A"},
                      {u"\u00e4", "\xC3\xA4"},
                      {u"\u07ff", "\xDF\xBF"},
                      {u"\u0800", "\xE0\xA0\x80"},
                      {u"\u20ac", "\xE2\x82\xAC"},
                      {u"\uffff", "\xEF\xBF\xBF"},
                      {u"\xD83D", "\xED\xA0\xBD"},  // a lone surrogate: 3 bytes of its own
                      {u"Stra\u00dfe 5 \u20ac",
                       "Stra\xC3\x9F"
                       "e 5 \xE2\x82\xAC"}};
  for (const auto& r : rows) {
    // Each row must also round-trip through Utf8Encode and Utf8Decode.
    EXPECT_EQ(ToUtf8(r.text), r.bytes);
    EXPECT_EQ(FromUtf8(r.bytes), r.text);
    EXPECT_EQ(Utf8Decode(Utf8Encode(r.text)), r.text);
  }
}

TEST(RuduzedoStrings, FindBelowFindsTheFirstUnitUnderTheLimitAtEveryPosition) {
  // Units just above a limit and with the top bit set must not count as a hit; the hit
  // is tried at every position of texts of every length up to five words (two blocks of
  // eight and a rest).
  const char16_t fillers[] = {u'a', u' ', 0x7F, 0x8000, 0x801F, 0xFFFF};
  const char16_t hits[] = {0, 1, 0x1F};
  for (std::size_t len = 0; len <= 20; ++len) {
    for (char16_t fill : fillers) {
      const std::u16string plain(len, fill);
      // With no unit below the limit the result is the length.
      EXPECT_EQ(FindBelow(plain, 1), len) << len;
      EXPECT_EQ(FindBelow(plain, u' '), len) << len;
      for (std::size_t at = 0; at < len; ++at) {
        for (char16_t hit : hits) {
          std::u16string s = plain;
          s[at] = hit;
          // For limit 1, only a hit of 0 counts, so for hits 1 and 0x1F the 0 placed behind is
          // found instead: length 3, position 1, hit 1 gives fill, 1, 0 and the result 2.
          if (at + 1 < len) s[at + 1] = 0;  // a later hit does not count
          EXPECT_EQ(FindBelow(s, u' '), at) << len << " " << at;
          EXPECT_EQ(FindBelow(s, 1), hit == 0 ? at : (at + 1 < len ? at + 1 : len)) << at;
        }
      }
    }
  }
}

TEST(RuduzedoStrings, Utf8PutEncodesLikeOneCharacterAtATime) {
  // ASCII runs of every length around the four- and eight-unit steps, with other units
  // between.
  const std::u16string others[] = {u"",           u"\u00E4", u"\u07FF\u0800",
                                   u"\U0001F600", u"\uFFFF", std::u16string(u"\u0080\0\u007F", 3)};
  for (std::size_t run = 0; run <= 19; ++run) {
    for (const std::u16string& other : others) {
      const std::u16string s = std::u16string(run, u'x') + other + std::u16string(run % 11, u'y');
      std::string expected;
      // The reference encodes unit by unit, so each surrogate gets its own three bytes; the pair
      // is merged just below.
      for (char16_t ch : s) Utf8EncodeChar(ch, expected);
      // A surrogate pair is one 4-byte character, not two 3-byte units.
      const std::string cesu = "\xED\xA0\xBD\xED\xB8\x80";
      if (const auto at = expected.find(cesu); at != std::string::npos) {
        expected.replace(at, cesu.size(), "\xF0\x9F\x98\x80");
      }
      // Three bytes per unit bound the output, and Utf8Put returns the end of what it wrote.
      std::string out(3 * s.size(), '?');
      out.resize(static_cast<std::size_t>(Utf8Put(s, out.data()) - out.data()));
      EXPECT_EQ(out, expected) << run;
      std::string appended = "head";
      Utf8Append(s, appended);
      EXPECT_EQ(appended, "head" + expected);
    }
  }
}

TEST(RuduzedoStrings, Utf8BadBytesGiveReplacementCharacters) {
  struct Row {
    std::string_view bytes;
    std::u16string_view text;
  };
  const Row rows[] = {{"\x80"
                       "A",
                       u"\uFFFD"
                       "A"},                // stray continuation
                      {"\xC3", u"\uFFFD"},  // cut by the end
                      {"\xC3"
                       "A",
                       u"\uFFFD"
                       "A"},                    // not continued: A survives
                      {"\xE2\x82", u"\uFFFD"},  // cut by the end
                      {"\xF0\x9F\x98\x80"
                       "x",
                       u"\U0001F600"
                       "x"},                                        // 4 bytes: a surrogate pair
                      {"\xF0\x9F\x98", u"\uFFFD"},                  // cut by the end
                      {"\xF4\x90\x80\x80", u"\uFFFD"},              // beyond U+10FFFF
                      {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},  // a pair unit by unit
                      {"\xFF", u"\uFFFD"}};
  for (const auto& r : rows) EXPECT_EQ(FromUtf8(r.bytes), r.text);
  // Utf8DecodeChar moves pos past the decoded character; asking again at the end traps with code
  // 20.
  std::size_t pos = 0;
  const std::string_view two = "\xC3\xA4z";
  EXPECT_EQ(Utf8DecodeChar(two, pos), u'\u00e4');
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(Utf8DecodeChar(two, pos), u'z');
  EXPECT_EQ(TrapCode([&] { Utf8DecodeChar(two, pos); }), 20);
}
