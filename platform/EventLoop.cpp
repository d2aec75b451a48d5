#include "platform/EventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "base/Trap.h"
#include "platform/TrapHook.h"

namespace EventLoop {

namespace {

// The longest single sleep; bounds the delay of a `Stop` that could not wake the loop.
constexpr int64_t maxSleepMs = 1000;

struct Entry {
  ActionPtr action;
  int64_t due;
  uint64_t seq;  // scheduling order, for ties and for the pass rule of `RunDue`
};

std::vector<Entry> queue;  // unordered; the loop is small enough for linear scans
uint64_t nextSeq = 0;
std::atomic<bool> stopping{false};
int wakePipe[2] = {-1, -1};

std::vector<Entry>::iterator Find(const ActionPtr& a) {
  return std::find_if(queue.begin(), queue.end(), [&](const Entry& e) { return e.action == a; });
}

// The due entry that was scheduled first among those scheduled before `limit`.
std::vector<Entry>::iterator NextDue(int64_t now, uint64_t limit) {
  auto best = queue.end();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->due > now || it->seq >= limit) continue;
    if (best == queue.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
      best = it;
  }
  return best;
}

void OpenWakePipe() {
  if (wakePipe[0] >= 0) return;
  if (pipe(wakePipe) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
    return;
  }
  for (int fd : wakePipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void DrainWakePipe() {
  char buf[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buf, sizeof buf) > 0) {
  }
}

void SleepUntilDue() {
  int64_t wait = maxSleepMs;
  int64_t now = Ticks();
  for (const Entry& e : queue) wait = std::min(wait, std::max<int64_t>(0, e.due - now));
  if (wait == 0) return;
  if (wakePipe[0] < 0) {
    usleep(static_cast<useconds_t>(wait * 1000));
    return;
  }
  pollfd p{wakePipe[0], POLLIN, 0};
  poll(&p, 1, static_cast<int>(wait));
  DrainWakePipe();
}

}  // namespace

int64_t Ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Schedule(const ActionPtr& a, int64_t notBefore) {
  Ruduzedo::Pre(a != nullptr, 20);
  auto it = Find(a);
  if (it != queue.end()) queue.erase(it);
  queue.push_back(Entry{a, notBefore, nextSeq++});
}

void Remove(const ActionPtr& a) {
  auto it = Find(a);
  if (it != queue.end()) queue.erase(it);
}

bool IsScheduled(const ActionPtr& a) { return Find(a) != queue.end(); }

int Pending() { return static_cast<int>(queue.size()); }

int RunDue() {
  const uint64_t limit = nextSeq;
  const int64_t now = Ticks();
  int ran = 0;
  for (;;) {
    auto it = NextDue(now, limit);
    if (it == queue.end()) break;
    ActionPtr a = it->action;
    queue.erase(it);  // before running: the action may schedule itself again
    TrapHook::Guarded([&] { a->Do(); });
    ++ran;
    if (stopping) break;
  }
  return ran;
}

void Run() {
  OpenWakePipe();
  DrainWakePipe();
  stopping = false;
  while (!stopping) {
    RunDue();
    if (stopping) break;
    SleepUntilDue();
  }
}

void Stop() {
  stopping = true;
  if (wakePipe[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &c, 1);
  }
}

bool Stopping() { return stopping; }

}  // namespace EventLoop
