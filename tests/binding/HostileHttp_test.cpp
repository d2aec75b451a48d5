// Hostile clients against the real server on loopback. The server runs in a child
// process with a few test servlets and cycles every half millisecond, so that a crash
// shows as the child's death, a hang as other clients left waiting, and its memory can
// be read from /proc. Every case is bounded in bytes, connections and time; the
// expected outcome is always a clean answer (the normal one, or 4xx/5xx) or a closed
// connection, never a dead server or a stalled neighbour.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebUtil.h"
#include "binding/VexokivHostNet.h"
#include "host/VexohostNet.h"
#include "host/VexohostUtil.h"
#include "std/RudorovWebServer.h"
#include "tests/support/CoreInit.h"
#include "tests/support/FnServlet.h"
#include "tests/support/Loopback.h"
#include "tests/support/Resident.h"
#include "tests/support/U8.h"

#ifndef PRAXORIA_TEST_ASAN
#include <malloc.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr useconds_t cycleMicros = 500;
// The program's timeouts (connections 60 s, sessions 10 minutes, at 50 ms cycles) in
// cycles of this server, so that a client held up by a loaded machine does not lose its
// session after a few seconds.
constexpr int connectionTimeoutCycles = 120000;
constexpr int sessionTimeoutCycles = 1200000;
// The child ends itself after this, whatever the parent does.
constexpr unsigned childLifeSeconds = 300;
// No single exchange may take longer; generous for a loaded machine and the ASan build.
constexpr auto patience = 20s;

constexpr std::size_t pageBytes = 2048;            // the "page" servlet's answer
constexpr std::size_t bigBytes = 4 * 1024 * 1024;  // the "big" servlet's answer

// ---- The server (child side) ----

// A fixed pattern whose every byte can be checked at the receiving end.
char PatternByte(std::size_t i) { return static_cast<char>('a' + (i * 7 + i / 4096) % 26); }

std::string Pattern(std::size_t n) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = PatternByte(i);
  return s;
}

// What the "echo" servlet answers: the decoded path and the decoded query or form,
// as UTF-8; so decoding of hostile bytes is exercised all the way to the answer.
std::string Echo(const RuduzedoWebUtil::ServletMsgPtr& m) {
  std::string out;
  for (const std::u16string& p : m->param) {
    if (!p.empty()) out += U8(p) + "/";
  }
  if (!m->query) return out;
  RuduzedoTrees::FuncVisitor v([&out](const RuduzedoTrees::NodePtr& n) {
    auto q = std::static_pointer_cast<RuduzedoWebHttp::QueryNode>(n);
    out += " " + U8(q->field.Str()) + "=" + U8(q->val.value_or(u""));
  });
  m->query->Do(v);
  return out;
}

volatile sig_atomic_t stopServer = 0;
void OnTerm(int) { stopServer = 1; }

void Settle() {
#ifndef PRAXORIA_TEST_ASAN
  malloc_trim(0);
#endif
}

[[noreturn]] void ServeForever(const RudorovWebServer::ServerPtr& srv) {
  signal(SIGTERM, OnTerm);
  alarm(childLifeSeconds);
  srv->connectionTimeout = connectionTimeoutCycles;
  srv->sessionTimeout = sessionTimeoutCycles;
  const std::string page = Pattern(pageBytes), big = Pattern(bigBytes);
  auto add = [&srv](std::u16string_view name,
                    std::function<void(const RuduzedoWebUtil::ServletMsgPtr&)> f) {
    srv->ServletRegister(std::make_shared<FnServlet>(name, std::move(f)));
  };
  add(u"", [](auto& m) { m->Respond(PlainResponse("default")); });
  add(u"echo", [](auto& m) { m->Respond(PlainResponse(Echo(m))); });
  // Names the session, as a page's hidden field does, so a client can stay in it.
  add(u"page", [&page](auto& m) {
    m->Respond(PlainResponse("session=" + std::to_string(m->session) + "\n" + page));
  });
  add(u"big", [&big](auto& m) { m->Respond(PlainResponse(big)); });
  // Gives freed memory back to the system, so that resident memory shows what is live.
  add(u"settle", [](auto& m) {
    Settle();
    m->Respond(PlainResponse("settled"));
  });
  while (!stopServer) {
    srv->Cycle();
    usleep(cycleMicros);
  }
  srv->Close();
  _exit(0);
}

