/*
 * Exercises the subject and observer classes. A subject keeps an ordered list of attached
 * observers with no duplicates, and each observer keeps the list of subjects it is attached to, so
 * attach, detach and subject destruction must update both sides. The tests cover notification
 * order, nested notifications guarded by allowNestedNotify, a ring of recent messages whose size
 * Resize changes, detaching while a notification runs, and observers that detach themselves.
 * Messages are Text objects built by M and read back by T, which yields "nil" for an empty slot.
 */
#include "base/core/RuduzedoObservers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/Trap.h"

namespace {

using RuduzedoObservers::Msg;
using RuduzedoObservers::Observer;
using RuduzedoObservers::Subject;

// Minimal message payload. T downcasts with static_pointer_cast, so every non-null message passed
// to Notify in these tests must be a Text.
class Text : public RuduzedoTypes::Any {
 public:
  explicit Text(std::string t) : text(std::move(t)) {}
  std::string text;
};

Msg M(const std::string& t) { return std::make_shared<Text>(t); }
std::string T(const Msg& m) { return m ? std::static_pointer_cast<Text>(m)->text : "nil"; }

// Records "name:msg" into a shared log and runs an optional action on each update.
class Recorder : public Observer {
 public:
  // The log is held by reference, so the vector must outlive the recorder; here it is always a
  // local of the test body.
  Recorder(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
  void Update(Subject& s, const Msg& m) override {
    log.push_back(name + ":" + T(m));
    // The action runs after the entry is logged, so a nested notify or detach it triggers appears
    // after this observer's own line.
    if (action) action(s);
  }
  std::string name;
  std::vector<std::string>& log;
  std::function<void(Subject&)> action;
};

// Copies the ring in storage order rather than newest first, which is why the expectations below
// can show trailing "nil" slots after the ring grows.
std::vector<std::string> Ring(const Subject& s) {
  std::vector<std::string> r;
  for (const Msg& m : s.msg()) r.push_back(T(m));
  return r;
}

TEST(RuduzedoObservers, NotifiesInAttachmentOrderWithoutDuplicates) {
  std::vector<std::string> log;
  auto s = std::make_shared<Subject>();
  auto a = std::make_shared<Recorder>("a", log);
  auto b = std::make_shared<Recorder>("b", log);
  s->Attach(b);
  s->Attach(a);
  // The second attach of b is ignored: the subject still lists two observers and b lists this
  // subject once.
  s->Attach(b);
  EXPECT_EQ(s->obs().size(), 2u);
  EXPECT_EQ(b->subs().size(), 1u);
  s->Notify(M("x"));
  EXPECT_EQ(log, (std::vector<std::string>{"b:x", "a:x"}));
  // notify() is only true while a notification is running.
  EXPECT_FALSE(s->notify());

  s->Detach(*b);
  EXPECT_TRUE(b->subs().empty());
  s->Notify(M("y"));
  EXPECT_EQ(log.back(), "a:y");
  EXPECT_EQ(log.size(), 3u);
}

TEST(RuduzedoObservers, NestedNotifyNeedsPermission) {
  std::vector<std::string> log;
  auto s = std::make_shared<Subject>();
  auto a = std::make_shared<Recorder>("a", log);
  int depth = 0;
  a->action = [&](Subject& subj) {
    // depth lets the action notify just once, so when nesting is allowed the recursion stops after
    // one inner message.
    if (depth++ == 0) subj.Notify(M("inner"));
  };
  s->Attach(a);
  try {
    s->Notify(M("outer"));
    FAIL() << "no trap";
  } catch (const Ruduzedo::Trap& t) {
    EXPECT_EQ(t.Code(), 20);
  }
  EXPECT_FALSE(s->notify());  // restored although the notification was aborted

  depth = 0;
  log.clear();
  s->allowNestedNotify = true;
  s->Notify(M("outer"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:outer", "a:inner"}));
  // The inner message was sent last, so it stays current after the outer Notify returns.
  EXPECT_EQ(T(s->CurrentMsg()), "inner");
  EXPECT_FALSE(s->notify());
}

TEST(RuduzedoObservers, MessageRingKeepsTheNewest) {
  Subject s;
  EXPECT_EQ(s.CurrentMsg(), nullptr);
  EXPECT_TRUE(s.msg().empty());
  // The default ring holds four messages (size checked below), so six notifications overwrite the
  // two oldest and index() points at the slot holding "6".
  for (const char* m : {"1", "2", "3", "4", "5", "6"}) s.Notify(M(m));
  EXPECT_EQ(T(s.CurrentMsg()), "6");
  ASSERT_EQ(s.msg().size(), 4u);
  EXPECT_EQ(T(s.msg()[s.index()]), "6");

  // Shrinking keeps the newest entries, oldest first: of 3, 4, 5 and 6 only 5 and 6 remain.
  s.Resize(2);
  EXPECT_EQ(Ring(s), (std::vector<std::string>{"5", "6"}));
  EXPECT_EQ(T(s.CurrentMsg()), "6");
  // Growing from 2 to 5 keeps 5 and 6 at the front and adds empty slots behind them.
  s.Resize(5);
  EXPECT_EQ(Ring(s), (std::vector<std::string>{"5", "6", "nil", "nil", "nil"}));
  for (const char* m : {"7", "8", "9", "10"}) s.Notify(M(m));
  // After 7 to 10 the five slots hold 6 to 10; shrinking to 3 keeps the three newest.
  s.Resize(3);
  EXPECT_EQ(Ring(s), (std::vector<std::string>{"8", "9", "10"}));

  Subject fresh;
  fresh.Resize(2);
  fresh.Notify(M("a"));
  // The ring has not wrapped yet, so the single message sits in the first slot and the second slot
  // stays empty.
  EXPECT_EQ(Ring(fresh), (std::vector<std::string>{"a", "nil"}));
  try {
    // A ring size of zero is refused with trap code 20.
    fresh.Resize(0);
    FAIL() << "no trap";
  } catch (const Ruduzedo::Trap& t) {
    EXPECT_EQ(t.Code(), 20);
  }
}

TEST(RuduzedoObservers, DetachingDuringANotification) {
  std::vector<std::string> log;
  auto s = std::make_shared<Subject>();
  auto a = std::make_shared<Recorder>("a", log);
  auto b = std::make_shared<Recorder>("b", log);
  // a detaches b during its own update; b was attached after a, so its turn has not come yet.
  a->action = [&](Subject& subj) { subj.Detach(*b); };
  s->Attach(a);
  s->Attach(b);
  s->Notify(M("x"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:x"}));  // b was gone before its turn
}

TEST(RuduzedoObservers, DetachFromAllAndSubjectLifetime) {
  std::vector<std::string> log;
  auto s1 = std::make_shared<Subject>();
  auto s2 = std::make_shared<Subject>();
  auto a = std::make_shared<Recorder>("a", log);
  s1->Attach(a);
  s2->Attach(a);
  EXPECT_EQ(a->subs().size(), 2u);
  a->DetachFromAll();
  EXPECT_TRUE(a->subs().empty());
  EXPECT_TRUE(s1->obs().empty());
  EXPECT_TRUE(s2->obs().empty());

  s1->Attach(a);
  s1.reset();  // a subject that goes away leaves no dangling entry behind
  EXPECT_TRUE(a->subs().empty());

  // An observer only its subject holds may detach itself from inside an update.
  std::vector<std::string> log2;
  auto solo = std::make_shared<Recorder>("solo", log2);
  // A raw pointer is captured because a shared_ptr held inside solo's own action would keep solo
  // alive through a cycle.
  solo->action = [raw = solo.get()](Subject&) { raw->DetachFromAll(); };
  s2->Attach(solo);
  solo.reset();
  s2->Notify(M("bye"));
  EXPECT_EQ(log2, (std::vector<std::string>{"solo:bye"}));
  // The observer removed itself while it was being notified, and Notify still completed with the
  // list left empty.
  EXPECT_TRUE(s2->obs().empty());

  s2->Attach(a);
  // DetachAll on the subject side also clears the observer's list of subjects.
  s2->DetachAll();
  EXPECT_TRUE(a->subs().empty());
  s2->NameSet(u"subject");
  EXPECT_EQ(s2->name(), u"subject");
}

}  // namespace
