/*
 * Runs the form elements of RuduzedoWebElements the way a servlet does: Clear, QuerySet with
 * url-encoded data under an element name, Check against the accepted languages, then Write into a
 * test page. The Forms fixture raises the global log to info and attaches a probe for each test,
 * so tests can assert the exact lines elements log when they repair attributes; afterwards the
 * level is restored. Table-driven rows cover integers, reals, dates, times and currencies in
 * English and German and check the result code, the message and the value written back. Other
 * tests cover message records, maxlength, checkboxes, uploads, buttons, plain inputs, form frames,
 * labels, selections and text areas, and which contract violations trap with which code.
 */
#include "base/web/RuduzedoWebElementsForms.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects.h"
#include "tests/support/Page.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

using namespace RuduzedoWebElements;

namespace {

// Writes e into a fresh page for the given session and languages and returns the collected text.
std::string Written(Element& e, std::u16string_view idPrefix, std::u16string_view languages = u"",
                    int session = 0) {
  Page page(session, languages);
  e.Write(page.p, idPrefix);
  return page.Str();
}

// The value attribute of the first input element of `html`; nullopt when it has none.
std::optional<std::string> InputValue(const std::string& html) {
  // Looks only at the first <input; a value attribute found after that element's closing />
  // belongs to a later element and counts as none.
  std::size_t b = html.find("<input");
  if (b == std::string::npos) return std::nullopt;
  std::size_t e = html.find("/>", b);
  std::size_t v = html.find(" value=\"", b);
  if (v == std::string::npos || v > e) return std::nullopt;
  // Skips the eight characters of ` value="`.
  v += 8;
  return html.substr(v, html.find('"', v) - v);
}

// When ParseUrlEncoded yields null an empty tree is returned instead, because QuerySet traps on a
// null query.
RuduzedoTrees::TreePtr Query(std::u16string_view data) {
  auto q = RuduzedoWebHttp::ParseUrlEncoded(data);
  return q ? q : RuduzedoTrees::New();
}

// Collects what the global log receives.
struct LogProbe : RuduzedoLog::Observer {
  std::vector<std::string> lines;
  void Update(std::u16string_view prefix, std::u16string_view msg) override {
    lines.push_back(U8(prefix) + ": " + U8(msg));
  }
};

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    Init();
    RuduzedoLog::Init();
    // The old level is saved so TearDown can restore the global log for other tests.
    savedLevel_ = RuduzedoLog::log->level;
    RuduzedoLog::log->level = RuduzedoLog::info;
    // The probe stays registered only for the length of one test.
    RuduzedoLog::log->ObsAdd(probe);
  }
  void TearDown() override {
    RuduzedoLog::log->ObsRemove(probe);
    RuduzedoLog::log->level = savedLevel_;
  }
  std::shared_ptr<LogProbe> probe = std::make_shared<LogProbe>();

 private:
  int savedLevel_ = 0;
};

// One exchange as a servlet drives it: Clear, QuerySet, Check; then the next Write.
struct Outcome {
  // code is Check's result, msg the error label's text, and html the output of the Write that
  // follows.
  int code;
  std::string msg;
  std::string html;
};
Outcome Exchange(Input& in, std::u16string_view query, std::u16string_view languages) {
  // Clear comes first so a field absent from the query, such as an unchecked box, does not keep
  // the previous value.
  in.Clear();
  in.QuerySet(Query(query), u"c-f", languages);
  int code = in.Check(languages);
  // The error text is read before writing; the Write then shows the error state Check left behind.
  return {code, U8(in.error->string.Str()), Written(in, u"c-f", languages)};
}

// ---- Messages ----

TEST_F(Forms, MessagesInEnglishAndGerman) {
  // A record is chosen by the first known language in the list: en-US gives English, de-AT with a
  // weaker en gives German, and fr falls back to English.
  const Messages& en = MessagesGet(u"en-US");
  const Messages& de = MessagesGet(u"de-AT, en;q=0.5");
  const Messages& other = MessagesGet(u"fr");
  // The texts of a record, in the order of `wanted`.
  const auto texts = [](const Messages& m) {
    return std::vector<const Messages::Text*>{
        &m.mandatory,        &m.usual,          &m.format,
        &m.invalid,          &m.type.prefix,    &m.type.int_,
        &m.type.real,        &m.type.date,      &m.type.time,
        &m.type.currency,    &m.wanted.int_,    &m.wanted.real,
        &m.wanted.amount,    &m.atLeast,        &m.atMost,
        &m.select.mMultiple, &m.select.mSingle, &m.select.mSingleFirst,
        &m.textarea};
  };
  // Expected English and German texts, index for index with texts(); ^0 and ^1 are placeholders
  // that the checks fill in, as the exchange rows show.
  const struct {
    const char* en;
    const char* de;
  } wanted[] = {
      {"Mandatory", "Pflichtfeld"},
      {"usually", "üblicherweise"},
      {"Format", "Format"},
      {"invalid", "ungültig"},
      {"Type", "Typ"},
      {"integer number", "ganze Zahl"},
      {"real number", "reelle Zahl"},
      {"date", "Datum"},
      {"time", "Uhrzeit"},
      {"currency", "Währung"},
      {"Please enter a whole number, e.g. ^0", "Bitte eine ganze Zahl eingeben, z. B. ^0"},
      {"Please enter a number, e.g. ^0", "Bitte eine Zahl eingeben, z. B. ^0"},
      {"Please enter an amount, e.g. ^0 or ^1", "Bitte einen Betrag eingeben, z. B. ^0 oder ^1"},
      {"Too small: please enter at least ^0", "Zu klein: bitte mindestens ^0 eingeben"},
      {"Too large: please enter at most ^0", "Zu groß: bitte höchstens ^0 eingeben"},
      {"please select at least one entry", "bitte wählen Sie mindestens einen Eintrag aus"},
      {"please select an entry", "bitte wählen Sie einen Eintrag aus"},
      {"selection of first entry not allowed", "Auswahl des ersten Eintrags nicht erlaubt"},
      {"^0 exceeding character(s)", "^0 Buchstabe(n) zuviel"},
  };
  const auto enTexts = texts(en), deTexts = texts(de), otherTexts = texts(other);
  // Guards against the two lists drifting apart before they are indexed.
  ASSERT_EQ(enTexts.size(), std::size(wanted));
  for (std::size_t i = 0; i < std::size(wanted); ++i) {
    SCOPED_TRACE(wanted[i].en);
    EXPECT_EQ(U8(enTexts[i]->Str()), wanted[i].en);
    EXPECT_EQ(U8(deTexts[i]->Str()), wanted[i].de);
    EXPECT_EQ(U8(otherTexts[i]->Str()), wanted[i].en) << "English is the default";
  }
  // Available names the languages that have records, in this order.
  EXPECT_EQ(U8(messages.Available()), "en, de");
}

