/*
 * Exercises RuduzedoLocale's language-list parser, best-fit matching, per-language resources and
 * placeholder substitution. Parsed flattens a list into its nodes' texts joined with "|", so one
 * table row can check both the order and the formatting of the kept items. The rows show that
 * items are ordered by quality, with ties kept in text order, and that a quality below 1 is
 * printed with three decimals. The fuzz test feeds random text to both LangListNew and LangBestFit
 * and requires that neither traps; it then checks the cap on the item count. Rsrc stores a string
 * or an object per language and looks it up through the best fit, falling back to the first
 * registered entry.
 */
#include "base/core/RuduzedoLocale.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

namespace {

using RuduzedoLists::As;
using RuduzedoLists::NodePtr;
using RuduzedoLocale::LangNode;

// Each UTF-16 code unit becomes one char, so non-ASCII input reads garbled, but this text only
// labels failure messages.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// The parsed list as its nodes' texts joined with "|"; "none" for no list.
std::u16string Parsed(std::u16string_view text) {
  RuduzedoLists::ListPtr l = RuduzedoLocale::LangListNew(text);
  // LangListNew gives no list when nothing usable remains, as the "*", "" and blank-only rows
  // show.
  if (!l) return u"none";
  std::u16string s;
  for (NodePtr n = l->head(); n; n = n->Next()) {
    if (!s.empty()) s += u'|';
    // As casts the generic list node to LangNode so that its text can be read.
    s += As<LangNode>(n)->StrGet();
  }
  return s;
}

TEST(RuduzedoLocale, ParsesIntoQualityOrder) {
  struct Row {
    const char16_t* text;
    const char16_t* expected;
  };
  // A wildcard is skipped rather than stored, a zero quality still yields a node, parameters other
  // than q are dropped, and an 11-letter primary tag is kept while a 12-letter one is rejected.
  const Row rows[] = {
      {u"de, en, fr", u"de|en|fr"},
      {u"en;q=0.3, de", u"de|en;q=0.300"},
      {u"de, da ; q = 0.5, en, en-gb-scot", u"de|en|en-gb-scot|da;q=0.500"},
      {u"*", u"none"},
      {u"*, de", u"de"},
      {u"", u"none"},
      {u" , ,\t,", u"none"},
      {u"en-GB,en;q=0.8,de-DE;q=0.8,fr;q=0.9", u"en-GB|fr;q=0.900|en;q=0.800|de-DE;q=0.800"},
      {u"de;q=0", u"de;q=0"},
      {u"de;q=2", u"de"},          // qualities are kept within 0..1
      {u"de;q=-1, en", u"de|en"},  // "-" ends a word: no quality
      {u"de;q=abc", u"de"},        // not a real number: the quality stays 1
      {u"de;level=1;q=0.5", u"de;q=0.500"},
      {u"de;q", u"de"},
      {u"de=x, en", u"de|en"},
      {u"-de, en", u"en"},             // empty primary tag
      {u"a-b-c-d-e-f", u"a-b-c-d"},    // extra subtags are ignored
      {u"en-abcdefghijkl-gb", u"en"},  // so is an over-long subtag and what follows it
      {u"abcdefghijk", u"abcdefghijk"},
      {u"abcdefghijkl, de", u"de"},  // an over-long primary tag leaves nothing usable
      {u"d e - C H", u"de-CH"},      // blanks inside words are dropped
  };
  for (const Row& r : rows) EXPECT_EQ(Parsed(r.text), r.expected) << Narrow(r.text);
}

TEST(RuduzedoLocale, TagsAndEquality) {
  auto l = RuduzedoLocale::LangListNew(u"de, da ; q = 0.5, en, en-gb-scot");
  ASSERT_NE(l, nullptr);
  // The tail is "da" because its quality of 0.5 sorts it behind the three items of quality 1.
  auto last = As<LangNode>(l->tail());
  EXPECT_EQ(last->tag[0], u"da");
  // Goto counts from zero, so over de, en, en-gb-scot index 2 is the three-part tag.
  auto scot = As<LangNode>(l->Goto(2));
  EXPECT_EQ(scot->tag[0], u"en");
  EXPECT_EQ(scot->tag[1], u"gb");
  EXPECT_EQ(scot->tag[2], u"scot");
  // Slots after the last subtag stay empty; at most four subtags are kept, as the "a-b-c-d-e-f"
  // row shows.
  EXPECT_TRUE(scot->tag[3].Empty());
  EXPECT_DOUBLE_EQ(scot->quality, 1.0);

  auto same = As<LangNode>(RuduzedoLocale::LangListNew(u"en-gb-scot")->head());
  auto upper = As<LangNode>(RuduzedoLocale::LangListNew(u"en-GB-scot")->head());
  auto weaker = As<LangNode>(RuduzedoLocale::LangListNew(u"en-gb-scot;q=0.9")->head());
  // IsEqual compares the tags case-sensitively and also the quality, since "upper" and "weaker"
  // each differ in only one of these.
  EXPECT_TRUE(scot->IsEqual(*same));
  EXPECT_FALSE(scot->IsEqual(*upper));
  EXPECT_FALSE(scot->IsEqual(*weaker));
}

TEST(RuduzedoLocale, BrowserTextNeverTrapsOrGrowsWithoutBound) {
  // A fixed seed makes the 2000 random inputs the same on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(11);
  // The alphabet holds every separator the parser reacts to, digits, the wildcard and one
  // non-ASCII letter.
  const std::u16string alphabet = u"ab-;=,q. \t0123456789*\u00e4";
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    int len = static_cast<int>(rng() % 60);
    for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
    // TrapCode yields 0 when the call returns without trapping.
    EXPECT_EQ(TrapCode([&] {
                RuduzedoLocale::LangListNew(text);
                RuduzedoLocale::LangBestFit(text, u"en-gb,en-us,en,de");
              }),
              0)
        << Narrow(text);
  }
  std::u16string many;
  // There are 10000 valid items of equal quality, yet the list stops at maxLangItems instead of
  // growing with the input.
  for (int i = 0; i < 10000; ++i) many += u"x-y;q=0.5,";
  auto l = RuduzedoLocale::LangListNew(many);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->len(), RuduzedoLocale::maxLangItems);
  std::u16string huge(100000, u'a');
  // One word of 100000 letters is far over the tag length limit, so nothing usable is left and no
  // list is returned.
  EXPECT_EQ(RuduzedoLocale::LangListNew(huge), nullptr);
}

