/*
 * Exercises Map, which ties non-negative indices to names. Names are stored in lower case and
 * found case-insensitively. Setting a new name for an index drops its old name, and Get answers
 * with empty text for an unnamed slot or an index beyond the array. Text that reads as an integer
 * maps to its own value unless it is too large, and each broken precondition traps with its own
 * code.
 */
#include "base/core/RuduzedoMaps.h"

#include <gtest/gtest.h>

#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

namespace {

TEST(RuduzedoMaps, NamesAreStoredAndFoundInLowerCase) {
  RuduzedoMaps::Map m;
  m.Set(3, u"Red");
  m.Set(0, u"GREEN");
  EXPECT_EQ(m.Index(u"RED"), 3);
  EXPECT_EQ(m.Index(u"green"), 0);
  EXPECT_EQ(m.Get(3), u"red");
  EXPECT_EQ(m.Get(1), u"");   // inside the array, no name
  EXPECT_EQ(m.Get(99), u"");  // beyond the array
  EXPECT_EQ(m.Index(u"blue"), -1);
  EXPECT_EQ(m.Index(u""), -1);
  m.Set(3, u"red");  // the same pair again is fine
  m.Set(3, u"crimson");
  EXPECT_EQ(m.Index(u"red"), -1);
  m.Clear();
  EXPECT_EQ(m.Index(u"crimson"), -1);
}

TEST(RuduzedoMaps, IntegerTextStandsForItsValue) {
  RuduzedoMaps::Map m;
  m.Set(7, u"7");
  EXPECT_EQ(m.Index(u"7"), 7);
  EXPECT_EQ(m.Index(u"12"), 12);
  EXPECT_EQ(m.Index(u"-4"), -4);
  EXPECT_EQ(m.Index(u"99999999999"), -1);  // beyond INTEGER: not a number here
}

TEST(RuduzedoMaps, Preconditions) {
  RuduzedoMaps::Map m;
  m.Set(1, u"one");
  EXPECT_EQ(TrapCode([&] { m.Set(-1, u"x"); }), 20);
  EXPECT_EQ(TrapCode([&] { m.Set(2, u""); }), 21);
  EXPECT_EQ(TrapCode([&] { m.Set(2, u"3"); }), 22);
  // "ONE" equals index 1's name when case is ignored, so giving it to index 2 traps.
  EXPECT_EQ(TrapCode([&] { m.Set(2, u"ONE"); }), 23);
  EXPECT_EQ(TrapCode([&] { m.Get(-1); }), 20);
}

}  // namespace
