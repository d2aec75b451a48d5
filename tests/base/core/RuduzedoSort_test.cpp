/*
 * Tests the Quick sort base class, which sorts an inclusive index range through two callbacks
 * only: Compare(i, j) returning the sign of element i against element j, and Swap(i, j). Results
 * are checked against std::sort for random data, on presorted, reversed and constant input, and on
 * a subrange. A comparison that answers at random must still keep every index passed to the
 * callbacks inside the range.
 */
#include "base/core/RuduzedoSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/core/Trap.h"

namespace {

class IntQuick : public RuduzedoSort::Quick {
 public:
  explicit IntQuick(std::vector<int> v) : v(std::move(v)) {}
  // (a > b) - (a < b) yields -1, 0 or 1 without the overflow a subtraction could cause.
  int Compare(int i, int j) override { return (v[i] > v[j]) - (v[i] < v[j]); }
  void Swap(int i, int j) override { std::swap(v[i], v[j]); }
  std::vector<int> v;
};

TEST(RuduzedoSort, SortsLikeTheStandardLibrary) {
  std::mt19937 rng(7);
  // Sizes start at 2 because a range with a single element traps, as tested below.
  for (int size = 2; size <= 60; ++size) {
    for (int range : {2, 5, 1000}) {  // many duplicates down to mostly distinct
      std::vector<int> v(size);
      for (int& x : v) x = static_cast<int>(rng() % range);
      IntQuick q(v);
      q.Sort(0, size - 1);
      std::sort(v.begin(), v.end());
      EXPECT_EQ(q.v, v) << "size " << size << " range " << range;
    }
  }
}

TEST(RuduzedoSort, PresortedReversedAndEqualInputs) {
  std::vector<int> up(1000), down(1000), same(1000, 4);
  for (int i = 0; i < 1000; ++i) up[i] = i, down[i] = 1000 - i;
  for (const auto& v : {up, down, same}) {
    IntQuick q(v);
    q.Sort(0, 999);
    EXPECT_TRUE(std::is_sorted(q.v.begin(), q.v.end()));
  }
}

TEST(RuduzedoSort, SortsOnlyTheGivenRange) {
  IntQuick q({9, 8, 3, 1, 2, 0, 7});
  // Bounds are inclusive, so only indices 2 to 4 (3, 1, 2) are sorted and the rest stay put.
  q.Sort(2, 4);
  EXPECT_EQ(q.v, (std::vector<int>{9, 8, 1, 2, 3, 0, 7}));
  IntQuick two({2, 1});
  two.Sort(0, 1);
  EXPECT_EQ(two.v, (std::vector<int>{1, 2}));
}

TEST(RuduzedoSort, EmptyRangeViolatesThePrecondition) {
  IntQuick q({1, 2, 3});
  try {
    // A range whose bounds are equal, one element, traps with code 20.
    q.Sort(1, 1);
    FAIL() << "no trap";
  } catch (const Ruduzedo::Trap& t) {
    EXPECT_EQ(t.Code(), 20);
  }
}

// A comparison that is no order must not lead the sort outside its range.
class Liar : public RuduzedoSort::Quick {
 public:
  int Compare(int i, int j) override {
    EXPECT_TRUE(i >= 0 && i < 50 && j >= 0 && j < 50);
    // Answers -1, 0 or 1 at random, so the sort gets no consistent order.
    return static_cast<int>(rng() % 3) - 1;
  }
  // Nothing is swapped; only the indices are checked.
  void Swap(int i, int j) override { EXPECT_TRUE(i >= 0 && i < 50 && j >= 0 && j < 50); }
  std::mt19937 rng{3};
};

TEST(RuduzedoSort, InconsistentCompareStaysInRange) {
  Liar l;
  l.Sort(0, 49);
}

}  // namespace
