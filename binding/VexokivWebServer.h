#pragma once
// Server control: the program's one web server, started on a preferred address and
// port with fallback to well-known ports, driven by a deferred action of the event loop
// that runs a cycle as soon as a socket is ready and when the server's next deadline
// comes (idle, the program sleeps), with its request log switched on and off, stopped,
// and shown in the user's web browser. Status lines go to the standard log output when
// one is installed.

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/core/Chars.h"
#include "std/RudorovWebServer.h"

namespace VexokivWebServer {

// ms from a cycle that trapped to the next try, and between two cycles where no
// socket readiness can be had
constexpr int defaultCycle = 50;
constexpr int defaultPort = 80;
inline constexpr std::u16string_view allInterfaces = u"0.0.0.0";
// The address the program listens on unless the configuration names another: only
// programs on this computer can reach it.
inline constexpr std::u16string_view loopback = u"127.0.0.1";
// Fallback port ranges, tried in this order (first on the requested address, then on
// all interfaces).
constexpr int lowPortFirst = 80, lowPortLast = 85;
constexpr int altPortFirst = 8080, altPortLast = 8090;

// The deferred action that drives the server (binding/VexokivWebServer_Action.h; only
// the binding and the program's entry point see the event loop).
class Action;
using ActionPtr = std::shared_ptr<Action>;

// The running action, nil when no server runs (read-only).
extern ActionPtr action;
// The running server, nil when none runs.
RudorovWebServer::ServerPtr Running();
// Where the server listens (or, after a failed start, the last address and port tried).
// Set by the configuration before the start, it names the address StartConfigured
// listens on.
extern Ruduzedo::Chars<32> addr;
extern int port;
// A cycle slower than this many ms (when > 0) is reported on the standard output.
extern int profile;
// Further host names, comma separated, that requests may be addressed to besides the
// loopback names and the listening address ("VexokivWebServer.hosts"); taken up by the
// running server within a cycle.
extern Ruduzedo::Chars<256> hosts;

// Stops a running server, then starts one on `ipAddr` (empty: all interfaces) and
// `ipPort` (<= 0: 80). With `tryOtherPorts` > 0 a refused port is followed by 80..85
// and 8080..8090 on that address, then the same on all interfaces; a port already
// tried on an address is not tried again. Reports "WebServer started on addr:port" or
// "Error: WebServer start failed".
void ActionStart(std::u16string_view ipAddr, int ipPort, int tryOtherPorts);
// Like ActionStart on the configured `addr`, or on the loopback address when none is
// configured; the fallback ports stay on that address, never on all interfaces. An
// address that other computers can reach is reported as a warning line.
void StartConfigured(int ipPort, int tryOtherPorts);
// Whether `a` is an address of this computer only (127.x.x.x, "localhost", "::1").
bool IsLoopback(std::u16string_view a);
// A server on `ipAddr` and `ipPort` with its action scheduled to run at once; nil when
// the server cannot be created. Does not change `action`. Its session ids come from the
// operating system's random source, and it serves only requests addressed to
// 127.0.0.1, localhost, [::1], `ipAddr` and the names in `hosts`, with or without the
// port; others get a page naming the address to use.
ActionPtr ActionNew(std::u16string_view ipAddr, int ipPort);
// Removes the action and closes the server with its request log.
void ActionStop();
// Gives the running server a new request log on "WebServerLog.txt".
void LogStart();
// Closes and removes the running server's request log.
void LogStop();
// Opens the browser on "http://127.0.0.1:port" (all interfaces) or "http://addr:port".
void InvokeWebBrowser();

}  // namespace VexokivWebServer
