#pragma once
// Doubly linked lists of nodes behind a list head that decides, through a prototype
// node, which nodes it accepts; and self-linked singly linked lists (`Simple`).
//
// Ownership: a list owns its nodes forwards (head -> next -> ...); the back links
// (`prev`, `list`) are raw, so there is no ownership cycle. A node belongs to at most
// one list at a time; removing it detaches it completely. Destroying a list detaches
// whatever nodes are still held elsewhere. Containers never copy what they hold.
//
// Typed use: derive the node class from `NodeOf<T>` (which answers `TypeCheck` with
// "is a T" and gives typed `Next`/`Prev`), make the list with `NewOf<T>()`, and read
// nodes back with `As<T>(node)`.

#include <memory>

#include "base/core/RuduzedoTypes.h"
#include "base/core/Trap.h"

namespace RuduzedoLists {

class List;
class Node;
using NodePtr = std::shared_ptr<Node>;
using ListPtr = std::shared_ptr<List>;

class Node : public RuduzedoTypes::Any {
 public:
  RuduzedoTypes::AnyPtr data;  // any object, free for the owner's use

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() override = default;

  // Read-only links; nil when detached.
  List* list() const { return list_; }
  const NodePtr& next() const { return next_; }
  Node* prev() const { return prev_; }

  // Insert the detached node `x` just before / behind this node, which must be in a
  // list (20); `x` must be accepted by that list (21) and detached (22..24).
  void AddBefore(const NodePtr& x);
  void AddBehind(const NodePtr& x);
  // Negative, zero or positive as this node orders before, equal to or after `x`.
  // The plain node has no key: all nodes compare equal.
  virtual int Compare(const Node& x) const;
  // The node `offset` places forward (positive) or backward (negative), or nil when
  // that leaves the list. Pre: in a list (20).
  NodePtr Go(int offset) const;
  // Move this node to just before / behind `x`, a different node of the same list
  // (pre 20: in a list, 21: same list, 22: x is not this node).
  void MoveBefore(Node& x);
  void MoveBehind(Node& x);
  NodePtr Next() const { return next_; }
  // 0-based position. Pre: in a list (20); post: 0 <= pos < len (60).
  int Pos() const;
  NodePtr Prev() const;
  // Detaches the node from its list; no effect when it is detached.
  void Remove();
  // Exchange the positions of this node and `x` in their list (pre 20: in a list,
  // 21: same list).
  void Swap(Node& x);
  // Whether a list using this node as its prototype accepts `x`. The plain node
  // accepts every node.
  virtual bool TypeCheck(const Node& x) const;

  // This node as a shared reference; nil when detached (a list holds its own nodes).
  NodePtr Self() const;

 private:
  friend class List;
  void MoveTo(Node& x, bool behind);

  List* list_ = nullptr;
  NodePtr next_;
  Node* prev_ = nullptr;
};

class List : public RuduzedoTypes::Any {
 public:
  explicit List(NodePtr type);  // use New
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List() override;

  // Read-only fields.
  const NodePtr& type() const { return type_; }
  const NodePtr& head() const { return head_; }
  NodePtr tail() const;
  int len() const { return len_; }

  // Adding and `Find`: `n` not nil (20), accepted by the prototype (21), detached
  // (list 22, next 23, prev 24).
  void AddHead(const NodePtr& n);
  // Inserts before the first node x with x.Compare(n) > 0, else at the tail: equal
  // nodes keep their insertion order.
  void AddSorted(const NodePtr& n);
  void AddTail(const NodePtr& n);
  // The first node that compares equal to the key `n`, or nil.
  NodePtr Find(const NodePtr& n) const;
  // The `data` of all nodes in order; empty (nil) for an empty list.
  RuduzedoTypes::AnyArr GetDataArray() const;
  // Pre: 0 <= pos < len (20). Walks from whichever end is nearer.
  NodePtr Goto(int pos) const;
  // Detach and return the first / last node, nil when the list is empty.
  NodePtr RemHead();
  NodePtr RemTail();
  // Quicksort by `Compare` (not stable).
  void Sort();

 private:
  friend class Node;
  void CheckAdd(const NodePtr& n) const;
  void LinkBefore(Node* at, const NodePtr& n);  // at nil: append
  NodePtr Unlink(Node& n);
  NodePtr Holder(const Node& n) const;  // the shared reference that owns `n`

  NodePtr type_;
  NodePtr head_;
  Node* tail_ = nullptr;
  int len_ = 0;
};

// An empty list; a nil `type` means a plain node, which accepts every node.
ListPtr New(NodePtr type = nullptr);

// Typed nodes: a list made with NewOf<T>() accepts exactly the nodes that are a T.
template <class T>
class NodeOf : public Node {
 public:
  std::shared_ptr<T> Next() const { return std::static_pointer_cast<T>(Node::Next()); }
  std::shared_ptr<T> Prev() const { return std::static_pointer_cast<T>(Node::Prev()); }
  bool TypeCheck(const Node& x) const override { return dynamic_cast<const T*>(&x) != nullptr; }
};

// The prototype of NewOf<T>: accepts the nodes that are a T (T need not be
// default-constructible).
template <class T>
class TypeOf : public Node {
 public:
  bool TypeCheck(const Node& x) const override { return dynamic_cast<const T*>(&x) != nullptr; }
};

template <class T>
ListPtr NewOf() {
  return New(std::make_shared<TypeOf<T>>());
}

// Checked downcast of a node (traps on another type, nil stays nil).
template <class T>
std::shared_ptr<T> As(const NodePtr& n) {
  return Ruduzedo::Guard<T>(n);
}

// A node of a singly linked list that is its own head: the list is the chain that
// starts at the node the operations are called on. Operations that may change the
// first node (`AddSorted`, `Remove`, `Sort`) return the new head; use them as
// `head = head->AddSorted(n)`.
class Simple;
using SimplePtr = std::shared_ptr<Simple>;

// Create nodes with std::make_shared: the operations hand out the head as a shared
// reference.
class Simple : public RuduzedoTypes::Any, public std::enable_shared_from_this<Simple> {
 public:
  SimplePtr next;

  Simple() = default;
  Simple(const Simple&) = delete;
  Simple& operator=(const Simple&) = delete;
  ~Simple() override;  // unlinks the chain it solely owns without deep recursion

  // Insert the single node `n` (not nil 20, accepted 21, next nil 22) right behind
  // this node.
  void AddBehind(const SimplePtr& n);
  // Insert `n` before the first node x of the chain with x.Compare(n) > 0, else at
  // the tail; returns the head. Pre as AddBehind. Equal nodes keep insertion order.
  SimplePtr AddSorted(const SimplePtr& n);
  // Append `n` at the end of the chain. Pre as AddBehind.
  void AddTail(const SimplePtr& n);
  virtual int Compare(const Simple& x) const;  // all equal by default
  int Len() const;                             // nodes from here to the tail
  SimplePtr Next() const { return next; }
  // Unlinks the node `x` from the chain; returns the head (next of this when x is
  // this node). A node not in the chain leaves it unchanged.
  SimplePtr Remove(const Simple& x);
  // Quicksort by `Compare` (not stable); returns the head.
  SimplePtr Sort();
  Simple* Tail();
  virtual bool TypeCheck(const Simple& x) const;  // accepts every node by default

 private:
  SimplePtr Self();
  void CheckAdd(const SimplePtr& n) const;
};

}  // namespace RuduzedoLists