// ---- The clients (parent side) ----

using TestLoopback::Client;

// The status code of a response, 0 when there is no status line. An HTTP/0.9 request is
// answered in kind, with "HTTP/0.9" in the status line.
int Status(const std::string& reply) {
  if (reply.compare(0, 9, "HTTP/1.1 ") != 0 && reply.compare(0, 9, "HTTP/0.9 ") != 0) return 0;
  return std::atoi(reply.c_str() + 9);
}

std::string Body(const std::string& reply) {
  std::size_t head = reply.find("\r\n\r\n");
  return head == std::string::npos ? "" : reply.substr(head + 4);
}

std::string Get(std::string_view path) {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string Post(std::string_view type, std::string_view body) {
  return "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + std::string(type) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

using TestLoopback::FreePort;

class HostileHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCore();
    VexohostNet::Set(VexokivHostNet::New());
    VexohostUtil::SetClock(nullptr);
    RudorovWebServer::ServerPtr srv;
    for (int i = 0; i < 20 && !srv; ++i) {
      port = FreePort();
      srv = RudorovWebServer::New(u"127.0.0.1", port);
    }
    ASSERT_NE(srv, nullptr);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ServeForever(srv);
  }
  void TearDown() override {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    auto end = Clock::now() + patience;
    while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < end) usleep(10000);
    if (Clock::now() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the server ended abnormally, status " << status;
    VexohostNet::Set(nullptr);
  }

  // Whether the server process is still running.
  bool Alive() { return waitpid(pid, nullptr, WNOHANG) == 0; }

  // A fresh client gets the normal answer within a short time: nobody stalls the server.
  void ExpectServing(const char* after) {
    ASSERT_TRUE(Alive()) << "server died after " << after;
    auto start = Clock::now();
    Client c(port);
    ASSERT_TRUE(c.Connected()) << after;
    c.Send(Get("/echo/alive"));
    std::string reply = c.RecvResponse(5s);
    EXPECT_EQ(Status(reply), 200) << "after " << after << ": " << reply.substr(0, 80);
    EXPECT_EQ(Body(reply), "echo/alive/") << after;
    EXPECT_LT(Clock::now() - start, 5s) << after;
  }

  int port = 0;
  pid_t pid = -1;
};

// ---- Malformed and oversized requests ----

