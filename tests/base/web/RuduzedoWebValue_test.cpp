/*
 * Tests how each web value kind (Integer, Real, Amount, Date, Time, Bool, Text) reads typed text
 * in English or German, writes values back, refuses input with a localized message, sizes its
 * field and judges a value against hard and soft bounds. The Values fixture runs
 * RuduzedoWebElements::Init before each test, so M and Words can fetch the message set for a
 * language string. Two table drivers carry most checks. RoundTrip parses, compares, formats and
 * parses again. Typing checks the refusal text first and then the parsed value. Language strings
 * may be single codes or weighted lists such as "fr, de;q=0.5".
 */
#include "base/web/RuduzedoWebValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebValueAmount.h"
#include "base/web/RuduzedoWebValueBool.h"
#include "base/web/RuduzedoWebValueDate.h"
#include "base/web/RuduzedoWebValueInteger.h"
#include "base/web/RuduzedoWebValueReal.h"
#include "base/web/RuduzedoWebValueText.h"
#include "base/web/RuduzedoWebValueTime.h"

namespace V = RuduzedoWebValue;
using RuduzedoWebElements::cError;
using RuduzedoWebElements::cOk;
using RuduzedoWebElements::cWarn;

namespace {

// Converts to UTF-8 so results compare against narrow literals and failures print readably.
std::string U8(std::u16string_view s) { return RuduzedoStrings::ToUtf8(s); }

// Every test runs Init before it first calls MessagesGet through M or Words.
class Values : public ::testing::Test {
 protected:
  void SetUp() override { RuduzedoWebElements::Init(); }
  // The returned message set is what Rejection and Tooltip take to word their refusals in that
  // language.
  static const RuduzedoWebElements::Messages& M(std::u16string_view languages) {
    return RuduzedoWebElements::MessagesGet(languages);
  }
  // Packs the at-least, at-most and usual words in the order V::Range takes them. That is how a
  // verdict reads "Too small: please enter at least 1" or "usually >= 2" in the chosen language.
  static V::RangeWords Words(std::u16string_view languages) {
    const RuduzedoWebElements::Messages& m = M(languages);
    return {m.atLeast.Str(), m.atMost.Str(), m.usual.Str()};
  }
};

// A text in one language: what it parses to (nullopt: not a value), and how the value
// is written again (empty: as typed).
template <class T>
struct Row {
  // text is typed input; languages is the string handed to both Parse and Format.
  std::u16string text, languages;
  // nullopt marks text that must not parse at all.
  std::optional<T> value;
  // Expected Format output; empty means the text itself must come back, so "+42" needs "42" here
  // but "-17" needs nothing.
  std::u16string again;
};

// Every row parses as the table says and every value reads back from its own text.
template <class K>
void RoundTrip(const K& k, const std::vector<Row<typename K::Value>>& rows) {
  for (const auto& r : rows) {
    // Labels failures with the row, e.g. "1234,5 [de]".
    SCOPED_TRACE(U8(r.text) + " [" + U8(r.languages) + "]");
    const auto v = k.Parse(r.text, r.languages);
    // ASSERT returns from RoundTrip on a mismatch, so the remaining rows are skipped rather than
    // an empty optional being dereferenced below.
    ASSERT_EQ(v.has_value(), r.value.has_value());
    if (!v) continue;
    // Equality goes through the kind's own comparison; zero means the same value.
    EXPECT_EQ(V::CompareOf<K>(*v, *r.value), 0);
    const std::u16string shown = k.Format(*v, r.languages);
    EXPECT_EQ(U8(shown), U8(r.again.empty() ? r.text : r.again));
    // Parsing the formatted text must give the value again, so Format never writes what Parse
    // refuses: "1234,50" in German reads back as 1234.5.
    const auto back = k.Parse(shown, r.languages);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(V::CompareOf<K>(*back, *v), 0);
  }
}

TEST_F(Values, IntegerRoundTripAndBadInput) {
  // Leading plus and zeros vanish on formatting, both 32-bit limits are taken, and one past
  // INT32_MAX is refused like letters, decimals, empty text or a lone minus.
  RoundTrip(V::Integer{}, {
                              {u"0", u"en", 0, u""},
                              {u"-17", u"de", -17, u""},
                              {u"+42", u"en", 42, u"42"},
                              {u"0000000000012", u"de", 12, u"12"},
                              {u"2147483647", u"en", std::numeric_limits<int32_t>::max(), u""},
                              {u"-2147483648", u"de", std::numeric_limits<int32_t>::min(), u""},
                              {u"2147483648", u"en", std::nullopt, u""},
                              {u"99999999999", u"en", std::nullopt, u""},
                              {u"12a", u"en", std::nullopt, u""},
                              {u"1.5", u"de", std::nullopt, u""},
                              {u"", u"en", std::nullopt, u""},
                              {u"-", u"en", std::nullopt, u""},
                          });
  // The refusal carries a localized example; a valid number such as "-12" gets an empty refusal.
  EXPECT_EQ(U8(V::Integer{}.Rejection(u"12a", u"en", M(u"en"))),
            "Please enter a whole number, e.g. 12");
  EXPECT_EQ(U8(V::Integer{}.Rejection(u"12a", u"de", M(u"de"))),
            "Bitte eine ganze Zahl eingeben, z. B. 12");
  EXPECT_EQ(V::Integer{}.Rejection(u"-12", u"de", M(u"de")), u"");
  // Grouped, with room for two decimals ("1,000.50") that are then refused with a message.
  EXPECT_EQ(V::Integer{}.Width(-5, 1000, u"en"), 8);
  EXPECT_EQ(V::Integer{true}.Width(0, 100, u"de"), 8);  // "100,00 %"
  // "-2,147,483,648" is 14 characters, plus ".00" for the decimal room makes 17.
  EXPECT_EQ(V::Integer{}.Width(std::numeric_limits<int32_t>::min(), 0, u"en"), 17);
}

TEST_F(Values, RealRoundTripInEnglishAndGerman) {
  // Real{2} writes two decimals, so "7" comes back as "7.00". German also takes a dot as the
  // decimal point when it cannot group digits, but writes a comma.
  RoundTrip(V::Real{2}, {
                            {u"1234.50", u"en", 1234.5, u""},
                            {u"1234,5", u"de", 1234.5, u"1234,50"},
                            {u"1234.5", u"de", 1234.5, u"1234,50"},
                            {u"-0.25", u"en-us", -0.25, u""},
                            {u"7", u"en", 7.0, u"7.00"},
                            {u"abc", u"en", std::nullopt, u""},
                            {u"1,2,3", u"de", std::nullopt, u""},
                        });
  // Only the fit among English and German decides the comma.
  EXPECT_EQ(U8(V::Real{1}.Format(3.25, u"fr, de;q=0.5")), "3,3");
  // With 3.25 giving "3,3" above, a half rounds up here too: 3.5 at zero decimals gives "4".
  EXPECT_EQ(U8(V::Real{0}.Format(3.5, u"en")), "4");
  // Negative decimals write no fraction at all: 2.0 shows as "2".
  EXPECT_EQ(U8(V::Real{-3}.Format(2.0, u"en")), "2");
  // The example follows the language's decimal mark: "4,5" in German, "4.5" in English.
  EXPECT_EQ(U8(V::Real{}.Rejection(u"x", u"de", M(u"de"))), "Bitte eine Zahl eingeben, z. B. 4,5");
  EXPECT_EQ(U8(V::Real{}.Rejection(u"x", u"en", M(u"en"))), "Please enter a number, e.g. 4.5");
}

TEST_F(Values, AmountRoundTripInEnglishAndGerman) {
  // Amounts are whole hundredths: "1,234" in English is 123400 and "-0,05" is -5. Whole amounts
  // are written without decimals ("1.234"), others with two ("1.234,50"). "0.005" rounds to 1
  // hundredth, shown as "0.01", and "1,005" in English is a grouped 1005. Twenty nines are
  // refused.
  RoundTrip(V::Amount{}, {
                             {u"1,234", u"en", 123400, u""},
                             {u"1.234", u"de", 123400, u""},
                             {u"1234", u"de", 123400, u"1.234"},
                             {u"1.234,56", u"de", 123456, u""},
                             {u"1,234.56", u"en", 123456, u""},
                             {u"-0,05", u"de", -5, u""},
                             {u"1234,5", u"de", 123450, u"1.234,50"},
                             {u"1,005", u"en", 100500, u"1,005"},
                             {u"0.005", u"en", 1, u"0.01"},
                             {u"12a", u"de", std::nullopt, u""},
                             {u"1.23.4", u"de", std::nullopt, u""},
                             {u"99999999999999999999", u"en", std::nullopt, u""},
                         });
  // With true as the first argument, whole amounts also get two decimals: 500 becomes "5.00".
  RoundTrip(V::Amount{true}, {{u"1.234,00", u"de", 123400, u""}, {u"5", u"en", 500, u"5.00"}});
  // Typed with three decimals: a value, but the field rejects it.
  EXPECT_EQ(U8(V::Amount{}.Rejection(u"1234,567", u"de", M(u"de"))),
            "Bitte einen Betrag eingeben, z. B. 42.000 oder 42.000,50");
  // The default field's example is 42,000, written in the language's own grouping.
  EXPECT_EQ(U8(V::Amount{}.Rejection(u"x", u"en", M(u"en"))),
            "Please enter an amount, e.g. 42,000 or 42,000.50");
}

// A number typed as people type it: the value the field takes, or its refusal.
template <class K>
struct Typed {
  // The input as a person would type it, unit signs and blanks included.
  std::u16string text;
  // A view is enough: every row's language comes from a literal that outlives the table.
  std::u16string_view languages;
  // Expected value in the kind's own units, hundredths for Amount; nullopt means refused.
  std::optional<typename K::Value> value;
  std::string refusal;  // when there is no value
};

// Unlike RoundTrip, Typing checks the refusal text first and never formats. The refusal must be
// empty exactly when a value is expected.
template <class K>
void Typing(const K& k, const std::vector<Typed<K>>& rows) {
  for (const Typed<K>& r : rows) {
    SCOPED_TRACE(U8(r.text) + " [" + U8(r.languages) + "]");
    // The message set matches the row's own language, so German rows get German refusals.
    const std::u16string why =
        k.Rejection(r.text, r.languages, RuduzedoWebElements::MessagesGet(r.languages));
    EXPECT_EQ(U8(why), r.value ? "" : r.refusal);
    if (!r.value) continue;
    const auto v = k.Parse(r.text, r.languages);
    ASSERT_TRUE(v.has_value());
    // Prints the parsed value when it differs.
    EXPECT_EQ(V::CompareOf<K>(*v, *r.value), 0) << *v;
  }
}

// An amount field whose usual values lie between 0 and 120.000 (a salary).
TEST_F(Values, AmountsAsPeopleTypeThem) {
  const std::string wanted = "Bitte einen Betrag eingeben, z. B. 42.000 oder 42.000,50";
  const std::string range = "Zahl au\u00dferhalb des zul\u00e4ssigen Bereichs";
  // The bounds are in hundredths: 12'000'000 is 120.000. A euro sign is taken once, before or
  // after, with or without a blank. A value above the usual range, such as 780.000, still parses.
  // Two signs, a dollar, three decimals or a dot not followed by three digits are refused.
  // Overflowing digits, even 100000 nines, get the range message.
  Typing(V::Amount{false, 0, 12'000'000},
         {
             {u"780.000 \u20ac", u"de", 78'000'000, ""},
             {u"780000", u"de", 78'000'000, ""},
             {u"\u20ac 780.000", u"de", 78'000'000, ""},
             {u"780.000\u20ac", u"de", 78'000'000, ""},
             {u"\u20ac780000,00", u"de", 78'000'000, ""},
             {u"3,5", u"de", 350, ""},
             {u",5", u"de", 50, ""},
             {u"42.000,50 \u20ac", u"de", 4'200'050, ""},
             {u"-12,5 \u20ac", u"de", -1'250, ""},
             // A dot followed by three digits groups them; any other dot is refused.
             {u"1.234", u"de", 123'400, ""},
             {u"3.5", u"de", std::nullopt, wanted},
             {u"1.23.4", u"de", std::nullopt, wanted},
             {u"12,345 \u20ac", u"de", std::nullopt, wanted},
             {u"\u20ac\u20ac 5", u"de", std::nullopt, wanted},
             {u"5 \u20ac \u20ac", u"de", std::nullopt, wanted},
             {u"5 $", u"de", std::nullopt, wanted},
             {u"abc", u"de", std::nullopt, wanted},
             {u"99999999999999999999999 \u20ac", u"de", std::nullopt, range},
             {std::u16string(100000, u'9'), u"de", std::nullopt, range},
             {u"780,000 \u20ac", u"en", 78'000'000, ""},
             {u"3.5", u"en", 350, ""},
             {u"3,5", u"en", std::nullopt, "Please enter an amount, e.g. 42,000 or 42,000.50"},
         });
  // The example comes from the field's own values: here 1 to 10 per minute.
  EXPECT_EQ(U8(V::Amount{false, 100, 1000}.Rejection(u"x", u"de", M(u"de"))),
            "Bitte einen Betrag eingeben, z. B. 5 oder 5,50");
}

// An integer percent field from 0 to 100, and one without percent.
TEST_F(Values, IntegersAsPeopleTypeThem) {
  // The default example when the typed text offers none that fits.
  const std::string twelve = "Bitte eine ganze Zahl eingeben, z. B. 12";
  // A percent sign is taken once, before or after. "1.000" groups to 1000 even above the field's
  // maximum. A typed decimal gets its whole part as the example when that part lies in 0 to 100:
  // "7,5" suggests 7, but "250,5" falls back to 12.
  Typing(V::Integer{true, 0, 100},
         {
             {u"20", u"de", 20, ""},
             {u"20 %", u"de", 20, ""},
             {u"20%", u"de", 20, ""},
             {u"% 20", u"de", 20, ""},
             {u"-3 %", u"de", -3, ""},
             {u"1.000", u"de", 1000, ""},
             {u"1,000", u"en", 1000, ""},
             {u"12,5", u"de", std::nullopt, twelve},
             {u"12,5 %", u"de", std::nullopt, twelve},
             {u"12.5", u"de", std::nullopt, twelve},
             {u"12.5 %", u"en", std::nullopt, "Please enter a whole number, e.g. 12"},
             {u"7,5", u"de", std::nullopt, "Bitte eine ganze Zahl eingeben, z. B. 7"},
             {u"250,5", u"de", std::nullopt, twelve},  // 250 is no value of the field
             {u"20 \u20ac", u"de", std::nullopt, twelve},
             {u"20 %%", u"de", std::nullopt, twelve},
             {u"99999999999 %", u"de", std::nullopt,
              "Zahl au\u00dferhalb des zul\u00e4ssigen Bereichs"},
         });
  // Without the percent flag, "%" is refused; "2,5" suggests 2, which lies within 1 to 20.
  Typing(V::Integer{false, 1, 20},
         {
             {u"20 %", u"de", std::nullopt, "Bitte eine ganze Zahl eingeben, z. B. 12"},
             {u"2,5", u"de", std::nullopt, "Bitte eine ganze Zahl eingeben, z. B. 2"},
         });
  // 12 lies outside 200 to 365, so the example is taken from within the field's range instead.
  EXPECT_EQ(U8(V::Integer{false, 200, 365}.Rejection(u"x", u"de", M(u"de"))),
            "Bitte eine ganze Zahl eingeben, z. B. 280");
}

// A real percent field from 0 to 20 (an interest rate).
TEST_F(Values, RealsAsPeopleTypeThem) {
  const std::string wanted = "Bitte eine Zahl eingeben, z. B. 4,5";
  // A percent field from 0 to 20 with two decimals. German "4.5" reads as 4.5 because the dot
  // cannot group, while "1.234" groups. A dot before a comma that cannot group, as in "1.5,5", is
  // refused. English likewise reads "4,5" as 4.5.
  Typing(V::Real{2, true, 0, 20},
         {
             {u"4,5 %", u"de", 4.5, ""},
             {u"4,5%", u"de", 4.5, ""},
             {u"4,5", u"de", 4.5, ""},
             {u"0 %", u"de", 0.0, ""},
             {u",5", u"de", 0.5, ""},
             {u"-0,25", u"de", -0.25, ""},
             // A single dot that cannot group digits is the decimal point people meant.
             {u"4.5", u"de", 4.5, ""},
             {u"4.25 %", u"de", 4.25, ""},
             // A dot followed by exactly three digits groups them.
             {u"1.234", u"de", 1234.0, ""},
             {u"1.234,5", u"de", 1234.5, ""},
             {u"1.2.3", u"de", std::nullopt, wanted},
             {u"1.5,5", u"de", std::nullopt, wanted},
             {u"4,5 \u20ac", u"de", std::nullopt, wanted},
             {u"4,5 % %", u"de", std::nullopt, wanted},
             {u"4.5 %", u"en", 4.5, ""},
             {u"4,5", u"en", 4.5, ""},
             {u"1,234.5", u"en", 1234.5, ""},
             {u"x", u"en", std::nullopt, "Please enter a number, e.g. 4.5"},
         });
  // A field without the percent flag refuses a percent sign even for a value within its range.
  Typing(V::Real{2, false, 0, 168}, {{u"30 %", u"de", std::nullopt, wanted}});
  // 4,5 lies outside 100 to 200, so the example comes from within the range.
  EXPECT_EQ(U8(V::Real{2, false, 100, 200}.Rejection(u"x", u"de", M(u"de"))),
            "Bitte eine Zahl eingeben, z. B. 150");
}

TEST_F(Values, AmountHelpersAreTheOnePlaceMoneyBecomesText) {
  // v counts units of ten to the minus scale: 1234 at scale 1 is 123.4. Fixed groups thousands and
  // Plain does not.
  struct Case {
    int64_t v;
    int scale;
    const char* fixedDe;
    const char* plainDe;
    const char* fixedEn;
  };
  const Case cases[] = {
      {123456789, 2, "1.234.567,89", "1234567,89", "1,234,567.89"},
      {-5, 2, "-0,05", "-0,05", "-0.05"},
      {0, 2, "0,00", "0,00", "0.00"},
      {1234, 1, "123,4", "123,4", "123.4"},
      {-1234567, 0, "-1.234.567", "-1234567", "-1,234,567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(U8(V::Amount::Fixed(c.v, c.scale, u"de")), c.fixedDe);
    EXPECT_EQ(U8(V::Amount::Plain(c.v, c.scale, u"de")), c.plainDe);
    EXPECT_EQ(U8(V::Amount::Fixed(c.v, c.scale, u"en")), c.fixedEn);
  }
  // Whole units round down, also below zero.
  EXPECT_EQ(V::Amount::WholeUnits(199), 1);
  EXPECT_EQ(V::Amount::WholeUnits(-1), -1);
  EXPECT_EQ(V::Amount::WholeUnits(-100), -1);
  // Whole writes the floored units grouped: -1.50 becomes "-2", and 1234567.99 becomes
  // "1.234.567".
  EXPECT_EQ(U8(V::Amount::Whole(-150, u"de")), "-2");
  EXPECT_EQ(U8(V::Amount::Whole(123456799, u"de")), "1.234.567");
  // Localized only swaps the decimal mark for the language.
  EXPECT_EQ(U8(V::Amount::Localized(u"3.14", u"de")), "3,14");
  EXPECT_EQ(U8(V::Amount::Localized(u"3.14", u"en")), "3.14");
  // The widest value, 1234567.89, is written "1.234.567,89 €", 14 characters.
  EXPECT_EQ(V::Amount{}.Width(-100, 123456789, u"de"), 14);  // "1.234.567,89 €"
}

TEST_F(Values, DateRoundTripInEnglishAndGerman) {
  // A leap day, so the day check must know 2024 has a 29 February.
  const RuduzedoDates::Date d{2024, 2, 29};
  const std::u16string en = V::Date{}.Format(d, u"en");
  const std::u16string de = V::Date{}.Format(d, u"de");
  // Both languages must differ for the rows below to test both formats.
  EXPECT_NE(en, de);
  // "29.2.24" takes the two-digit year as 2024 and comes back in full form; 30 February is
  // refused.
  RoundTrip(V::Date{}, {
                           {en, u"en", d, u""},
                           {de, u"de", d, u""},
                           {u"29.2.24", u"de", d, de},
                           {u"30.02.2024", u"de", std::nullopt, u""},
                           {u"yesterday", u"en", std::nullopt, u""},
                       });
  // A default Date formats as empty, and Limit gives no bound for it.
  EXPECT_EQ(V::Date{}.Format(RuduzedoDates::Date{}, u"de"), u"");
  EXPECT_FALSE(V::Date::Limit(RuduzedoDates::Date{}).has_value());
  EXPECT_TRUE(V::Date::Limit(d).has_value());
  const std::u16string why = V::Date{}.Rejection(u"30.02.2024", u"de", M(u"de"));
  // The refusal names the language's date format as given by StrFormat.
  EXPECT_EQ(U8(why), "Datum; Format: " + U8(RuduzedoDates::Date::StrFormat(u"de")));
}

TEST_F(Values, TimeRoundTripAndSeconds) {
  // With seconds shown, "8:30" gets a leading zero and ":00" added. An hour of 25 and "8h30" are
  // refused.
  RoundTrip(V::Time{true}, {
                               {u"08:30:15", u"en", RuduzedoDates::Time{8, 30, 15}, u""},
                               {u"8:30", u"de", RuduzedoDates::Time{8, 30, 0}, u"08:30:00"},
                               {u"25:00", u"en", std::nullopt, u""},
                               {u"8h30", u"de", std::nullopt, u""},
                           });
  RoundTrip(V::Time{false}, {{u"23:59", u"de", RuduzedoDates::Time{23, 59, 0}, u""}});
  // A field hiding seconds drops them on formatting: 08:30:15 shows as "08:30".
  EXPECT_EQ(U8(V::Time{}.Format({8, 30, 15}, u"en")), "08:30");
  // A bound with seconds keeps them where the field hides seconds.
  EXPECT_EQ(U8(V::Time{}.Bound({8, 30, 15}, u"en")), "08:30:15");
  EXPECT_EQ(U8(V::Time{}.Bound({8, 30, 0}, u"en")), "08:30");
  // The refusal names the kind and its format, seconds optional.
  EXPECT_EQ(U8(V::Time{}.Rejection(u"x", u"en", M(u"en"))), "time; Format: HH:MM[:SS]");
  EXPECT_EQ(U8(V::Time{true}.Tooltip(u"de", M(u"de"))), "Uhrzeit HH:MM:SS");
}

TEST_F(Values, BoolAndText) {
  // True writes "1" and false writes empty. "1" and "true" read as true; "0" and empty read as
  // false.
  EXPECT_EQ(V::Bool{}.Format(true, u""), u"1");
  EXPECT_EQ(V::Bool{}.Format(false, u""), u"");
  EXPECT_EQ(V::Bool{}.Parse(u"1", u""), true);
  EXPECT_EQ(V::Bool{}.Parse(u"true", u""), true);
  EXPECT_EQ(V::Bool{}.Parse(u"0", u""), false);
  EXPECT_EQ(V::Bool{}.Parse(u"", u""), false);
  // The generic helpers give Bool no refusal and no tooltip, whatever is typed.
  EXPECT_EQ(V::RejectionOf(V::Bool{}, u"anything", u"de", M(u"de")), u"");
  EXPECT_EQ(V::TooltipOf(V::Bool{}, u"de", M(u"de")), u"");
  EXPECT_LT(V::CompareOf<V::Bool>(false, true), 0);
  // Text keeps surrounding blanks and markup characters as typed.
  EXPECT_EQ(V::Text{}.Parse(u" a & b ", u"de"), u" a & b ");
  // A capacity of 10 takes exactly 10 characters; 13 gives "3 exceeding".
  EXPECT_EQ(V::Text{10}.Rejection(u"0123456789", u"en", M(u"en")), u"");
  EXPECT_EQ(U8(V::Text{10}.Rejection(u"0123456789abc", u"en", M(u"en"))),
            "3 exceeding character(s)");
  EXPECT_EQ(U8(V::Text{10}.Rejection(u"0123456789abc", u"de", M(u"de"))), "3 Buchstabe(n) zuviel");
  // Without a capacity, 5000 characters are taken.
  EXPECT_EQ(V::Text{}.Rejection(std::u16string(5000, u'x'), u"en", M(u"en")), u"");
  EXPECT_LT(V::CompareOf<V::Text>(u"a", u"b"), 0);
  EXPECT_GT(V::CompareOf<V::Text>(u"b", u"a"), 0);
  EXPECT_EQ(V::CompareOf<V::Text>(u"a", u"a"), 0);
}

// The range rule: the first violated bound in the order min, max, soft min, soft max.
TEST_F(Values, RangeOrderCodesAndMessages) {
  struct Case {
    int32_t v;
    std::optional<int32_t> min, max, softMin, softMax;
    // Expected verdict code, with the English and German messages below it.
    int code;
    const char* en;
    const char* de;
  };
  // Hard bounds are errors and soft bounds are warnings. A value breaking both a hard and a soft
  // minimum reports the hard one.
  const Case cases[] = {
      {5, 1, 10, 2, 8, cOk, "", ""},
      {0, 1, 10, 2, 8, cError, "Too small: please enter at least 1",
       "Zu klein: bitte mindestens 1 eingeben"},
      {11, 1, 10, 2, 8, cError, "Too large: please enter at most 10",
       "Zu gro\u00df: bitte h\u00f6chstens 10 eingeben"},
      {1, 1, 10, 2, 8, cWarn, "usually >= 2", "\u00fcblicherweise >= 2"},
      {9, 1, 10, 2, 8, cWarn, "usually <= 8", "\u00fcblicherweise <= 8"},
      {-3, std::nullopt, std::nullopt, 0, std::nullopt, cWarn, "usually >= 0",
       "\u00fcblicherweise >= 0"},
      {-3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, cOk, "", ""},
      // Below the hard minimum and the soft one: the hard bound speaks.
      {-100, -50, std::nullopt, 0, std::nullopt, cError, "Too small: please enter at least -50",
       "Zu klein: bitte mindestens -50 eingeben"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    for (std::u16string_view lang : {u"en", u"de"}) {
      // Range takes the kind so that bounds are written as that kind writes them.
      V::Verdict r =
          V::Range(V::Integer{}, c.v, c.min, c.max, c.softMin, c.softMax, lang, Words(lang));
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(U8(r.msg), lang == u"en" ? c.en : c.de);
    }
  }
  // Bounds are shown as the kind shows them.
  V::Verdict r = V::Range(V::Amount{}, int64_t{50}, int64_t{123450}, std::nullopt, std::nullopt,
                          std::nullopt, u"de", Words(u"de"));
  // 123450 hundredths is written the Amount way, "1.234,50".
  EXPECT_EQ(U8(r.msg), "Zu klein: bitte mindestens 1.234,50 eingeben");
  r = V::Range(V::Real{1}, 0.0, 0.5, std::nullopt, std::nullopt, std::nullopt, u"de", Words(u"de"));
  // Real{1} writes the bound with one decimal, "0,5".
  EXPECT_EQ(U8(r.msg), "Zu klein: bitte mindestens 0,5 eingeben");
}

TEST_F(Values, StripTakesBlanksTabsAndLineBreaks) {
  // Blanks, tabs, CR and LF go from both ends; inner blanks stay, and all-blank text becomes
  // empty.
  EXPECT_EQ(V::Strip(u" \t 12 \r\n"), u"12");
  EXPECT_EQ(V::Strip(u"a b"), u"a b");
  EXPECT_EQ(V::Strip(u"  "), u"");
}

// What no kind may take as a value, with the German message beside the field: a number
// its kind cannot hold is out of range (never 0), a text over its capacity or with a
// character that would not come back is refused, and nothing is refused for being
// beyond the Basic Multilingual Plane.
TEST_F(Values, RefusalsOfEveryKindInGerman) {
  const std::u16string range = u"Zahl au\u00dferhalb des zul\u00e4ssigen Bereichs";
  const std::u16string control = u"Steuerzeichen nicht erlaubt";
  // A "1" followed by 308 zeros is 10 to the 308, still a double. One more digit exceeds the
  // largest double and gets the range message, while exponent notation such as "1E309" is refused
  // as not a number.
  const std::u16string digits309 = u"1" + std::u16string(308, u'0');
  const auto real = [&](std::u16string_view t) { return V::Real{}.Rejection(t, u"de", M(u"de")); };
  const auto integer = [&](std::u16string_view t) {
    return V::Integer{}.Rejection(t, u"de", M(u"de"));
  };
  const auto amount = [&](std::u16string_view t) {
    return V::Amount{}.Rejection(t, u"de", M(u"de"));
  };
  const auto text = [&](std::u16string_view t) {
    // Capacity 127 counts UTF-16 units, so the emoji's surrogate pair counts twice: 126 x plus the
    // emoji is 128, one too many.
    return V::Text{127}.Rejection(t, u"de", M(u"de"));
  };
  // One character outside the Basic Multilingual Plane, two UTF-16 units.
  const std::u16string emoji = u"\U0001F600";
  struct Row {
    const char* what;
    std::u16string why, expected;
  } rows[] = {
      {"real of 309 digits", real(digits309 + u"0"), range},
      {"real of 309 digits with decimals", real(digits309 + u"0,08"), range},
      {"real 1E309", real(u"1E309"), u"Bitte eine Zahl eingeben, z. B. 4,5"},
      {"real of 308 digits", real(digits309), u""},
      {"real with 0X", real(std::u16string(u"5\0", 2)), u"Bitte eine Zahl eingeben, z. B. 4,5"},
      {"integer beyond 32 bits", integer(u"2147483648"), range},
      {"integer below 32 bits", integer(u"-2147483649"), range},
      {"integer with 0X", integer(std::u16string(u"5\0", 2)),
       u"Bitte eine ganze Zahl eingeben, z. B. 12"},
      {"amount beyond 64 bits", amount(u"999999999999999999999"), range},
      {"text of 127 units", text(std::u16string(127, u'x')), u""},
      {"text of 128 units", text(std::u16string(128, u'x')), u"1 Buchstabe(n) zuviel"},
      {"emoji counted in units", text(std::u16string(126, u'x') + emoji), u"1 Buchstabe(n) zuviel"},
      {"emoji kept", text(u"Praxis " + emoji), u""},
      {"umlauts, euro and markup", text(u"\u00c4rzte & <Co> \u20ac"), u""},
      {"0X", text(std::u16string(u"5\0", 2)), control},
      {"TAB", text(u"a\tb"), control},
      {"line break", text(u"a\r\nb"), control},
      {"DEL", text(u"a\u007fb"), control},
      {"C1 control", text(u"a\u0085b"), control},
      {"unpaired high surrogate", text(std::u16string{u'a', char16_t{0xD83D}}), control},
      {"unpaired low surrogate", text(std::u16string{char16_t{0xDE00}, u'a'}), control},
      {"U+FFFF", text(u"\uFFFF"), control},
  };
  for (const Row& r : rows) EXPECT_EQ(U8(r.why), U8(r.expected)) << r.what;
  // A text area may hold lines and tabs, but no other control character.
  const V::Text area{0, true};
  EXPECT_EQ(area.Rejection(u"a\tb\r\nc", u"de", M(u"de")), u"");
  EXPECT_EQ(area.Rejection(u"a\u0001", u"de", M(u"de")), control);
  // What a mandatory field takes for empty.
  EXPECT_TRUE(V::Blank(u" \t\u00a0\r\n"));
  EXPECT_FALSE(V::Blank(u" \u0001 "));
  EXPECT_FALSE(V::Blank(u" x "));
}

}  // namespace
