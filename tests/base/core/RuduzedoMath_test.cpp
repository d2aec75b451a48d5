/*
 * Exercises RuduzedoMath: integer rounding, the Decimal fixed-point type (val scaled by 10^scale,
 * with scale 0 to 6), its text and real conversions, currency text with separators chosen by
 * language, and the Random generator. Rounding is half up towards positive infinity throughout, so
 * negative ties move towards zero. Dec builds a decimal through IntSet. The RuduzedoMathLog
 * fixture sends errors to a freshly cleared global log so that failed conversions can be checked
 * by their message, and TearDown silences the log again.
 */
#include "base/core/RuduzedoMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/core/RuduzedoLog.h"
#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

using RuduzedoMath::Decimal;

namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

Decimal Dec(int64_t val, int32_t scale) {
  Decimal d;
  d.IntSet(val, scale);
  return d;
}

// Records errors in the global log so that overflow messages can be checked.
class RuduzedoMathLog : public ::testing::Test {
 protected:
  void SetUp() override {
    RuduzedoLog::Init();
    RuduzedoLog::log->level = RuduzedoLog::error;
    RuduzedoLog::log->Clear();
  }
  void TearDown() override { RuduzedoLog::log->level = RuduzedoLog::none; }
  // Whether the newest log message ends with `text`.
  static bool LastLogged(std::u16string_view text) {
    const auto& ring = RuduzedoLog::log->msg();
    std::u16string_view last = ring[RuduzedoLog::log->index()];
    // Only the end of the text is compared, because the ring stores messages with a level prefix
    // in front.
    return last.size() >= text.size() && last.substr(last.size() - text.size()) == text;
  }
};

TEST(RuduzedoMath, IntRoundIsHalfUpTowardsPositiveInfinity) {
  struct Row {
    int64_t val;
    int32_t scale;
    int64_t out;
  } rows[] = {
      {149, 2, 1},        {150, 2, 2},       {-150, 2, -1},
      {-151, 2, -2},      {-149, 2, -1},     {5, 1, 1},
      {-5, 1, 0},         {-6, 1, -1},       {12345, 0, 12345},
      {0, 7, 0},          {-1, 3, 0},        {123, 100, 0},
      {-123, 100, 0},     {int64Max, 18, 9}, {int64Min, 18, -9},
      {int64Min, 19, -1}, {int64Max, 19, 1}, {int64Min, 1000000000, 0},
  };
  for (const Row& r : rows) {
    // For example, -150/10^2 = -1.5 rounds up to -1, int64Min/10^19 ≈ -0.92 gives -1, and any
    // scale beyond the value's digits gives 0.
    EXPECT_EQ(RuduzedoMath::IntRound(r.val, r.scale), r.out) << r.val << " / 10^" << r.scale;
  }
  EXPECT_EQ(TrapCode([] { RuduzedoMath::IntRound(1, -1); }), 20);
}

TEST(RuduzedoMath, Rescale) {
  struct Row {
    Decimal in;
    int32_t scale;
    Decimal out;
  } rows[] = {
      {Dec(2005, 3), 2, Dec(201, 2)},   {Dec(-2005, 3), 2, Dec(-200, 2)},
      {Dec(-2006, 3), 2, Dec(-201, 2)}, {Dec(15, 1), 4, Dec(15000, 4)},
      {Dec(-15, 1), 0, Dec(-1, 0)},     {Dec(7, 6), 0, Dec(0, 0)},
  };
  for (const Row& r : rows) {
    Decimal d = r.in;
    d.Rescale(r.scale);
    EXPECT_EQ(d, r.out) << r.in.val << "/" << r.in.scale;
  }
  // Raising the scale multiplies val by 10, which overflows for int64Max and traps with code 60; a
  // scale of 7 traps with code 20.
  EXPECT_EQ(TrapCode([] { Dec(int64Max, 0).Rescale(1); }), 60);
  EXPECT_EQ(TrapCode([] { Dec(1, 0).Rescale(7); }), 20);
  EXPECT_EQ(TrapCode([] { Dec(1, 0).IntSet(1, -1); }), 20);
}