// ---- Typed inputs through the whole exchange ----

struct IntRow {
  const char16_t* languages;
  bool mandatory, disabled;
  int32_t min, max, softMin, softMax;
  const char16_t* query;
  int code;
  const char* msg;
  std::optional<std::string> shown;
};

TEST_F(Forms, IntegerExchange) {
  constexpr int32_t lo = std::numeric_limits<int32_t>::min();
  constexpr int32_t hi = std::numeric_limits<int32_t>::max();
  // In a query + stands for a blank, so +5+ arrives as " 5 " and +007 as " 007"; both parse,
  // giving 5 (under softMin 10, a warning) and 7; 99999999999 exceeds int32 and is out of range.
  const IntRow rows[] = {
      {u"en", true, false, lo, hi, lo, hi, u"", cError, "Mandatory", std::nullopt},
      {u"de-DE", true, false, lo, hi, lo, hi, u"", cError, "Pflichtfeld", std::nullopt},
      {u"en", true, true, lo, hi, lo, hi, u"", cOk, "", std::nullopt},
      {u"en", false, false, lo, hi, lo, hi, u"c-f=12a", cError,
       "Please enter a whole number, e.g. 12", "12a"},
      {u"de", false, false, lo, hi, lo, hi, u"c-f=12a", cError,
       "Bitte eine ganze Zahl eingeben, z. B. 12", "12a"},
      {u"en", false, false, lo, hi, lo, hi, u"c-f=99999999999", cError, "number out of range",
       "99999999999"},
      // An optional field left empty counts as 0 against the bounds.
      {u"en", false, false, 1, hi, 1, hi, u"", cError, "Too small: please enter at least 1",
       std::nullopt},
      {u"en", false, false, lo, 100, lo, 100, u"c-f=101", cError,
       "Too large: please enter at most 100", "101"},
      {u"en", false, false, 0, 100, 10, 100, u"c-f=+5+", cWarn, "usually &gt;= 10", "5"},
      {u"de", false, false, 0, 100, 0, 10, u"c-f=11", cWarn, "üblicherweise &lt;= 10", "11"},
      // Valid text is written back in normal form.
      {u"en", true, false, 0, 100, 0, 10, u"c-f=+007", cOk, "", "7"},
      {u"en", false, false, lo, hi, lo, hi, u"c-f=-2147483648", cOk, "", "-2147483648"},
  };
  for (const IntRow& r : rows) {
    SCOPED_TRACE(U8(r.query));
    auto in = IntegerNew();
    in->mandatory = r.mandatory;
    in->disabled = r.disabled;
    in->min = r.min;
    in->max = r.max;
    in->softMin = r.softMin;
    in->softMax = r.softMax;
    Outcome o = Exchange(*in, r.query, r.languages);
    EXPECT_EQ(o.code, r.code);
    EXPECT_EQ(o.msg, r.msg);
    EXPECT_EQ(InputValue(o.html), r.shown) << o.html;
    // For warnings and errors the label carries the classes inpute, integer and error or warn, and
    // holds the message.
    if (r.code != cOk) {
      EXPECT_NE(o.html.find(std::string("<label class=\"inpute integer ") +
                            (r.code == cError ? "error" : "warn") + "\">" + r.msg + "</label>"),
                std::string::npos)
          << o.html;
    }
  }
}

// A mandatory, bounded and labelled field written in German: the label, the right-aligned input
// with the type as tooltip, and the break that ends the line.
TEST_F(Forms, IntegerWritesItsWholeLine) {
  auto in = IntegerNew();
  in->mandatory = true;
  in->label->string.Set(u"Staff");
  in->min = -5;
  in->max = 1000;
  in->val = 42;
  in->null = false;
  EXPECT_EQ(Written(*in, u"c-n", u"de"),
            "<label class=\"input integer mandatory\" for=\"c-n\">Staff</label>\r\n"
            "<input class=\"integer mandatory\" id=\"c-n\" style=\"text-align:right\" "
            "title=\"ganze Zahl\" name=\"c-n\" value=\"42\" maxlength=\"8\" size=\"20\" />\r\n"
            "<br class=\"input integer\" />\r\n");
  EXPECT_TRUE(in->title.IsVoid()) << "the tooltip lasts for one write";
  // null hides the value even while val is set.
  in->null = true;
  in->val = 0;
  EXPECT_EQ(InputValue(Written(*in, u"c-n")), std::nullopt);
}

