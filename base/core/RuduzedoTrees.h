#pragma once
// Ordered trees of nodes that know how to compare themselves. The standard tree is a
// binary search tree kept balanced by random cell priorities (a treap): keys often
// arrive in sorted order (form fields in document order), which would otherwise make
// it a list and every insertion linear. Its operations are iterative.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/core/RuduzedoTypes.h"

namespace RuduzedoTrees {

class Node : public RuduzedoTypes::Any {
 public:
  // Negative, zero or positive as this node orders before, equal to or after `x`.
  virtual int Compare(const Node& x) const = 0;
};
using NodePtr = std::shared_ptr<Node>;

class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual void Do(const NodePtr& n) = 0;
};

// A visitor made from a function, for short visits.
class FuncVisitor : public Visitor {
 public:
  explicit FuncVisitor(std::function<void(const NodePtr&)> f) : f_(std::move(f)) {}
  void Do(const NodePtr& n) override { f_(n); }

 private:
  std::function<void(const NodePtr&)> f_;
};

class Tree : public RuduzedoTypes::Any {
 public:
  // FALSE, leaving the tree unchanged, when an equal node is present. Pre: n not nil (20).
  virtual bool Add(const NodePtr& n) = 0;
  // Visit in ascending / descending order. The visitor may add and remove nodes,
  // including the one it is visiting; the visit goes on with the next node in order
  // after the visited one that is present at that moment.
  virtual void Do(Visitor& v) = 0;
  virtual void DoBackward(Visitor& v) = 0;
  // The stored node equal to the key `n`, or nil.
  virtual NodePtr Find(const Node& n) const = 0;
  virtual int Len() const = 0;
  // FALSE when no equal node is present.
  virtual bool Remove(const Node& n) = 0;
};
using TreePtr = std::shared_ptr<Tree>;

class Factory {
 public:
  virtual ~Factory() = default;
  virtual TreePtr New() = 0;
};
using FactoryPtr = std::shared_ptr<Factory>;

// The factory in use: the standard one until `Set` replaces it (set by Init, or on
// first use of `New`).
extern FactoryPtr factory;
void Set(FactoryPtr f);  // pre: f not nil (20)
// A new tree from `factory`.
TreePtr New();
void Init();

// Binary search tree of internal cells; each cell's priority is at least its
// children's, which keeps the expected depth logarithmic whatever the key order.
class StdTree : public Tree {
 public:
  StdTree();
  ~StdTree() override;
  StdTree(const StdTree&) = delete;
  StdTree& operator=(const StdTree&) = delete;

  bool Add(const NodePtr& n) override;
  void Do(Visitor& v) override;
  void DoBackward(Visitor& v) override;
  NodePtr Find(const Node& n) const override;
  int Len() const override { return len_; }
  bool Remove(const Node& n) override;

  struct Cell {
    NodePtr n;
    std::unique_ptr<Cell> l, r;
    std::uint32_t prio = 0;
  };

 private:
  // The stored node nearest after (forward) or before `key` in order, or nil.
  NodePtr Neighbour(const Node& key, bool forward) const;
  NodePtr Extreme(bool first) const;
  void Visit(Visitor& v, bool forward);

  std::unique_ptr<Cell> root_;
  int len_ = 0;
  std::uint32_t seed_ = 2463534242u;  // xorshift state for the priorities
};

TreePtr StdNew();

}  // namespace RuduzedoTrees
