/*
 * Tests the web server, cycle by cycle, over an in-memory network. Areas covered: response
 * formatting and security headers, slow clients and buffer reuse, host and origin checks, timeouts
 * measured in clock ticks, sessions and their cap, the servlet registry, authorisation, readiness
 * and fairness between connections, closing, and the request log. Each test gets a fresh server on
 * port 8080 over a TestNet::Net with no clock set, so answers carry no dates unless a test
 * installs a FixedClock. Exchange appends bytes to a stream, runs one Cycle and takes what the
 * server wrote. Tests that need deadlines advance FixedClock::ticks, which the server reads as
 * milliseconds, before cycling again.
 */
#include "std/RudorovWebServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/Trap.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"
#include "host/VexohostUtil.h"
#include "std/RudorovWebServer_Internal.h"
#include "tests/support/CoreInit.h"
#include "tests/support/FnServlet.h"
#include "tests/support/MemHostFile.h"
#include "tests/support/MemNet.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

// The server over an in-memory network: every byte a client sends is readable in the
// next cycle, and a stream may take only part of what it is offered, so these tests
// control exactly what each cycle sees.

namespace {

using RudorovWebServer::ServerPtr;
using RudorovWebServer::ServletMsgPtr;
using RuduzedoWebUtil::ServletInfo;

// ---- Clock double ----

struct FixedClock : VexohostUtil::Clock {
  // Local and Utc both return this one stamp, so the Date and Last-Modified headers expected below
  // can be spelled out literally.
  RuduzedoDates::Stamp utc{2024, 3, 5, 14, 7, 9, 0};
  // Tests only ever add to ticks, so time never runs backwards for the server.
  std::int64_t ticks = 1000;
  void Local(RuduzedoDates::Stamp& s) override { s = utc; }
  std::int64_t Ticks() override { return ticks; }
  void Utc(RuduzedoDates::Stamp& s) override { s = utc; }
};

// ---- Servlets ----

void Answer(const RuduzedoWebUtil::ServletMsgPtr& m, std::string_view body) {
  // PlainResponse gives a text/plain answer whose Content-Length is the body's size.
  m->Respond(PlainResponse(body));
}

// "s=<session> q=<sequence>" for the message.
void EchoSession(const RuduzedoWebUtil::ServletMsgPtr& m) {
  Answer(m, "s=" + std::to_string(m->session) + " q=" + std::to_string(m->sequence));
}

std::string Body(const std::string& reply) {
  // Everything after the first blank line; empty when the reply has no complete head, for example
  // when nothing was written.
  std::size_t p = reply.find("\r\n\r\n");
  return p == std::string::npos ? std::string() : reply.substr(p + 4);
}

std::string Get(std::string_view target, std::string_view extra = "") {
  // Each line in extra must end in CRLF, since the final CRLF added here is what closes the head.
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: h\r\n" + std::string(extra) + "\r\n";
}

// Answers are compared byte for byte, so this block must match the server's header order exactly:
// it follows Date when a clock is set and precedes Content-Length.
const std::string serverLine = "Server: " + U8(RudorovWebServer::defaultName) +
                               "\r\n"
                               "X-Content-Type-Options: nosniff\r\n"
                               "Referrer-Policy: no-referrer\r\n"
                               "X-Frame-Options: SAMEORIGIN\r\n"
                               "Content-Security-Policy: default-src 'self'; style-src 'self' "
                               "'unsafe-inline'; img-src 'self' data:; object-src 'self'; "
                               "frame-ancestors 'self'; form-action 'self'; base-uri 'none'\r\n";

// The four headers that keep a browser from mixing the answer with other sites.
void ExpectSecurityHeaders(const std::string& reply) {
  // Keeping the CRLF that ends the last header line means each sought line is framed by CRLF on
  // both sides, so a header can't match inside a longer one.
  const std::string head = reply.substr(0, reply.find("\r\n\r\n") + 2);
  for (const char* line :
       {"\r\nX-Content-Type-Options: nosniff\r\n", "\r\nReferrer-Policy: no-referrer\r\n",
        "\r\nX-Frame-Options: SAMEORIGIN\r\n",
        "\r\nContent-Security-Policy: default-src 'self'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' data:; object-src 'self'; frame-ancestors 'self'; form-action 'self'; "
        "base-uri 'none'\r\n"}) {
    EXPECT_NE(head.find(line), std::string::npos) << line << " missing in\n" << head;
  }
}

// ---- Fixture ----

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCore();
    VexohostNet::Set(net);
    // No clock by default: the server writes no Date, Last-Modified or Expires headers.
    VexohostUtil::SetClock(nullptr);
    // An ASSERT failing here aborts SetUp, and the test body does not run.
    srv = RudorovWebServer::New(u"", 8080);
    ASSERT_NE(srv, nullptr);
  }
  void TearDown() override {
    // The server is closed before the net is cleared, so its streams and listener are closed while
    // the net that made them is still installed.
    srv->Close();
    VexohostNet::Set(nullptr);
    VexohostUtil::SetClock(nullptr);
  }

  TestNet::StreamPtr Connect() {
    // The stream is only queued on the listener; the server accepts it in its next Cycle.
    auto c = std::make_shared<TestNet::Stream>();
    net->listener->pending.push_back(c);
    return c;
  }
  // Sends `bytes` on a new connection and runs one cycle; the answer.
  std::string Exchange(const std::string& bytes, const TestNet::StreamPtr& c) {
    c->toServer += bytes;
    srv->Cycle();
    // What the server wrote during that one cycle; tests that need more bytes call Cycle and Take
    // again.
    return c->Take();
  }
  std::string Exchange(const std::string& bytes) { return Exchange(bytes, Connect()); }
  void RunUntil(std::int64_t cycle) {
    while (srv->cycle < cycle) srv->Cycle();
  }
  std::shared_ptr<FnServlet> Register(
      std::u16string_view name, std::function<void(const RuduzedoWebUtil::ServletMsgPtr&)> f) {
    // FnServlet counts its calls in s->calls; a null function is used for servlets that are only
    // looked up, never requested.
    auto s = std::make_shared<FnServlet>(name, std::move(f));
    srv->ServletRegister(s);
    return s;
  }

  std::shared_ptr<TestNet::Net> net = std::make_shared<TestNet::Net>();
  ServerPtr srv;
};

// ---- The response path ----

TEST_F(WebServerTest, AnswerCarriesServerNameAndDatesFromTheClock) {
  auto clock = std::make_shared<FixedClock>();
  VexohostUtil::SetClock(clock);
  Register(u"x", [](auto& m) { Answer(m, "hello"); });
  Register(u"t", [](auto& m) { m->Respond(RuduzedoWebHttp::ResponseText(nullptr)); });
  // With a clock, Date comes before the fixed headers and Last-Modified after Content-Type.
  EXPECT_EQ(Exchange(Get("/x")), "HTTP/1.1 200 OK\r\nDate: Tue, 05 Mar 2024 14:07:09 GMT\r\n" +
                                     serverLine +
                                     "Content-Length: 5\r\nContent-Type: text/plain\r\n"
                                     "Last-Modified: Tue, 05 Mar 2024 14:07:09 GMT\r\n\r\nhello");
}

TEST_F(WebServerTest, WithoutClockNoDatesAreWritten) {
  Register(u"x", [](auto& m) { Answer(m, "hello"); });
  // Without a clock the same answer has neither Date nor Last-Modified.
  EXPECT_EQ(Exchange(Get("/x")), "HTTP/1.1 200 OK\r\n" + serverLine +
                                     "Content-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello");
}

TEST_F(WebServerTest, MalformedResponseBecomes500) {
  Register(u"x", [](auto& m) {
    auto rs = PlainResponse("x");
    rs->statusCode = 401;  // a challenge without WWW-Authenticate
    m->Respond(rs);
  });
  // The error page shows the URI without its leading slash.
  std::string r = Exchange(Get("/x/y"));
  EXPECT_EQ(r.substr(0, r.find("\r\n")), "HTTP/1.1 500 Internal Server Error");
  EXPECT_NE(Body(r).find("<p>URI: x/y</p>"), std::string::npos);
  EXPECT_NE(Body(r).find("<p>Msg: malformed response</p>"), std::string::npos);
}

TEST_F(WebServerTest, SecondAnswerToOneMessageIsDropped) {
  Register(u"x", [](auto& m) {
    // Only the first Respond on a message is sent; the second is dropped without a trace in the
    // reply.
    Answer(m, "one");
    Answer(m, "two");
  });
  std::string r = Exchange(Get("/x"));
  EXPECT_EQ(Body(r), "one");
  EXPECT_EQ(r.find("two"), std::string::npos);
}

