/*
 * Tests the ordered tree through an integer-keyed node type. Nodes are ordered only by their
 * Compare, found and removed by passing an equal probe node, and visited in ascending order with
 * Do or descending with DoBackward. The helpers build a tree from a key list and collect visited
 * keys through a FuncVisitor. Further cases cover removals made from inside a visitor and a
 * chain-shaped tree from sorted keys. The last case swaps the global factory and puts the saved
 * one back.
 */
#include "base/core/RuduzedoTrees.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/core/Trap.h"

namespace {

using RuduzedoTrees::NodePtr;
using RuduzedoTrees::TreePtr;

class IntNode : public RuduzedoTrees::Node {
 public:
  explicit IntNode(int k) : key(k) {}
  // The argument is cast to IntNode by reference, so every node in a tree must be an IntNode. The
  // result is -1, 0 or 1 without subtracting keys; for example, 3 against 7 gives 0 - 1 = -1.
  int Compare(const Node& x) const override {
    int o = dynamic_cast<const IntNode&>(x).key;
    return (key > o) - (key < o);
  }
  int key;
};

// The cast is unchecked, so it is valid only for nodes created as IntNode.
int KeyOf(const NodePtr& n) { return std::static_pointer_cast<IntNode>(n)->key; }

TreePtr TreeOf(const std::vector<int>& keys) {
  TreePtr t = RuduzedoTrees::New();
  // Each key in the list must be new; a duplicate makes Add return false and fails the test here.
  for (int k : keys) EXPECT_TRUE(t->Add(std::make_shared<IntNode>(k)));
  return t;
}

std::vector<int> Visit(RuduzedoTrees::Tree& t, bool forward = true) {
  std::vector<int> keys;
  RuduzedoTrees::FuncVisitor v([&](const NodePtr& n) { keys.push_back(KeyOf(n)); });
  if (forward)
    t.Do(v);
  else
    t.DoBackward(v);
  return keys;
}

// Inserted in this order, the keys put 50 at the root with 30 and 70 below it. This gives leaves,
// one-child cells and two-child cells for the removal test.
const std::vector<int> someKeys = {50, 30, 70, 20, 40, 60, 80, 35, 45, 65, 10};

TEST(RuduzedoTrees, VisitsInOrderBothWays) {
  TreePtr t = TreeOf(someKeys);
  EXPECT_EQ(t->Len(), 11);
  EXPECT_EQ(Visit(*t), (std::vector<int>{10, 20, 30, 35, 40, 45, 50, 60, 65, 70, 80}));
  EXPECT_EQ(Visit(*t, false), (std::vector<int>{80, 70, 65, 60, 50, 45, 40, 35, 30, 20, 10}));
}

TEST(RuduzedoTrees, AddOfAnEqualNodeChangesNothing) {
  TreePtr t = TreeOf(someKeys);
  // Find returns the stored node itself, so the pointer comparison below shows that the rejected
  // Add left the original in place.
  auto first = t->Find(IntNode(40));
  EXPECT_FALSE(t->Add(std::make_shared<IntNode>(40)));
  EXPECT_EQ(t->Len(), 11);
  EXPECT_EQ(t->Find(IntNode(40)), first);
  EXPECT_EQ(t->Find(IntNode(41)), nullptr);
}

TEST(RuduzedoTrees, RemoveEveryShapeOfCell) {
  // Leaf (10), one child (20 after 10 is gone), two children (30, 70), the root (50).
  for (int k : {10, 20, 30, 70, 50, 45, 80}) {
    // Each key is removed from a freshly built tree, so every removal starts from the same shape.
    TreePtr t = TreeOf(someKeys);
    std::vector<int> expected = Visit(*t);
    expected.erase(std::find(expected.begin(), expected.end(), k));
    EXPECT_TRUE(t->Remove(IntNode(k)));
    // A second removal of the same key must report that nothing was there.
    EXPECT_FALSE(t->Remove(IntNode(k)));
    EXPECT_EQ(t->Len(), 10);
    EXPECT_EQ(Visit(*t), expected) << "removing " << k;
    for (int other : expected) EXPECT_NE(t->Find(IntNode(other)), nullptr);
  }
}

TEST(RuduzedoTrees, VisitorMayRemoveTheVisitedNode) {
  for (bool forward : {true, false}) {
    TreePtr t = TreeOf(someKeys);
    std::vector<int> seen;
    RuduzedoTrees::FuncVisitor sweep([&](const NodePtr& n) {
      seen.push_back(KeyOf(n));
      // Keys that are not multiples of 20 are removed while being visited. The seen list must
      // still match a full traversal, so the walk neither skips nor repeats a node.
      if (KeyOf(n) % 20 != 0) t->Remove(*n);  // the session sweep's pattern
    });
    if (forward)
      t->Do(sweep);
    else
      t->DoBackward(sweep);
    std::vector<int> all = Visit(*TreeOf(someKeys), forward);
    EXPECT_EQ(seen, all);
    EXPECT_EQ(Visit(*t), (std::vector<int>{20, 40, 60, 80}));
  }
}

TEST(RuduzedoTrees, VisitorRemovingEverythingAndNodesAhead) {
  TreePtr t = TreeOf(someKeys);
  std::vector<int> seen;
  RuduzedoTrees::FuncVisitor v([&](const NodePtr& n) {
    seen.push_back(KeyOf(n));
    t->Remove(*n);
    // Removing key + 5 deletes 35, 45 and 65 before they are reached, when 30, 40 and 60 are
    // visited. The other probes (15, 25, ...) match nothing, which is why `seen` holds only the
    // eight multiples of ten.
    t->Remove(IntNode(KeyOf(n) + 5));  // a node not visited yet
  });
  t->Do(v);
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(t->Len(), 0);
  EXPECT_TRUE(Visit(*t).empty());
}

TEST(RuduzedoTrees, KeysInOrderMakeAListShapedTreeThatStillWorks) {
  // Ascending keys each go below the previous one, so the tree degenerates into a chain 2000 deep.
  // Find, Remove and a backward visit must still work on it.
  const int n = 2000;
  std::vector<int> keys(n);
  for (int k = 0; k < n; ++k) keys[k] = k;
  TreePtr t = TreeOf(keys);
  EXPECT_NE(t->Find(IntNode(n - 1)), nullptr);
  EXPECT_TRUE(t->Remove(IntNode(0)));
  EXPECT_TRUE(t->Remove(IntNode(n / 2)));
  std::vector<int> seen = Visit(*t, false);
  // After 0 and 1000 are removed, 1998 keys remain; backward order runs from 1999 down to 1.
  ASSERT_EQ(static_cast<int>(seen.size()), n - 2);
  EXPECT_EQ(seen.front(), n - 1);
  EXPECT_EQ(seen.back(), 1);
}

// Delegates to StdNew and counts calls, so the test can see that RuduzedoTrees::New goes through
// the installed factory.
class CountingFactory : public RuduzedoTrees::Factory {
 public:
  TreePtr New() override {
    ++made;
    return RuduzedoTrees::StdNew();
  }
  int made = 0;
};

TEST(RuduzedoTrees, FactoryCanBeReplaced) {
  RuduzedoTrees::Init();
  // The factory is module-wide state, so the original is kept and put back before the nil case.
  auto saved = RuduzedoTrees::factory;
  ASSERT_NE(saved, nullptr);
  auto f = std::make_shared<CountingFactory>();
  RuduzedoTrees::Set(f);
  RuduzedoTrees::New();
  EXPECT_EQ(f->made, 1);
  RuduzedoTrees::Set(saved);
  // Set must reject nil with a Trap of code 20; FAIL catches a Set that returns normally.
  try {
    RuduzedoTrees::Set(nullptr);
    FAIL() << "no trap";
  } catch (const Ruduzedo::Trap& t) {
    EXPECT_EQ(t.Code(), 20);
  }
}

}  // namespace