TEST(RuduzedoMath, Arithmetic) {
  Decimal a = Dec(125, 2);
  // The operand is rounded to the receiver's scale before adding, and the result keeps that scale.
  a.Add(Dec(5, 3));  // 0.005 becomes 0.01 at scale 2
  EXPECT_EQ(a, Dec(126, 2));
  a.Sub(Dec(-5, 3));  // -0.005 becomes -0.00
  EXPECT_EQ(a, Dec(126, 2));
  a.Sub(Dec(3, 0));
  EXPECT_EQ(a, Dec(-174, 2));

  struct Row {
    Decimal a, b, product;
  } products[] = {
      {Dec(15, 1), Dec(15, 1), Dec(23, 1)},    // 2.25 -> 2.3
      {Dec(-15, 1), Dec(15, 1), Dec(-22, 1)},  // -2.25 -> -2.2
      {Dec(125, 2), Dec(2, 0), Dec(250, 2)},
      {Dec(15, 1), Dec(125, 2), Dec(20, 1)},  // 1.25 -> 1.3 first, 1.95 -> 2.0
  };
  for (const Row& r : products) {
    Decimal p = r.a;
    p.Mul(r.b);
    EXPECT_EQ(p, r.product) << r.a.val << " * " << r.b.val;
  }

  // Div, unlike Mul, uses the divisor at its own scale: 1.0 / 0.25 gives 4.0, whereas rounding
  // 0.25 to one decimal first would give 0.3. For 0.05 / 2 the exact 0.025 rounds half up to 0.03,
  // while -0.025 rounds to -0.02.
  Row quotients[] = {
      {Dec(100, 2), Dec(3, 0), Dec(33, 2)},   {Dec(200, 2), Dec(3, 0), Dec(67, 2)},
      {Dec(-200, 2), Dec(3, 0), Dec(-67, 2)}, {Dec(10, 1), Dec(25, 2), Dec(40, 1)},
      {Dec(5, 2), Dec(2, 0), Dec(3, 2)},      {Dec(-5, 2), Dec(2, 0), Dec(-2, 2)},
      {Dec(5, 2), Dec(-2, 0), Dec(-2, 2)},    {Dec(1, 0), Dec(1, 6), Dec(1000000, 0)},
  };
  for (const Row& r : quotients) {
    Decimal q = r.a;
    q.Div(r.b);
    EXPECT_EQ(q, r.product) << r.a.val << " / " << r.b.val;
  }

  // The argument is rounded to the receiver's scale before comparing: 1.004 becomes 1.00 and
  // counts as equal, while 1.005 becomes 1.01.
  EXPECT_EQ(Dec(100, 2).Compare(Dec(1004, 3)), 0);
  EXPECT_EQ(Dec(100, 2).Compare(Dec(1005, 3)), -1);
  EXPECT_EQ(Dec(100, 2).Compare(Dec(-1, 0)), 1);
  EXPECT_EQ(Dec(int64Max, 0).Compare(Dec(int64Min, 0)), 1);  // no overflow

  EXPECT_EQ(TrapCode([] { Dec(1, 0).Div(Dec(0, 2)); }), 20);
  EXPECT_EQ(TrapCode([] { Dec(int64Max, 0).Add(Dec(1, 0)); }), 60);
  // Add overflow and Mul overflow trap with different codes, 60 and 61.
  EXPECT_EQ(TrapCode([] { Dec(int64Max, 0).Mul(Dec(2, 0)); }), 61);
}

