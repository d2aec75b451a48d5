/*
 * Tests the HTTP server on real loopback sockets, and the program's control of it. A raw client
 * writes bytes, a test runs one server cycle per step and reads what arrived, and Parse splits a
 * response so headers and body can be compared; ErrorAnswer and Plain build the exact bytes a
 * server without a clock sends. The wake tests run the real event loop to show that the action
 * follows socket readiness and the server's deadlines. The control tests swap the network factory
 * for RefusingNet to check the port fallback order, start and stop messages, host names, session
 * ids, trap handling, the browser call and the request log.
 */
#include "binding/VexokivWebServer_Action.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "binding/VexokivHostFiles.h"
#include "binding/VexokivHostNet.h"
#include "binding/VexokivHostUtil.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"
#include "host/VexohostUtil.h"
#include "platform/EventLoop.h"
#include "platform/TrapHook.h"
#include "tests/support/CoreInit.h"
#include "tests/support/FnServlet.h"
#include "tests/support/Loopback.h"
#include "tests/support/U8.h"

// The real server on a loopback port, spoken to with raw sockets cycle by cycle; and the
// server control: start with port fallback, the action that drives it, log and browser.

namespace {

// ---- A raw client ----

// Every send of these tests must go through whole.
struct Client : TestLoopback::Client {
  using TestLoopback::Client::Client;
  // ASSERT in a void helper fails the current test when the socket takes only part of the bytes.
  void Send(std::string_view bytes) { ASSERT_EQ(TestLoopback::Client::Send(bytes), bytes.size()); }
};

// One response split into its parts; the rest of the bytes stays in `rest`.
struct Reply {
  std::string status;
  std::vector<std::string> headers;
  std::string body;
  std::string rest;

  // Matches the name exactly, case included, followed by ": "; "(none)" stands for a missing
  // header, so two missing headers compare equal.
  std::string Header(std::string_view name) const {
    for (const std::string& h : headers) {
      if (h.compare(0, name.size() + 2, std::string(name) + ": ") == 0)
        return h.substr(name.size() + 2);
    }
    return "(none)";
  }
};

Reply Parse(const std::string& bytes) {
  Reply r;
  std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) {
    r.rest = bytes;
    return r;
  }
  std::istringstream head(bytes.substr(0, end + 2));
  std::string line;
  while (std::getline(head, line)) {
    line.pop_back();  // CR
    if (r.status.empty()) {
      r.status = line;
    } else {
      r.headers.push_back(line);
    }
  }
  std::string cl = r.Header("Content-Length");
  // A head without Content-Length gives an empty body.
  std::size_t len = cl == "(none)" ? 0 : std::stoul(cl);
  r.body = bytes.substr(end + 4, len);
  // min keeps substr in range when fewer body bytes arrived than announced.
  r.rest = bytes.substr(std::min(bytes.size(), end + 4 + len));
  return r;
}

std::string ErrorPage(std::string_view title, std::string_view uri, std::string_view msg) {
  std::string p =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
      "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n<title>" +
      std::string(title) +
      "</title>\r\n<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; "
      "charset=utf-8\" />\r\n</head>\r\n<body>\r\n<h1>" +
      std::string(title) + "</h1>\r\n";
  // The URI and Msg paragraphs appear only when given, as the server leaves them out for empty
  // values.
  if (!uri.empty()) p += "<p>URI: " + std::string(uri) + "</p>\r\n";
  if (!msg.empty()) p += "<p>Msg: " + std::string(msg) + "</p>\r\n";
  return p + "<hr /><address>" + U8(RudorovWebServer::defaultName) +
         "</address>\r\n</body>\r\n</html>\r\n";
}

// The same security block follows the Server line in every answer these tests expect.
const std::string securityHeaders =
    "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
    "X-Frame-Options: SAMEORIGIN\r\nContent-Security-Policy: " +
    U8(RudorovWebServer::contentPolicy) + "\r\n";

// The exact bytes of an error answer from a server without clock.
std::string ErrorAnswer(std::string_view title, std::string_view uri, std::string_view msg,
                        bool closing) {
  std::string page = ErrorPage(title, uri, msg);
  // Header order is fixed and Connection: close comes only for closing answers; there is no Date,
  // because the fixture's server has no clock.
  return "HTTP/1.1 " + std::string(title) + "\r\nCache-Control: no-cache\r\n" +
         (closing ? "Connection: close\r\n" : "") + "Server: " + U8(RudorovWebServer::defaultName) +
         "\r\n" + securityHeaders + "Content-Length: " + std::to_string(page.size()) +
         "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + page;
}