TEST_F(WebServerTest, GetRootDispatchesToDefaultServletWithOneEmptyElement) {
  std::vector<std::u16string> seen;
  // The servlet with the empty qualident is the default one and receives paths that name no
  // registered servlet.
  Register(u"", [&](auto& m) {
    seen = m->param;
    Answer(m, "d");
  });
  Exchange(Get("/"));
  EXPECT_EQ(seen, std::vector<std::u16string>{u""});
  // Path elements are split on each slash, so "//" gives an empty element, and the query is not
  // part of param.
  Exchange(Get("/a//b?x=1"));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"a", u"", u"b"}));
}

// ---- Writing to slow clients; connection buffers ----

TEST_F(WebServerTest, LargeAnswerToASlowClientArrivesWholeAndInOrder) {
  std::string big;
  // Letters cycle every 26 and digits every 7, so a chunk repeated, dropped or moved would change
  // the body compared at the end.
  for (int i = 0; i < 3000; ++i) big += static_cast<char>('a' + i % 26) + std::to_string(i % 7);
  Register(u"big", [&](auto& m) { Answer(m, big); });
  TestNet::StreamPtr c = Connect();
  c->writeLimit = 700;  // never a full 2048-byte block
  std::string got = Exchange(Get("/big"), c);
  EXPECT_EQ(got.size(), 700u) << "a partial write ends the cycle's writing";
  // At most 20 further cycles, each taking up to 700 bytes, which is enough for the whole answer.
  for (int i = 0; i < 20 && Body(got).size() < big.size(); ++i) {
    srv->Cycle();
    got += c->Take();
  }
  EXPECT_EQ(Body(got), big);
}

TEST_F(WebServerTest, BuffersStartAfreshOnceEverythingIsParsedAndSent) {
  Register(u"x", [](auto& m) { Answer(m, "hello"); });
  TestNet::StreamPtr c = Connect();
  Exchange(Get("/x"), c);
  // The only connection is the head of the list; its in and out files are checked directly.
  auto con = RuduzedoLists::As<RudorovWebServer::Connection>(srv->connections->head());
  // After a request is parsed and its answer fully sent, both buffers are emptied rather than
  // growing with each exchange.
  EXPECT_EQ(con->in.file->Len(), 0);
  EXPECT_EQ(con->out.file->Len(), 0);
  // A partial request stays buffered across the reset rule.
  c->toServer += "GET /x HTTP/1.1\r\nHo";
  srv->Cycle();
  EXPECT_GT(con->in.file->Len(), 0);
  std::string r = Exchange("st: h\r\n\r\n", c);
  EXPECT_EQ(Body(r), "hello");
  EXPECT_EQ(con->in.file->Len(), 0);
}

TEST_F(WebServerTest, RequestBodyStaysReadableAfterTheBuffersAreReplaced) {
  std::string field;
  Register(u"f", [&](auto& m) {
    Answer(m, "ok");
    // The field is read after Answer, so the parsed query must stay valid after the connection's
    // buffers are replaced.
    field = U8(RuduzedoTypes::SpStr(RuduzedoWebHttp::QueryNodeGet(m->query, u"a")->val));
  });
  Exchange(
      "POST /f HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 7\r\n\r\na=hello");
  EXPECT_EQ(field, "hello");
}

TEST_F(WebServerTest, PipelinedRequestsAreAnsweredOnePerCycleWithoutNewBytes) {
  Register(u"x", [](auto& m) { Answer(m, U8(m->param.back())); });
  TestNet::StreamPtr c = Connect();
  // Three requests arrive in one send, but a cycle answers only the first.
  EXPECT_EQ(Body(Exchange(Get("/x/1") + Get("/x/2") + Get("/x/3"), c)), "1");
  // The following cycles answer the rest from what is already buffered, with no new bytes
  // arriving.
  srv->Cycle();
  EXPECT_EQ(Body(c->Take()), "2");
  srv->Cycle();
  EXPECT_EQ(Body(c->Take()), "3");
}

TEST_F(WebServerTest, NoFurtherRequestIsParsedWhileAnswersPileUpUnsent) {
  // One answer of maxPendingOutput bytes, to a client that reads nothing, is enough to stop
  // further parsing.
  std::string big(RudorovWebServer::maxPendingOutput, 'z');
  auto s = Register(u"big", [&](auto& m) { Answer(m, big); });
  TestNet::StreamPtr c = Connect();
  c->writeLimit = 0;  // the client reads nothing
  Exchange(Get("/big") + Get("/big") + Get("/big"), c);
  for (int i = 0; i < 5; ++i) srv->Cycle();
  // Five more cycles still called the servlet only once: the two later requests wait until output
  // drains.
  EXPECT_EQ(s->calls, 1);
}

// ---- Who is served ----