TEST(RuduzedoMath, RealConversions) {
  EXPECT_DOUBLE_EQ(Dec(1250, 2).Real(), 12.5);
  Decimal d;
  ASSERT_TRUE(d.RealSet(0.125, 2));
  // 0.125 is exact in binary, so this is a true tie: it rounds up to 0.13, and -0.125 rounds to
  // -0.12.
  EXPECT_EQ(d, Dec(13, 2));
  ASSERT_TRUE(d.RealSet(-0.125, 2));
  EXPECT_EQ(d, Dec(-12, 2));
  EXPECT_FALSE(d.RealSet(1e300, 0));
  EXPECT_FALSE(d.RealSet(std::nan(""), 0));
  // Too large, NaN, and just beyond the int64 range each return false without writing.
  EXPECT_FALSE(d.RealSet(9.3e18, 0));
  EXPECT_EQ(d, Dec(-12, 2));  // untouched by the failures
  EXPECT_EQ(TrapCode([&] { d.RealSet(1.0, 7); }), 20);
}

TEST(RuduzedoMath, DecimalTextOut) {
  struct Row {
    Decimal d;
    std::u16string text;
  } rows[] = {
      {Dec(1250, 2), u"12.50"},
      {Dec(5, 2), u"0.05"},
      {Dec(-5, 2), u"-0.05"},
      {Dec(0, 2), u"0.00"},
      {Dec(7, 0), u"7"},
      {Dec(-123456, 6), u"-0.123456"},
      {Dec(int64Min, 0), u"-9223372036854775808"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.d.StrGet(), r.text);
    // StrLen is one more than the number of characters StrGet produces.
    EXPECT_EQ(r.d.StrLen(), static_cast<int32_t>(r.text.size()) + 1);
  }
}

TEST_F(RuduzedoMathLog, DecimalTextIn) {
  struct Row {
    std::u16string text;
    bool valid;
    // StrValid and StrSet must agree on every row, and a failed StrSet leaves the value untouched.
    Decimal out;  // the decimal's value after StrSet; Dec(99, 1) = untouched
  } rows[] = {
      {u"12.50", true, Dec(1250, 2)},
      {u"+1,5", true, Dec(15, 1)},
      {u"-0.05", true, Dec(-5, 2)},
      {u"007", true, Dec(7, 0)},
      {u"-9223372036854775808", true, Dec(int64Min, 0)},
      // More than six decimals: rounded to six as Rescale would round the exact value.
      {u"2.0000005", true, Dec(2000001, 6)},
      {u"-2.0000005", true, Dec(-2000000, 6)},
      {u"-2.00000051", true, Dec(-2000001, 6)},
      {u"2.00000049999", true, Dec(2000000, 6)},
      {u"0.99999995", true, Dec(1000000, 6)},
      {u"0.000000499999999999999999999999", true, Dec(0, 6)},
      {u"", false, Dec(99, 1)},
      {u"+", false, Dec(99, 1)},
      {u"1.", false, Dec(99, 1)},
      {u".5", false, Dec(99, 1)},
      {u"1.2.3", false, Dec(99, 1)},
      {u"1 ", false, Dec(99, 1)},
      {u"1e3", false, Dec(99, 1)},
      {u"--1", false, Dec(99, 1)},
      {u"1,000.5", false, Dec(99, 1)},
  };
  for (const Row& r : rows) {
    Decimal d = Dec(99, 1);
    EXPECT_EQ(Decimal::StrValid(r.text), r.valid) << Narrow(r.text);
    EXPECT_EQ(d.StrSet(r.text), r.valid) << Narrow(r.text);
    EXPECT_EQ(d, r.out) << Narrow(r.text);
  }

  // Both texts are well formed but beyond int64 at scale 0 or 6, so StrValid accepts them while
  // StrSet fails and logs an error.
  for (std::u16string big : {u"9223372036854775808", u"9999999999999.999999"}) {
    Decimal d = Dec(99, 1);
    EXPECT_TRUE(Decimal::StrValid(big));
    EXPECT_FALSE(d.StrSet(big));
    EXPECT_EQ(d, Dec(99, 1));
    EXPECT_TRUE(LastLogged(u"RuduzedoMath.StrSet " + big + u" failed.")) << Narrow(big);
  }
}

