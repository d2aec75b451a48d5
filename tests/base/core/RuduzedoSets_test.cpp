/*
 * Tests the set helpers. They cover 32-bit SET values and their brace text form, where a..b writes
 * a range and n stands for the top element, and array-backed bit sets with a caller-given maximum.
 * They also cover growable BigSet objects with set algebra, and sets of strings kept as
 * delimiter-separated text. Formatting must round-trip through Set and SetValid. Reading accepts
 * spaces and repeated or unordered elements but yields false and the empty set for any malformed
 * or out-of-range text.
 */
#include "base/core/RuduzedoSets.h"

#include <gtest/gtest.h>

#include <string>

#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

namespace {

using namespace RuduzedoSets;

// SET{1} is shifted so that bit 31 is formed in the SET type itself.
constexpr SET Bit(int i) { return SET{1} << i; }

TEST(RuduzedoSets, SetTextFormRoundTrips) {
  struct Row {
    SET set;
    const char16_t* text;
  };
  // Three or more consecutive elements become a range, while two stay listed, as {0,1,3,4} shows.
  const Row rows[] = {
      {0, u"{}"},
      {Bit(1) | Bit(2), u"{1,2}"},
      {Bit(0) | Bit(2) | Bit(3) | Bit(4) | Bit(5), u"{0,2..5}"},
      {Bit(0) | Bit(1) | Bit(2), u"{0..2}"},
      {Bit(0) | Bit(1) | Bit(3) | Bit(4), u"{0,1,3,4}"},
      {Bit(31), u"{31}"},
      {Bit(30) | Bit(31), u"{30,31}"},
      {0xFFFFFFFFu, u"{0..31}"},
      {Bit(0) | Bit(2) | Bit(4) | Bit(5) | Bit(6) | Bit(7) | Bit(9), u"{0,2,4..7,9}"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SetToStr(r.set), r.text);
    EXPECT_TRUE(SetValid(r.text));
    // The message narrows each UTF-16 unit to a char, which is enough for these ASCII texts.
    EXPECT_EQ(Set(r.text), r.set) << std::string(SetToStr(r.set).begin(), SetToStr(r.set).end());
  }
}

TEST(RuduzedoSets, ReadingIsLenientAboutLayoutButNotAboutContent) {
  struct Row {
    const char16_t* text;
    bool valid;
    SET set;
  };
  // For SET the top element n is 31, so {3..n} sets bits 3 to 31, i.e. 0xFFFFFFF8. Oversized
  // numbers such as the last row are rejected rather than wrapped.
  const Row rows[] = {
      {u"{3..n}", true, 0xFFFFFFF8u},
      {u"{n}", true, Bit(31)},
      {u" { 1 , 2 .. 4 } ", true, Bit(1) | Bit(2) | Bit(3) | Bit(4)},
      {u"{5,1,1}", true, Bit(1) | Bit(5)},
      {u"{0..0}", true, Bit(0)},
      {u"", false, 0},
      {u"{", false, 0},
      {u"}", false, 0},
      {u"{1,}", false, 0},
      {u"{,1}", false, 0},
      {u"{32}", false, 0},
      {u"{3..1}", false, 0},
      {u"{1...3}", false, 0},
      {u"{1.3}", false, 0},
      {u"{-1}", false, 0},
      {u"{a}", false, 0},
      {u"1,2", false, 0},
      {u"{1}x", false, 0},
      {u"{99999999999999999999999}", false, 0},
  };
  for (const Row& r : rows) {
    std::string label(r.text, r.text + std::u16string_view(r.text).size());
    EXPECT_EQ(SetValid(r.text), r.valid) << label;
    EXPECT_EQ(Set(r.text), r.set) << label;
  }
}

TEST(RuduzedoSets, ArrayFormsUseTheGivenMaximum) {
  Bits bits;
  // Here n means the given maximum 40, and elements run from 0 to 40 inclusive, as {40} is valid
  // and {41} is not.
  EXPECT_TRUE(SetArr(u"{3..n}", 40, bits));
  std::u16string s;
  SetArrToStr(bits, 40, s);
  EXPECT_EQ(s, u"{3..40}");
  EXPECT_FALSE(SetArrValid(u"{41}", 40));
  EXPECT_TRUE(SetArrValid(u"{40}", 40));
  EXPECT_FALSE(SetArr(u"{1,41}", 40, bits));
  SetArrToStr(bits, 40, s);
  EXPECT_EQ(s, u"{}");  // an invalid text leaves no elements behind
}

TEST(RuduzedoSets, BigSetOperations) {
  BigSetPtr a = BigSetNew(70);
  // Ranges are inclusive: 30 to 35 adds six elements, which with 0 and 69 gives cardinality 8.
  // StrLen 13 is the length of the text form, and ToSet keeps only the members below 32.
  a->InclRange(30, 35);
  a->Incl(69);
  a->Incl(0);
  EXPECT_EQ(a->ToStr(), u"{0,30..35,69}");
  EXPECT_EQ(a->StrLen(), 13);
  EXPECT_EQ(a->Cardinality(), 8);
  EXPECT_EQ(a->ToSet(), Bit(0) | Bit(30) | Bit(31));
  EXPECT_TRUE(a->In(69));
  // Asking about an element outside 0..69 answers false, whereas Incl(70) traps.
  EXPECT_FALSE(a->In(70));
  EXPECT_FALSE(a->In(-1));

  BigSetPtr b = a->Copy();
  b->ExclRange(31, 34);
  b->Excl(0);
  EXPECT_EQ(b->ToStr(), u"{30,35,69}");
  EXPECT_TRUE(a->Contains(*b));
  EXPECT_FALSE(b->Contains(*a));

  BigSetPtr d = a->Copy();
  // Since b is a subset of a, the symmetric difference equals the difference; union with b then
  // restores a, and intersection with b leaves b.
  d->Difference(*b);
  EXPECT_EQ(d->ToStr(), u"{0,31..34}");
  BigSetPtr x = a->Copy();
  x->SymmetricDifference(*b);
  EXPECT_TRUE(x->Equal(*d));
  x->Union(*b);
  EXPECT_TRUE(x->Equal(*a));
  x->Intersection(*b);
  EXPECT_TRUE(x->Equal(*b));

  BigSetPtr c = BigSetNew(70);
  c->Complement();
  EXPECT_EQ(c->Cardinality(), 70);
  EXPECT_EQ(c->ToStr(), u"{0..69}");
  // Resizing to 33 drops elements 33 to 69.
  c->Resize(33);
  EXPECT_EQ(c->ToStr(), u"{0..32}");
  c->Clear();
  EXPECT_TRUE(c->IsEmpty());

  EXPECT_EQ(TrapCode([&] { a->Incl(70); }), 20);
  EXPECT_EQ(TrapCode([&] { a->InclRange(60, 70); }), 21);
  // c now has 33 elements against a's 70, and combining sets of different sizes traps.
  EXPECT_EQ(TrapCode([&] { a->Union(*c); }), 20);
  EXPECT_EQ(TrapCode([&] { BigSetNew(-1); }), 20);
}

TEST(RuduzedoSets, StrToArrSplitsAtEveryDelimiter) {
  RuduzedoTypes::StrArr arr;
  // The return value is the number of pieces, counting the empty one between the two slashes.
  EXPECT_EQ(StrToArr(u"a//b", u'/', arr), 3);
  ASSERT_GE(arr.size(), 3u);
  EXPECT_EQ(arr[0], u"a");
  EXPECT_EQ(arr[1], u"");
  EXPECT_EQ(arr[2], u"b");

  RuduzedoTypes::StrArr big(8, u"old");
  // A leading or trailing delimiter yields an empty piece; entries past the count are cleared but
  // the array keeps its size.
  EXPECT_EQ(StrToArr(u"/app/x/", u'/', big), 4);
  EXPECT_EQ(big.size(), 8u);  // reused
  EXPECT_EQ(big, (RuduzedoTypes::StrArr{u"", u"app", u"x", u"", u"", u"", u"", u""}));
  // Empty input gives zero pieces, not one empty piece.
  EXPECT_EQ(StrToArr(u"", u'/', big), 0);
  EXPECT_EQ(big, RuduzedoTypes::StrArr(8));
}

TEST(RuduzedoSets, DelimitedStringSets) {
  std::u16string s = u"a,b,c";
  // Only elements not yet present are appended, and duplicates inside the argument are dropped
  // too.
  StrAdd(s, u"c,d,d,e", u',');
  EXPECT_EQ(s, u"a,b,c,d,e");
  StrRemove(s, u"b,x,e", u',');
  EXPECT_EQ(s, u"a,c,d");
  StrIntersection(s, u"d,a,z", u',');
  EXPECT_EQ(s, u"a,d");
  std::u16string empty;
  StrAdd(empty, u"x;y", u';');
  EXPECT_EQ(empty, u"x;y");

  EXPECT_TRUE(StrContains(u"a,b,c", u"c,a", u','));
  EXPECT_TRUE(StrContains(u"a,b,c", u"", u','));
  EXPECT_FALSE(StrContains(u"a,b", u"a,bb", u','));
  EXPECT_TRUE(StrEqual(u"a,b,b", u"b,a", u','));
  EXPECT_FALSE(StrEqual(u"a,b", u"a", u','));
  // Empty pieces are not elements, and repeats count once, so "a,b,,a" has two.
  EXPECT_EQ(StrCardinality(u"a,b,,a", u','), 2);
  EXPECT_EQ(StrCardinality(u"", u','), 0);
  // StrIndex counts elements, not characters, and compares whole elements, so "y" does not match
  // "yy".
  EXPECT_EQ(StrIndex(u"x,yy,z", u"z", u','), 2);
  EXPECT_EQ(StrIndex(u"x,yy,z", u"y", u','), -1);
  EXPECT_TRUE(StrIn(u"x,yy,z", u"yy", u','));
  std::u16string e;
  StrGet(u"x,yy,z", 1, u',', e);
  EXPECT_EQ(e, u"yy");
  StrGet(u"x,yy,z", 3, u',', e);
  EXPECT_EQ(e, u"");
  // Empty array entries are left out of the joined text.
  StrFromArr({u"p", u"", u"q"}, u'|', e);
  EXPECT_EQ(e, u"p|q");
}

}  // namespace
