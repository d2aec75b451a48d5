#include "platform/EventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "base/core/Trap.h"
#include "platform/TrapHook.h"

namespace EventLoop {

namespace {

// The longest single sleep without the wake pipe: it bounds the delay of a `Stop` that
// could not wake the loop. With the pipe a `Stop` always ends the wait, and the longest
// sleep only keeps the timeout within an int.
constexpr int64_t maxSleepMs = 1000;
constexpr int64_t maxSleepWokenMs = 24 * 60 * 60 * 1000;

struct Entry {
  ActionPtr action;
  int64_t due;
  uint64_t seq;  // scheduling order, for ties and for the pass rule of `RunDue`
};

std::vector<Entry> queue;  // unordered; the loop is small enough for linear scans
uint64_t nextSeq = 0;
std::atomic<bool> stopping{false};
int wakePipe[2] = {-1, -1};

struct Watcher {
  unsigned events;
  std::function<void()> ready;
};
std::unordered_map<int, Watcher> watchers;
int epollFd = -1;
bool pipeInEpoll = false;
constexpr int maxEvents = 64;

std::uint32_t EpollEvents(unsigned events) {
  return ((events & readable) ? EPOLLIN | EPOLLRDHUP : 0u) | ((events & writable) ? EPOLLOUT : 0u);
}

// The wake pipe ends an epoll wait too, once both exist.
void PipeIntoEpoll() {
  if (pipeInEpoll || epollFd < 0 || wakePipe[0] < 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wakePipe[0];
  pipeInEpoll = epoll_ctl(epollFd, EPOLL_CTL_ADD, wakePipe[0], &ev) == 0;
}

bool OpenEpoll() {
  if (epollFd < 0) epollFd = epoll_create1(EPOLL_CLOEXEC);
  PipeIntoEpoll();
  return epollFd >= 0;
}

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

// Waits on the watched descriptors and the wake pipe, then runs the callbacks of those
// ready. A wait of 0 only looks.
void WaitReady(int64_t wait) {
  epoll_event evs[maxEvents];
  int n;
  do {
    n = epoll_wait(epollFd, evs, maxEvents, static_cast<int>(wait));
  } while (n < 0 && errno == EINTR && wait == 0);
  std::vector<std::function<void()>> due;
  for (int i = 0; i < n; ++i) {
    int fd = evs[i].data.fd;
    if (fd == wakePipe[0]) {
      DrainWakePipe();
      continue;
    }
    auto it = watchers.find(fd);
    if (it != watchers.end() && it->second.ready) due.push_back(it->second.ready);
  }
  for (auto& f : due) TrapHook::Guarded([&] { f(); });
}

void SleepUntilDue() {
  const bool onEpoll = !watchers.empty() && OpenEpoll();
  const bool wakeable = onEpoll ? pipeInEpoll : wakePipe[0] >= 0;
  int64_t wait = wakeable ? maxSleepWokenMs : maxSleepMs;
  int64_t now = Ticks();
  for (const Entry& e : queue) wait = std::min(wait, std::max<int64_t>(0, e.due - now));
  if (onEpoll) {
    WaitReady(wait);
    return;
  }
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

int64_t DueAt(const ActionPtr& a) {
  auto it = Find(a);
  return it == queue.end() ? -1 : it->due;
}

void Watch(int fd, unsigned events, std::function<void()> ready) {
  Ruduzedo::Pre(fd >= 0, 20);
  if (events == 0) {
    Unwatch(fd);
    return;
  }
  if (!OpenEpoll()) return;  // without epoll the timers alone drive the loop
  epoll_event ev{};
  ev.events = EpollEvents(events);
  ev.data.fd = fd;
  auto it = watchers.find(fd);
  if (it == watchers.end() || it->second.events != events) {
    int op = it == watchers.end() ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    if (epoll_ctl(epollFd, op, fd, &ev) != 0) {
      int err = errno;
      if (err == EEXIST) epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev);
      if (err == ENOENT) epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
    }
  }
  watchers[fd] = Watcher{events, std::move(ready)};
}

void Unwatch(int fd) {
  auto it = watchers.find(fd);
  if (it == watchers.end()) return;
  watchers.erase(it);
  if (epollFd >= 0) epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
}

int Watched() { return static_cast<int>(watchers.size()); }

bool CanWatch() { return OpenEpoll(); }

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
  PipeIntoEpoll();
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