TEST(RuduzedoMath, StrSetScaleRoundsOnceFromTheWrittenDigits) {
  struct Row {
    std::u16string text;
    int32_t scale;
    Decimal out;
  } rows[] = {
      {u"2.005", 2, Dec(201, 2)}, {u"-2.005", 2, Dec(-200, 2)}, {u"12.345", 2, Dec(1235, 2)},
      {u"1.5", 2, Dec(150, 2)},   {u"7", 2, Dec(700, 2)},       {u"2.0049999", 2, Dec(200, 2)},
  };
  for (const Row& r : rows) {
    Decimal d;
    EXPECT_TRUE(d.StrSetScale(r.text, r.scale)) << Narrow(r.text);
    EXPECT_EQ(d, r.out) << Narrow(r.text);
  }
  // Reading at six decimals first and rescaling afterwards would round twice.
  Decimal twice;
  // 2.0049999 read at six decimals becomes 2.005000, and rescaling that tie to two decimals gives
  // 2.01. StrSetScale gives 2.00 instead.
  ASSERT_TRUE(twice.StrSet(u"2.0049999"));
  twice.Rescale(2);
  EXPECT_EQ(twice, Dec(201, 2));

  Decimal d = Dec(1, 0);
  // At scale 3, val would be 92233720368547758070, beyond int64Max; at scale 2 it is exactly
  // int64Max.
  EXPECT_FALSE(d.StrSetScale(u"92233720368547758.07", 3));  // fits at 2, not at 3
  EXPECT_FALSE(d.StrSetScale(u"x", 2));
  EXPECT_EQ(d, Dec(1, 0));
  EXPECT_TRUE(d.StrSetScale(u"92233720368547758.07", 2));
  EXPECT_EQ(d, Dec(int64Max, 2));
}

TEST(RuduzedoMath, CurrencySeparatorsByLanguage) {
  struct Row {
    std::u16string languages;
    char16_t tSep, dSep;
  } rows[] = {
      {u"de-DE,de;q=0.9", u'.', u','},
      {u"en-gb", u'.', u','},
      {u"en-GB", u',', u'.'},
      {u"en-US", u',', u'.'},
      {u"en", u',', u'.'},
      {u"fr", u' ', u'.'},
      {u"", u' ', u'.'},
  };
  for (const Row& r : rows) {
    char16_t t = 0, d = 0;
    // The separators follow the language fit, which is case-sensitive, so "en-gb" and "en-GB" get
    // opposite pairs. Without any fit ("fr", empty) the result is a blank and a point.
    RuduzedoMath::CurSep(r.languages, t, d);
    EXPECT_EQ(t, r.tSep) << Narrow(r.languages);
    EXPECT_EQ(d, r.dSep) << Narrow(r.languages);
  }
}

TEST(RuduzedoMath, CurrencyTextOut) {
  struct Row {
    int64_t val;
    int32_t scale;
    std::u16string text;
  } rows[] = {
      {123456789, 2, u"1.234.567,89"},
      {5, 2, u"0,05"},
      {-100000, 0, u"-100.000"},
      {0, 2, u"0,00"},
      {123, 0, u"123"},
      {1234, 0, u"1.234"},
      {-123456, 3, u"-123,456"},
      {int64Min, 2, u"-92.233.720.368.547.758,08"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RuduzedoMath::CurToStr(r.val, r.scale, u'.', u','), r.text);
    // Groups of three digits are counted from the decimal separator leftwards, and int64Min
    // formats without overflow.
    EXPECT_EQ(RuduzedoMath::CurStrLen(r.val, r.scale), static_cast<int32_t>(r.text.size()) + 1);
  }
  EXPECT_EQ(RuduzedoMath::CurToStr(123456789, 2, u',', u'.'), u"1,234,567.89");
  EXPECT_EQ(TrapCode([] { RuduzedoMath::CurToStr(1, -1, u'.', u','); }), 20);
  // A negative scale traps with code 20 and a zero thousands separator with code 21.
  EXPECT_EQ(TrapCode([] { RuduzedoMath::CurToStr(1, 2, 0, u','); }), 21);
}