TEST(RuduzedoLocale, BestFit) {
  struct Row {
    const char16_t* preferred;
    const char16_t* available;
    const char16_t* expected;
  };
  // The fit is the common leading run of whole subtags between a preferred and an available item,
  // tried in quality order. Case matters, so "en-GB" shares only "en" with "en-gb", and "de"
  // against "de-CH" yields "de".
  const Row rows[] = {
      {u"de-DE,de;q=0.9,en;q=0.8", u"en, de", u"de"},
      {u"de-CH", u"de-CH", u"de-CH"},
      {u"de-CH", u"de", u"de"},
      {u"de", u"de-CH", u"de"},
      {u"de-CH-x", u"de-CH, de", u"de-CH"},
      {u"en-gb", u"en-gb,en-us,en,de", u"en-gb"},
      {u"en-GB", u"en-gb,en-us,en,de", u"en"},  // case-sensitive
      {u"en-US", u"en-gb,en-us,en,de", u"en"},
      {u"fr", u"en-gb,en-us,en,de", u""},
      {u"fr, de;q=0.5", u"en, de", u"de"},
      {u"fr;q=0.9, de", u"fr, de", u"de"},  // quality before text order
      {u"", u"en, de", u""},
      {u"de", u"", u""},
      {u"*", u"en", u""},
      // A fit has at most 11 characters: the longer prefix is passed over.
      {u"abcdefgh-ijk", u"abcdefgh-ijk", u"abcdefgh"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RuduzedoLocale::LangBestFit(r.preferred, r.available), r.expected)
        << Narrow(r.preferred) << " / " << Narrow(r.available);
  }
  // The overload that writes into a buffer replaces the old content, and it leaves the buffer
  // empty when nothing fits.
  Ruduzedo::Chars<12> fit(u"old");
  RuduzedoLocale::LangBestFit(u"de-AT", u"en,de", fit);
  EXPECT_EQ(fit, u"de");
  RuduzedoLocale::LangBestFit(u"fr", u"en,de", fit);
  EXPECT_TRUE(fit.Empty());
}

// Deriving from Any lets AnySet store this record and lets Guard turn the stored pointer back into
// Texts.
class Texts : public RuduzedoTypes::Any {
 public:
  explicit Texts(std::u16string l) : logout(std::move(l)) {}
  std::u16string logout;
};