struct TextRow {
  const char16_t* languages;
  const char16_t* query;
  int code;
  const char* msg;
  std::optional<std::string> shown;
};

// Makes a fresh input for each row so no state carries over between rows.
void RunRows(const std::function<InputPtr()>& make, const std::vector<TextRow>& rows) {
  for (const TextRow& r : rows) {
    SCOPED_TRACE(U8(r.languages) + " " + U8(r.query));
    InputPtr in = make();
    Outcome o = Exchange(*in, r.query, r.languages);
    EXPECT_EQ(o.code, r.code);
    EXPECT_EQ(o.msg, r.msg);
    EXPECT_EQ(InputValue(o.html), r.shown) << o.html;
  }
}

// min -1, softMin 0.5: -2 is below the minimum and is an error, 0,25 is under the usual value and
// is a warning; the decimal mark is read per language, and two decimals are written back.
TEST_F(Forms, RealExchange) {
  RunRows(
      [] {
        auto in = RealNew();
        in->min = -1;
        in->softMin = 0.5;
        return in;
      },
      {
          {u"de-DE,de;q=0.9", u"c-f=1234,5", cOk, "", "1234,50"},
          {u"en", u"c-f=1234.5", cOk, "", "1234.50"},
          {u"en-gb", u"c-f=2,25", cOk, "", "2.25"},
          {u"en", u"c-f=abc", cError, "Please enter a number, e.g. 4.5", "abc"},
          {u"de", u"c-f=1.2.3", cError, "Bitte eine Zahl eingeben, z. B. 4,5", "1.2.3"},
          {u"de", u"c-f=-2", cError, "Zu klein: bitte mindestens -1,00 eingeben", "-2"},
          {u"de", u"c-f=0,25", cWarn, "üblicherweise &gt;= 0,50", "0,25"},
          {u"en", u"", cOk, "", std::nullopt},
      });
}

// German reads day first, English month first and en-gb day first; the two-digit year 08 becomes
// 2008, and 1850 and 2100 fall outside the usual range 1900 to 2099 that DateNew starts with.
TEST_F(Forms, DateExchange) {
  // A valid date is shown in normal form at once, also next to a range message.
  RunRows(DateNew,
          {
              {u"de", u"c-f=7.3.2008", cOk, "", "07.03.2008"},
              {u"de", u"c-f=7.3.08", cOk, "", "07.03.2008"},
              {u"en", u"c-f=3/7/2008", cOk, "", "03/07/2008"},
              {u"en-gb", u"c-f=7/3/2008", cOk, "", "07/03/2008"},
              {u"de", u"c-f=2008-03-07", cError, "Datum; Format: TT.MM.JJJJ", "2008-03-07"},
              {u"en", u"c-f=13/45/2008", cError, "date; Format: MM/DD/YYYY", "13/45/2008"},
              {u"de", u"c-f=1.1.0999", cError, "Zu klein: bitte mindestens 01.01.1000 eingeben",
               "01.01.0999"},
              {u"de", u"c-f=1.1.1850", cWarn, "üblicherweise &gt;= 01.01.1900", "01.01.1850"},
              {u"en", u"c-f=1/1/2100", cWarn, "usually &lt;= 12/31/2099", "01/01/2100"},
          });
  // The tooltip shows the type followed by the German date pattern.
  auto d = DateNew();
  d->val.Set(2008, 3, 7);
  std::string html = Written(*d, u"c-d", u"de");
  EXPECT_NE(html.find("title=\"Datum TT.MM.JJJJ\""), std::string::npos) << html;
  EXPECT_EQ(InputValue(html), "07.03.2008");
}

// Without precise, seconds are dropped when written back (8:30:15 shows as 08:30); with precise,
// bounds, value and tooltip all include seconds.
TEST_F(Forms, TimeExchange) {
  RunRows(TimeNew, {
                       {u"en", u"c-f=8:30:15", cOk, "", "08:30"},
                       {u"de", u"c-f=25:00", cError, "Uhrzeit; Format: HH:MM[:SS]", "25:00"},
                       {u"en", u"c-f=8.30", cError, "time; Format: HH:MM[:SS]", "8.30"},
                   });
  auto t = TimeNew();
  t->precise = true;
  t->min = RuduzedoDates::Time{8, 0, 0};
  t->softMax = RuduzedoDates::Time{17, 30, 30};
  Outcome early = Exchange(*t, u"c-f=7:59", u"en");
  EXPECT_EQ(early.code, cError);
  EXPECT_EQ(early.msg, "Too small: please enter at least 08:00:00");
  Outcome late = Exchange(*t, u"c-f=18:00", u"en");
  EXPECT_EQ(late.msg, "usually &lt;= 17:30:30");
  Outcome ok = Exchange(*t, u"c-f=8:30:15", u"de");
  EXPECT_EQ(InputValue(ok.html), "08:30:15");
  EXPECT_NE(ok.html.find("title=\"Uhrzeit HH:MM:SS\""), std::string::npos) << ok.html;
}