std::string Plain(std::string_view body, bool closing = false) {
  // Unlike an error answer, a plain answer carries no Cache-Control.
  return std::string("HTTP/1.1 200 OK\r\n") + (closing ? "Connection: close\r\n" : "") +
         "Server: " + U8(RudorovWebServer::defaultName) + "\r\n" + securityHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\nContent-Type: text/plain\r\n\r\n" +
         std::string(body);
}

using TestLoopback::FreePort;

// Answers "/echo/<word>" with the word.
std::shared_ptr<FnServlet> EchoServlet() {
  return std::make_shared<FnServlet>(
      u"echo", [](auto& m) { m->Respond(PlainResponse(U8(m->param.back()))); });
}

// Starts the program's server action on a free loopback port; the port it tried last.
int ActionStartOnAFreePort() {
  // A free port can be taken by another process before the start binds it, so up to 20 ports are
  // tried. When the action exists, the returned port is the one it listens on; callers check the
  // action themselves.
  int port = 0;
  for (int i = 0; i < 20 && !VexokivWebServer::action; ++i) {
    port = FreePort();
    VexokivWebServer::ActionStart(u"127.0.0.1", port, 0);
  }
  return port;
}

// Sends the request and runs the event loop until the answer can be read.
void SendAndRunUntilAnswered(Client& c, const std::string& request) {
  c.Send(request);
  // Watching the client socket stops the loop once the answer is readable; Unwatch removes the
  // entry again before the socket closes.
  EventLoop::Watch(c.Fd(), EventLoop::readable, [] { EventLoop::Stop(); });
  EventLoop::Run();
  EventLoop::Unwatch(c.Fd());
}

// ---- The server over TCP ----

class WebServerTcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCore();
    VexohostNet::Set(VexokivHostNet::New());
    // Without a clock the server writes no date headers, matching the exact bytes of Plain and
    // ErrorAnswer.
    VexohostUtil::SetClock(nullptr);
    // Up to 20 ports, for the same reason as ActionStartOnAFreePort.
    for (int i = 0; i < 20 && !srv; ++i) {
      port = FreePort();
      srv = RudorovWebServer::New(u"127.0.0.1", port);
    }
    ASSERT_NE(srv, nullptr);
    srv->ServletRegister(EchoServlet());
  }
  void TearDown() override {
    srv->Close();
    VexohostNet::Set(nullptr);
  }

  std::string Cycle(Client& c, bool wait = true) {
    // One server cycle, then a read; wait=false checks that nothing has been sent yet.
    srv->Cycle();
    return c.Recv(wait);
  }

  int port = 0;
  RudorovWebServer::ServerPtr srv;
};

TEST_F(WebServerTcpTest, RequestArrivingOverSeveralCyclesIsAnsweredWhenComplete) {
  Client c(port);
  // The request arrives in three pieces and is answered only in the cycle after the blank line
  // completes it.
  c.Send("GET /echo/x HTTP/1.1\r\nHo");
  EXPECT_EQ(Cycle(c, false), "");
  c.Send("st: h\r\n");
  EXPECT_EQ(Cycle(c, false), "");
  c.Send("\r\n");
  EXPECT_EQ(Cycle(c), Plain("x"));
}

TEST_F(WebServerTcpTest, PipelinedRequestsAreAnsweredInOrderOnePerCycle) {
  Client c(port);
  c.Send(
      "GET /echo/1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /echo/2 HTTP/1.1\r\nHost: "
      "127.0.0.1\r\n\r\n");
  EXPECT_EQ(Cycle(c), Plain("1"));
  // Both requests arrived in the first send; the server answers one per cycle and needs no new
  // bytes for the second.
  EXPECT_EQ(Cycle(c), Plain("2")) << "no new bytes needed";
}