TEST_F(HostileHttp, MalformedRequestsGetACleanAnswerOrAClose) {
  const std::string big(100 * 1024, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    int lo, hi;  // accepted status codes; 0 .. 0: no answer, only a close
  } cases[] = {
      {"header block over the limit",
       "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(1000, 'X') + ": " + big +
           "\r\n\r\n",
       431, 431},
      {"many small headers over the limit",
       [] {
         std::string s = "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
         for (int i = 0; i < 8000; ++i) s += "X-" + std::to_string(i) + ": v\r\n";
         return s + "\r\n";
       }(),
       431, 431},
      {"request line of 100 KB", "GET /" + big + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400, 499},
      {"query of 100 KB", "GET /echo?a=" + big + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400, 499},
      {"Content-Length beyond 32 bits",
       "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999\r\n\r\nabc", 400,
       413},
      {"Content-Length over the body limit",
       "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 9000000\r\n\r\nabc", 413, 413},
      {"negative Content-Length",
       "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -5\r\n\r\n", 400, 400},
      {"HTTP/0.9 request line", "GET /echo/x\r\n\r\n", 200, 505},
      {"HTTP/2.0 request line", "GET /echo/x HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 200, 505},
      {"HTTP/2 connection preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400, 505},
      {"HTTP/9.9 request line", "GET /echo/x HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n", 200, 505},
      {"binary garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
       400, 505},
      {"no method", " / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400, 501},
      {"status line instead of request", "HTTP/1.1 200 OK\r\n\r\n", 400, 400},
      {"header without colon", "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nNoColon\r\n\r\n", 200,
       400},
      {"NUL in the path", std::string("GET /echo/a\0b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 43),
       200, 400},
      {"folded header line", "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a\r\n\tb\r\n\r\n", 400,
       400},
      {"blank before the first header line", "GET /echo HTTP/1.1\r\n Host: 127.0.0.1\r\n\r\n", 400,
       400},
      {"NUL in a header value",
       std::string("GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a\0b\r\n\r\n", 49), 400, 400},
      {"two Host fields", "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n",
       400, 400},
  };
  for (const Case& k : cases) {
    Client c(port);
    ASSERT_TRUE(c.Connected()) << k.what;
    c.Send(k.bytes);
    std::string reply = c.RecvResponse();
    int status = Status(reply);
    if (k.hi == 0) {
      EXPECT_EQ(reply, "") << k.what;
    } else {
      EXPECT_TRUE(status >= k.lo && status <= k.hi)
          << k.what << ": " << reply.substr(0, std::min<std::size_t>(reply.size(), 120));
    }
    ExpectServing(k.what);
  }
}

// Body bytes are never taken for a request: a request whose body the server cannot frame
// gets one refusal and the close, whatever follows it on the connection.
TEST_F(HostileHttp, BodiesInATransferCodingAreRefusedNotReadAsRequests) {
  const std::string smuggled = "GET /echo/smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string chunk = "2c\r\n" + smuggled + "\r\n0\r\n\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    int status;
  } cases[] = {
      {"chunked body",
       "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk, 501},
      {"chunked body, HTTP/1.0",
       "POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk, 501},
      {"Content-Length and Transfer-Encoding",
       "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n"
       "Transfer-Encoding: chunked\r\n\r\n" +
           chunk,
       400},
      {"Transfer-Encoding and Content-Length",
       "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
       "Content-Length: 4\r\n\r\n" +
           chunk,
       400},
      {"bare CR inside the header block",
       "GET /echo/a HTTP/1.1\r\nHost: 127.0.0.1\rTransfer-Encoding: chunked\r\n\r\n" + smuggled,
       400},
  };
  for (const Case& k : cases) {
    Client c(port);
    ASSERT_TRUE(c.Connected()) << k.what;
    c.Send(k.bytes);
    std::string replies = c.RecvUntil([](const std::string&) { return false; });
    EXPECT_TRUE(c.eof) << k.what << ": the connection stayed open";
    std::size_t first = Client::Complete(replies);
    ASSERT_GT(first, 0u) << k.what << ": " << replies.substr(0, 80);
    EXPECT_EQ(Status(replies), k.status) << k.what << ": " << replies.substr(0, 80);
    EXPECT_EQ(replies.size(), first) << k.what << ": more than one answer";
    EXPECT_EQ(replies.find("smuggled"), std::string::npos) << k.what;
    ExpectServing(k.what);
  }
}

// Lines that end in a bare LF are read as lines: the request is answered at once, not
// held until the connection times out.
TEST_F(HostileHttp, RequestsWithBareLfLineEndsAreAnsweredAtOnce) {
  const std::string requests[] = {
      "GET /echo/lf HTTP/1.1\nHost: 127.0.0.1\n\n",
      "GET /echo/lf HTTP/1.1\r\nHost: 127.0.0.1\n\n",
      "GET /echo/lf HTTP/1.1\nHost: 127.0.0.1\r\n\r\n",
      "POST /echo/lf HTTP/1.1\nHost: 127.0.0.1\nContent-Type: application/x-www-form-urlencoded\n"
      "Content-Length: 3\n\na=b",
  };
  for (const std::string& rq : requests) {
    Client c(port);
    ASSERT_TRUE(c.Connected());
    auto start = Clock::now();
    c.Send(rq);
    std::string reply = c.RecvResponse(5s);
    EXPECT_EQ(Status(reply), 200) << rq << " -> " << reply.substr(0, 80);
    EXPECT_EQ(Body(reply).compare(0, 8, "echo/lf/"), 0) << Body(reply);
    EXPECT_LT(Clock::now() - start, 5s);
    // The connection goes on with the next request.
    c.Send(Get("/echo/next"));
    EXPECT_EQ(Body(c.RecvResponse(5s)), "echo/next/") << rq;
  }
  ExpectServing("bare LF line ends");
}

// A client that waits for "100 Continue" before its body gets it at once, or the
// refusal of a body that is too large, with the close.
TEST_F(HostileHttp, ExpectContinueIsAnsweredBeforeTheBody) {
  const std::string form = "a=" + std::string(2000, 'x');
  Client c(port);
  c.Send(
      "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\n"
      "Expect: 100-continue\r\nContent-Length: " +
      std::to_string(form.size()) + "\r\n\r\n");
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  EXPECT_EQ(c.RecvUntil([&](const std::string& s) { return s.size() >= interim.size(); }, 5s),
            interim);
  c.Send(form);
  std::string reply = c.RecvResponse();
  EXPECT_EQ(Status(reply), 200) << reply.substr(0, 80);
  EXPECT_EQ(Body(reply), "echo/ a=" + std::string(2000, 'x'));

  Client big(port);
  big.Send(
      "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: "
      "9000000\r\n\r\n");
  std::string refused = big.RecvUntil([](const std::string&) { return false; }, 5s);
  EXPECT_EQ(Status(refused), 413) << refused.substr(0, 80);
  EXPECT_TRUE(big.eof);
  ExpectServing("expect 100-continue");
}

TEST_F(HostileHttp, InvalidEscapesAndUtf8InPathsAndForms) {
  const std::string form = "a=%zz&b=%C3%28&c=%ED%A0%80&%=x&d=%F4%90%80%80&e=%&f=%4&g=\xff\xfe";
  const std::string requests[] = {
      Get("/echo/%zz%4"),
      Get("/echo/%C3%28/%FF/%E2%82"),
      Get("/echo/%ED%A0%80/%C0%AF/%00x"),
      Get("/echo/\xff\xfe\xc3/\xe2\x82"),
      Get("/echo?" + form),
      Get("/%2e%2e/%2e%2e/etc/passwd"),
      Post("application/x-www-form-urlencoded", form),
      Post("multipart/form-data; boundary=b",
           "--b\r\nContent-Disposition: form-data; name=\"\xff\"\r\n\r\n\xc3\r\n--b--\r\n"),
      Post("multipart/form-data; boundary=b",
           "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"..\\..\\\xfe.txt\"\r\n"
           "\r\n\xed\xa0\x80\r\n--b"),
  };
  for (const std::string& rq : requests) {
    Client c(port);
    c.Send(rq);
    std::string reply = c.RecvResponse();
    int status = Status(reply);
    EXPECT_TRUE(status == 200 || (status >= 400 && status <= 499))
        << rq.substr(0, 60) << " -> " << reply.substr(0, 80);
    ExpectServing(rq.substr(0, 40).c_str());
  }
}

// ---- Clients that never finish ----

// A client may half-close once its requests are sent: it gets every answer, then the
// close; one that stops inside a request gets the close at once, not at the timeout.
TEST_F(HostileHttp, HalfClosingClientsGetTheirAnswersThenTheClose) {
  Client whole(port);
  ASSERT_TRUE(whole.Connected());
  whole.Send(Get("/echo/one") + Get("/echo/two"));
  whole.ShutdownSending();
  std::string replies = whole.RecvUntil([](const std::string&) { return false; });
  EXPECT_TRUE(whole.eof);
  std::size_t first = Client::Complete(replies);
  ASSERT_GT(first, 0u) << replies;
  EXPECT_EQ(Body(replies.substr(0, first)), "echo/one/");
  EXPECT_EQ(Body(replies.substr(first)), "echo/two/");

  Client cut(port);
  ASSERT_TRUE(cut.Connected());
  auto start = Clock::now();
  cut.Send("GET /echo/never HTTP/1.1\r\nHost: 127");
  cut.ShutdownSending();
  EXPECT_EQ(cut.RecvUntil([](const std::string&) { return false; }), "");
  EXPECT_TRUE(cut.eof);
  EXPECT_LT(Clock::now() - start, 5s);
  ExpectServing("half-closed clients");
}

TEST_F(HostileHttp, HeaderThatNeverEndsIsCutOffAtTheLimit) {
  Client c(port);
  c.Send("GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Endless: ");
  const std::string chunk(8192, 'z');
  std::size_t sent = 0;
  std::string reply;
  // Paced, up to 1 MB, far beyond the header limit: the server answers and closes long
  // before.
  while (sent < 1024 * 1024 && reply.empty() && !c.eof) {
    sent += c.Send(chunk);
    reply = c.RecvUntil([](const std::string& s) { return !s.empty(); }, 1ms);
  }
  reply += c.RecvResponse();
  EXPECT_EQ(Status(reply), 431) << reply.substr(0, 80);
  EXPECT_LT(sent, 1024u * 1024u) << "the server kept reading an endless header";
  ExpectServing("an endless header");
}

TEST_F(HostileHttp, StalledClientsDoNotHoldUpOthers) {
  // A body announced larger than sent, a header block cut in the middle, a request
  // line without end, and connections that say nothing at all.
  std::vector<std::unique_ptr<Client>> stalled;
  const std::string partial[] = {
      "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\nonly this much",
      "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Cut: ",
      "GET /echo/never-ending-request-line",
  };
  constexpr int idle = 300;
  for (int i = 0; i < idle; ++i) {
    auto c = std::make_unique<Client>(port);
    ASSERT_TRUE(c->Connected()) << "connection " << i;
    if (i % 2 == 0) c->Send(partial[(i / 2) % 3]);
    stalled.push_back(std::move(c));
  }
  for (int i = 0; i < 5; ++i) ExpectServing("300 stalled connections");
  // The stalled ones still get their answer once they complete their request.
  stalled[0]->Send(std::string(100000 - 14, 'x'));
  std::string reply = stalled[0]->RecvResponse();
  EXPECT_EQ(Status(reply), 200) << reply.substr(0, 80);
  stalled.clear();  // all of them vanish at once
  ExpectServing("300 connections closed at once");
}

// Clients that pipeline thousands of requests, one reading its answers and one reading
// nothing, are served one request per cycle like everybody else.
TEST_F(HostileHttp, FloodingClientsDoNotStarveOthers) {
  constexpr int floodCount = 3000;
  std::string many;
  for (int i = 0; i < floodCount; ++i) many += Get("/echo/f" + std::to_string(i));
  Client deaf(port), flood(port);
  ASSERT_TRUE(deaf.Connected() && flood.Connected());
  EXPECT_EQ(deaf.Send(many), many.size());
  EXPECT_EQ(flood.Send(many), many.size());
  for (int i = 0; i < 5; ++i) ExpectServing("two flooding clients");
  // The reading one gets every answer, in order.
  std::string got;
  int answers = 0;
  std::string last;
  auto end = Clock::now() + 60s;
  while (answers < floodCount && !flood.eof && Clock::now() < end) {
    got += flood.RecvUntil([](const std::string& s) { return Client::Complete(s) > 0; });
    for (std::size_t n; (n = Client::Complete(got)) > 0; got.erase(0, n)) {
      last = Body(got.substr(0, n));
      ++answers;
      if (answers % 1000 == 0) ExpectServing("a flood part-way");
    }
  }
  EXPECT_EQ(answers, floodCount);
  EXPECT_EQ(last, "echo/f" + std::to_string(floodCount - 1) + "/");
  ExpectServing("a flood answered");
}

TEST_F(HostileHttp, SlowReaderOfALargeAnswerDoesNotHoldUpOthers) {
  Client slow(port, 4096);
  slow.Send(Get("/big"));
  // It reads nothing while others are served.
  std::this_thread::sleep_for(200ms);
  for (int i = 0; i < 3; ++i) ExpectServing("a slow reader");
  // Then it reads the answer in small sips, with pauses, and gets all of it intact.
  std::string got;
  auto end = Clock::now() + 60s;
  while (Client::Complete(got) == 0 && !slow.eof && Clock::now() < end) {
    got += slow.RecvUntil([](const std::string& s) { return s.size() >= 64 * 1024; }, 1s);
    if (got.size() % (512 * 1024) < 64 * 1024) ExpectServing("a slow reader part-way");
  }
  ASSERT_EQ(Status(got), 200) << got.substr(0, 80);
  std::string body = Body(got);
  ASSERT_EQ(body.size(), bigBytes);
  EXPECT_EQ(body, Pattern(bigBytes));
  ExpectServing("a slow reader finished");
}

// ---- Memory on one long keep-alive connection ----

// As a browser uses the program: one keep-alive connection, every request in the session
// the first answer named.
TEST_F(HostileHttp, ResidentMemoryStaysFlatOverTenThousandRequestsOnOneConnection) {
  Client c(port);
  c.Send(Get("/page"));
  std::string first = Body(c.RecvResponse());
  ASSERT_EQ(first.compare(0, 8, "session="), 0) << first.substr(0, 40);
  const std::string session = first.substr(8, first.find('\n') - 8);
  const std::string rq = Get("/page?session=" + session);
  const std::string expected = "session=" + session + "\n" + Pattern(pageBytes);
  int answered = 1;
  // Requests are sent `batch` at a time (pipelined) and every answer is checked.
  auto run = [&](int count) {
    constexpr int batch = 9;
    for (int done = 0; done < count; done += batch) {
      std::string many;
      for (int i = 0; i < batch; ++i) many += rq;
      ASSERT_EQ(c.Send(many), many.size());
      std::string got;
      for (int i = 0; i < batch; ++i) {
        std::size_t n = 0;
        while ((n = Client::Complete(got)) == 0 && !c.eof) {
          got += c.RecvUntil([](const std::string& s) { return Client::Complete(s) > 0; });
        }
        ASSERT_GT(n, 0u) << "answer " << answered + 1 << " missing";
        std::string one = got.substr(0, n);
        got.erase(0, n);
        ASSERT_EQ(Status(one), 200) << one.substr(0, 80);
        ASSERT_EQ(Body(one), expected);
        ++answered;
      }
    }
  };
  auto settled = [&]() {
    Client s(port);
    s.Send(Get("/settle?session=" + session));
    EXPECT_EQ(Body(s.RecvResponse()), "settled");
    return ResidentKiB(pid);
  };
  run(99);
  long after100 = settled();
  run(9900);
  long after10000 = settled();
  ASSERT_EQ(answered, 10000);
  ASSERT_GT(after100, 0);
  std::printf("resident memory of the server: %ld KiB after 100 requests, %ld KiB after 10000\n",
              after100, after10000);
  RecordProperty("rss_kib_after_100", static_cast<int>(after100));
  RecordProperty("rss_kib_after_10000", static_cast<int>(after10000));
#ifdef PRAXORIA_TEST_ASAN
  // The sanitizer's quarantine and shadow memory swamp the figure; here the run shows
  // only that all 10,000 answers arrive intact.
  std::printf("(sanitizer build: resident memory not compared)\n");
#else
  // Kept buffers would hold some 10000 * (2 KiB answer + request) = 21 MiB more.
  EXPECT_LT(after10000 - after100, 1024) << "KiB of growth";
#endif
}

}  // namespace