// Bounds are in hundredths: min -100000 is -1,000.00 and softMax 100000000 is 1,000,000.00, so
// -1000.01 is an error and 1000001 a warning; English 12.345 fails the format check, and German
// 1.234 is read as grouping.
TEST_F(Forms, CurrencyExchange) {
  RunRows(
      [] {
        auto in = CurrencyNew();
        in->min = -100000;
        in->softMax = 100000000;
        return in;
      },
      {
          {u"de", u"c-f=1234,5", cOk, "", "1.234,50"},
          {u"en", u"c-f=12.345", cError, "Please enter an amount, e.g. 42,000 or 42,000.50",
           "12.345"},
          {u"de", u"c-f=1234,50", cOk, "", "1.234,50"},
          {u"de", u"c-f=1.234", cOk, "", "1.234"},
          {u"en", u"c-f=1,234.00", cOk, "", "1,234"},
          {u"en", u"c-f=abc", cError, "Please enter an amount, e.g. 42,000 or 42,000.50", "abc"},
          {u"de", u"c-f=12.34", cError, "Bitte einen Betrag eingeben, z. B. 42.000 oder 42.000,50",
           "12.34"},
          {u"de", u"c-f=780.000+%E2%82%AC", cOk, "", "780.000"},
          {u"en", u"c-f=99999999999999999999", cError, "number out of range",
           "99999999999999999999"},
          {u"en", u"c-f=-1000.01", cError, "Too small: please enter at least -1,000", "-1000.01"},
          {u"en", u"c-f=1000001", cWarn, "usually &lt;= 1,000,000", "1000001"},
      });
}

// `text` as a form sends it.
std::u16string UrlEncoded(std::u16string_view text) {
  // Percent-encodes every byte of the UTF-8 form except ASCII letters and digits, in upper-case
  // hex, so blanks and signs survive ParseUrlEncoded.
  static const char hex[] = "0123456789ABCDEF";
  std::u16string s;
  for (unsigned char b : RuduzedoStrings::ToUtf8(text)) {
    if (std::isalnum(b)) {
      s += static_cast<char16_t>(b);
      continue;
    }
    s += u'%';
    s += static_cast<char16_t>(hex[b >> 4]);
    s += static_cast<char16_t>(hex[b & 15]);
  }
  return s;
}

// The maxlength an input is written with; none when it is written without one.
std::optional<std::size_t> Maxlength(const std::string& html) {
  // stoul reads the digits after maxlength=" and stops at the closing quote.
  const std::size_t at = html.find("maxlength=\"");
  if (at == std::string::npos) return std::nullopt;
  return std::stoul(html.substr(at + 11));
}

// The longest texts a field takes, its bounds written out grouped, with decimals and
// the unit before or after them, fit into the maxlength it is written with.
TEST_F(Forms, MaxlengthNeverCutsAnAcceptedValue) {
  // Currency bounds are in hundredths, so 10'000'000'000 is 100,000,000.00.
  auto amount = CurrencyNew();
  amount->min = -100'000;
  amount->max = 10'000'000'000;
  auto percent = IntegerNew();
  percent->percent = true;
  percent->min = 0;
  percent->max = 100;
  auto days = IntegerNew();
  days->min = 0;
  days->max = 365;
  auto rate = RealNew();
  rate->percent = true;
  rate->min = 0;
  rate->max = 20;
  // Real bounds are plain numbers; the texts lambda gets them scaled by 100, as 0 to 2000 for 0 to
  // 20 and -50 to 16800 for -0.5 to 168.
  auto hours = RealNew();
  hours->min = -0.5;
  hours->max = 168;
  // The bounds written out: grouped, with the field's decimals and its unit.
  const auto texts = [](std::u16string_view lang, int64_t scaledLo, int64_t scaledHi, int scale,
                        std::u16string_view unit) {
    // For each bound: the number alone, then with the unit after it and before it.
    std::vector<std::u16string> t;
    for (int64_t b : {scaledLo, scaledHi}) {
      const std::u16string n = RuduzedoWebValue::Amount::Fixed(b, scale, lang);
      t.push_back(n);
      if (unit.empty()) continue;
      t.push_back(n + u" " + std::u16string(unit));
      t.push_back(std::u16string(unit) + u" " + n);
    }
    return t;
  };
  for (std::u16string_view lang : {u"de", u"en"}) {
    const struct {
      InputPtr in;
      std::vector<std::u16string> accepted;
    } fields[] = {
        {amount, texts(lang, amount->min, amount->max, 2, u"\u20ac")},
        {percent, texts(lang, percent->min, percent->max, 0, u"%")},
        {days, texts(lang, days->min, days->max, 0, u"")},
        {rate, texts(lang, 0, 2000, 2, u"%")},
        {hours, texts(lang, -50, 16800, 2, u"")},
    };
    for (const auto& f : fields) {
      for (const std::u16string& text : f.accepted) {
        SCOPED_TRACE(U8(text) + " [" + U8(lang) + "]");
        // Every bound text must pass Check and fit within the maxlength written for its field.
        Outcome o = Exchange(*f.in, u"c-f=" + UrlEncoded(text), lang);
        EXPECT_EQ(o.code, cOk) << o.msg;
        const std::optional<std::size_t> max = Maxlength(o.html);
        ASSERT_TRUE(max.has_value()) << o.html;
        EXPECT_GE(*max, text.size()) << o.html;
      }
    }
  }
  // A field without a bound anyone types has no maxlength at all.
  EXPECT_EQ(Maxlength(Written(*RealNew(), u"c-f", u"de")), std::nullopt);
}

