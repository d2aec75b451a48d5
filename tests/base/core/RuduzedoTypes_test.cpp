/*
 * Tests the optional-string helpers, DynStr, the fixed-size string and object arrays, and the
 * string table. An optional string has two empty states: a default StrPtr, which holds nothing,
 * and the shared nul value, which holds a value. SpNew and SpSet turn an empty text into nul. The
 * arrays have a fixed number of slots; an empty string or a null pointer marks a free slot. Add
 * fills the first free slot, while remove, compact and resize work on those slots.
 */
#include "base/core/RuduzedoTypes.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

using namespace RuduzedoTypes;

namespace {

// A bare Any subtype, so the object arrays can hold distinct instances that are compared by
// identity.
struct Thing : Any {};

}  // namespace

TEST(RuduzedoTypes, StringsKeepNilApartFromEmpty) {
  EXPECT_EQ(SpNew(u""), nul);
  EXPECT_TRUE(SpNew(u"").has_value());
  StrPtr p;
  // An empty text becomes nul, not the held-nothing state that `p` started in.
  SpSet(p, u"");
  EXPECT_EQ(p, nul);
  SpSet(p, u"abc");
  EXPECT_EQ(*p, u"abc");
  SpSet(p, u"x");
  EXPECT_EQ(*p, u"x");
  SpAppend(p, u"yz");
  EXPECT_EQ(*p, u"xyz");
  StrPtr q;
  // SpAppend on a StrPtr that holds nothing starts from empty text.
  SpAppend(q, u"a");
  EXPECT_EQ(*q, u"a");
  EXPECT_EQ(SpStr(StrPtr{}), u"");
}

TEST(RuduzedoTypes, DynStr) {
  DynStr d;
  EXPECT_TRUE(d.IsVoid());
  // Setting an empty text leaves the DynStr void.
  d.Set(u"");
  EXPECT_TRUE(d.IsVoid());
  d.Append(u"ab");
  d.Append(u"c");
  EXPECT_FALSE(d.IsVoid());
  Ruduzedo::Chars<4> fits;
  d.Get(fits);
  EXPECT_EQ(fits, u"abc");
  Ruduzedo::Chars<3> small;
  // "abc" fits a Chars<4>, but a Chars<3> is too small, and Get traps with trapStringTooLong.
  EXPECT_EQ(TrapCode([&] { d.Get(small); }), Ruduzedo::trapStringTooLong);
}

TEST(RuduzedoTypes, StringArraySlots) {
  // Three slots, all free at the start.
  StrArr a(3);
  EXPECT_TRUE(SaAdd(a, u"x"));
  EXPECT_TRUE(SaAdd(a, u"y"));
  EXPECT_TRUE(SaAdd(a, u"x"));  // already present: no second copy
  EXPECT_EQ(a, (StrArr{u"x", u"y", u""}));
  EXPECT_TRUE(SaAdd(a, u"z"));
  EXPECT_FALSE(SaAdd(a, u"w"));  // full

  // Removal empties slot 0 in place. Compact then moves the filled slots to the front in their old
  // order.
  SaRemove(a, u"x");
  EXPECT_EQ(SaFirstVoid(a), 0);
  EXPECT_EQ(SaFirstMatch(a, u"z"), 2);
  EXPECT_EQ(SaFirstMatch(a, u"zz"), -1);  // whole texts only
  SaCompact(a);
  EXPECT_EQ(a, (StrArr{u"y", u"z", u""}));

  StrArr grown = SaResize(a, 5);
  EXPECT_EQ(grown, (StrArr{u"y", u"z", u"", u"", u""}));
  // Shrinking keeps the leading slots and drops the rest.
  EXPECT_EQ(SaResize(a, 1), (StrArr{u"y"}));
  SaClear(a);
  EXPECT_EQ(SaFirstVoid(a), 0);
  EXPECT_EQ(a, StrArr(3));

  // An empty text cannot be added, since it marks a free slot; resizing to zero slots traps as
  // well.
  EXPECT_EQ(TrapCode([&] { SaAdd(a, u""); }), 20);
  EXPECT_EQ(TrapCode([&] { SaResize(a, 0); }), 20);
}

TEST(RuduzedoTypes, ObjectArraySlotsCompareIdentity) {
  auto x = std::make_shared<Thing>(), y = std::make_shared<Thing>();
  AnyArr a(2);
  EXPECT_EQ(ArrCountNil(a), 2);
  EXPECT_TRUE(ArrAdd(a, y));
  // Adding the same object twice reports success but fills only one slot, as the nil count shows.
  EXPECT_TRUE(ArrAdd(a, y));
  EXPECT_EQ(ArrCountNil(a), 1);
  EXPECT_TRUE(ArrAdd(a, x));
  // Both slots are taken, so a new object is refused.
  EXPECT_FALSE(ArrAdd(a, std::make_shared<Thing>()));
  EXPECT_EQ(ArrFirstMatch(a, x), 1);
  ArrRemove(a, y);
  EXPECT_EQ(ArrFirstNil(a), 0);
  ArrCompact(a);
  EXPECT_EQ(a[0], x);
  EXPECT_EQ(a[1], nullptr);
  AnyArr b = ArrResize(a, 4);
  EXPECT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0], x);
  EXPECT_EQ(ArrCountNil(b), 3);
  EXPECT_EQ(Ruduzedo::Guard<Thing>(b[0]), x);
  EXPECT_EQ(TrapCode([&] { ArrAdd(a, nullptr); }), 20);
}

TEST(RuduzedoTypes, StringTable) {
  StrTab t = StResize({}, 2, 2);
  t[0][0] = SpNew(u"a");
  t[1][1] = SpNew(u"d");
  // Cells that overlap the old 2×2 table keep their values. New cells hold nothing until StNil2Nul
  // turns them into nul.
  StrTab r = StResize(t, 3, 1);
  ASSERT_EQ(r.size(), 3u);
  ASSERT_EQ(r[0].size(), 1u);
  EXPECT_EQ(r[0][0], SpNew(u"a"));
  EXPECT_FALSE(r[1][0].has_value());
  StNil2Nul(r);
  EXPECT_EQ(r[2][0], nul);
  // A table with zero columns traps with code 21.
  EXPECT_EQ(TrapCode([&] { StResize(t, 1, 0); }), 21);
}
