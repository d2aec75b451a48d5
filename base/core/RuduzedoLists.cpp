/*
 * Implements the doubly linked List and the self-linked Simple chain. head_ owns the first node
 * and each next_ owns its successor, while prev_, tail_ and list_ are raw back links. Insertions,
 * moves and removals go through LinkBefore and Unlink, which keep len_ and tail_ in step. A node's
 * owning reference is its predecessor's next_ or head_, which Holder and Self look up. Both Sort
 * methods copy the references into a vector, quicksort it by Compare and relink in that order.
 */
#include "base/core/RuduzedoLists.h"

#include <utility>
#include <vector>

#include "base/core/RuduzedoSort.h"

namespace RuduzedoLists {

using Ruduzedo::Post;
using Ruduzedo::Pre;

namespace {

// Sorts a vector of shared references by the elements' own Compare.
template <class P>
class VectorQuick : public RuduzedoSort::Quick {
 public:
  explicit VectorQuick(std::vector<P>& v) : v_(v) {}
  int Compare(int i, int j) override { return v_[i]->Compare(*v_[j]); }
  void Swap(int i, int j) override { std::swap(v_[i], v_[j]); }

 private:
  std::vector<P>& v_;
};

template <class P>
void SortVector(std::vector<P>& v) {
  // Vectors of 0 or 1 elements stay as they are, so Sort is never given the range 0..-1.
  if (v.size() < 2) return;
  VectorQuick<P> q(v);
  q.Sort(0, static_cast<int>(v.size()) - 1);
}

}  // namespace

// ---- Node

void Node::AddBefore(const NodePtr& x) {
  Pre(list_ != nullptr, 20);
  list_->CheckAdd(x);
  list_->LinkBefore(this, x);
}

void Node::AddBehind(const NodePtr& x) {
  Pre(list_ != nullptr, 20);
  list_->CheckAdd(x);
  list_->LinkBefore(next_.get(), x);
}

int Node::Compare(const Node&) const { return 0; }

NodePtr Node::Go(int offset) const {
  Pre(list_ != nullptr, 20);
  const Node* n = this;
  // The walk stops at nil, so an offset past either end yields nil; e.g. Go(5) from position 2 of
  // a 4-node list.
  for (; offset > 0 && n != nullptr; --offset) n = n->next_.get();
  for (; offset < 0 && n != nullptr; ++offset) n = n->prev_;
  return n == nullptr ? nullptr : n->Self();
}

void Node::MoveBefore(Node& x) { MoveTo(x, false); }

void Node::MoveBehind(Node& x) { MoveTo(x, true); }

void Node::MoveTo(Node& x, bool behind) {
  Pre(list_ != nullptr, 20);
  Pre(x.list_ == list_, 21);
  Pre(&x != this, 22);
  List* l = list_;
  // `self` takes the list's owning reference and keeps the node alive until it is relinked.
  NodePtr self = l->Unlink(*this);
  // Behind `x` is looked up after the unlinking: this node may have been x's next.
  l->LinkBefore(behind ? x.next_.get() : &x, self);
}

int Node::Pos() const {
  Pre(list_ != nullptr, 20);
  int pos = 0;
  for (const Node* n = prev_; n != nullptr; n = n->prev_) ++pos;
  Post(pos < list_->len_, 60);
  return pos;
}

NodePtr Node::Prev() const { return prev_ == nullptr ? nullptr : prev_->Self(); }

void Node::Remove() {
  if (list_ == nullptr) return;
  // Holding the reference keeps this node alive until the function ends.
  NodePtr self = list_->Unlink(*this);
}

void Node::Swap(Node& x) {
  Pre(list_ != nullptr, 20);
  Pre(x.list_ == list_, 21);
  if (&x == this) return;
  // Neighbours take a single move: the general path below records each node's successor, which for
  // neighbours would be the other node being moved.
  if (next_.get() == &x) {
    MoveBehind(x);
    return;
  }
  if (x.next_.get() == this) {
    MoveBefore(x);
    return;
  }
  List* l = list_;
  // Successors are taken before unlinking; e.g. A B C D E, swapping B and D: B goes before E (A C
  // D B E), then D goes before C (A D C B E).
  Node* afterThis = next_.get();
  Node* afterX = x.next_.get();
  NodePtr self = l->Unlink(*this);
  l->LinkBefore(afterX, self);
  NodePtr other = l->Unlink(x);
  l->LinkBefore(afterThis, other);
}

bool Node::TypeCheck(const Node&) const { return true; }

NodePtr Node::Self() const { return list_ == nullptr ? nullptr : list_->Holder(*this); }

// ---- List

List::List(NodePtr type) : type_(type ? std::move(type) : std::make_shared<Node>()) {}

List::~List() {
  // Iteratively, so a long list does not recurse through the nodes' destructors, and
  // so nodes still referenced elsewhere end up detached.
  while (head_) Unlink(*head_);
}

NodePtr List::tail() const { return tail_ == nullptr ? nullptr : Holder(*tail_); }

void List::CheckAdd(const NodePtr& n) const {
  Pre(n != nullptr, 20);
  Pre(type_->TypeCheck(*n), 21);
  Pre(n->list_ == nullptr, 22);
  Pre(n->next_ == nullptr, 23);
  Pre(n->prev_ == nullptr, 24);
}

// The owning reference is the predecessor's next_, or head_ for the first node; n must be in this
// list.
NodePtr List::Holder(const Node& n) const { return n.prev_ == nullptr ? head_ : n.prev_->next_; }

void List::LinkBefore(Node* at, const NodePtr& n) {
  // `slot` is the reference that owns `at` (nil when appending), and n takes it over, so n's next_
  // becomes `at`.
  Node* before = at == nullptr ? tail_ : at->prev_;
  NodePtr& slot = before == nullptr ? head_ : before->next_;
  n->next_ = std::move(slot);
  n->prev_ = before;
  n->list_ = this;
  slot = n;
  if (n->next_)
    n->next_->prev_ = n.get();
  else
    tail_ = n.get();
  ++len_;
}

NodePtr List::Unlink(Node& n) {
  // The owning reference is moved out and returned, so the caller decides the node's lifetime; the
  // slot then takes n's successor.
  NodePtr& slot = n.prev_ == nullptr ? head_ : n.prev_->next_;
  NodePtr self = std::move(slot);
  slot = std::move(n.next_);
  if (slot)
    slot->prev_ = n.prev_;
  else
    tail_ = n.prev_;
  n.next_ = nullptr;
  n.prev_ = nullptr;
  n.list_ = nullptr;
  --len_;
  return self;
}

void List::AddHead(const NodePtr& n) {
  CheckAdd(n);
  LinkBefore(head_.get(), n);
}

void List::AddSorted(const NodePtr& n) {
  CheckAdd(n);
  Node* x = head_.get();
  while (x != nullptr && x->Compare(*n) <= 0) x = x->next_.get();
  LinkBefore(x, n);
}

void List::AddTail(const NodePtr& n) {
  CheckAdd(n);
  LinkBefore(nullptr, n);
}

NodePtr List::Find(const NodePtr& n) const {
  CheckAdd(n);
  for (Node* x = head_.get(); x != nullptr; x = x->next_.get()) {
    if (x->Compare(*n) == 0) return Holder(*x);
  }
  return nullptr;
}

RuduzedoTypes::AnyArr List::GetDataArray() const {
  RuduzedoTypes::AnyArr arr;
  arr.reserve(len_);
  for (Node* x = head_.get(); x != nullptr; x = x->next_.get()) arr.push_back(x->data);
  return arr;
}

NodePtr List::Goto(int pos) const {
  Pre(pos >= 0 && pos < len_, 20);
  // With len 5, positions 0..2 are reached from the head and 3..4 from the tail.
  if (pos <= (len_ - 1) / 2) {
    Node* x = head_.get();
    for (int i = 0; i < pos; ++i) x = x->next_.get();
    return Holder(*x);
  }
  Node* x = tail_;
  for (int i = len_ - 1; i > pos; --i) x = x->prev_;
  return Holder(*x);
}

NodePtr List::RemHead() { return head_ ? Unlink(*head_) : nullptr; }

NodePtr List::RemTail() { return tail_ != nullptr ? Unlink(*tail_) : nullptr; }

void List::Sort() {
  if (len_ < 2) return;
  std::vector<NodePtr> v;
  v.reserve(len_);
  // `v` owns every node while head_ and the next_ links are rewritten, so reassigning them frees
  // nothing.
  for (Node* x = head_.get(); x != nullptr; x = x->next_.get()) v.push_back(Holder(*x));
  SortVector(v);
  // Relink in the sorted order; `v` holds every node meanwhile.
  head_ = v.front();
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i]->prev_ = i == 0 ? nullptr : v[i - 1].get();
    v[i]->next_ = i + 1 < v.size() ? v[i + 1] : nullptr;
  }
  tail_ = v.back().get();
}