TEST_F(WebServerTcpTest, KeepAliveAndClosingRules) {
  struct Case {
    std::string request;
    bool closes;
  } cases[] = {
      {"GET /echo/a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
      {"GET /echo/a HTTP/1.0\r\n\r\n", true},
      {"GET /echo/a HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Close\r\n\r\n", true},
  };
  for (const Case& k : cases) {
    Client c(port);
    c.Send(k.request);
    EXPECT_EQ(Cycle(c), Plain("a", k.closes)) << k.request;
    // Waiting only on closing connections, so EOF can be seen there and an open one is not waited
    // on.
    c.Recv(k.closes);
    EXPECT_EQ(c.eof, k.closes) << k.request;
    if (k.closes) continue;
    c.Send(k.request);
    EXPECT_EQ(Cycle(c), Plain("a")) << "the same connection serves again";
  }
}

TEST_F(WebServerTcpTest, ErrorAnswersOfTheServerItself) {
  struct Case {
    std::string request, expected;
    bool closes;
  } cases[] = {
      {"GET /echo/a HTTP/1.1\r\n\r\n",
       ErrorAnswer("400 Bad Request", "", "The client MUST send a Host Header.", false), false},
      {"GET /nosuchpath/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       ErrorAnswer("404 Not Found", "", "The requested path was not found.", false), false},
      // Input the reader refuses is answered, then the connection ends.
      {"HTTP/1.1 200 OK\r\n\r\n", ErrorAnswer("400 Bad Request", "", "", true), true},
      {"GET /echo/a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1x\r\n\r\n",
       ErrorAnswer("400 Bad Request", "", "", true), true},
      {"GET /echo/a HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + std::string(70000, 'x') + "\r\n\r\n",
       ErrorAnswer("431 Request Header Fields Too Large", "", "", true), true},
  };
  for (const Case& k : cases) {
    Client c(port);
    c.Send(k.request);
    std::string got;
    // A large request may take several cycles to read, so up to five cycles are collected until
    // the expected length is reached.
    for (int i = 0; i < 5 && got.size() < k.expected.size(); ++i) got += Cycle(c);
    EXPECT_EQ(got, k.expected) << k.request.substr(0, 40);
    c.Recv(k.closes);
    EXPECT_EQ(c.eof, k.closes) << k.request.substr(0, 40);
  }
}

TEST_F(WebServerTcpTest, ServletWithoutAnswerGetsTheTimeoutAnswerNextCycle) {
  // The servlet never responds; the next cycle answers 404 with the URI given without its leading
  // slash.
  srv->ServletRegister(std::make_shared<FnServlet>(u"mute", [](auto&) {}));
  Client c(port);
  c.Send("GET /mute/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(Cycle(c, false), "");
  EXPECT_EQ(Cycle(c), ErrorAnswer("404 Not Found", "mute/x", "Internal Response timeout.", false));
}

TEST_F(WebServerTcpTest, TrapInServletIsAnswered500InTheSameCycle) {
  std::vector<std::string> reported;
  // The trap from the servlet is handed to trapReport and answered 500 with its code, in the same
  // cycle and without closing.
  srv->trapReport = [&](const Ruduzedo::Trap& t) { reported.push_back(t.what()); };
  srv->ServletRegister(
      std::make_shared<FnServlet>(u"crash", [](auto&) { Ruduzedo::IndexCheck(false); }));
  Client c(port);
  c.Send("GET /crash HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(Cycle(c),
            ErrorAnswer("500 Internal Server Error", "crash", "Internal error (trap 202).", false));
  EXPECT_EQ(reported, std::vector<std::string>{"index out of range"});
}

TEST_F(WebServerTcpTest, LargeAnswerToASlowReaderArrivesWholeAndInOrder) {
  std::string big;
  // About 2 MiB of numbered items, so any lost or reordered chunk changes the body.
  for (int i = 0; big.size() < 2 * 1024 * 1024; ++i) big += std::to_string(i) + ",";
  srv->ServletRegister(
      std::make_shared<FnServlet>(u"big", [&](auto& m) { m->Respond(PlainResponse(big)); }));
  // The client is built with a small size, 4096, and reads at most 64 KiB per cycle, so the answer
  // is spread over many cycles.
  Client c(port, 4096);
  c.Send("GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string got;
  int cycles = 0;
  // 100000 cycles bound the loop if the transfer stalls.
  for (; cycles < 100000 && got.size() < Plain(big).size(); ++cycles) {
    srv->Cycle();
    got += c.Recv(true, 65536);  // a little per cycle
  }
  EXPECT_GT(cycles, 1) << "the socket never took the answer at once";
  Reply r = Parse(got);
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(r.body.size(), big.size());
  EXPECT_TRUE(r.body == big) << "bytes lost or reordered";
  EXPECT_EQ(r.rest, "");
}

TEST_F(WebServerTcpTest, IdleConnectionIsSweptAfterTheConnectionTimeout) {
  // With a timeout of 2, the idle connection is dropped by the sweep run at cycle connectionSweep
  // and not earlier.
  srv->connectionTimeout = 2;
  Client c(port);
  while (srv->cycle < RudorovWebServer::connectionSweep - 1) srv->Cycle();
  c.Recv(false);
  EXPECT_FALSE(c.eof);
  srv->Cycle();  // the sweep
  c.Recv();
  EXPECT_TRUE(c.eof);
  EXPECT_EQ(srv->connections->len(), 0);
}

TEST_F(WebServerTcpTest, CloseStopsListenerAndConnections) {
  Client c(port);
  srv->Cycle();
  // Close ends the open connection, refuses new ones, and turns later Cycle calls into no-ops, as
  // the count staying at 1 shows.
  srv->Close();
  c.Recv();
  EXPECT_TRUE(c.eof);
  Client late(port);
  EXPECT_FALSE(late.Connected());
  srv->Cycle();
  EXPECT_EQ(srv->cycle, 1);
}

TEST_F(WebServerTcpTest, DatesComeFromTheClock) {
  // With a clock the dates appear: a plain answer carries Date and an equal Last-Modified without
  // Expires, and an error answer carries Expires equal to its Date.
  VexohostUtil::SetClock(VexokivHostUtil::ClockNew());
  const std::regex httpDate("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} GMT");
  Client c(port);
  c.Send(
      "GET /echo/a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /none HTTP/1.1\r\nHost: "
      "127.0.0.1\r\n\r\n");
  Reply plain = Parse(Cycle(c));
  EXPECT_TRUE(std::regex_match(plain.Header("Date"), httpDate)) << plain.Header("Date");
  EXPECT_EQ(plain.Header("Last-Modified"), plain.Header("Date"));
  EXPECT_EQ(plain.Header("Expires"), "(none)");
  Reply error = Parse(Cycle(c));
  EXPECT_EQ(error.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(error.Header("Expires"), error.Header("Date"));
  VexohostUtil::SetClock(nullptr);
}

// ---- Waking on readiness ----

// The server's action runs a cycle as soon as a socket is ready: with a period of ten
// minutes, only readiness can answer the request before the guard ends the run.
TEST(WebServerWake, ArrivingConnectionAndRequestWakeTheServer) {
  InitCore();
  VexohostNet::Set(VexokivHostNet::New());
  const int port = ActionStartOnAFreePort();
  VexokivWebServer::ActionPtr a = VexokivWebServer::action;
  ASSERT_NE(a, nullptr);
  a->s->ServletRegister(EchoServlet());
  // Ten minutes in milliseconds: after the first cycle only socket readiness can bring on the next
  // one within the 30-second guard.
  a->cycle = 10 * 60 * 1000;
  EventLoop::RunDue();  // the first cycle; the next is ten minutes away
  ASSERT_EQ(a->s->cycle, 1);
  // Before any client, only the listening socket is watched.
  EXPECT_EQ(EventLoop::Watched(), 1) << "the listener";

  bool guarded = false;
  class Guard : public EventLoop::Action {
   public:
    explicit Guard(bool& g) : g_(g) {}
    void Do() override {
      g_ = true;
      EventLoop::Stop();
    }

   private:
    bool& g_;
  };
  auto guard = std::make_shared<Guard>(guarded);
  EventLoop::Schedule(guard, EventLoop::Ticks() + 30000);
  Client c(port);
  ASSERT_TRUE(c.Connected());
  SendAndRunUntilAnswered(c, "GET /echo/woken HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EventLoop::Remove(guard);
  EXPECT_FALSE(guarded) << "no cycle ran before the guard";
  EXPECT_EQ(Parse(c.Recv()).body, "woken");
  EXPECT_GE(a->s->cycle, 2);
  EXPECT_EQ(EventLoop::Watched(), 2) << "the listener and the connection";
  // Stopping closes both sockets and takes them off the loop's watch list.
  VexokivWebServer::ActionStop();
  EXPECT_EQ(EventLoop::Watched(), 0) << "closed sockets are no longer watched";
  VexohostNet::Set(nullptr);
}

// Idle, the action sleeps until the server's next deadline: with no client there is
// none, with an idle connection it is that connection's timeout, a minute away.
TEST(WebServerWake, IdleTheActionSleepsUntilTheServersNextDeadline) {
  InitCore();
  VexohostNet::Set(VexokivHostNet::New());
  VexohostUtil::SetClock(VexokivHostUtil::ClockNew());
  const int port = ActionStartOnAFreePort();
  VexokivWebServer::ActionPtr a = VexokivWebServer::action;
  ASSERT_NE(a, nullptr);
  a->s->ServletRegister(EchoServlet());
  EventLoop::RunDue();
  // With no connection the server has no deadline, so the action is not due at any time.
  EXPECT_EQ(EventLoop::DueAt(a), RudorovWebServer::noDeadline) << "no client, no wake-up";
  Client c(port);
  ASSERT_TRUE(c.Connected());
  SendAndRunUntilAnswered(c, "GET /echo/idle HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(Parse(c.Recv()).body, "idle");
  const std::int64_t due = EventLoop::DueAt(a);
  // The idle connection's timeout in milliseconds; the wake-up is expected from a second before it
  // up to one sweep period after it.
  const std::int64_t timeoutMs =
      RudorovWebServer::defaultConnectionTimeout * std::int64_t{RudorovWebServer::tickMs};
  EXPECT_GE(due - EventLoop::Ticks(), timeoutMs - 1000);
  EXPECT_LE(due - EventLoop::Ticks(),
            timeoutMs + RudorovWebServer::connectionSweep * RudorovWebServer::tickMs);
  VexokivWebServer::ActionStop();
  VexohostUtil::SetClock(nullptr);
  VexohostNet::Set(nullptr);
}

// ---- Server control ----

// Text written to the standard log output, line by line.
struct Lines : VexohostUtil::Log {
  // Starts with one empty line; Ln opens the next one, and Done drops the last, unfinished one, so
  // the output "a\n" gives {"a"}.
  std::vector<std::string> lines{""};
  void Char(char16_t ch) override { lines.back() += U8(std::u16string(1, ch)); }
  void Ln() override { lines.emplace_back(); }
  std::vector<std::string> Done() const {
    return std::vector<std::string>(lines.begin(), lines.end() - 1);
  }
};

// Accept yields no connection; with trap set it halts with 99, making a server cycle fail inside
// the action.
struct StubListener : VexohostNet::Listener {
  bool closed = false;
  bool trap = false;
  VexohostNet::StreamPtr Accept() override {
    if (trap) Ruduzedo::Halt(99, "accept failed");
    return nullptr;
  }
  void Close() override { closed = true; }
};

// Refuses every address and port but those in `free`, and records each attempt.
struct RefusingNet : VexohostNet::Factory {
  std::set<std::pair<std::u16string, int>> free;
  std::vector<std::string> tried;
  std::shared_ptr<StubListener> last;

  VexohostNet::ListenerPtr ListenerNew(std::u16string_view a, int p, int& res) override {
    tried.push_back(U8(a) + ":" + std::to_string(p));
    if (!free.count({std::u16string(a), p})) {
      res = EADDRINUSE;
      return nullptr;
    }
    res = 0;
    return last = std::make_shared<StubListener>();
  }
  VexohostNet::StreamPtr StreamNew(std::u16string_view, int, int& res) override {
    res = 1;
    return nullptr;
  }
};

// Inclusive range: Ports(a, 80, 85) gives six entries.
std::vector<std::string> Ports(const std::string& addr, int first, int last) {
  std::vector<std::string> v;
  for (int p = first; p <= last; ++p) v.push_back(addr + ":" + std::to_string(p));
  return v;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class WebServerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCore();
    VexohostNet::Set(net);
    VexohostUtil::SetLogOut(out);
  }
  void TearDown() override {
    // Stopping here keeps a scheduled action from one test out of the next.
    VexokivWebServer::ActionStop();
    VexohostNet::Set(nullptr);
    VexohostUtil::SetLogOut(nullptr);
    TrapHook::SetViewer(nullptr);
  }

  std::shared_ptr<RefusingNet> net = std::make_shared<RefusingNet>();
  std::shared_ptr<Lines> out = std::make_shared<Lines>();
};

TEST_F(WebServerControlTest, StartTriesTheFallbackPortsInOrder) {
  const std::string all = "0.0.0.0", lo = "127.0.0.1";
  struct Case {
    std::u16string addr;
    int port, tryOthers;
    std::pair<std::u16string, int> free;
    std::vector<std::string> tried;
    std::string line;
  } cases[] = {
      {u"0.0.0.0",
       80,
       1,
       {u"0.0.0.0", 81},
       {all + ":80", all + ":81"},
       "WebServer started on 0.0.0.0:81"},
      {u"0.0.0.0",
       80,
       1,
       {u"0.0.0.0", 8080},
       Join({Ports(all, 80, 85), {all + ":8080"}}),
       "WebServer started on 0.0.0.0:8080"},
      {u"127.0.0.1",
       8000,
       1,
       {u"0.0.0.0", 8082},
       Join({{lo + ":8000"},
             Ports(lo, 80, 85),
             Ports(lo, 8080, 8090),
             Ports(all, 80, 85),
             Ports(all, 8080, 8082)}),
       "WebServer started on 0.0.0.0:8082"},
      {u"127.0.0.1",
       83,
       1,
       {u"127.0.0.1", 84},
       {lo + ":83", lo + ":80", lo + ":81", lo + ":82", lo + ":84"},
       "WebServer started on 127.0.0.1:84"},
      {u"", 0, 0, {u"0.0.0.0", 80}, {all + ":80"}, "WebServer started on 0.0.0.0:80"},
      {u"", 0, 0, {u"0.0.0.0", 81}, {all + ":80"}, "Error: WebServer start failed"},
      {u"",
       0,
       1,
       {u"", 1},
       Join({Ports(all, 80, 85), Ports(all, 8080, 8090)}),
       "Error: WebServer start failed"},
  };
  for (const Case& k : cases) {
    net->free = {k.free};
    net->tried.clear();
    out->lines = {""};
    VexokivWebServer::ActionStart(k.addr, k.port, k.tryOthers);
    EXPECT_EQ(net->tried, k.tried) << k.line;
    EXPECT_EQ(out->Done().back(), k.line);
    bool started = k.line.find("started") != std::string::npos;
    // An action exists exactly when the output reports a start, and then it is scheduled.
    EXPECT_EQ(VexokivWebServer::action != nullptr, started) << k.line;
    if (started) {
      EXPECT_TRUE(EventLoop::IsScheduled(VexokivWebServer::action));
    }
  }
  // The last case tried up to 8090, and port keeps that last attempt even though the start failed.
  EXPECT_EQ(VexokivWebServer::port, 8090) << "the last port tried";
}

TEST_F(WebServerControlTest, StartStopsTheRunningServerFirst) {
  net->free = {{u"0.0.0.0", 80}, {u"0.0.0.0", 81}};
  VexokivWebServer::ActionStart(u"", 80, 0);
  auto first = VexokivWebServer::action;
  auto firstListener = net->last;
  VexokivWebServer::ActionStart(u"", 81, 0);
  // Restarting first stops the running server: its listener is closed, its action unscheduled and
  // its result set to closed, with "WebServer stopped" logged between the two starts.
  EXPECT_TRUE(firstListener->closed);
  EXPECT_FALSE(EventLoop::IsScheduled(first));
  EXPECT_EQ(first->s->res, RudorovWebServer::resClosed);
  EXPECT_EQ(out->Done(),
            (std::vector<std::string>{"WebServer started on 0.0.0.0:80", "WebServer stopped",
                                      "WebServer started on 0.0.0.0:81"}));
  VexokivWebServer::ActionStop();
  EXPECT_EQ(VexokivWebServer::action, nullptr);
  EXPECT_EQ(out->Done().back(), "WebServer stopped");
  VexokivWebServer::ActionStop();
  // A second stop with nothing running writes nothing.
  EXPECT_EQ(out->Done().size(), 4u) << "nothing to stop";
}

// The program's own start: loopback unless an address is configured, the fallback
// ports never widen to all interfaces, and a reachable address is said so.
TEST_F(WebServerControlTest, ConfiguredStartStaysOnItsAddress) {
  const std::string lo = "127.0.0.1";
  const std::string warning = " and can be reached from other computers on the network";
  struct Case {
    std::u16string configured;
    std::pair<std::u16string, int> free;
    std::vector<std::string> tried;
    std::vector<std::string> lines;
  } cases[] = {
      {u"", {u"127.0.0.1", 80}, {lo + ":80"}, {"WebServer started on 127.0.0.1:80"}},
      {u"",
       {u"0.0.0.0", 80},
       Join({Ports(lo, 80, 85), Ports(lo, 8080, 8090)}),
       {"Error: WebServer start failed"}},
      {u"127.0.0.1",
       {u"127.0.0.1", 8081},
       Join({Ports(lo, 80, 85), Ports(lo, 8080, 8081)}),
       {"WebServer started on 127.0.0.1:8081"}},
      {u"0.0.0.0",
       {u"0.0.0.0", 80},
       {"0.0.0.0:80"},
       {"WebServer started on 0.0.0.0:80", "Warning: WebServer listens on 0.0.0.0:80" + warning}},
      {u"192.168.7.9",
       {u"192.168.7.9", 81},
       {"192.168.7.9:80", "192.168.7.9:81"},
       {"WebServer started on 192.168.7.9:81",
        "Warning: WebServer listens on 192.168.7.9:81" + warning}},
  };
  for (const Case& k : cases) {
    VexokivWebServer::ActionStop();
    VexokivWebServer::addr = k.configured;
    net->free = {k.free};
    net->tried.clear();
    out->lines = {""};
    VexokivWebServer::StartConfigured(80, 1);
    EXPECT_EQ(net->tried, k.tried) << k.lines.front();
    EXPECT_EQ(out->Done(), k.lines);
  }
  VexokivWebServer::addr.Clear();
}

TEST_F(WebServerControlTest, LoopbackAddresses) {
  for (std::u16string_view a : {u"127.0.0.1", u"127.0.0.2", u"localhost", u"::1"}) {
    EXPECT_TRUE(VexokivWebServer::IsLoopback(a)) << U8(a);
  }
  for (std::u16string_view a : {u"0.0.0.0", u"", u"10.0.0.1", u"1270.0.0.1", u"::"}) {
    EXPECT_FALSE(VexokivWebServer::IsLoopback(a)) << U8(a);
  }
}

// Session ids come from the system's random source, each on its own: no id follows from
// the one before by the generator's step, none falls outside the id range, and a new
// start does not repeat the previous one.
TEST_F(WebServerControlTest, SessionIdsAreDrawnEachOnItsOwn) {
  net->free = {{u"0.0.0.0", 80}};
  constexpr std::int64_t modulus = RuduzedoMath::Random::modulus;
  std::set<int> firstIds;
  // Three starts with 4000 draws each: every id lies between 1 and modulus-1 and none equals the
  // previous id times 16807 modulo the modulus.
  for (int i = 0; i < 3; ++i) {
    VexokivWebServer::ActionStart(u"", 80, 0);
    ASSERT_NE(VexokivWebServer::action, nullptr);
    auto& s = *VexokivWebServer::action->s;
    std::int64_t prev = s.SessionNode(0, true)->id;
    firstIds.insert(static_cast<int>(prev));
    for (int k = 0; k < 4000; ++k) {
      const std::int64_t id = s.SessionNode(0, true)->id;
      ASSERT_GE(id, 1);
      ASSERT_LE(id, modulus - 1);
      ASSERT_NE(id, prev * 16807 % modulus) << "draw " << k;
      prev = id;
    }
  }
  // Three distinct first ids show that a restart does not begin the sequence again.
  EXPECT_EQ(firstIds.size(), 3u);
}

// The server serves the loopback names and the listening address, with or without its
// port, and the configured names as soon as they are configured.
TEST_F(WebServerControlTest, TheProgramsServerKnowsItsNames) {
  net->free = {{u"10.1.2.3", 8081}, {u"0.0.0.0", 80}};
  VexokivWebServer::hosts.Clear();
  VexokivWebServer::ActionStart(u"10.1.2.3", 8081, 0);
  ASSERT_NE(VexokivWebServer::action, nullptr);
  auto allowed = [](std::u16string_view host) {
    auto& s = *VexokivWebServer::action->s;
    // Checks a Host value against the running server's own name list and port.
    return RudorovWebServer::HostAllowed(host, s.hosts, s.port);
  };
  for (auto h : {u"127.0.0.1:8081", u"localhost", u"[::1]:8081", u"10.1.2.3:8081"}) {
    EXPECT_TRUE(allowed(h)) << U8(h);
  }
  // Before names are configured, a foreign name is refused and the foreign-host message points to
  // the listening address and port.
  EXPECT_FALSE(allowed(u"praxis.example:8081"));
  EXPECT_EQ(VexokivWebServer::action->s->foreignHostMsg,
            u"Praxoria antwortet nur unter http://10.1.2.3:8081");
  // The configured list is trimmed, case-folded and freed of empty entries, and it takes effect
  // only once the action runs again. A trailing dot is accepted, while a wrong port is refused.
  VexokivWebServer::hosts = u" Praxis.Example ,, zweiter.name";
  EventLoop::Schedule(VexokivWebServer::action, 0);
  EventLoop::RunDue();
  EXPECT_TRUE(allowed(u"praxis.example:8081"));
  EXPECT_TRUE(allowed(u"ZWEITER.NAME."));
  EXPECT_FALSE(allowed(u"praxis.example:80"));
  EXPECT_FALSE(allowed(u"evil.example"));
  // On all interfaces the user is sent to this computer's own address.
  VexokivWebServer::ActionStart(u"", 80, 0);
  EXPECT_EQ(VexokivWebServer::action->s->foreignHostMsg,
            u"Praxoria antwortet nur unter http://127.0.0.1:80");
  EXPECT_TRUE(allowed(u"praxis.example"));
  EXPECT_FALSE(allowed(u"0.0.0.0"));
  VexokivWebServer::hosts.Clear();
}

TEST_F(WebServerControlTest, ActionRetriesATrappedCycleAndHaltsOnErrorOnlyWhenAsked) {
  net->free = {{u"0.0.0.0", 80}};
  std::vector<int> reported;
  TrapHook::SetViewer([&](const Ruduzedo::Trap& t) { reported.push_back(t.Code()); });
  VexokivWebServer::ActionStart(u"", 80, 0);
  auto a = VexokivWebServer::action;
  // The default period is 50; the first RunDue runs one cycle and reschedules.
  EXPECT_EQ(a->cycle, 50);
  a->haltOnError = false;
  EventLoop::RunDue();
  EXPECT_EQ(a->s->cycle, 1);
  EXPECT_TRUE(EventLoop::IsScheduled(a));
  // The stub listener now halts inside the next cycle.
  net->last->trap = true;
  EventLoop::Schedule(a, 0);
  EventLoop::RunDue();
  EXPECT_EQ(reported, std::vector<int>{99});
  // With haltOnError off the trap is reported and the action is scheduled again within one period;
  // with it on, the action is reported once more and left unscheduled.
  EXPECT_TRUE(EventLoop::IsScheduled(a)) << "the server keeps running";
  EXPECT_LE(EventLoop::DueAt(a), EventLoop::Ticks() + a->cycle) << "tried again a period later";
  a->haltOnError = true;
  EventLoop::Schedule(a, 0);
  EventLoop::RunDue();
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_FALSE(EventLoop::IsScheduled(a)) << "stopped where it failed";
}

TEST_F(WebServerControlTest, BrowserOpensOnTheServersAddress) {
  testing::internal::CaptureStdout();
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* browser = std::getenv("BROWSER");
  std::string savedBrowser = browser ? browser : "";
  // A PATH that does not exist and no BROWSER leave no browser to start, so the address is printed
  // to standard output instead.
  setenv("PATH", "/nonexistent", 1);
  unsetenv("BROWSER");
  // With no server running this only logs the failure, which is the first output line checked
  // below.
  VexokivWebServer::InvokeWebBrowser();
  net->free = {{u"0.0.0.0", 8081}, {u"127.0.0.2", 9000}};
  VexokivWebServer::ActionStart(u"0.0.0.0", 8081, 0);
  VexokivWebServer::InvokeWebBrowser();
  VexokivWebServer::ActionStart(u"127.0.0.2", 9000, 0);
  VexokivWebServer::InvokeWebBrowser();
  setenv("PATH", path.c_str(), 1);
  // BROWSER is restored only if it was set before.
  if (browser) setenv("BROWSER", savedBrowser.c_str(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Open http://127.0.0.1:8081 in your browser\n"
            "Open http://127.0.0.2:9000 in your browser\n");
  EXPECT_EQ(out->Done().front(), "InvokeWebBrowser failed: WebServer not running");
}

TEST_F(WebServerControlTest, LogStartWritesTheRequestLogAndAHeldFileMovesItAside) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("praxoria-weblog-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  VexohostFiles::Set(VexokivHostFiles::NewAt(RuduzedoStrings::FromUtf8(dir.string()), nullptr));
  VexohostNet::Set(VexokivHostNet::New());
  const int p = ActionStartOnAFreePort();
  ASSERT_NE(VexokivWebServer::action, nullptr);
  auto s = VexokivWebServer::action->s;
  s->ServletRegister(
      std::make_shared<FnServlet>(u"", [](auto& m) { m->Respond(PlainResponse("x")); }));
  auto request = [&] {
    Client c(p);
    c.Send("GET /a HTTP/1.0\r\n\r\n");
    s->Cycle();
    return c.Recv();
  };
  // Another program holds the log file.
  auto held = VexohostFiles::factory->FileNew(u"WebServerLog.txt");
  ASSERT_NE(held, nullptr);
  VexokivWebServer::LogStart();
  request();
  request();
  VexokivWebServer::LogStop();
  EXPECT_EQ(s->log, nullptr);
  // After LogStop the server has no log, so this third request adds no record.
  request();
  held->Close();
  auto text = [&](const char* name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(text("WebServerLog.txt"), "");
  std::string log = text("WebServerLog0.txt");
  EXPECT_EQ(log.substr(0, log.find("\r\n")), U8(RudorovWebServer::stdLogHeader));
  int lines = 0;
  // Counts CRLF line ends: the header and the two requests made while logging.
  for (std::size_t i = 0; (i = log.find("\r\n", i)) != std::string::npos; i += 2) ++lines;
  EXPECT_EQ(lines, 3) << "the header and two records";
  // Each record is tab-separated; this one shows the method, the path and status 200 among its
  // fields.
  EXPECT_NE(log.find("\t-1\tGET\t/a\t\t200\t\t\r\n"), std::string::npos) << log;
  VexokivWebServer::ActionStop();
  VexohostFiles::Set(nullptr);
  fs::remove_all(dir);
}

}  // namespace