TEST(RuduzedoLocale, ResourceLookup) {
  RuduzedoLocale::Rsrc r;
  // An Rsrc with nothing registered answers every lookup with null or empty text.
  EXPECT_EQ(r.Get(u"de"), nullptr);
  EXPECT_EQ(r.Str(u"de"), u"");
  EXPECT_EQ(r.Any(u"de"), nullptr);
  EXPECT_EQ(r.Available(), u"");

  r.StrSet(u"en", u"Logout");
  r.StrSet(u"de", u"Abmelden");
  r.StrSet(u"en-gb", u"Log out");
  // Available lists the languages in registration order, joined with ", ".
  EXPECT_EQ(r.Available(), u"en, de, en-gb");
  struct Row {
    const char16_t* preferred;
    const char16_t* expected;
  };
  // Without any fit, the first registered language ("en") answers, including for empty and "*"
  // input. "en-US,de" fits "en" first because both items have quality 1 and "en-US" comes first in
  // the text.
  const Row rows[] = {
      {u"de-AT", u"Abmelden"}, {u"fr", u"Logout"},       {u"", u"Logout"},
      {u"en-gb", u"Log out"},  {u"en-US,de", u"Logout"}, {u"fr, de;q=0.1", u"Abmelden"},
      {u"*", u"Logout"},       {u"en-gb-x", u"Log out"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(r.Str(row.preferred), row.expected) << Narrow(row.preferred);

  // Registering a language again reuses its node.
  auto de = r.Set(u"de");
  // The list still holds three nodes, which shows that the second Set call found the existing "de"
  // node rather than appending a new one.
  EXPECT_EQ(r.Set(u"de"), de);
  EXPECT_EQ(r.list->len(), 3);
  r.StrSet(u"de", u"Abmelden!");
  EXPECT_EQ(r.Str(u"de"), u"Abmelden!");

  RuduzedoLocale::Rsrc records;
  records.AnySet(u"en", std::make_shared<Texts>(u"Logout"));
  records.AnySet(u"de", std::make_shared<Texts>(u"Abmelden"));
  EXPECT_EQ(Ruduzedo::Guard<Texts>(records.Any(u"de-CH, en"))->logout, u"Abmelden");
  // "it" fits nothing, so the first registered record is returned.
  EXPECT_EQ(Ruduzedo::Guard<Texts>(records.Any(u"it"))->logout, u"Logout");
}

TEST(RuduzedoLocale, ResourceFitMatchesWholeTags) {
  RuduzedoLocale::Rsrc r;
  // "english" is registered first, so a match on leading characters alone would return "wrong" for
  // "en".
  r.StrSet(u"english", u"wrong");
  r.StrSet(u"en", u"right");
  EXPECT_EQ(r.Str(u"en"), u"right");
}

TEST(RuduzedoLocale, RegisteringNeedsExactlyOneLanguage) {
  RuduzedoLocale::Rsrc r;
  EXPECT_EQ(TrapCode([&] { r.Set(u""); }), 20);
  EXPECT_EQ(TrapCode([&] { r.Set(u"de, en"); }), 20);
  EXPECT_EQ(TrapCode([&] { r.Set(u"*"); }), 20);
  EXPECT_EQ(TrapCode([&] { r.Set(u"-de"); }), 20);
  // Every failing Set traps before a list is created, so the list is still null.
  EXPECT_EQ(r.list, nullptr);
}

TEST(RuduzedoLocale, ParamStr) {
  struct Row {
    const char16_t* in;
    const char16_t* expected;
  };
  // Only ^0, ^1 and ^2 are replaced. Other "^" sequences, including "^^" and a trailing "^", are
  // copied unchanged, and a placeholder may appear more than once.
  const Row rows[] = {
      {u"Feld ^0 ist leer^^", u"Feld Name ist leer^^"},
      {u"^2-^1-^0", u"zwei-eins-Name"},
      {u"^x^3 ^", u"^x^3 ^"},
      {u"^0^0", u"NameName"},
      {u"", u""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RuduzedoLocale::ParamStr(r.in, u"Name", u"eins", u"zwei"), r.expected)
        << Narrow(r.in);
  }
  Ruduzedo::Chars<16> out;
  RuduzedoLocale::ParamStr(u"^0 ^1", u"ab", u"cd", u"", out);  // 5+2+2+0+4 = 13 fits
  EXPECT_EQ(out, u"ab cd");
  // By the same sum, 9+2+2+0+4 = 17 exceeds the capacity of 16, so this call traps even though the
  // expanded text has only 7 characters.
  EXPECT_EQ(TrapCode([&] { RuduzedoLocale::ParamStr(u"^0 ^1 ^2!", u"ab", u"cd", u"", out); }), 20);
}

}  // namespace