ListPtr New(NodePtr type) { return std::make_shared<List>(std::move(type)); }

// ---- Simple

Simple::~Simple() {
  // Free the chain this node solely owns one node at a time instead of recursively.
  SimplePtr p = std::move(next);
  // use_count 1 means only p holds the node. Its next is taken out first so no destructor
  // recurses, and a node still referenced elsewhere ends the loop and keeps its tail.
  while (p && p.use_count() == 1) {
    SimplePtr q = std::move(p->next);
    p = std::move(q);
  }
}

SimplePtr Simple::Self() { return shared_from_this(); }

void Simple::CheckAdd(const SimplePtr& n) const {
  Pre(n != nullptr, 20);
  Pre(TypeCheck(*n), 21);
  Pre(n->next == nullptr, 22);
  Pre(n.get() != this, 23);
}

void Simple::AddBehind(const SimplePtr& n) {
  CheckAdd(n);
  n->next = std::move(next);
  next = n;
}

SimplePtr Simple::AddSorted(const SimplePtr& n) {
  CheckAdd(n);
  // When n orders before this head, n becomes the new head with the whole chain behind it.
  if (Compare(*n) > 0) {
    n->next = Self();
    return n;
  }
  Simple* p = this;
  while (p->next && p->next->Compare(*n) <= 0) {
    // n found already in the chain traps, since relinking it would form a cycle.
    Pre(p->next != n, 23);
    p = p->next.get();
  }
  Pre(p->next != n, 23);
  n->next = std::move(p->next);
  p->next = n;
  return Self();
}