TEST_F(Forms, CurrencyKeepsHundredthsAndShowsWholeAmounts) {
  auto c = CurrencyNew();
  // QuerySet alone stores hundredths: 12.345 rounds half up to 1235, and German 1.234,5 gives
  // 123450.
  c->QuerySet(Query(u"c-f=12.345"), u"c-f", u"en");
  EXPECT_EQ(c->val, 1235) << "more decimals are rounded half up";
  EXPECT_FALSE(c->null);
  c->QuerySet(Query(u"c-f=1.234,5"), u"c-f", u"de");
  EXPECT_EQ(c->val, 123450);

  // Resets state before a value is set directly, without a query.
  c->Clear();
  c->ClearError();
  c->val = 123400;
  c->null = false;
  c->sign = u"€";
  std::string html = Written(*c, u"c-f", u"de");
  // A whole amount of 123400 hundredths shows as 1.234 without decimals; precise adds ,00, and
  // -150 shows as -1.50 because it has cents; the sign is written in a span after the input.
  EXPECT_EQ(InputValue(html), "1.234");
  EXPECT_NE(html.find("maxlength=\"28\""), std::string::npos) << html;
  EXPECT_NE(html.find("<span class=\"inpute\">€</span>"), std::string::npos) << html;
  c->precise = true;
  EXPECT_EQ(InputValue(Written(*c, u"c-f", u"de")), "1.234,00");
  c->precise = false;
  c->val = -150;
  EXPECT_EQ(InputValue(Written(*c, u"c-f", u"en")), "-1.50");
  c->val = 0;
  EXPECT_EQ(InputValue(Written(*c, u"c-f", u"en")), "0");
  c->null = true;
  EXPECT_EQ(InputValue(Written(*c, u"c-f", u"en")), std::nullopt);
}

// An unchecked box is absent from the query, so QuerySet alone leaves val set; only a Clear before
// it turns the box off.
TEST_F(Forms, CheckboxNeedsClearBeforeQuerySet) {
  auto b = BooleanNew();
  b->QuerySet(Query(u"c-b=on"), u"c-b", u"");
  EXPECT_TRUE(b->val);
  std::string html = Written(*b, u"c-b");
  EXPECT_NE(html.find("type=\"checkbox\" name=\"c-b\" value=\"1\" checked=\"checked\""),
            std::string::npos)
      << html;

  b->QuerySet(Query(u"other=1"), u"c-b", u"");
  EXPECT_TRUE(b->val) << "an unchecked box sends nothing";
  b->Clear();
  b->QuerySet(Query(u"other=1"), u"c-b", u"");
  EXPECT_FALSE(b->val);
  EXPECT_EQ(b->Check(u""), cOk);
  EXPECT_EQ(Written(*b, u"c-b").find("checked"), std::string::npos);
}

TEST_F(Forms, FileTakesTheUpload) {
  // Initialises the file factory that provides the temporary upload file.
  RuduzedoFiles::Init();
  auto f = FileNew();
  f->mandatory = true;
  f->accept.Set(u"text/plain");
  EXPECT_EQ(f->Check(u"de"), cError);
  EXPECT_EQ(U8(f->error->string.Str()), "Pflichtfeld");

  // Builds by hand a query tree holding an upload under c-up.
  auto q = RuduzedoTrees::New();
  auto up = std::make_shared<RuduzedoWebHttp::QnFile>();
  up->filename = u"kalk.txt";
  up->contentType.type = u"text";
  up->contentType.subtype = u"plain";
  up->file = RuduzedoFiles::factory->Temp();
  RuduzedoWebHttp::QueryInsert(q, u"c-up", up);
  f->QuerySet(q, u"c-up", u"");
  EXPECT_EQ(f->filename, u"kalk.txt");
  EXPECT_EQ(f->contentType.subtype, u"plain");
  // Compares pointers: the element holds the uploaded file object itself.
  EXPECT_EQ(f->file, up->file);
  EXPECT_EQ(f->Check(u"de"), cOk);
  EXPECT_TRUE(f->error->string.IsVoid());
  EXPECT_NE(Written(*f, u"c-up").find("type=\"file\" name=\"c-up\" accept=\"text/plain\" />"),
            std::string::npos);
  // Clear drops the file and the file name.
  f->Clear();
  EXPECT_EQ(f->file, nullptr);
  EXPECT_TRUE(f->filename.Empty());
}

TEST_F(Forms, SubmitButtonCaptionAndPress) {
  // Without a value, the id prefix serves as the caption during Write only.
  auto s = SubmitButtonNew();
  EXPECT_EQ(s->label, nullptr);
  EXPECT_EQ(
      Written(*s, u"c-ok"),
      "<input class=\"submit\" id=\"c-ok\" type=\"submit\" name=\"c-ok\" value=\"c-ok\" />\r\n"
      "<br class=\"input submit\" />\r\n");
  EXPECT_TRUE(s->value.IsVoid()) << "the id prefix is the caption only while writing";
  s->value.Set(u"Speichern");
  s->Clear();
  EXPECT_EQ(InputValue(Written(*s, u"c-ok")), "Speichern");
  // A query holding the button's name marks it pressed; Clear resets that.
  s->QuerySet(Query(u"c-ok=Speichern"), u"c-ok", u"");
  EXPECT_TRUE(s->pressed);
  s->Clear();
  EXPECT_FALSE(s->pressed);
}

// ---- Plain inputs ----

