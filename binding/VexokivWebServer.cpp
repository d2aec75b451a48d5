#include "binding/VexokivWebServer_Action.h"

#include <sys/random.h>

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

namespace {

constexpr std::u16string_view localHost = u"127.0.0.1";

void Say(std::u16string_view line) {
  if (!VexohostUtil::out) return;
  VexohostUtil::out->Str(line);
  VexohostUtil::out->Ln();
}

std::u16string Num(std::int64_t i) { return RuduzedoStrings::IntToStr(i); }

// A seed for the session ids from the operating system's random source, so that ids
// neither repeat between starts nor can be foretold; 1 .. modulus - 1.
std::int32_t SessionSeed() {
  std::uint32_t r = 0;
  if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
    try {
      r = std::random_device{}();
    } catch (...) {
      r = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() *
                                     2654435761u);
    }
  }
  return static_cast<std::int32_t>(r % (RuduzedoMath::Random::modulus - 1)) + 1;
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
  if (!haltOnError) EventLoop::Schedule(self, EventLoop::Ticks() + cycle);
  std::int64_t begin = EventLoop::Ticks();
  s->Cycle();
  std::int64_t took = EventLoop::Ticks() - begin;
  if (profile > 0 && took > profile) Say(u"VexokivWebServer " + Num(took) + u" msec");
  if (haltOnError) EventLoop::Schedule(self, EventLoop::Ticks() + cycle);
  if (s->runAgain) EventLoop::Schedule(self, 0);
}

ActionPtr ActionNew(std::u16string_view ipAddr, int ipPort) {
  RudorovWebServer::ServerPtr s = RudorovWebServer::New(ipAddr, ipPort);
  if (!s) return nullptr;
  s->trapReport = TrapHook::Report;
  s->random.Set(SessionSeed());
  auto a = std::make_shared<Action>();
  a->s = s;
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