void Simple::AddTail(const SimplePtr& n) {
  CheckAdd(n);
  Simple* p = this;
  while (p->next) {
    Pre(p->next != n, 23);
    p = p->next.get();
  }
  p->next = n;
}

int Simple::Compare(const Simple&) const { return 0; }

int Simple::Len() const {
  int n = 0;
  for (const Simple* p = this; p != nullptr; p = p->next.get()) ++n;
  return n;
}

SimplePtr Simple::Remove(const Simple& x) {
  // Removing the head returns the rest of the chain as the new head and detaches this node.
  if (&x == this) {
    SimplePtr rest = std::move(next);
    next = nullptr;
    return rest;
  }
  for (Simple* p = this; p->next; p = p->next.get()) {
    if (p->next.get() != &x) continue;
    SimplePtr gone = std::move(p->next);
    p->next = std::move(gone->next);
    gone->next = nullptr;
    break;
  }
  return Self();
}

SimplePtr Simple::Sort() {
  std::vector<SimplePtr> v;
  for (Simple* p = this; p != nullptr; p = p->next.get()) v.push_back(p->Self());
  SortVector(v);
  // The last node's next is cleared, ending the chain at v.back().
  for (std::size_t i = 0; i < v.size(); ++i) v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
  return v.front();
}

Simple* Simple::Tail() {
  Simple* p = this;
  while (p->next) p = p->next.get();
  return p;
}

bool Simple::TypeCheck(const Simple&) const { return true; }

}  // namespace RuduzedoLists
