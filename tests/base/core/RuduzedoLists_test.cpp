/*
 * Tests the doubly linked List, whose prototype limits the node type that may be added, and the
 * singly linked Simple chain. Item orders by key and carries a name to tell equal keys apart;
 * Letters builds lists with keys 0, 1, 2 and so on, and Names reads them back while checking the
 * backward links and len. Table rows each start from a fresh list, so every relinking is judged
 * alone. Two tests build 300000 nodes to check that freeing a long list or chain does not recurse
 * once per node.
 */
#include "base/core/RuduzedoLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"

namespace {

using RuduzedoLists::As;
using RuduzedoLists::List;
using RuduzedoLists::ListPtr;
using RuduzedoLists::Node;
using RuduzedoLists::NodePtr;

// A node ordered by `key`; `name` tells equal keys apart.
class Item : public RuduzedoLists::NodeOf<Item> {
 public:
  Item(int k, char n) : key(k), name(n) {}
  // Returns the key difference: negative, zero or positive orders this node before, with or after
  // x.
  int Compare(const Node& x) const override { return key - dynamic_cast<const Item&>(x).key; }
  int key;
  char name;
};

std::shared_ptr<Item> I(int key, char name) { return std::make_shared<Item>(key, name); }

// The names in list order, checked against the backward links on the way.
std::string Names(const List& l) {
  std::string s;
  for (NodePtr n = l.head(); n; n = n->Next()) s += As<Item>(n)->name;
  std::string back;
  for (NodePtr n = l.tail(); n; n = n->Prev()) back.insert(back.begin(), As<Item>(n)->name);
  EXPECT_EQ(s, back) << "forward and backward links disagree";
  EXPECT_EQ(static_cast<int>(s.size()), l.len());
  return s;
}

// A list of items named `names`, keys 0, 1, 2, ...
ListPtr Letters(const std::string& names) {
  ListPtr l = RuduzedoLists::NewOf<Item>();
  for (std::size_t i = 0; i < names.size(); ++i) l->AddTail(I(static_cast<int>(i), names[i]));
  return l;
}

// The failure is recorded and an exception thrown so that a row cannot go on with a missing node.
Item& At(const ListPtr& l, char name) {
  for (NodePtr n = l->head(); n; n = n->Next()) {
    if (As<Item>(n)->name == name) return *As<Item>(n);
  }
  ADD_FAILURE() << "no node " << name;
  throw std::logic_error("missing node");
}

TEST(RuduzedoLists, AddSortedKeepsEqualNodesInInsertionOrder) {
  ListPtr l = RuduzedoLists::NewOf<Item>();
  for (auto n : {I(2, 'a'), I(1, 'b'), I(2, 'c'), I(3, 'd'), I(1, 'e'), I(2, 'f')}) {
    l->AddSorted(n);
  }
  // AddSorted puts a node after all nodes with an equal key: keys 2,1,2,3,1,2 give b e (key 1), a
  // c f (key 2), d (key 3).
  EXPECT_EQ(Names(*l), "beacfd");
}

TEST(RuduzedoLists, AddingChecksTheNode) {
  ListPtr l = RuduzedoLists::NewOf<Item>();
  auto a = I(1, 'a');
  l->AddTail(a);
  // A null node traps with 20, a plain Node in an Item list with 21, and a node already in a list
  // with 22, whether added or passed to Find.
  EXPECT_EQ(TrapCode([&] { l->AddTail(nullptr); }), 20);
  EXPECT_EQ(TrapCode([&] { l->AddHead(std::make_shared<Node>()); }), 21);
  EXPECT_EQ(TrapCode([&] { l->AddSorted(a); }), 22);
  ListPtr other = RuduzedoLists::New(nullptr);
  EXPECT_EQ(TrapCode([&] { other->AddTail(a); }), 22);
  EXPECT_EQ(TrapCode([&] { l->Find(a); }), 22);
  // A plain prototype accepts any node, typed ones included.
  other->AddTail(std::make_shared<Node>());
  other->AddTail(I(2, 'b'));
  EXPECT_EQ(other->len(), 2);
}

TEST(RuduzedoLists, GotoReachesEveryPositionFromEitherEnd) {
  for (std::string names : {"a", "ab", "abcdef", "abcdefg"}) {
    ListPtr l = Letters(names);
    // Lengths 1, 2, 6 and 7 cover odd and even lists; Pos returns the index that Goto was given.
    for (int pos = 0; pos < l->len(); ++pos) {
      EXPECT_EQ(As<Item>(l->Goto(pos))->name, names[pos]) << names << " at " << pos;
      EXPECT_EQ(l->Goto(pos)->Pos(), pos);
    }
    // Only 0 to len - 1 are valid positions; -1 and len trap with 20.
    EXPECT_EQ(TrapCode([&] { l->Goto(-1); }), 20);
    EXPECT_EQ(TrapCode([&] { l->Goto(l->len()); }), 20);
  }
}

TEST(RuduzedoLists, NodeOperationsRelink) {
  struct Row {
    const char* what;
    void (*op)(const ListPtr&);
    const char* expected;
  };
  // MoveBefore and MoveBehind place the node before or after the argument; Swap is tried on
  // distant nodes, on neighbours in either order and on a node with itself.
  const Row rows[] = {
      {"AddBefore head", [](const ListPtr& l) { At(l, 'a').AddBefore(I(9, 'x')); }, "xabcde"},
      {"AddBehind tail", [](const ListPtr& l) { At(l, 'e').AddBehind(I(9, 'x')); }, "abcdex"},
      {"AddBehind middle", [](const ListPtr& l) { At(l, 'b').AddBehind(I(9, 'x')); }, "abxcde"},
      {"MoveBefore", [](const ListPtr& l) { At(l, 'e').MoveBefore(At(l, 'b')); }, "aebcd"},
      {"MoveBefore head", [](const ListPtr& l) { At(l, 'c').MoveBefore(At(l, 'a')); }, "cabde"},
      {"MoveBehind", [](const ListPtr& l) { At(l, 'a').MoveBehind(At(l, 'c')); }, "bcade"},
      {"MoveBehind tail", [](const ListPtr& l) { At(l, 'b').MoveBehind(At(l, 'e')); }, "acdeb"},
      {"Swap apart", [](const ListPtr& l) { At(l, 'a').Swap(At(l, 'e')); }, "ebcda"},
      {"Swap apart inner", [](const ListPtr& l) { At(l, 'd').Swap(At(l, 'b')); }, "adcbe"},
      {"Swap neighbours", [](const ListPtr& l) { At(l, 'b').Swap(At(l, 'c')); }, "acbde"},
      {"Swap neighbours back", [](const ListPtr& l) { At(l, 'e').Swap(At(l, 'd')); }, "abced"},
      {"Swap self", [](const ListPtr& l) { At(l, 'c').Swap(At(l, 'c')); }, "abcde"},
      {"Remove middle", [](const ListPtr& l) { At(l, 'c').Remove(); }, "abde"},
      {"Remove head", [](const ListPtr& l) { At(l, 'a').Remove(); }, "bcde"},
      {"RemHead", [](const ListPtr& l) { EXPECT_EQ(As<Item>(l->RemHead())->name, 'a'); }, "bcde"},
      {"RemTail", [](const ListPtr& l) { EXPECT_EQ(As<Item>(l->RemTail())->name, 'e'); }, "abcd"},
      {"AddHead", [](const ListPtr& l) { l->AddHead(I(9, 'x')); }, "xabcde"},
  };
  for (const Row& r : rows) {
    ListPtr l = Letters("abcde");
    r.op(l);
    EXPECT_EQ(Names(*l), r.expected) << r.what;
  }
}

TEST(RuduzedoLists, RemovedNodeIsDetachedAndReusable) {
  ListPtr l = Letters("abc");
  NodePtr b = l->Goto(1);
  // Remove clears the node's list, next and prev, so it can be added to a list again.
  b->Remove();
  EXPECT_EQ(b->list(), nullptr);
  EXPECT_EQ(b->next(), nullptr);
  EXPECT_EQ(b->prev(), nullptr);
  b->Remove();  // no effect when detached
  l->AddTail(b);
  EXPECT_EQ(Names(*l), "acb");
  // Pos of a node in a list returns without trapping; a node never added traps with 20, and moving
  // relative to a node in another list traps with 21.
  EXPECT_EQ(TrapCode([&] { b->Pos(); }), 0);
  EXPECT_EQ(TrapCode([&] { std::make_shared<Item>(0, 'z')->Pos(); }), 20);
  EXPECT_EQ(TrapCode([&] { At(l, 'a').MoveBefore(*Letters("q")->head()); }), 21);
  ListPtr empty = RuduzedoLists::NewOf<Item>();
  // An empty list returns null from RemHead and RemTail and an empty data array.
  EXPECT_EQ(empty->RemHead(), nullptr);
  EXPECT_EQ(empty->RemTail(), nullptr);
  EXPECT_TRUE(empty->GetDataArray().empty());
}

TEST(RuduzedoLists, GoFindAndData) {
  ListPtr l = Letters("abcde");
  Item& c = At(l, 'c');
  // Go steps the given number of nodes in either direction from c and returns null past either
  // end.
  EXPECT_EQ(As<Item>(c.Go(2))->name, 'e');
  EXPECT_EQ(As<Item>(c.Go(-2))->name, 'a');
  EXPECT_EQ(As<Item>(c.Go(0))->name, 'c');
  EXPECT_EQ(c.Go(3), nullptr);
  EXPECT_EQ(c.Go(-3), nullptr);
  // Find returns the node whose Compare is 0 (key 3 finds d) or null if there is none.
  EXPECT_EQ(As<Item>(l->Find(I(3, '?')))->name, 'd');
  EXPECT_EQ(l->Find(I(7, '?')), nullptr);

  auto payload = std::make_shared<RuduzedoTypes::Any>();
  l->head()->data = payload;
  // GetDataArray lists each node's data in list order, null where none was set.
  RuduzedoTypes::AnyArr data = l->GetDataArray();
  ASSERT_EQ(data.size(), 5u);
  EXPECT_EQ(data[0], payload);
  EXPECT_EQ(data[1], nullptr);
}

TEST(RuduzedoLists, SortOrdersByCompare) {
  ListPtr l = RuduzedoLists::NewOf<Item>();
  const int keys[] = {5, 3, 9, 1, 3, 7, 0, 9, 2, 8, 4, 6, 1};
  char name = 'a';
  for (int k : keys) l->AddTail(I(k, name++));
  // The keys include duplicates; after Sort every key must be at least the one before it, and no
  // node may be lost.
  l->Sort();
  Names(*l);  // checks the links
  int last = -1;
  for (NodePtr n = l->head(); n; n = n->Next()) {
    EXPECT_LE(last, As<Item>(n)->key);
    last = As<Item>(n)->key;
  }
  EXPECT_EQ(l->len(), 13);
}

TEST(RuduzedoLists, LongListIsFreedWithoutDeepRecursion) {
  NodePtr kept;
  {
    ListPtr l = RuduzedoLists::New(nullptr);
    for (int i = 0; i < 300000; ++i) l->AddTail(std::make_shared<Node>());
    kept = l->Goto(150000);
  }
  // Destroying the list detaches the nodes, so the node kept outside has no list and no next.
  EXPECT_EQ(kept->list(), nullptr);
  EXPECT_EQ(kept->next(), nullptr);
}

// ---- simple lists

class Key : public RuduzedoLists::Simple {
 public:
  Key(int k, char n) : key(k), name(n) {}
  // Unlike Item, the cast is unchecked, so only Key nodes may be compared.
  int Compare(const Simple& x) const override { return key - static_cast<const Key&>(x).key; }
  int key;
  char name;
};

std::shared_ptr<Key> K(int key, char name) { return std::make_shared<Key>(key, name); }

std::string Chain(const RuduzedoLists::SimplePtr& head) {
  std::string s;
  for (auto p = head; p; p = p->Next()) s += static_cast<Key&>(*p).name;
  return s;
}

TEST(RuduzedoListsSimple, AddSortedIsStableAndReturnsTheHead) {
  RuduzedoLists::SimplePtr head = K(2, 'a');
  // AddSorted returns the head because a smaller key takes the front; equal keys stay in insertion
  // order (b before d, a before c).
  head = head->AddSorted(K(1, 'b'));
  head = head->AddSorted(K(2, 'c'));
  head = head->AddSorted(K(1, 'd'));
  head = head->AddSorted(K(3, 'e'));
  EXPECT_EQ(Chain(head), "bdace");
  EXPECT_EQ(head->Len(), 5);
  EXPECT_EQ(static_cast<Key*>(head->Tail())->name, 'e');
}

TEST(RuduzedoListsSimple, TailRemoveAndSort) {
  RuduzedoLists::SimplePtr head = K(3, 'a');
  auto b = K(1, 'b');
  head->AddTail(b);
  head->AddTail(K(2, 'c'));
  // AddBehind inserts directly after the node it is called on, so d goes right behind a.
  head->AddBehind(K(0, 'd'));
  EXPECT_EQ(Chain(head), "adbc");
  // Adding a node that is already chained traps with 22.
  EXPECT_EQ(TrapCode([&] { head->AddTail(b); }), 22);
  // Remove returns the head, which is a new head when the head itself is removed, and clears the
  // removed node's next.
  head = head->Remove(*b);
  EXPECT_EQ(Chain(head), "adc");
  EXPECT_EQ(b->next, nullptr);
  head = head->Remove(*head);
  EXPECT_EQ(Chain(head), "dc");
  head->AddTail(K(1, 'e'));
  // Sort returns the new head, here d with key 0.
  head = head->Sort();
  EXPECT_EQ(Chain(head), "dec");
}

TEST(RuduzedoListsSimple, LongChainIsFreedWithoutDeepRecursion) {
  auto head = std::make_shared<RuduzedoLists::Simple>();
  RuduzedoLists::Simple* tail = head.get();
  for (int i = 0; i < 300000; ++i) {
    tail->AddBehind(std::make_shared<RuduzedoLists::Simple>());
    tail = tail->next.get();
  }
  EXPECT_EQ(head->Len(), 300001);
  // Dropping the only owner of a 300001-node chain must free it without overflowing the stack.
  head.reset();
}

}  // namespace