TEST_F(Forms, InputWriteVariants) {
  // A readonly input with a label and a tabindex; quotes and angle brackets in the value are
  // escaped within the attribute.
  auto in = InputNew();
  in->label->string.Set(u"Name");
  in->value.Set(u"a \"b\" <c>");
  in->readonly = true;
  in->tabindex = 3;
  EXPECT_EQ(Written(*in, u"c-a"),
            "<label class=\"input readonly\" for=\"c-a\">Name</label>\r\n"
            "<input class=\"readonly\" id=\"c-a\" name=\"c-a\" value=\"a &quot;b&quot; "
            "&lt;c&gt;\" size=\"60\" tabindex=\"3\" readonly=\"readonly\" />\r\n"
            "<br class=\"input\" />\r\n");

  // roSpan writes a readonly value as a span, and an own id replaces the prefix both in the
  // label's for and on the span.
  in->roSpan = true;
  in->id.Set(u"own");
  EXPECT_EQ(Written(*in, u"c-a"),
            "<label class=\"input readonly\" for=\"own\">Name</label>\r\n"
            "<span class=\"readonly input\" id=\"own\">a &quot;b&quot; &lt;c&gt;</span>\r\n"
            "<br class=\"input\" />\r\n");

  // The type is matched regardless of case; a hidden input drops the label and the break, and
  // writes nothing when its value is empty.
  in->type = u"HIDDEN";
  EXPECT_EQ(Written(*in, u"c-a"),
            "<input type=\"hidden\" name=\"c-a\" value=\"a &quot;b&quot; &lt;c&gt;\" />");
  in->value.Set(u"");
  EXPECT_EQ(Written(*in, u"c-a"), "");

  // An unknown type is logged as an error, cleared, and the input is written without a type
  // attribute.
  in->type = u"color";
  in->readonly = false;
  in->value.Set(u"x");
  std::string html = Written(*in, u"c-a");
  EXPECT_EQ(html.find("type="), std::string::npos) << html;
  EXPECT_TRUE(in->type.Empty());
  ASSERT_EQ(probe->lines.size(), 1u);
  EXPECT_EQ(probe->lines[0], "Error: RuduzedoWebElements.Input.WriteBase.type color is wrong.");
}

TEST_F(Forms, InputQuerySetAndMandatory) {
  auto in = InputNew();
  in->mandatory = true;
  // +x%20 arrives as " x " and is kept untrimmed.
  in->QuerySet(Query(u"c-a=+x%20"), u"c-a", u"");
  EXPECT_EQ(in->value.Str(), u" x ") << "a plain field keeps its blanks";
  EXPECT_EQ(in->Check(u"en"), cOk);
  in->Clear();
  EXPECT_EQ(in->Check(u"en"), cError);
  EXPECT_TRUE(in->error->class_.In(u"error"));
  // skipWrite lets a mandatory empty field pass Check, and the error class left by the previous
  // Check is removed.
  in->skipWrite = true;
  EXPECT_EQ(in->Check(u"en"), cOk);
  EXPECT_FALSE(in->error->class_.In(u"error")) << "Check clears the previous outcome";
}

TEST_F(Forms, ContractViolationsTrap) {
  // The codes name the broken precondition: 20 for a null query, an empty id prefix, inverted hard
  // bounds or a missing error label; 21 for an empty element name in QuerySet or inverted soft
  // bounds.
  auto in = IntegerNew();
  EXPECT_EQ(TrapCode([&] { in->QuerySet(nullptr, u"c-a", u""); }), 20);
  EXPECT_EQ(TrapCode([&] { in->QuerySet(Query(u"a=1"), u"", u""); }), 21);
  EXPECT_EQ(TrapCode([&] { Written(*in, u""); }), 20);
  EXPECT_EQ(TrapCode([&] { Written(*ButtonNew(), u""); }), 20);
  EXPECT_EQ(TrapCode([&] { Written(*TextAreaNew(), u""); }), 20);
  in->min = 5;
  in->max = 4;
  EXPECT_EQ(TrapCode([&] { in->Check(u""); }), 20);
  in->max = 5;
  in->softMin = 3;
  in->softMax = 2;
  EXPECT_EQ(TrapCode([&] { in->Check(u""); }), 21);
  auto d = DateNew();
  // A date maximum in year 999 lies below 01.01.1000, the lowest date the range messages show, and
  // traps; a cleared bound is skipped.
  d->max.Set(999, 1, 1);
  EXPECT_EQ(TrapCode([&] { d->Check(u""); }), 20);
  d->max.Clear();
  EXPECT_EQ(TrapCode([&] { d->Check(u""); }), 0) << "a cleared bound is no bound";
  auto noError = InputNew();
  noError->error = nullptr;
  EXPECT_EQ(TrapCode([&] { noError->Check(u""); }), 20);
}

// ---- Form frame, label, button ----

TEST_F(Forms, FormBeginWritesDivAndSession) {
  // POST is written in lower case, and the session number goes into a hidden field inside a div
  // named after the prefix.
  auto form = FormBeginNew();
  form->action.Set(u"/app/personal");
  form->method = u"POST";
  form->class_.Set(u"form");
  EXPECT_EQ(Written(*form, u"c-0", u"", 17),
            "<form class=\"form\" action=\"/app/personal\" method=\"post\"><div id=\"c-0-div\">\r\n"
            "\t<input type=\"hidden\" name=\"session\" value=\"17\" />\r\n");
  EXPECT_TRUE(probe->lines.empty());
  EXPECT_EQ(Written(*FormEndNew(), u"c-1"), "</div></form>\r\n");
}

TEST_F(Forms, FormBeginLogsAndRepairsAttributes) {
  // An own id names the div f-div; GET with a multipart enctype is logged as a conflict but both
  // are kept, and a missing action is logged and written as /.
  auto form = FormBeginNew();
  form->id.Set(u"f");
  form->method = u"GET";
  form->enctype = u"Multipart/Form-Data";
  EXPECT_EQ(Written(*form, u"c"),
            "<form id=\"f\" action=\"/\" enctype=\"multipart/form-data\" method=\"get\">"
            "<div id=\"f-div\">\r\n");
  EXPECT_EQ(probe->lines,
            (std::vector<std::string>{
                "Error: RuduzedoWebElements.FormBegin.method get conflicts with enctype "
                "multipart/form-data",
                "Error: RuduzedoWebElements.FormBegin.action missing"}));

  probe->lines.clear();
  // An unknown method and an unknown enctype are each logged and left out of the tag.
  form->method = u"put";
  form->enctype = u"text/plain";
  EXPECT_EQ(Written(*form, u"c"), "<form id=\"f\" action=\"/\"><div id=\"f-div\">\r\n");
  EXPECT_EQ(probe->lines, (std::vector<std::string>{
                              "Error: RuduzedoWebElements.FormBegin.enctype text/plain is wrong.",
                              "Error: RuduzedoWebElements.FormBegin.method put is wrong."}));
}

