#include "binding/VexokivWebServer_Action.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "binding/VexokivMisc.h"
#include "host/VexohostUtil.h"
#include "platform/Process.h"
#include "platform/TrapHook.h"

namespace VexokivWebServer {

ActionPtr action;

RudorovWebServer::ServerPtr Running() { return action ? action->s : nullptr; }
Ruduzedo::Chars<32> addr;
int port = 0;
int profile = 0;
Ruduzedo::Chars<256> hosts;

namespace {

constexpr std::u16string_view localHost = u"127.0.0.1";

void Say(std::u16string_view line) {
  if (!VexohostUtil::out) return;
  VexohostUtil::out->Str(line);
  VexohostUtil::out->Ln();
}

std::u16string Num(std::int64_t i) { return RuduzedoStrings::IntToStr(i); }

// 32 bits from the operating system's random source, for each session id, so that ids
// neither repeat between starts nor can be foretold from one another.
std::uint32_t OsRandom() {
  std::uint32_t r = 0;
  if (getrandom(&r, sizeof r, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof r)) return r;
  try {
    static std::random_device device;
    return device();
  } catch (...) {
    static std::mt19937 fallback(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return fallback();
  }
}

// The names a request may be addressed to: this computer's own, the listening address
// unless it stands for all interfaces, and the configured ones.
void HostsSet(RudorovWebServer::Server& s, std::u16string_view listenAddr,
              std::u16string_view configured) {
  s.hosts = {u"127.0.0.1", u"localhost", u"[::1]"};
  if (!listenAddr.empty() && listenAddr != allInterfaces && listenAddr != u"::") {
    std::u16string a(listenAddr);
    if (a.find(u':') != std::u16string::npos && a.front() != u'[') a = u"[" + a + u"]";
    s.hosts.push_back(a);
  }
  for (std::size_t i = 0; i <= configured.size();) {
    std::size_t j = configured.find(u',', i);
    if (j == std::u16string_view::npos) j = configured.size();
    std::u16string_view name = configured.substr(i, j - i);
    while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    if (!name.empty()) s.hosts.emplace_back(name);
    i = j + 1;
  }
}

// The attempts of one start, so that no address and port is tried twice.
struct Attempts {
  std::vector<std::pair<std::u16string, int>> tried;

  bool Try(std::u16string_view a, int p) {
    for (const auto& t : tried) {
      if (t.first == a && t.second == p) return false;
    }
    tried.emplace_back(a, p);
    addr.SetCut(a);
    port = p;
    action = ActionNew(addr, port);
    return action != nullptr;
  }

  bool TryRange(std::u16string_view a, int first, int last) {
    for (int p = first; p <= last; ++p) {
      if (Try(a, p)) return true;
    }
    return false;
  }
};

}  // namespace

void Action::Do() {
  ActionPtr self = shared_from_this();
  // A cycle that traps is tried again a period later, not at a deadline it never reached.
  if (!haltOnError) EventLoop::Schedule(self, EventLoop::Ticks() + cycle);
  if (hostsApplied != hosts.Str()) {
    hostsApplied = hosts.Str();
    HostsSet(*s, listenAddr, hostsApplied);
  }
  std::int64_t begin = EventLoop::Ticks();
  s->Cycle();
  std::int64_t took = EventLoop::Ticks() - begin;
  if (profile > 0 && took > profile) Say(u"VexokivWebServer " + Num(took) + u" msec");
  EventLoop::Schedule(self, NextRun());
}

// The server's next deadline on the event loop's clock: the server counts on the host's
// clock, which need not share its origin.
std::int64_t Action::NextRun() const {
  if (s->runAgain) return 0;
  std::int64_t next = s->NextCycleAt();
  if (next != RudorovWebServer::noDeadline && next > 0 && VexohostUtil::clock) {
    next = EventLoop::Ticks() + std::max<std::int64_t>(0, next - VexohostUtil::clock->Ticks());
  }
  // Without readiness (no epoll) nothing else would start a cycle: every period, then.
  if (!EventLoop::CanWatch()) next = std::min(next, EventLoop::Ticks() + cycle);
  return next;
}

ActionPtr ActionNew(std::u16string_view ipAddr, int ipPort) {
  RudorovWebServer::ServerPtr s = RudorovWebServer::New(ipAddr, ipPort);
  if (!s) return nullptr;
  s->trapReport = TrapHook::Report;
  s->randomSource = OsRandom;
  auto a = std::make_shared<Action>();
  a->s = s;
  a->listenAddr = ipAddr;
  a->hostsApplied = hosts.Str();
  HostsSet(*s, ipAddr, a->hostsApplied);
  // The address the user reaches the program at: the listening one when it is a single
  // address of another computer's network, else this computer's own.
  const bool own = ipAddr.empty() || ipAddr == allInterfaces || IsLoopback(ipAddr);
  s->foreignHostMsg = u"Praxoria antwortet nur unter http://" +
                      std::u16string(own ? localHost : ipAddr) + u":" + Num(ipPort);
  s->crossOriginMsg = u"Praxoria nimmt Eingaben nur von den eigenen Seiten an.";
  a->cycle = defaultCycle;
  a->haltOnError = Process::Developer();
  std::weak_ptr<Action> weak = a;
  s->listener->WakeSet([weak] {
    ActionPtr w = weak.lock();
    // Only a running server is woken; one halted on an error stays where it failed.
    if (w && EventLoop::IsScheduled(w)) EventLoop::Schedule(w, 0);
  });
  EventLoop::Schedule(a, 0);
  return a;
}

namespace {

// Starts on `a`; with `widen` the fallback also tries all interfaces.
bool Start(std::u16string_view a, int ipPort, int tryOtherPorts, bool widen) {
  ActionStop();
  Attempts at;
  bool ok = at.Try(a, ipPort > 0 ? ipPort : defaultPort);
  if (!ok && tryOtherPorts > 0) {
    ok = at.TryRange(a, lowPortFirst, lowPortLast) || at.TryRange(a, altPortFirst, altPortLast) ||
         (widen && (at.TryRange(allInterfaces, lowPortFirst, lowPortLast) ||
                    at.TryRange(allInterfaces, altPortFirst, altPortLast)));
  }
  if (!ok) {
    Say(u"Error: WebServer start failed");
    return false;
  }
  Say(u"WebServer started on " + addr.Str() + u":" + Num(port));
  return true;
}

}  // namespace

void ActionStart(std::u16string_view ipAddr, int ipPort, int tryOtherPorts) {
  Start(ipAddr.empty() ? allInterfaces : ipAddr, ipPort, tryOtherPorts, true);
}

bool IsLoopback(std::u16string_view a) {
  return a.starts_with(u"127.") || a == u"localhost" || a == u"::1";
}

void StartConfigured(int ipPort, int tryOtherPorts) {
  const std::u16string a(addr.Empty() ? loopback : addr.Str());
  if (!Start(a, ipPort, tryOtherPorts, false) || IsLoopback(a)) return;
  Say(u"Warning: WebServer listens on " + a + u":" + Num(port) +
      u" and can be reached from other computers on the network");
}

void ActionStop() {
  if (!action) return;
  EventLoop::Remove(action);
  action->s->Close();
  action = nullptr;
  Say(u"WebServer stopped");
}

void LogStart() {
  if (!action) return;
  if (action->s->log) action->s->log->Close();
  action->s->log = std::make_shared<RudorovWebServer::StdLog>();
}

void LogStop() {
  if (!action || !action->s->log) return;
  action->s->log->Close();
  action->s->log = nullptr;
}

void InvokeWebBrowser() {
  if (!action) {
    Say(u"InvokeWebBrowser failed: WebServer not running");
    return;
  }
  std::u16string url(u"http://");
  url += addr.Str() == allInterfaces ? localHost : std::u16string_view(addr.Str());
  url += u":" + Num(port);
  VexokivMisc::ShellExec(url);
}

}  // namespace VexokivWebServer