int StatusOf(const std::string& reply) {
  // The three digits after "HTTP/1.1 "; 0 for any other reply, including an empty one.
  return reply.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

TEST(WebServerHosts, OnlyTheOwnNamesWithTheOwnPort) {
  const std::vector<std::u16string> own = {u"127.0.0.1", u"localhost", u"[::1]"};
  struct Row {
    std::u16string_view host;
    bool ok;
  } rows[] = {
      {u"127.0.0.1", true},
      {u"127.0.0.1:8080", true},
      {u"localhost", true},
      {u"localhost:8080", true},
      {u"localhost.", true},
      {u"localhost.:8080", true},
      {u"LocalHost", true},
      {u"LOCALHOST.:8080", true},
      {u"[::1]", true},
      {u"[::1]:8080", true},
      {u"127.0.0.1:8081", false},
      {u"127.0.0.1:", false},
      {u"127.0.0.1:80x", false},
      {u"evil.com", false},
      {u"evil.com:8080", false},
      {u"localhost.evil.com", false},
      {u"127.0.0.1.evil.com", false},
      {u"127.0.0.2", false},
      {u"localhost..", false},
      {u"[::1", false},
      {u"[::1]x", false},
      {u"[::2]:8080", false},
      {u"::1", false},
      {u"user@127.0.0.1", false},
      {u".", false},
      {u"", false},
  };
  for (const Row& r : rows) {
    // As the rows show, names match case-insensitively and may carry one trailing dot, a port must
    // be all digits and equal the server's, IPv6 must be bracketed, and anything before or after
    // the name is refused.
    EXPECT_EQ(RudorovWebServer::HostAllowed(r.host, own, 8080), r.ok) << U8(r.host);
  }
  // An empty list of own names turns the check off.
  EXPECT_TRUE(RudorovWebServer::HostAllowed(u"anything", {}, 8080)) << "no list, no check";
  // A trailing dot on the listed name still matches a host given without one, in any case.
  EXPECT_TRUE(RudorovWebServer::HostAllowed(u"Praxis.Example:8080", {u"praxis.example."}, 8080));
}

TEST_F(WebServerTest, ForeignHostsAndTwoHostFieldsReachNothing) {
  srv->hosts = {u"127.0.0.1", u"localhost", u"[::1]"};
  // The angle brackets in this message come out HTML-escaped on the 403 page, as checked below.
  srv->foreignHostMsg = u"Nur unter http://127.0.0.1:8080 <hier>";
  struct Refusals : RudorovWebServer::ServerLog {
    std::vector<std::string> lines;
    void Write() override {
      // Only 403 answers are recorded, so the lines count host refusals and nothing else.
      if (rs->statusCode == 403) lines.push_back(U8(RuduzedoTypes::SpStr(errorMsg)));
    }
  };
  auto log = std::make_shared<Refusals>();
  srv->log = log;
  auto s = Register(u"x", EchoSession);
  struct Row {
    std::string request;
    int status;
  } rows[] = {
      {"GET /x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", 200},
      {"GET /x HTTP/1.1\r\nHost: LOCALHOST.\r\n\r\n", 200},
      {"GET /x HTTP/1.0\r\n\r\n", 200},  // no Host at all: an old client, not a browser
      {"GET http://[::1]:8080/x HTTP/1.1\r\nHost: evil.com\r\n\r\n", 200},
      {"GET /x HTTP/1.1\r\nHost: evil.com\r\n\r\n", 403},
      {"GET /x HTTP/1.1\r\nHost: localhost.evil.com:8080\r\n\r\n", 403},
      {"POST /x HTTP/1.1\r\nHost: 127.0.0.1.evil.com\r\nContent-Length: 0\r\n\r\n", 403},
      {"GET /x HTTP/1.0\r\nHost: evil.com\r\n\r\n", 403},
      {"GET http://evil.com/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 403},
      {"GET /x HTTP/1.1\r\nHost:\r\n\r\n", 400},
      {"GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.com\r\n\r\n", 400},
  };
  // Counts the rows expected to reach the servlet, each of which opens a session of its own
  // because no session is given.
  int calls = 0;
  for (const Row& r : rows) {
    // Each row is sent on a new connection.
    const std::string reply = Exchange(r.request);
    EXPECT_EQ(StatusOf(reply), r.status) << r.request;
    ExpectSecurityHeaders(reply);
    if (r.status == 200) ++calls;
    if (r.status != 403) continue;
    EXPECT_NE(Body(reply).find("<p>Nur unter http://127.0.0.1:8080 &lt;hier&gt;</p>"),
              std::string::npos)
        << Body(reply);
  }
  // Five rows are refused with 403; the rows answered 400 never reach a servlet either, so only
  // the 200 rows count.
  EXPECT_EQ(s->calls, calls) << "a refused request reaches no servlet";
  // Only the 403 rows produce a log record here, in row order, so the first record is the plain
  // evil.com refusal.
  ASSERT_EQ(log->lines.size(), 5u) << "one record per refusal";
  EXPECT_EQ(log->lines[0], "foreign host refused: evil.com");
  EXPECT_EQ(srv->sessions->Len(), calls) << "and opens no session";
}

TEST(WebServerOrigin, WritesFromForeignPagesAreTold) {
  struct Row {
    std::u16string_view method, site, origin;
    bool cross;
  } rows[] = {
      // Sec-Fetch-Site decides when it is there, whatever Origin says.
      {u"POST", u"same-origin", u"", false},
      {u"POST", u"same-origin", u"null", false},  // no-referrer pages in Chromium
      {u"POST", u"Same-Origin", u"http://evil.com", false},
      {u"POST", u"none", u"", false},
      {u"POST", u"same-site", u"", true},
      {u"POST", u"cross-site", u"", true},
      {u"POST", u"cross-site", u"http://127.0.0.1:8080", true},
      {u"POST", u"something", u"", true},
      // Without it, Origin must be this server's.
      {u"POST", u"", u"http://127.0.0.1:8080", false},
      {u"POST", u"", u"HTTP://127.0.0.1:8080", false},
      {u"POST", u"", u"http://127.0.0.1", true},
      {u"POST", u"", u"http://evil.com", true},
      {u"POST", u"", u"https://127.0.0.1:8080", true},
      {u"POST", u"", u"null", true},
      // Neither: a client that is no browser.
      {u"POST", u"", u"", false},
      {u"PUT", u"cross-site", u"", true},
      {u"DELETE", u"", u"http://evil.com", true},
      {u"post", u"cross-site", u"", true},
      // Reading is never refused by this rule.
      {u"GET", u"cross-site", u"http://evil.com", false},
      {u"HEAD", u"cross-site", u"", false},
      {u"OPTIONS", u"", u"http://evil.com", false},
  };
  for (const Row& r : rows) {
    RuduzedoWebHttp::Request rq;
    rq.Clear();
    rq.method = r.method;
    // Origin is compared against this host, so it must be set for the Origin rows to pass.
    rq.host = u"127.0.0.1:8080";
    rq.secFetchSite = r.site;
    rq.origin = r.origin;
    EXPECT_EQ(RudorovWebServer::CrossOriginWrite(rq), r.cross)
        << U8(r.method) << " site=" << U8(r.site) << " origin=" << U8(r.origin);
  }
}

TEST_F(WebServerTest, AForeignPagesWriteIsRefusedBeforeAnyServlet) {
  srv->crossOriginMsg = u"Nur von den eigenen Seiten.";
  auto s = Register(u"f", [](auto& m) { Answer(m, "done"); });
  const std::string post =
      "POST /f HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nContent-Length: 3\r\n";
  // The refusal comes before the servlet runs, and no session is opened for it.
  std::string r = Exchange(post + "Sec-Fetch-Site: cross-site\r\n\r\na=b");
  EXPECT_EQ(StatusOf(r), 403);
  EXPECT_NE(Body(r).find("Nur von den eigenen Seiten."), std::string::npos);
  ExpectSecurityHeaders(r);
  r = Exchange(post + "Origin: http://evil.com\r\n\r\na=b");
  EXPECT_EQ(StatusOf(r), 403);
  EXPECT_EQ(s->calls, 0);
  EXPECT_EQ(srv->sessions->Len(), 0);
  // A same-origin fetch is allowed even with Origin "null".
  EXPECT_EQ(Body(Exchange(post + "Sec-Fetch-Site: same-origin\r\nOrigin: null\r\n\r\na=b")),
            "done");
  // A POST with neither header is taken as coming from a client that is not a browser and is
  // served.
  EXPECT_EQ(Body(Exchange(post + "\r\na=b")), "done");
}

// Refusals of the reader, error pages and answers that must not be stored keep the
// headers, and "no-store" is sent as it was set.
TEST_F(WebServerTest, EveryAnswerCarriesTheSecurityHeaders) {
  Register(u"x", [](auto& m) {
    auto rs = PlainResponse("fresh");
    rs->cacheControl = u"no-store";
    m->Respond(rs);
  });
  auto clock = std::make_shared<FixedClock>();
  VexohostUtil::SetClock(clock);
  const std::string page =
      Exchange(Get("/x", "If-Modified-Since: Tue, 05 Mar 2030 14:07:09 GMT\r\n"));
  EXPECT_EQ(StatusOf(page), 200) << "an answer not to be kept is never 'not modified'";
  EXPECT_NE(page.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
  // Expires is set to the clock's current time.
  EXPECT_NE(page.find("\r\nExpires: Tue, 05 Mar 2024 14:07:09 GMT\r\n"), std::string::npos);
  ExpectSecurityHeaders(page);
  const std::string notFound = Exchange(Get("/nothing"));
  EXPECT_EQ(StatusOf(notFound), 404);
  ExpectSecurityHeaders(notFound);
  // An invalid character in the method makes the head unparseable, and the reader refuses it with
  // 400.
  const std::string refused = Exchange("G<T / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(StatusOf(refused), 400);
  ExpectSecurityHeaders(refused);
}

// ---- Slow heads, pipelining ----

// The head's deadline runs from its first byte: a byte now and then does not extend it.
TEST_F(WebServerTest, AHeadMustBeCompleteWithinItsDeadline) {
  auto clock = std::make_shared<FixedClock>();
  VexohostUtil::SetClock(clock);
  Register(u"x", [](auto& m) { Answer(m, "ok"); });
  TestNet::StreamPtr slow = Connect(), fine = Connect();
  slow->toServer = "GET /x HTTP/1.1\r\n";
  srv->Cycle();
  // headDeadline ticks of tickMs milliseconds, less one second; each loop step adds one second and
  // one byte to the slow head.
  const std::int64_t almost = RudorovWebServer::headDeadline * RudorovWebServer::tickMs - 1000;
  for (std::int64_t t = 0; t < almost; t += 1000) {
    clock->ticks += 1000;
    slow->toServer += "X";
    // The fine connection shows the server kept serving others while the slow head waited.
    fine->toServer = Get("/x");
    srv->Cycle();
    ASSERT_EQ(Body(fine->Take()), "ok");
  }
  EXPECT_TRUE(slow->connected) << "59 s";
  EXPECT_EQ(slow->Take(), "");
  // This second reaches the deadline counted from the slow head's first byte; the byte sent with
  // it does not extend it.
  clock->ticks += 1000;
  slow->toServer += "X";
  srv->Cycle();
  const std::string r = slow->Take();
  EXPECT_EQ(r.substr(0, r.find("\r\n")), "HTTP/1.1 408 Request Time-out");
  EXPECT_FALSE(slow->connected);
  // A head that completes in time restarts nothing for the next one.
  TestNet::StreamPtr c = Connect();
  c->toServer = "GET /x HTTP/1.1\r\n";
  srv->Cycle();
  // The first head takes 59 s to complete; the second, started in the same send, has its own
  // deadline from its first byte, so another 59 s is still in time.
  clock->ticks += 59000;
  EXPECT_EQ(Body(Exchange("Host: h\r\n\r\nGET /x HTTP/1.1\r\n", c)), "ok");
  clock->ticks += 59000;
  EXPECT_EQ(Body(Exchange("Host: h\r\n\r\n", c)), "ok");
  EXPECT_TRUE(c->connected);
}

// A client that pipelines without pause never lets its connection go idle; its files
// still hold only what waits.
TEST_F(WebServerTest, PipeliningKeepsOnlyPendingBytes) {
  const std::string page(20000, 'p');
  Register(u"x", [&](auto& m) { Answer(m, page); });
  TestNet::StreamPtr c = Connect();
  // Each answer is 20000 bytes of body plus headers, so 30000 bytes a cycle drains a little more
  // than one answer.
  c->writeLimit = 30000;  // takes a little more than one answer per cycle
  std::string all;
  for (int i = 0; i < 400; ++i) all += Get("/x");
  c->toServer = all;
  srv->Cycle();
  auto con = RuduzedoLists::As<RudorovWebServer::Connection>(srv->connections->head());
  std::size_t got = 0, bodies = 0;
  int inMax = 0, outMax = 0;
  for (int i = 0; i < 2000 && bodies < 400; ++i) {
    if (i > 0) srv->Cycle();
    std::string r = c->Take();
    got += r.size();
    // Counts the complete bodies seen in this take.
    for (std::size_t p = r.find(page); p != std::string::npos; p = r.find(page, p + 1)) ++bodies;
    inMax = std::max(inMax, con->in.file->Len());
    outMax = std::max(outMax, con->out.file->Len());
  }
  EXPECT_EQ(bodies, 400u);
  // The input file never holds more than was sent in total, since parsed requests are discarded.
  EXPECT_LE(inMax, static_cast<int>(all.size()));
  // The output file stays bounded although 400 answers of 20000 bytes pass through it.
  EXPECT_LT(outMax, 2 * (RudorovWebServer::maxPendingOutput + RudorovWebServer::compactFrom))
      << "of " << got << " bytes sent";
}

// ---- Servlets that do not answer or fail ----

TEST_F(WebServerTest, MessageTimeoutWaitsTheConfiguredCycles) {
  // Without a clock, the timeout counts cycles.
  srv->messageTimeout = 3;
  ServletMsgPtr held;
  // Guard keeps the message alive after the servlet returns without answering, so it can be
  // answered later.
  Register(u"x", [&](auto& m) { held = Ruduzedo::Guard<RudorovWebServer::ServletMsg>(m); });
  TestNet::StreamPtr c = Connect();
  EXPECT_EQ(Exchange(Get("/x"), c), "");
  RunUntil(4);
  EXPECT_EQ(c->Take(), "") << "still within the timeout";
  Answer(held, "late");
  // Responding outside a cycle marks the stream for writing so that the binding runs the next
  // cycle.
  EXPECT_TRUE(c->wantWrite) << "an answer between cycles asks for the cycle that sends it";
  srv->Cycle();
  EXPECT_EQ(Body(c->Take()), "late");
}

TEST_F(WebServerTest, TrapInServletAnswers500AndIsReported) {
  std::vector<int> reported;
  srv->trapReport = [&](const Ruduzedo::Trap& t) { reported.push_back(t.Code()); };
  // Pre(false, 33) traps with code 33 in the middle of the servlet.
  Register(u"x", [](auto&) { Ruduzedo::Pre(false, 33); });
  Register(u"y", [](auto& m) { Answer(m, "fine"); });
  TestNet::StreamPtr c = Connect();
  std::string r = Exchange(Get("/x"), c);
  EXPECT_EQ(r.substr(0, r.find("\r\n")), "HTTP/1.1 500 Internal Server Error");
  EXPECT_NE(Body(r).find("<p>Msg: Internal error (trap 33).</p>"), std::string::npos);
  EXPECT_EQ(reported, std::vector<int>{33});
  EXPECT_EQ(Body(Exchange(Get("/y"), c)), "fine") << "the connection serves on";
  srv->Cycle();
  // The trapped message was answered with the 500, so the timeout has nothing left to answer.
  EXPECT_EQ(c->Take(), "") << "no timeout answer follows";
}

// ---- Sessions ----

TEST_F(WebServerTest, SessionIsCreatedThenReusedWithRisingSequence) {
  RuduzedoMath::Random r;
  // The test expects the server to draw session ids in the same sequence as a fresh Random, so the
  // first two ids are known in advance.
  const int first = r.Int();
  const int second = r.Int();
  Register(u"x", EchoSession);
  std::string s = std::to_string(first);
  // q is the session's sequence: 0 on creation, then one higher with each request that names the
  // session.
  EXPECT_EQ(Body(Exchange(Get("/x"))), "s=" + s + " q=0");
  EXPECT_EQ(Body(Exchange(Get("/x?session=" + s))), "s=" + s + " q=1");
  EXPECT_EQ(Body(Exchange(Get("/x?a=b&session=" + s))), "s=" + s + " q=2");
  // After three requests the next sequence is 3, and the last answer is kept on the session.
  EXPECT_EQ(srv->SessionNode(first, false)->sequence, 3);
  EXPECT_NE(srv->SessionNode(first, false)->lastResponse, nullptr);
  // Session 0 is never an id, so it starts a new session, the second one drawn.
  EXPECT_EQ(Body(Exchange(Get("/x?session=0"))), "s=" + std::to_string(second) + " q=0");
}

TEST_F(WebServerTest, UnusableSessionIdsStartNewSessions) {
  Register(u"x", EchoSession);
  // Zero, negative, non-numeric, trailing garbage, out of range, and a well-formed id no session
  // has.
  const std::string ids[] = {"0", "-5", "abc", "12x", "99999999999", "123456"};
  std::set<std::string> bodies;
  for (const std::string& id : ids) {
    std::string b = Body(Exchange(Get("/x?session=" + id)));
    EXPECT_EQ(b.substr(b.find(" q=")), " q=0") << id;
    EXPECT_NE(b, "s=" + id + " q=0") << id;
    bodies.insert(b);
  }
  // Six distinct bodies and six sessions: each unusable id started a session of its own with a
  // fresh id.
  EXPECT_EQ(bodies.size(), std::size(ids));
  EXPECT_EQ(srv->sessions->Len(), static_cast<int>(std::size(ids)));
}

TEST_F(WebServerTest, SessionsExpireAtTheSweepAfterTheirTimeout) {
  // Without a clock, this timeout and the sweep schedule count cycles.
  srv->sessionTimeout = 5;
  Register(u"x", EchoSession);
  RuduzedoMath::Random r;
  const int a = r.Int(), b = r.Int();
  Exchange(Get("/x"));  // cycle 1: session a
  Exchange(Get("/x"));  // cycle 2: session b
  RunUntil(109);
  const std::string s = std::to_string(a);
  Exchange(Get("/x?session=" + s));  // cycle 110: a is used again
  RunUntil(112);
  // b was last used at cycle 2 and is already past its timeout, but nothing removes it between
  // sweeps.
  EXPECT_NE(srv->SessionNode(b, false), nullptr) << "only sweeps remove";
  // The RunUntil pairs place sweeps at cycles 113 and 226.
  RunUntil(113);
  EXPECT_NE(srv->SessionNode(a, false), nullptr) << "used at 110, cut-off 108";
  EXPECT_EQ(srv->SessionNode(b, false), nullptr);
  srv->sessionTimeout = 1;
  // With timeout 1, a, last used at 110, is removed by the sweep at 226.
  RunUntil(225);
  EXPECT_NE(srv->SessionNode(a, false), nullptr);
  RunUntil(226);
  EXPECT_EQ(srv->SessionNode(a, false), nullptr);
  std::string body = Body(Exchange(Get("/x?session=" + s)));
  EXPECT_NE(body.substr(0, body.find(' ')), "s=" + s) << "an expired id is never revived";
}

TEST_F(WebServerTest, PastTheCapTheLeastRecentlyUsedSessionsGo) {
  Register(u"x", EchoSession);
  std::string b = Body(Exchange(Get("/x")));  // cycle 1: the session kept in use
  const int kept = std::stoi(b.substr(2, b.find(' ') - 2));
  std::vector<int> old;
  for (int i = 1; i < RudorovWebServer::maxSessions; ++i) {
    // SessionNode(0, true) creates a session. Setting cycle to i makes the ones created first the
    // least recently used, while kept stays at cycle 1 until it is used again below.
    auto sn = srv->SessionNode(0, true);
    sn->cycle = i;  // as a request in that cycle would leave it
    old.push_back(sn->id);
  }
  RunUntil(RudorovWebServer::maxSessions + 100);
  // Using kept moves it to the most recent position, just before the cap forces a cut.
  Exchange(Get("/x?session=" + std::to_string(kept)));  // used last now
  ASSERT_EQ(srv->sessions->Len(), RudorovWebServer::maxSessions);
  // Creating one more past the cap cuts the sessions down to nine tenths of the cap before adding
  // the new one: with a cap of 1000 that would leave 900 plus the fresh session, 901.
  const int fresh = srv->SessionNode(0, true)->id;
  EXPECT_EQ(srv->sessions->Len(), RudorovWebServer::maxSessions * 9 / 10 + 1);
  EXPECT_EQ(srv->SessionNode(old.front(), false), nullptr) << "the oldest goes";
  EXPECT_NE(srv->SessionNode(old.back(), false), nullptr);
  EXPECT_NE(srv->SessionNode(kept, false), nullptr);
  EXPECT_NE(srv->SessionNode(fresh, false), nullptr);
}

// Per-session servlet data; any RuduzedoTypes::Any object can be stored.
struct Counter : RuduzedoTypes::Any {
  int n = 0;
};

TEST_F(WebServerTest, ServletDataSurvivesBetweenRequestsAndNilRemovesIt) {
  Register(u"x", [](auto& m) {
    if (m->query && RuduzedoWebHttp::QueryNodeGet(m->query, u"drop")) {
      // Setting data to null removes the stored entry, as the last check below shows.
      m->data = nullptr;
    } else {
      if (!m->data) m->data = std::make_shared<Counter>();
      ++Ruduzedo::Guard<Counter>(m->data)->n;
    }
    EchoSession(m);
  });
  std::string b = Body(Exchange(Get("/x")));
  const std::string s = b.substr(2, b.find(' ') - 2);
  const int id = std::stoi(s);
  Exchange(Get("/x?session=" + s));
  // Servlet data is stored under sdqPrefix followed by the servlet's qualident.
  const std::u16string key = std::u16string(RudorovWebServer::sdqPrefix) + u"x";
  auto data = Ruduzedo::Guard<Counter>(srv->SessionData(id, key));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->n, 2);
  Exchange(Get("/x?drop=1&session=" + s));
  EXPECT_EQ(srv->SessionData(id, key), nullptr);
}

// Anonymous requests, however many, leave a session that came back in use.
TEST_F(WebServerTest, AnonymousRequestsPushOutNoReturnedSession) {
  // Each anonymous request opens a new session, so only the cap can make room.
  srv->sessionTimeout = 1000000;  // one request a tick: no session may simply expire
  Register(u"x", [](auto& m) {
    auto c = std::dynamic_pointer_cast<Counter>(m->data);
    if (!c) m->data = c = std::make_shared<Counter>();
    ++c->n;
    Answer(m, "s=" + std::to_string(m->session) + " n=" + std::to_string(c->n));
  });
  TestNet::StreamPtr c = Connect();
  std::string b = Body(Exchange(Get("/x"), c));
  const std::string s = b.substr(2, b.find(' ') - 2);
  EXPECT_EQ(Body(Exchange(Get("/x?session=" + s), c)), "s=" + s + " n=2");
  TestNet::StreamPtr anon = Connect();
  for (int i = 0; i < 20000; ++i) {
    anon->toServer = Get("/x");
    srv->Cycle();
    anon->Take();
    // However many sessions are opened, the count never rises above the cap.
    ASSERT_LE(srv->sessions->Len(), RudorovWebServer::maxSessions);
  }
  // n=3 shows that the session used twice kept both its id and its data through 20000 newer
  // sessions.
  EXPECT_EQ(Body(Exchange(Get("/x?session=" + s))), "s=" + s + " n=3");
}

// Each id is drawn on its own; values out of range and ids in use are drawn again.
TEST_F(WebServerTest, SessionIdsComeFromTheRandomSourceWhenThereIsOne) {
  std::vector<std::uint32_t> draws = {0, 0xFFFFFFFFu, 0x80000005u, 5, 0x7FFFFFFEu};
  std::size_t next = 0;
  srv->randomSource = [&] { return draws.at(next++); };
  // Traced through the draws: 0 is refused. 0xFFFFFFFF loses its top bit, giving 2^31 - 1, which
  // is refused. 0x80000005 becomes 5 and is used. For the second id, 5 is drawn again and is
  // taken, so 0x7FFFFFFE follows and is used.
  EXPECT_EQ(srv->SessionNode(0, true)->id, 5) << "0 and 2^31 - 1 are no ids; the top bit goes";
  EXPECT_EQ(srv->SessionNode(0, true)->id, 0x7FFFFFFE) << "5 is taken";
  EXPECT_EQ(next, draws.size());
}

TEST_F(WebServerTest, SessionDataOperationsCheckTheirArguments) {
  auto sn = srv->SessionNode(0, true);
  auto obj = std::make_shared<Counter>();
  srv->SessionDataAdd(sn->id, u"k", obj);
  // Adding the same key twice keeps a single entry.
  srv->SessionDataAdd(sn->id, u"k", obj);
  EXPECT_EQ(sn->list->len(), 1);
  EXPECT_EQ(srv->SessionData(sn->id, u"k"), obj);
  srv->SessionDataRemove(sn->id, u"k");
  EXPECT_EQ(srv->SessionData(sn->id, u"k"), nullptr);
  // Trap codes: 20 for an unknown session, 21 for an empty key, 22 for a null object.
  EXPECT_EQ(TrapCode([&] { srv->SessionData(sn->id + 1, u"k"); }), 20);
  EXPECT_EQ(TrapCode([&] { srv->SessionDataAdd(sn->id, u"", obj); }), 21);
  EXPECT_EQ(TrapCode([&] { srv->SessionDataAdd(sn->id, u"k", nullptr); }), 22);
  // The longest servlet name still makes a key.
  std::u16string key = std::u16string(RudorovWebServer::sdqPrefix) + std::u16string(31, u'n');
  srv->SessionDataAdd(sn->id, key, obj);
  EXPECT_EQ(srv->SessionData(sn->id, key), obj);
  // A user name longer than the cap is cut to credentialCap - 1 characters; the password is kept
  // whole here.
  srv->SessionUserSet(sn->id, std::u16string(300, u'u'), u"pw");
  EXPECT_EQ(sn->user.Len(), RudorovWebServer::credentialCap - 1);
  EXPECT_EQ(sn->password.Str(), u"pw");
}

// ---- Registry ----

TEST_F(WebServerTest, RegistryReplacesInPlaceAndPutsTheDefaultFirst) {
  auto names = [&] {
    std::u16string all;
    for (auto& s : srv->Servlets()) all += u"[" + s->qualident.Str() + u"]";
    return U8(all);
  };
  EXPECT_TRUE(srv->Servlets().empty());
  // Registering "docs" again replaces the entry in its place instead of appending, and the default
  // "" goes first whenever it is registered.
  auto docs1 = Register(u"docs", nullptr);
  Register(u"app", nullptr);
  auto docs2 = Register(u"docs", nullptr);
  Register(u"", nullptr);
  EXPECT_EQ(names(), "[][docs][app]");
  EXPECT_EQ(srv->Servlet(u"docs"), docs2);
  // Lookup by qualident is case-sensitive.
  EXPECT_EQ(srv->Servlet(u"Docs"), nullptr);
  srv->ServletRemove(u"docs");
  EXPECT_EQ(names(), "[][app]");
}

// ---- Authorisation ----

struct TestAuth : RudorovWebServer::Authenticator {
  int calls = 0;
  // Counts every call and always hands out keys 0b101, whatever the credentials; only anna with
  // geheim is accepted.
  bool Authorize(RuduzedoSets::SET& keys, RuduzedoTypes::AnyPtr&) override {
    ++calls;
    keys = 0b101;
    return rqUser.Str() == u"anna" && rqPw.Str() == u"geheim";
  }
};

class WebServerAuthTest : public WebServerTest {
 protected:
  void SetUp() override {
    WebServerTest::SetUp();
    secret = Register(u"secret", [this](auto& m) {
      keys = m->auth.keys;
      Answer(m, "inside");
    });
    // The oAuthorization bit makes each request to this servlet pass the authenticator first.
    secret->opts = 1u << RuduzedoWebUtil::oAuthorization;
  }
  std::shared_ptr<FnServlet> secret;
  RuduzedoSets::SET keys = 0;
};

TEST_F(WebServerAuthTest, WithoutAuthenticatorTheServletIsRefused500) {
  // With the bit set and no authenticator, the request ends with a 500 and never reaches the
  // servlet.
  std::string r = Exchange(Get("/secret"));
  EXPECT_EQ(r.substr(0, r.find("\r\n")), "HTTP/1.1 500 Internal Server Error");
  EXPECT_NE(Body(r).find("<p>Msg: Authorization not possible.</p>"), std::string::npos);
  EXPECT_EQ(secret->calls, 0);
}

TEST_F(WebServerAuthTest, RejectedCredentialsGetTheBasicChallenge) {
  auto a = std::make_shared<TestAuth>();
  srv->auth = a;
  std::string r = Exchange(Get("/secret"));
  EXPECT_EQ(r.substr(0, r.find("\r\n")), "HTTP/1.1 401 Unauthorized");
  // The challenge uses "realm" until the authenticator's realm is changed.
  EXPECT_NE(r.find("\r\nWWW-Authenticate: Basic realm=\"realm\"\r\n"), std::string::npos);
  EXPECT_NE(Body(r).find("<p>Msg: Wrong/missing name and/or password.</p>"), std::string::npos);
  a->realm = u"Praxis";
  r = Exchange(Get("/secret"));
  EXPECT_NE(r.find("\r\nWWW-Authenticate: Basic realm=\"Praxis\"\r\n"), std::string::npos);
  EXPECT_EQ(secret->calls, 0);
}

TEST_F(WebServerAuthTest, AcceptedCredentialsReachTheServletWithTheirKeys) {
  srv->auth = std::make_shared<TestAuth>();
  // anna:geheim
  EXPECT_EQ(Body(Exchange(Get("/secret", "Authorization: Basic YW5uYTpnZWhlaW0=\r\n"))), "inside");
  EXPECT_EQ(keys, 0b101u);
}

TEST_F(WebServerAuthTest, LoginServletAnswersInsteadOfTheChallengeAndKeepsCredentials) {
  auto a = std::make_shared<TestAuth>();
  a->loginServlet = std::make_shared<FnServlet>(u"login", [](auto& m) { Answer(m, "login"); });
  srv->auth = a;
  // The credentials are rejected, so the login servlet answers in place of the 401.
  std::string b = Body(Exchange(Get("/secret", "Authorization: Basic YW5uYTp4\r\n")));  // anna:x
  EXPECT_EQ(b, "login");
  RuduzedoMath::Random r;
  // The first id a fresh Random draws is the session this request opened.
  auto sn = srv->SessionNode(r.Int(), false);
  ASSERT_NE(sn, nullptr);
  // The rejected credentials are still stored on the session and passed to the authenticator as
  // sUser.
  EXPECT_EQ(sn->user.Str(), u"anna");
  EXPECT_EQ(sn->password.Str(), u"x");
  EXPECT_EQ(a->sUser.Str(), u"anna");
}

TEST_F(WebServerAuthTest, DefaultServletIsAlwaysAuthorisedAtRequestTime) {
  auto a = std::make_shared<TestAuth>();
  srv->auth = a;
  auto d = Register(u"", [](auto& m) { Answer(m, m->auth.ok ? "ok" : "no"); });
  d->opts = 1u << RuduzedoWebUtil::oAuthorization;
  // The default servlet is let through without calling Authorize, even with the bit set.
  EXPECT_EQ(Body(Exchange(Get("/"))), "ok");
  EXPECT_EQ(a->calls, 0);
}

TEST_F(WebServerAuthTest, ServletAuthForMenus) {
  auto open = Register(u"open", nullptr);
  auto m = std::make_shared<RudorovWebServer::ServletMsg>();
  m->rq = std::make_shared<RuduzedoWebHttp::Request>();
  m->rq->Clear();
  RuduzedoSets::SET k = 7;
  RuduzedoTypes::AnyPtr data = std::make_shared<Counter>();
  // A servlet without the bit is always allowed; keys are reset to 0 and data to null.
  EXPECT_TRUE(srv->ServletAuth(open, m, k, data));
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_FALSE(srv->ServletAuth(secret, m, k, data)) << "no authenticator";
  auto a = std::make_shared<TestAuth>();
  a->sUser = u"stale";
  srv->auth = a;
  // No credentials on the message: refused, but the authenticator is told which servlet was asked
  // for.
  EXPECT_FALSE(srv->ServletAuth(secret, m, k, data));
  EXPECT_EQ(a->servletQualident.Str(), u"secret");
  EXPECT_EQ(a->sUser.Str(), u"") << "no session: nothing of another session remains";
  m->rq->authorization.user = u"anna";
  m->rq->authorization.pw = u"geheim";
  // With matching credentials the authenticator's keys come back through k.
  EXPECT_TRUE(srv->ServletAuth(secret, m, k, data));
  EXPECT_EQ(k, 0b101u);
}

// ---- When cycles run: ticks of the clock, readiness, fairness ----

// However many cycles run, timeouts count 50 ms ticks of the clock.
TEST_F(WebServerTest, TimeoutsCountTicksOfTheClockNotCycles) {
  auto clock = std::make_shared<FixedClock>();
  VexohostUtil::SetClock(clock);
  Register(u"x", EchoSession);
  TestNet::StreamPtr c = Connect();
  std::string b = Body(Exchange(Get("/x"), c));
  const int session = std::stoi(b.substr(2, b.find(' ') - 2));
  // Thousands of cycles within one second.
  for (int i = 0; i < 5000; ++i) {
    if (i % 5 == 0) ++clock->ticks;
    srv->Cycle();
  }
  EXPECT_GE(srv->cycle, 5000);
  // The server's tick follows the clock: at most about 1000 / tickMs ticks for this second, plus
  // one at each end.
  EXPECT_LE(srv->tick, 1 + 1000 / RudorovWebServer::tickMs + 1);
  EXPECT_TRUE(c->connected) << "an idle second closes no connection";
  EXPECT_EQ(srv->connections->len(), 1);
  EXPECT_NE(srv->SessionNode(session, false), nullptr) << "and ends no session";
  auto idle = [&](std::int64_t ms, std::int64_t step) {
    for (std::int64_t t = 0; t < ms; t += step) {
      clock->ticks += step;
      srv->Cycle();
    }
  };
  // With 58 s more, the connection has been idle for 59 s in all.
  idle(58000, RudorovWebServer::tickMs);
  EXPECT_TRUE(c->connected) << "59 s of idleness";
  // 60 s and the next sweep (109 ticks, 5.45 s) close it, in cycles of any length.
  idle(6500, 1000);
  EXPECT_FALSE(c->connected) << "60 s of idleness and a sweep";
  EXPECT_EQ(srv->connections->len(), 0);
  EXPECT_NE(srv->SessionNode(session, false), nullptr);
  // Brings the session close to ten minutes idle, stepping 3 s at a time.
  idle(10 * 60 * 1000 - 66000, 3000);
  EXPECT_NE(srv->SessionNode(session, false), nullptr) << "within 10 minutes";
  idle(6000, RudorovWebServer::tickMs);
  EXPECT_EQ(srv->SessionNode(session, false), nullptr) << "10 minutes and a sweep";
}

// Idle, the binding runs a cycle only when the server's next deadline comes: each
// timeout still fires at its wall-clock time, in a cycle or two rather than one per tick.
TEST_F(WebServerTest, WokenOnlyAtItsDeadlinesEveryTimeoutFiresOnTime) {
  using RudorovWebServer::noDeadline, RudorovWebServer::tickMs;
  auto clock = std::make_shared<FixedClock>();
  VexohostUtil::SetClock(clock);
  srv->Cycle();
  // noDeadline means no timer is pending, so an idle binding needs no cycle at all.
  EXPECT_EQ(srv->NextCycleAt(), noDeadline) << "no client: nothing waits on time";
  srv->messageTimeout = 40;
  Register(u"x", EchoSession);
  Register(u"held", [](auto&) {});
  struct Case {
    const char* what;
    std::string send;
    // slackMs covers how late the server may act: for an idle connection up to one connection
    // sweep plus a tick, otherwise two ticks.
    std::int64_t timeoutMs, slackMs;  // fires within [timeout, timeout + slack]
    bool opensSession;
  };
  const Case cases[] = {
      {"idle connection", Get("/x"), 60000, RudorovWebServer::connectionSweep * tickMs + tickMs,
       true},
      {"incomplete head", "GET /x HTTP/1.1\r\n", 60000, 2 * tickMs, false},
      {"unanswered message", Get("/held"), 2000, 2 * tickMs, true},
  };
  // A connection that closes after its answer still leaves its session to time out.
  Exchange(Get("/x", "Connection: close\r\n"));
  EXPECT_EQ(srv->connections->len(), 0);
  std::vector<std::int64_t> opened{clock->ticks};
  // The next deadline is that session's end, at least ten minutes after it was opened.
  EXPECT_GE(srv->NextCycleAt(), opened[0] + 10 * 60 * 1000);
  EXPECT_NE(srv->NextCycleAt(), noDeadline);
  for (const Case& k : cases) {
    const std::int64_t start = clock->ticks;
    if (k.opensSession) opened.push_back(start);
    TestNet::StreamPtr c = Connect();
    Exchange(k.send, c);
    const std::int64_t cycles = srv->cycle;
    c->Take();
    std::string later;
    while (c->connected && later.empty() && srv->NextCycleAt() != noDeadline &&
           srv->cycle < cycles + 10) {
      // The clock jumps straight to the server's next deadline and never moves backwards.
      clock->ticks = std::max(clock->ticks, srv->NextCycleAt());
      srv->Cycle();
      later = c->Take();
    }
    EXPECT_TRUE(!c->connected || !later.empty()) << k.what << " never timed out";
    EXPECT_GE(clock->ticks - start, k.timeoutMs) << k.what;
    EXPECT_LE(clock->ticks - start, k.timeoutMs + k.slackMs) << k.what;
    // Each timeout takes at most two cycles, however long the wait.
    EXPECT_LE(srv->cycle - cycles, 2) << k.what;
    // The stream is closed and one more cycle runs, so the next case starts without this
    // connection.
    c->Close();
    srv->Cycle();
  }
  // Left: the sessions of the requests that reached a servlet; each ends 10 minutes
  // after it was opened.
  const std::size_t n = opened.size();
  ASSERT_EQ(static_cast<std::size_t>(srv->sessions->Len()), n);
  const std::int64_t cycles = srv->cycle;
  std::vector<std::int64_t> ended;
  while (srv->NextCycleAt() != noDeadline && srv->cycle < cycles + 10) {
    clock->ticks = std::max(clock->ticks, srv->NextCycleAt());
    srv->Cycle();
    // Records the clock for every session that ended in this cycle; this pairs ended times with
    // opened times in order, so sessions are expected to end in the order they were opened.
    while (static_cast<std::size_t>(srv->sessions->Len()) + ended.size() < n)
      ended.push_back(clock->ticks);
  }
  ASSERT_EQ(ended.size(), n);
  const std::int64_t sessionMs = RudorovWebServer::defaultSessionTimeout * tickMs;
  const std::int64_t sweepMs = RudorovWebServer::sessionSweep * tickMs;
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_GE(ended[i], opened[i] + sessionMs) << i;
    // A session ends no earlier than its timeout and no later than one session sweep plus a tick
    // after it.
    EXPECT_LE(ended[i], opened[i] + sessionMs + sweepMs + tickMs) << i;
  }
  EXPECT_LE(srv->cycle - cycles, 2) << "one cycle for each time";
  EXPECT_EQ(srv->sessions->Len(), 0);
}

TEST_F(WebServerTest, UnansweredMessageTimesOutAfterItsTicks) {
  auto clock = std::make_shared<FixedClock>();
  VexohostUtil::SetClock(clock);
  srv->messageTimeout = 2;
  Register(u"x", [](auto&) {});
  TestNet::StreamPtr c = Connect();
  Exchange(Get("/x"), c);
  // With a clock, the message timeout counts ticks, so a thousand cycles at one time do nothing.
  for (int i = 0; i < 1000; ++i) srv->Cycle();
  EXPECT_EQ(c->Take(), "") << "many cycles within one tick";
  // Three ticks is past the two-tick timeout, so the next cycle sends the timeout answer.
  clock->ticks += 3 * RudorovWebServer::tickMs;
  srv->Cycle();
  EXPECT_NE(c->Take().find("Internal Response timeout."), std::string::npos);
}

// A client that sent several requests at once gets one answer per cycle, and the server
// asks for the next cycle at once while such a request waits.
TEST_F(WebServerTest, BufferedRequestsAskForTheNextCycleAtOnce) {
  Register(u"x", [](auto& m) { Answer(m, U8(m->param.back())); });
  TestNet::StreamPtr c = Connect();
  EXPECT_EQ(Body(Exchange(Get("/x/1"), c)), "1");
  // runAgain stays false when nothing complete is waiting in the buffer.
  EXPECT_FALSE(srv->runAgain) << "nothing more was sent";
  EXPECT_EQ(Body(Exchange(Get("/x/2") + Get("/x/3"), c)), "2");
  EXPECT_TRUE(srv->runAgain);
  // NextCycleAt returns 0 while runAgain is set, asking for the next cycle at once.
  EXPECT_EQ(srv->NextCycleAt(), 0);
  srv->Cycle();
  EXPECT_EQ(Body(c->Take()), "3");
  EXPECT_FALSE(srv->runAgain);
  // A partial request asks once, then waits for its bytes.
  EXPECT_EQ(Body(Exchange(Get("/x/4") + "GET /x/5 HTTP/1.1\r\nHo", c)), "4");
  // The partial request counts as waiting for one cycle; that cycle finds it incomplete and clears
  // runAgain.
  EXPECT_TRUE(srv->runAgain);
  srv->Cycle();
  EXPECT_FALSE(srv->runAgain);
  EXPECT_EQ(Body(Exchange("st: h\r\n\r\n", c)), "5");
}

TEST_F(WebServerTest, AFloodingClientGetsOneAnswerPerCycleLikeEveryOther) {
  auto s = Register(u"x", [](auto& m) { Answer(m, U8(m->param.back())); });
  TestNet::StreamPtr flood = Connect();
  std::string many;
  for (int i = 0; i < 1000; ++i) many += Get("/x/f");
  flood->toServer = many;
  TestNet::StreamPtr a = Connect(), b = Connect();
  a->toServer = Get("/x/a");
  b->toServer = Get("/x/b");
  srv->Cycle();
  EXPECT_EQ(Body(a->Take()), "a");
  EXPECT_EQ(Body(b->Take()), "b");
  // Each connection gets at most one request per cycle: a, b and one from the flood.
  EXPECT_EQ(s->calls, 3) << "one request of the flood";
  for (int i = 0; i < 10; ++i) {
    a->toServer = Get("/x/a");
    srv->Cycle();
    EXPECT_EQ(Body(a->Take()), "a") << "cycle " << i;
  }
  // Ten further cycles each serve a and one more flood request.
  EXPECT_EQ(s->calls, 3 + 20);
  // The flood still has buffered requests, so the server keeps asking for another cycle.
  EXPECT_TRUE(srv->runAgain);
}

// Each stream is told which readiness should start the next cycle.
TEST_F(WebServerTest, StreamsAreWatchedForInputAndForPendingOutput) {
  Register(u"x", [](auto& m) { Answer(m, std::string(5000, 'x')); });
  TestNet::StreamPtr c = Connect();
  srv->Cycle();
  // An idle connection waits only for input.
  EXPECT_TRUE(c->wantRead);
  EXPECT_FALSE(c->wantWrite);
  c->writeLimit = 1000;
  Exchange(Get("/x"), c);
  // Output the client has not taken keeps the stream watched for writing.
  EXPECT_TRUE(c->wantWrite) << "output waits";
  // With the limit removed, the next cycle sends the rest and the write interest drops.
  c->writeLimit = -1;
  srv->Cycle();
  EXPECT_FALSE(c->wantWrite);
  EXPECT_TRUE(c->wantRead);
  // A client that has finished sending is not watched for input.
  c->writeLimit = 1000;
  c->toServer = Get("/x");
  // atEnd marks the client as done sending, so the stream is watched only for its pending output.
  c->atEnd = true;
  srv->Cycle();
  EXPECT_FALSE(c->wantRead);
  EXPECT_TRUE(c->wantWrite);
}

TEST_F(WebServerTest, ExpectContinueIsAnsweredAtOnceOrRefusedAtOnce) {
  std::string form;
  Register(u"f", [&](auto& m) {
    form = U8(RuduzedoTypes::SpStr(RuduzedoWebHttp::QueryNodeGet(m->query, u"a")->val));
    Answer(m, "ok");
  });
  const std::string head =
      "POST /f HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Expect: 100-Continue\r\nContent-Length: 7\r\n\r\n";
  TestNet::StreamPtr c = Connect();
  // The Expect value matches in any case, and 100 Continue is sent as soon as the head is parsed,
  // before any body.
  EXPECT_EQ(Exchange(head, c), "HTTP/1.1 100 Continue\r\n\r\n");
  // A partial body gets no second interim answer.
  EXPECT_EQ(Exchange("a=", c), "") << "told once";
  std::string r = Exchange("hello", c);
  EXPECT_EQ(r.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(r), "ok");
  EXPECT_EQ(form, "hello");
  // Body sent with the header: the answer alone.
  EXPECT_EQ(Exchange(head + "a=hello", c).substr(0, 15), "HTTP/1.1 200 OK");
  // HTTP/1.0 knows no interim answers.
  std::string old = head;
  old.replace(old.find("HTTP/1.1"), 8, "HTTP/1.0");
  // The HTTP/1.0 request gets no interim answer and, without its body, no answer at all yet.
  EXPECT_EQ(Exchange(old), "");
  // A body that would be refused is refused at once.
  TestNet::StreamPtr big = Connect();
  r = Exchange("POST /f HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: " +
                   std::to_string(RuduzedoWebHttp::maxBodyLen + 1) + "\r\n\r\n",
               big);
  // The Content-Length alone exceeds maxBodyLen, so the refusal comes before any body and the
  // connection is closed.
  EXPECT_EQ(r.substr(0, r.find("\r\n")), "HTTP/1.1 413 Request Entity Too Large");
  EXPECT_EQ(r.find("100 Continue"), std::string::npos);
  EXPECT_FALSE(big->connected);
}

// ---- Closing ----

TEST_F(WebServerTest, CloseEndsListenerConnectionsLogAndCycles) {
  struct CountingLog : RudorovWebServer::ServerLog {
    int closed = 0;
    void Write() override {}
    void Close() override { ++closed; }
  };
  auto log = std::make_shared<CountingLog>();
  srv->log = log;
  TestNet::StreamPtr c = Connect();
  srv->Cycle();
  // Close ends the listener, every connection and the log, and leaves res at resClosed.
  srv->Close();
  EXPECT_TRUE(net->listener->closed);
  EXPECT_FALSE(c->connected);
  EXPECT_EQ(srv->connections->len(), 0);
  EXPECT_EQ(log->closed, 1);
  EXPECT_EQ(srv->res, RudorovWebServer::resClosed);
  Connect();
  srv->Cycle();
  // A closed server's Cycle does nothing: it accepts no stream and the cycle counter stays at 1.
  EXPECT_EQ(srv->cycle, 1);
  EXPECT_EQ(srv->connections->len(), 0);
}

// ---- Request log ----

// Files by name; names in `held` exist but cannot be opened exclusively.
struct FakeFiles : VexohostFiles::Factory {
  // Files keyed by name. FileNew replaces any existing entry with an empty file, while FileOpen
  // returns the stored one so that earlier content stays readable.
  std::map<std::u16string, std::shared_ptr<MemHostFile>> files;
  std::set<std::u16string> held;

  VexohostFiles::FilePtr Temp() override { return std::make_shared<MemHostFile>(); }
  void Delete(std::u16string_view) override {}
  VexohostFiles::DirInfoPtr DirList(std::u16string_view) override { return nullptr; }
  bool FileExists(std::u16string_view n) override {
    return files.count(std::u16string(n)) > 0 || held.count(std::u16string(n)) > 0;
  }
  VexohostFiles::FileInfoPtr FileList(std::u16string_view) override { return nullptr; }
  VexohostFiles::FilePtr FileNew(std::u16string_view n) override {
    if (held.count(std::u16string(n))) return nullptr;
    auto f = std::make_shared<MemHostFile>();
    files[std::u16string(n)] = f;
    return f;
  }
  VexohostFiles::FilePtr FileOpen(std::u16string_view n, bool) override {
    if (held.count(std::u16string(n))) return nullptr;
    auto it = files.find(std::u16string(n));
    return it == files.end() ? nullptr : it->second;
  }
  void Rename(std::u16string_view, std::u16string_view, std::u16string_view) override {}
};

class WebServerLogTest : public WebServerTest {
 protected:
  void SetUp() override {
    WebServerTest::SetUp();
    // The files and clock are installed before the first request, so the log opens its file on
    // this fake file system with these timestamps.
    VexohostFiles::Set(files);
    VexohostUtil::SetClock(clock);
    srv->log = log;
  }
  void TearDown() override {
    // The server is closed, which closes the log, before the file host is cleared.
    WebServerTest::TearDown();
    VexohostFiles::Set(nullptr);
  }
  std::vector<std::string> Lines(std::u16string_view name) {
    std::vector<std::string> lines;
    std::string text = files->files.at(std::u16string(name))->Text();
    std::size_t beg = 0;
    for (std::size_t p; (p = text.find("\r\n", beg)) != std::string::npos; beg = p + 2) {
      lines.push_back(text.substr(beg, p - beg));
    }
    // beg stops at the end of the text only if nothing follows the last CRLF.
    EXPECT_EQ(beg, text.size()) << "every line ends with CR LF";
    return lines;
  }

  std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
  std::shared_ptr<RudorovWebServer::StdLog> log = std::make_shared<RudorovWebServer::StdLog>();
};

TEST_F(WebServerLogTest, RecordsHaveElevenColumnsAfterTheHeader) {
  Register(u"x", [this](auto& m) {
    // The seven ticks this servlet takes show up as the record's duration.
    clock->ticks += 7;
    m->logMsg = RuduzedoTypes::SpNew(u"note");
    Answer(m, "hi");
  });
  Register(u"gone", [](auto& m) { m->RespondError(404, u"weg"); });
  // The tab in the User-Agent would split a column, so the record shows it as a space.
  Exchange(Get("/x/%C3%A4b?q=1", "User-Agent: curl\t7\r\n"));
  Exchange("POST /gone HTTP/1.0\r\n\r\n");
  // The log file is created with the header line first, then one record per answered request.
  std::vector<std::string> lines = Lines(u"WebServerLog.txt");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], U8(RudorovWebServer::stdLogHeader));
  RuduzedoMath::Random r;
  const std::string s1 = std::to_string(r.Int()), s2 = std::to_string(r.Int());
  struct Row {
    std::string line, expected;
  } rows[] = {
      {lines[1], "2024-03-05|14:07:09|" + s1 +
                     "|0|7|GET|/x/\xC3\xA4"
                     "b|curl 7|200||note"},
      {lines[2], "2024-03-05|14:07:09|" + s2 + "|0|0|POST|/gone||404|weg|"},
  };
  for (Row& row : rows) {
    // Columns are separated by tabs; they are turned into "|" only to make the expected rows
    // readable.
    std::replace(row.line.begin(), row.line.end(), '\t', '|');
    EXPECT_EQ(row.line, row.expected);
  }
}

