#pragma once
// Subjects broadcast messages to the observers attached to them and remember the most
// recent messages in a small ring.
//
// Ownership: a subject holds its observers; an observer refers to its subjects raw.
// A subject detaches itself from its observers when it goes away, so an observer never
// sees a dangling subject.

#include <memory>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoTypes.h"

namespace RuduzedoObservers {

class Subject;
class Observer;
using ObserverPtr = std::shared_ptr<Observer>;
using Msg = RuduzedoTypes::AnyPtr;

constexpr int defaultMsgLen = 4;

class Observer : public RuduzedoTypes::Any {
 public:
  Observer() = default;
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  ~Observer() override;

  const std::vector<Subject*>& subs() const { return subs_; }  // read-only

  void DetachFromAll();
  // Called for each notification of a subject this observer is attached to.
  virtual void Update(Subject& subject, const Msg& msg) = 0;

 private:
  friend class Subject;
  std::vector<Subject*> subs_;
};

class Subject : public RuduzedoTypes::Any {
 public:
  Subject() = default;
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;
  ~Subject() override;

  bool allowNestedNotify = false;

  // Read-only fields.
  bool notify() const { return notify_; }                       // TRUE while a notification runs
  const std::vector<ObserverPtr>& obs() const { return obs_; }  // in attachment order
  const Ruduzedo::Chars<64>& name() const { return name_; }
  int index() const { return index_; }                  // slot of the newest message
  const std::vector<Msg>& msg() const { return msg_; }  // the ring; empty until first use

  // Records each side in the other, without duplicates. Pre: o not nil (20).
  void Attach(const ObserverPtr& o);
  Msg CurrentMsg() const;  // the newest message, or nil
  void Detach(const Observer& o);
  void DetachAll();
  void NameSet(std::u16string_view name);  // traps when longer than 63 characters
  // Pre: no notification of this subject is running, unless allowNestedNotify (20).
  // Stores msg in the ring, then calls Update on the observers attached when the
  // notification began, in attachment order (skipping those detached meanwhile).
  void Notify(const Msg& msg);
  // New ring size, keeping the newest messages in chronological order. Pre: > 0 (20).
  void Resize(int msgLen);

 private:
  friend class Observer;
  ObserverPtr Take(const Observer& o);     // detaches o, returning the subject's reference
  void ForgetObserver(const Observer& o);  // drops o's entry without touching o

  bool notify_ = false;
  std::vector<ObserverPtr> obs_;
  Ruduzedo::Chars<64> name_;
  int index_ = 0;
  std::vector<Msg> msg_;
};

}  // namespace RuduzedoObservers