TEST_F(Forms, LabelAndButton) {
  // Without text a label writes only its suffix; its text is written unescaped, as Na&me shows.
  auto label = LabelNew();
  auto br = BrNew();
  label->suffix = br;
  EXPECT_EQ(Written(*label, u"c"), "<br />\r\n") << "an empty label writes only its suffix";
  label->string.Set(u"Na&me");
  label->accesskey = u'n';
  label->for_.Set(u"c-x");
  EXPECT_EQ(Written(*label, u"c"),
            "<label accesskey=\"n\" for=\"c-x\">Na&me</label>\r\n<br />\r\n");

  // The button body is written as markup without escaping; QuerySet trims the posted value, and
  // Clear voids it.
  auto b = ButtonNew();
  b->string.Set(u"<b>Go</b>");
  EXPECT_EQ(Written(*b, u"c-go"),
            "<button name=\"c-go\" type=\"submit\" value=\"value\"><b>Go</b></button>\r\n"
            "<br class=\"button\" />\r\n");
  b->QuerySet(Query(u"c-go=%20%20next%20"), u"c-go", u"");
  EXPECT_EQ(b->value.Str(), u"next");
  b->Clear();
  EXPECT_TRUE(b->value.IsVoid());
}

// ---- Selections ----

SelectPtr Abc() {
  // Four entries: an empty one, two with values and one with text only.
  auto s = SelectNew();
  s->Add(u"", u"");
  s->Add(u"Alpha", u"a");
  s->Add(u"Beta", u"b");
  s->Add(u"Gamma", u"");
  return s;
}

TEST_F(Forms, SelectQuerySetMatchesValueThenText) {
  auto s = Abc();
  s->multiple = true;
  // Each posted value is matched first against entry values, then against texts; zz matches
  // nothing but stays in queryValues; the CSV lists selected entries by value, or by text where
  // the value is empty, in list order.
  s->QuerySet(Query(u"c-s=b&c-s=Gamma&c-s=zz&c-s=a"), u"c-s", u"");
  EXPECT_EQ(s->queryValues, (RuduzedoTypes::StrArr{u"b", u"Gamma", u"zz", u"a"}));
  EXPECT_EQ(U8(s->SelectionGetCsv(u';')), "a;b;Gamma");
  // Indices 1 to 3 are selected, and the first of them is 1.
  EXPECT_EQ(s->SelectionGetBigSet()->ToStr(), u"{1..3}");
  EXPECT_EQ(s->FirstSelected(), 1);
  s->Clear();
  EXPECT_EQ(s->FirstSelected(), -1);
  EXPECT_TRUE(s->queryValues.empty());

  // Empty CSV items are skipped; Beta matches by text and a by value, giving a,b.
  s->SelectionSetCsv(u";Beta;a;", u';');
  EXPECT_EQ(U8(s->SelectionGetCsv(u',')), "a,b");
  s->ExclValue(u"a");
  s->InclString(u"Gamma");
  // Including index 0, which has neither text nor value, adds nothing to the CSV.
  s->Incl(0, 0);
  EXPECT_EQ(U8(s->SelectionGetCsv(u',')), "b,Gamma")
      << "an entry without text or value is left out";
  // Excl(0, 2) removes indices 0 to 2, which leaves only Gamma.
  s->Excl(0, 2);
  EXPECT_EQ(U8(s->SelectionGetCsv(u',')), "Gamma");
  s->Change(3, u"Delta", u"d");
  EXPECT_EQ(s->GetString(3), u"Delta");
  EXPECT_EQ(s->GetValue(3), u"d");
  // Index 4 lies past the four entries and traps with 20.
  EXPECT_EQ(TrapCode([&] { s->GetString(4); }), 20);

  s->ListClear();
  EXPECT_EQ(s->Len(), 0);
  // With the list cleared, setting a selection only logs an info line.
  s->SelectionSetCsv(u"x;y", u';');
  ASSERT_EQ(probe->lines.size(), 1u);
  EXPECT_EQ(probe->lines[0],
            "Info: RuduzedoWebElements.SelectBase.SelectionSetCsv list = NIL, valueOrString: x;y");
}

struct SelectCheckRow {
  bool multiple, readonly;
  int select;  // index to select, -1 none
  const char16_t* languages;
  int code;
  const char* msg;
};

TEST_F(Forms, SelectMandatoryRules) {
  // Mandatory single selection refuses no choice and refuses index 0, the empty first entry;
  // multiple selection accepts index 0, and a readonly box passes.
  const SelectCheckRow rows[] = {
      {false, false, -1, u"en", cError, "Mandatory: please select an entry"},
      {true, false, -1, u"en", cError, "Mandatory: please select at least one entry"},
      {false, false, 0, u"en", cError, "Mandatory: selection of first entry not allowed"},
      {false, false, 0, u"de", cError, "Pflichtfeld: Auswahl des ersten Eintrags nicht erlaubt"},
      {true, false, 0, u"en", cOk, ""},
      {false, false, 2, u"en", cOk, ""},
      {false, true, -1, u"en", cOk, ""},
  };
  for (const SelectCheckRow& r : rows) {
    auto s = Abc();
    s->mandatory = true;
    s->multiple = r.multiple;
    s->readonly = r.readonly;
    if (r.select >= 0) s->Incl(r.select, r.select);
    EXPECT_EQ(s->Check(r.languages), r.code);
    EXPECT_EQ(U8(s->error->string.Str()), r.msg);
    // The error class is present exactly when the code is cError.
    EXPECT_EQ(s->error->class_.In(u"error"), r.code == cError);
  }
  auto s = Abc();
  s->mandatory = true;
  s->disabled = true;
  EXPECT_EQ(s->Check(u"en"), cOk) << "a disabled box is not submitted";
}