TEST_F(WebServerLogTest, ErrorMessageIsClearedAfterAnErrorAnswer) {
  Register(u"gone", [](auto& m) { m->RespondError(404, u"weg"); });
  Register(u"x", [](auto& m) { Answer(m, "hi"); });
  Exchange(Get("/gone"));
  // Writing a record clears the error message, so it can't leak into the next record.
  EXPECT_FALSE(log->errorMsg.has_value());
  Exchange(Get("/x"));
  std::string last = Lines(u"WebServerLog.txt").back();
  // The record after an error answer ends with the status and two empty columns.
  EXPECT_EQ(last.substr(last.rfind("200")), "200\t\t");
}

TEST_F(WebServerLogTest, HeldFileMovesTheLogToANumberedNameAndAnExistingOneIsAppended) {
  // The configured name and the first numbered alternative can't be opened, so the log moves on to
  // Web1.txt.
  files->held = {u"logs/Web.txt", u"logs/Web0.txt"};
  auto existing = files->FileNew(u"logs/Web1.txt");
  auto wr = existing->WrNew();
  for (char ch : std::string("old\r\n")) wr->Write(static_cast<RuduzedoFiles::Byte>(ch));
  log->pathAndName = u"logs/Web.txt";
  Register(u"x", [](auto& m) { Answer(m, "hi"); });
  Exchange(Get("/x"));
  std::vector<std::string> lines = Lines(u"logs/Web1.txt");
  ASSERT_EQ(lines.size(), 2u);
  // Web1.txt already exists, so the record is appended to it without a second header.
  EXPECT_EQ(lines[0], "old") << "no second header";
  log->Close();
  // Close releases the file the log was writing.
  EXPECT_FALSE(files->files.at(u"logs/Web1.txt")->open);
}

TEST_F(WebServerLogTest, WithoutAnyFileRecordsAreDroppedAndRetried) {
  // Holds the base name and every numbered alternative stdLogAlternatives allows, so no log file
  // can be opened.
  for (int i = -1; i < RudorovWebServer::stdLogAlternatives; ++i) {
    files->held.insert(i < 0 ? u"WebServerLog.txt"
                             : u"WebServerLog" + RuduzedoStrings::IntToStr(i) + u".txt");
  }
  Register(u"x", [](auto& m) { Answer(m, "hi"); });
  // The request is still answered; only its record is lost.
  EXPECT_EQ(Body(Exchange(Get("/x"))), "hi");
  EXPECT_TRUE(files->files.empty());
  files->held.clear();
  // With the names released, the next record opens the base file afresh, writing its header and
  // this one record.
  Exchange(Get("/x"));
  EXPECT_EQ(Lines(u"WebServerLog.txt").size(), 2u);
}

}  // namespace
