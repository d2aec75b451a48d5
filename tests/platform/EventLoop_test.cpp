/*
 * Tests the event loop's scheduling of actions by due tick, its Run and Stop cycle, trap reporting
 * through TrapHook, and descriptor watching with a pipe. Every action is made through the fixture,
 * which removes them all from the schedule and clears the trap viewer in TearDown. That way a test
 * that fails partway leaves nothing scheduled for the next one.
 */
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "platform/TrapHook.h"

namespace {

// Adapts a std::function to the Action interface so each test can write its action as a lambda.
class Fn : public EventLoop::Action {
 public:
  explicit Fn(std::function<void()> f) : f_(std::move(f)) {}
  void Do() override { f_(); }

 private:
  std::function<void()> f_;
};

std::shared_ptr<Fn> Make(std::function<void()> f) { return std::make_shared<Fn>(std::move(f)); }

// 2 to the 60th ticks, a due time that no test run reaches, so an action scheduled for it stays
// pending.
constexpr int64_t farFuture = int64_t{1} << 60;

class EventLoopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Also applied to actions that already ran or were never scheduled.
    for (auto& a : made) EventLoop::Remove(a);
    TrapHook::SetViewer(nullptr);
  }
  std::shared_ptr<Fn> Action(std::function<void()> f) {
    made.push_back(Make(std::move(f)));
    return made.back();
  }
  std::vector<std::shared_ptr<Fn>> made;
};

TEST_F(EventLoopTest, DueActionsRunOnceInSchedulingOrderFutureOnesWait) {
  std::string log;
  auto a = Action([&] { log += "a"; });
  auto b = Action([&] { log += "b"; });
  auto later = Action([&] { log += "L"; });
  EventLoop::Schedule(b, 0);
  EventLoop::Schedule(later, farFuture);
  EventLoop::Schedule(a, 0);
  // Both due actions run in the order they were scheduled, b before a, and leave the schedule,
  // while the far-future one is not counted.
  EXPECT_EQ(EventLoop::RunDue(), 2);
  EXPECT_EQ(log, "ba");
  EXPECT_EQ(EventLoop::RunDue(), 0);
  EXPECT_TRUE(EventLoop::IsScheduled(later));
}

TEST_F(EventLoopTest, RescheduleMovesRemoveCancels) {
  int runs = 0;
  auto a = Action([&] { ++runs; });
  EventLoop::Schedule(a, farFuture);
  // Scheduling an action that is already pending changes its due time instead of adding a second
  // entry.
  EventLoop::Schedule(a, 0);  // moved, not doubled
  EXPECT_EQ(EventLoop::Pending(), 1);
  EventLoop::Remove(a);
  EXPECT_EQ(EventLoop::RunDue(), 0);
  EXPECT_EQ(runs, 0);
}

TEST_F(EventLoopTest, SelfReschedulingActionRunsOncePerPass) {
  int runs = 0;
  std::shared_ptr<Fn> a;
  a = Action([&] {
    ++runs;
    // Rescheduling from inside Do puts the action back for a later pass; the running pass does not
    // pick it up again, so each RunDue returns 1.
    EventLoop::Schedule(a, 0);
  });
  EventLoop::Schedule(a, 0);
  EXPECT_EQ(EventLoop::RunDue(), 1);
  EXPECT_EQ(EventLoop::RunDue(), 1);
  EXPECT_EQ(runs, 2);
}

TEST_F(EventLoopTest, TrapInActionGoesToViewerAndLoopContinues) {
  std::vector<int> codes;
  TrapHook::SetViewer([&](const Ruduzedo::Trap& t) { codes.push_back(t.Code()); });
  bool afterRan = false;
  // Pre(false, 23) raises a Trap with code 23, and the foreign exception after it is reported as
  // codeForeign; neither keeps the third action from running.
  EventLoop::Schedule(Action([] { Ruduzedo::Pre(false, 23); }), 0);
  EventLoop::Schedule(Action([] { throw std::runtime_error("x"); }), 0);
  EventLoop::Schedule(Action([&] { afterRan = true; }), 0);
  EXPECT_EQ(EventLoop::RunDue(), 3);
  EXPECT_TRUE(afterRan);
  EXPECT_EQ(codes, (std::vector<int>{23, TrapHook::codeForeign}));
}

TEST_F(EventLoopTest, RunReturnsAfterStopFromAnAction) {
  int runs = 0;
  std::shared_ptr<Fn> a;
  // Each run schedules the next one until the third, which calls Stop instead; Run then returns
  // and Stopping stays true.
  a = Action([&] {
    if (++runs == 3) {
      EventLoop::Stop();
      return;
    }
    EventLoop::Schedule(a, 0);
  });
  EventLoop::Schedule(a, 0);
  EventLoop::Run();
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(EventLoop::Stopping());
}

// A ready descriptor ends the wait at once: its callback runs and may schedule an
// action, which runs next. Without readiness only the far-off guard would end the run.
TEST_F(EventLoopTest, ReadyDescriptorEndsTheWaitAndCallsItsWatcher) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string log;
  auto guard = Action([&] {
    log += "guard";
    EventLoop::Stop();
  });
  auto served = Action([&] {
    log += "served";
    EventLoop::Stop();
  });
  // The guard ends Run if readiness is never reported, so a failing test does not hang.
  EventLoop::Schedule(guard, EventLoop::Ticks() + 60000);
  EventLoop::Watch(p[0], EventLoop::readable, [&] {
    log += "ready,";
    // The byte is never read, so the watch is dropped here to end further ready callbacks on this
    // descriptor.
    EventLoop::Unwatch(p[0]);
    EventLoop::Schedule(served, 0);
  });
  EXPECT_EQ(EventLoop::Watched(), 1);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  EventLoop::Run();
  EXPECT_EQ(log, "ready,served");
  // Watched counts watched descriptors and fell back to zero once the callback unwatched the read
  // end.
  EXPECT_EQ(EventLoop::Watched(), 0);
  // Watching again replaces the events: the write end of an empty pipe has room.
  EventLoop::Watch(p[1], EventLoop::readable, [&] { log += "wrong"; });
  EventLoop::Watch(p[1], EventLoop::writable, [&] {
    log += ",room";
    EventLoop::Stop();
  });
  EventLoop::Run();
  EXPECT_EQ(log, "ready,served,room");
  // Zero events with a null callback drops the watch, as Unwatch does.
  EventLoop::Watch(p[1], 0, nullptr);
  EXPECT_EQ(EventLoop::Watched(), 0);
  close(p[0]);
  close(p[1]);
}

TEST_F(EventLoopTest, TicksNeverGoBack) {
  int64_t t0 = EventLoop::Ticks();
  // Checks only that two successive reads do not decrease.
  EXPECT_GE(EventLoop::Ticks(), t0);
}

}  // namespace
