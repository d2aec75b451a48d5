#pragma once
// The event-loop side of the web server control (binding/VexokivWebServer.h): kept apart
// so that the layers above the binding never see the platform.

#include <cstdint>
#include <memory>
#include <string>

#include "binding/VexokivWebServer.h"
#include "platform/EventLoop.h"

namespace VexokivWebServer {

// Runs a server cycle when the listener or a connection is ready (the listener's wake
// hook moves the scheduled action to "now"), when the cycle left a further request
// buffered, and when the server's next deadline comes; idle, with no deadline, the
// action stays scheduled at `RudorovWebServer::noDeadline` and the program sleeps.
// Without `haltOnError` a run `cycle` ms later is scheduled before the cycle, so a trap
// inside it does not stop the server; with it (developer mode) a trap leaves the
// action unscheduled, and readiness does not revive it: the server stops where it
// failed.
class Action : public EventLoop::Action, public std::enable_shared_from_this<Action> {
 public:
  RudorovWebServer::ServerPtr s;
  int cycle = defaultCycle;
  bool haltOnError = false;
  std::u16string listenAddr;
  std::u16string hostsApplied;  // the configured host names the server was given last

  void Do() override;

 private:
  std::int64_t NextRun() const;
};

}  // namespace VexokivWebServer
