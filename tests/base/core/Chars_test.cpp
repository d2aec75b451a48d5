/*
 * Checks that a Chars of capacity 4 holds three characters, that a longer assignment traps with
 * trapStringTooLong and keeps the old text, and that SetCut truncates instead.
 */
#include "base/core/Chars.h"

#include <gtest/gtest.h>

using namespace Ruduzedo;

TEST(Chars, HoldsCapacityMinusOne) {
  Chars<4> c(u"abc");
  EXPECT_EQ(c.Str(), u"abc");
  try {
    c = u"abcd";
    FAIL() << "no trap";
  } catch (const Trap& t) {
    EXPECT_EQ(t.Code(), trapStringTooLong);
  }
  EXPECT_EQ(c.Str(), u"abc");  // a refused text leaves the old one
  EXPECT_TRUE(c.SetCut(u"wxyz"));
  EXPECT_EQ(c.Str(), u"wxy");
}

TEST(Trap, ContractChecksCarryTheirCode) {
  EXPECT_NO_THROW(Pre(true, 20));
  try {
    Post(false, 61);
    FAIL() << "no trap";
  } catch (const Trap& t) {
    EXPECT_EQ(t.Code(), 61);
  }
}
