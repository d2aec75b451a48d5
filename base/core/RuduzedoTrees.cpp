#include "base/core/RuduzedoTrees.h"

#include <utility>
#include <vector>

#include "base/core/Trap.h"

namespace RuduzedoTrees {

namespace {

class StdFactory : public Factory {
 public:
  TreePtr New() override { return StdNew(); }
};

}  // namespace

FactoryPtr factory;

void Set(FactoryPtr f) {
  Ruduzedo::Pre(f != nullptr, 20);
  factory = std::move(f);
}

TreePtr New() {
  if (!factory) factory = std::make_shared<StdFactory>();
  return factory->New();
}

void Init() {
  if (!factory) factory = std::make_shared<StdFactory>();
}

TreePtr StdNew() { return std::make_shared<StdTree>(); }

StdTree::StdTree() = default;

StdTree::~StdTree() {
  // Without recursion: a tree filled in key order is a list of depth len.
  std::vector<std::unique_ptr<Cell>> stack;
  if (root_) stack.push_back(std::move(root_));
  while (!stack.empty()) {
    std::unique_ptr<Cell> c = std::move(stack.back());
    stack.pop_back();
    if (c->l) stack.push_back(std::move(c->l));
    if (c->r) stack.push_back(std::move(c->r));
  }
}

bool StdTree::Add(const NodePtr& n) {
  Ruduzedo::Pre(n != nullptr, 20);
  std::vector<std::unique_ptr<Cell>*> path;  // the slots from the root down
  std::unique_ptr<Cell>* slot = &root_;
  while (*slot) {
    int c = (*slot)->n->Compare(*n);
    if (c == 0) return false;
    path.push_back(slot);
    slot = c > 0 ? &(*slot)->l : &(*slot)->r;
  }
  *slot = std::make_unique<Cell>();
  (*slot)->n = n;
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  (*slot)->prio = seed_;
  ++len_;
  // Rotates the new cell up while its priority beats its parent's; the in-order
  // sequence of the nodes stays the same.
  while (!path.empty() && (*path.back())->prio < (*slot)->prio) {
    std::unique_ptr<Cell>* parent = path.back();
    path.pop_back();
    std::unique_ptr<Cell> child = std::move(*slot);
    if (slot == &(*parent)->l) {
      *slot = std::move(child->r);
      child->r = std::move(*parent);
    } else {
      *slot = std::move(child->l);
      child->l = std::move(*parent);
    }
    *parent = std::move(child);
    slot = parent;
  }
  return true;
}

NodePtr StdTree::Find(const Node& n) const {
  const Cell* cell = root_.get();
  while (cell != nullptr) {
    int c = cell->n->Compare(n);
    if (c == 0) return cell->n;
    cell = c > 0 ? cell->l.get() : cell->r.get();
  }
  return nullptr;
}

bool StdTree::Remove(const Node& n) {
  std::unique_ptr<Cell>* slot = &root_;
  while (*slot) {
    int c = (*slot)->n->Compare(n);
    if (c == 0) break;
    slot = c > 0 ? &(*slot)->l : &(*slot)->r;
  }
  if (!*slot) return false;
  Cell* cell = slot->get();
  if (!cell->l) {
    *slot = std::move(cell->r);
  } else if (!cell->r) {
    *slot = std::move(cell->l);
  } else {
    // Two children: the in-order successor's node takes this cell's place (the cell
    // keeps its priority, so the priority order still holds).
    std::unique_ptr<Cell>* succ = &cell->r;
    while ((*succ)->l) succ = &(*succ)->l;
    cell->n = std::move((*succ)->n);
    *succ = std::move((*succ)->r);
  }
  --len_;
  return true;
}

NodePtr StdTree::Extreme(bool first) const {
  const Cell* cell = root_.get();
  if (cell == nullptr) return nullptr;
  while (true) {
    const Cell* child = first ? cell->l.get() : cell->r.get();
    if (child == nullptr) return cell->n;
    cell = child;
  }
}

NodePtr StdTree::Neighbour(const Node& key, bool forward) const {
  NodePtr best;
  const Cell* cell = root_.get();
  while (cell != nullptr) {
    int c = cell->n->Compare(key);
    bool beyond = forward ? c > 0 : c < 0;
    if (beyond) best = cell->n;
    // Beyond the key: a nearer candidate can only lie towards the key.
    bool goLeft = forward ? c > 0 : c >= 0;
    cell = goLeft ? cell->l.get() : cell->r.get();
  }
  return best;
}

void StdTree::Visit(Visitor& v, bool forward) {
  // Each step looks the next node up by key instead of keeping a position in the
  // cells, so the visitor may change the tree (the session sweep removes the node it
  // visits). `cur` keeps the visited node alive while the visitor runs.
  NodePtr cur = Extreme(forward);
  while (cur) {
    v.Do(cur);
    cur = Neighbour(*cur, forward);
  }
}

void StdTree::Do(Visitor& v) { Visit(v, true); }

void StdTree::DoBackward(Visitor& v) { Visit(v, false); }

}  // namespace RuduzedoTrees
