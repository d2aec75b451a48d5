/*
 * Checks Compare and CompareBeg on each pair in both orders. Compare folds case through the case
 * tables and returns -1, 0 or 1, while CompareBeg also returns 0 when one string is a prefix of
 * the other. Ω and ω lie beyond the tables and compare by code unit.
 */
#include "base/core/RuduzedoStrings2.h"

#include <gtest/gtest.h>

using namespace RuduzedoStrings2;

TEST(RuduzedoStrings2, CompareIgnoresCaseThroughTheTables) {
  struct Row {
    std::u16string_view a, b;
    int cmp, cmpBeg;
  };
  const Row rows[] = {{u"abc", u"ABC", 0, 0},     {u"abc", u"abd", -1, -1}, {u"b", u"A", 1, 1},
                      {u"ab", u"abc", -1, 0},     {u"ABC", u"ab", 1, 0},    {u"", u"x", -1, 0},
                      {u"Äpfel", u"äPFEL", 0, 0}, {u"z", u"ä", -1, -1},     {u"Ω", u"ω", -1, -1}};
  for (const auto& r : rows) {
    EXPECT_EQ(Compare(r.a, r.b), r.cmp);
    EXPECT_EQ(Compare(r.b, r.a), -r.cmp);
    EXPECT_EQ(CompareBeg(r.a, r.b), r.cmpBeg);
  }
}