TEST_F(RuduzedoMathLog, CurrencyTextIn) {
  struct Row {
    std::u16string text;
    bool valid;
    int64_t val;
    // After the first group, every group must have exactly three digits, and a decimal separator
    // needs at least one digit after it. The scale equals the number of decimals, which may exceed
    // Decimal's six ("0,123456789" gives scale 9).
    int32_t scale;
  } rows[] = {
      {u"1.234,5", true, 12345, 1},
      {u"1234,56", true, 123456, 2},
      {u"-1.234.567,89", true, -123456789, 2},
      {u"+12", true, 12, 0},
      {u"1.234", true, 1234, 0},
      {u"0,123456789", true, 123456789, 9},
      {u"12.34", false, 0, 0},
      {u"1234.567", false, 0, 0},
      {u"1.2345", false, 0, 0},
      {u"1.234.56", false, 0, 0},
      {u",5", false, 0, 0},
      {u"1,", false, 0, 0},
      {u"1.234,", false, 0, 0},
      {u"1,5,5", false, 0, 0},
      {u" 1", false, 0, 0},
      {u"", false, 0, 0},
      {u"-", false, 0, 0},
      {u".123", false, 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RuduzedoMath::CurValid(r.text, u'.', u','), r.valid) << Narrow(r.text);
    int64_t val = -7;
    int32_t scale = -7;
    EXPECT_EQ(RuduzedoMath::Cur(r.text, u'.', u',', val, scale), r.valid) << Narrow(r.text);
    EXPECT_EQ(val, r.valid ? r.val : -7) << Narrow(r.text);
    // A rejected text leaves both outputs at -7.
    EXPECT_EQ(scale, r.valid ? r.scale : -7) << Narrow(r.text);
  }

  int64_t val = 0;
  int32_t scale = 0;
  EXPECT_TRUE(RuduzedoMath::Cur(u"1,234,567.89", u',', u'.', val, scale));
  EXPECT_EQ(val, 123456789);
  EXPECT_TRUE(RuduzedoMath::Cur(u"1 234.5", u' ', u'.', val, scale));
  EXPECT_EQ(val, 12345);
  EXPECT_EQ(scale, 1);

  EXPECT_TRUE(RuduzedoMath::Cur(u"-9.223.372.036.854.775.808", u'.', u',', val, scale));
  EXPECT_EQ(val, int64Min);
  const std::u16string big = u"9.223.372.036.854.775.808";
  EXPECT_TRUE(RuduzedoMath::CurValid(big, u'.', u','));
  EXPECT_FALSE(RuduzedoMath::Cur(big, u'.', u',', val, scale));
  // The text is well formed but overflows int64, so Cur fails and val keeps the value from the
  // previous call.
  EXPECT_EQ(val, int64Min);
  EXPECT_TRUE(LastLogged(u"RuduzedoMath.Cur " + big + u" failed."));
}

TEST(RuduzedoMath, ParkMillerGenerator) {
  RuduzedoMath::Random r;
  r.Set(42);
  r.SetDefault();
  EXPECT_EQ(r.Int(), 985103019);
  // Each Int stores its result as the new seed, so the value returned equals seed afterwards.
  EXPECT_EQ(r.seed, 985103019);

  // The published check of the minimal standard: from seed 1 the 10000th value.
  r.Set(1);
  EXPECT_EQ(r.Int(), 16807);
  EXPECT_EQ(r.Int(), 282475249);
  for (int i = 3; i < 10000; ++i) r.Int();
  EXPECT_EQ(r.Int(), 1043618065);

  for (int i = 0; i < 1000; ++i) {
    double x = r.Real();
    // Real stays strictly between 0 and 1 on every draw.
    ASSERT_GT(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
  EXPECT_EQ(TrapCode([&] { r.Set(0); }), 20);
  // A seed must lie in 1 to modulus-1: 0 traps with code 20 and modulus with code 21.
  EXPECT_EQ(TrapCode([&] { r.Set(RuduzedoMath::Random::modulus); }), 21);
}

}  // namespace