TEST_F(Forms, SelectWrite) {
  // A selection without entries writes nothing.
  auto s = SelectNew();
  EXPECT_EQ(Written(*s, u"c-s"), "") << "no entries, nothing at all";
  s->Add(u"A & B", u"ab");
  s->Add(u"C", u"");
  s->Incl(1, 1);
  s->mandatory = true;
  s->label->string.Set(u"Kind");
  EXPECT_EQ(Written(*s, u"c-s"),
            "<label class=\"select mandatory\" for=\"c-s\">Kind</label>\r\n"
            "<select class=\"mandatory\" id=\"c-s\" name=\"c-s\" size=\"1\">\r\n"
            "<option value=\"ab\">A &amp; B</option>\r\n"
            "<option selected=\"selected\">C</option>\r\n"
            "</select>\r\n"
            "<br class=\"select\" />\r\n");
  // Readonly writes the selected texts as a list instead of a select box.
  s->readonly = true;
  EXPECT_EQ(Written(*s, u"c-s"),
            "<ul class=\"mandatory select readonly\" id=\"c-s\">\r\n"
            "\t<li><label class=\"select mandatory readonly\">Kind</label>\r\n"
            "\tC<br class=\"select\" />\r\n\t</li>\r\n"
            "</ul>\r\n");
  // After Clear, a readonly box writes only its label and its break.
  s->Clear();
  EXPECT_EQ(
      Written(*s, u"c-s"),
      "<label class=\"select mandatory readonly\">Kind</label>\r\n<br class=\"select\" />\r\n")
      << "without a selection there is no list to show";
}

// A complex object with one text field, for ListFill.
class Named : public RuduzedoObjects::Complex {
 public:
  // Holds one String field called name with the given text.
  explicit Named(std::u16string_view name) {
    auto s = std::make_shared<RuduzedoObjects::String>();
    s->val = name;
    fields_ = std::make_shared<std::vector<RuduzedoObjects::FieldEntry>>(
        std::vector<RuduzedoObjects::FieldEntry>{{u"name", s}});
  }
  RuduzedoObjects::ObjectPtr New() const override { return std::make_shared<Named>(u""); }
  std::u16string Qualident() const override { return u"Test.Named"; }
  RuduzedoObjects::Fields Fields() override { return fields_; }

 private:
  RuduzedoObjects::Fields fields_;
};

TEST_F(Forms, SelectListFill) {
  auto s = Abc();
  RuduzedoObjects::ComplexArr objects = {std::make_shared<Named>(u"Anna"), nullptr,
                                         std::make_shared<Named>(u""),
                                         std::make_shared<Named>(u"Bert")};
  // ListFill replaces the existing entries: null objects and empty names are skipped, and each
  // value is the object's index in the array, so Bert gets 3.
  s->ListFill(objects, u"name");
  ASSERT_EQ(s->Len(), 2);
  EXPECT_EQ(s->GetString(0), u"Anna");
  EXPECT_EQ(s->GetValue(0), u"0");
  EXPECT_EQ(s->GetString(1), u"Bert");
  EXPECT_EQ(s->GetValue(1), u"3");
  // An empty field name traps with 21.
  EXPECT_EQ(TrapCode([&] { s->ListFill(objects, u""); }), 21);
}

// ---- Text area ----

TEST_F(Forms, TextAreaExchange) {
  // Trailing blanks and line breaks are cut, leading blanks kept: the text becomes "  Zeile
  // 1\r\nZ2", 13 characters, which is 3 over a maxlength of 10.
  auto t = TextAreaNew();
  t->maxlength = 10;
  t->QuerySet(Query(u"c-t=%20%20Zeile%201%0D%0AZ2%20%0D%0A%20"), u"c-t", u"");
  EXPECT_EQ(t->string.Str(), u"  Zeile 1\r\nZ2");
  EXPECT_EQ(t->Check(u"en"), cError);
  EXPECT_EQ(U8(t->error->string.Str()), "3 exceeding character(s)");
  EXPECT_EQ(t->Check(u"de"), cError);
  EXPECT_EQ(U8(t->error->string.Str()), "3 Buchstabe(n) zuviel");
  t->maxlength = 13;
  EXPECT_EQ(t->Check(u"en"), cOk);

  t->label->string.Set(u"Notes");
  // cols 0 is written as the default of 60, with 5 rows.
  t->cols = 0;
  EXPECT_EQ(
      Written(*t, u"c-t"),
      "<label class=\"textarea\" for=\"c-t\">Notes</label>\r\n"
      "<textarea id=\"c-t\" name=\"c-t\" cols=\"60\" rows=\"5\">  Zeile 1\r\nZ2</textarea>\r\n"
      "<br class=\"textarea\" />\r\n");

  t->Clear();
  t->mandatory = true;
  EXPECT_EQ(t->Check(u"de"), cError);
  EXPECT_EQ(U8(t->error->string.Str()), "Pflichtfeld");
  // A readonly area passes Check even when it is mandatory and empty.
  t->readonly = true;
  EXPECT_EQ(t->Check(u"de"), cOk);
}

}  // namespace
