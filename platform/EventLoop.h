#pragma once
// The program's one thread of control: deferred actions, each run to completion when
// its not-before time has come, and descriptors watched for readiness, whose callbacks
// run while the loop waits (never inside an action). Times are milliseconds of a
// monotonic tick counter (`Ticks`). Nothing here is thread-safe except `Stop`, which may
// also be called from a signal handler.

#include <cstdint>
#include <functional>
#include <memory>

namespace EventLoop {

class Action {
 public:
  virtual ~Action() = default;
  virtual void Do() = 0;
};
using ActionPtr = std::shared_ptr<Action>;

// Milliseconds since an arbitrary start; never goes back.
int64_t Ticks();

// Schedules `a` to run once at or after `notBefore` (a tick value; 0 or a past time means
// "as soon as possible"). An action that is already scheduled is moved to the new time.
// Actions due at the same time run in the order they were scheduled. Pre: a (20).
void Schedule(const ActionPtr& a, int64_t notBefore);
// Removes `a` from the schedule; nothing happens when it is not scheduled.
void Remove(const ActionPtr& a);
bool IsScheduled(const ActionPtr& a);
// The tick `a` is scheduled for; -1 when it is not scheduled.
int64_t DueAt(const ActionPtr& a);
// Number of scheduled actions.
int Pending();

// Runs every action that is due now, once each: an action scheduled (or rescheduled) by
// one of them runs in a later pass, so an action that reschedules itself at once does
// not starve the loop. A trap or exception ending an action is handed to the trap hook
// and the loop goes on. Returns the number of actions run.
int RunDue();
// Runs due actions and waits until the next one is due or a watched descriptor is
// ready, until `Stop` is called. With nothing due it sleeps: it wakes for nothing else.
void Run();
// Readiness events of `Watch`.
constexpr unsigned readable = 1, writable = 2;

// Calls `ready` when the descriptor `fd` is ready for one of `events` (or has failed),
// for as long as it stays so: the wait of `Run` ends, the callbacks run, then the due
// actions. A callback may schedule actions and change watches, not run a cycle of its
// own. Watching an fd again replaces its events and callback; events 0 is `Unwatch`.
// The caller unwatches an fd before closing it. Pre: fd >= 0 (20).
void Watch(int fd, unsigned events, std::function<void()> ready);
void Unwatch(int fd);
// Number of descriptors watched.
int Watched();
// Whether readiness can be watched at all (the system gave the loop its epoll instance);
// without it only the schedule ends a wait.
bool CanWatch();

// Asks `Run` to return after the action it is running, if any. Async-signal-safe.
void Stop();
// True after `Stop` until the next `Run` begins.
bool Stopping();

}  // namespace EventLoop
