// The packed program's server as a browser and a hostile page meet it: the headers on
// every answer, the refusal of foreign host names, and memory that stays bounded while
// one connection pipelines thousands of requests.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "tests/app/AppProgram.h"
#include "tests/support/Resident.h"

namespace {

using apptest::Reply;

class AppServerGuard : public apptest::RunningProgram {
 protected:
  Reply Raw(const std::string& head) {
    return apptest::Exchange(port, head + "Connection: close\r\n\r\n");
  }
};

TEST_F(AppServerGuard, PagesFilesAndErrorsCarryTheSecurityHeaders) {
  apptest::Browser b(port);
  const Reply page = b.Example("Einzelpraxis2");
  const Reply file = Raw("GET /docs/default.css HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  const Reply missing = Raw("GET /docs/keine-solche-datei.css HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(file.status, 200);
  EXPECT_GE(missing.status, 400);
  for (const Reply* r : {&page, &file, &missing}) {
    EXPECT_EQ(r->Header("X-Content-Type-Options"), "nosniff") << r->head;
    EXPECT_EQ(r->Header("Referrer-Policy"), "no-referrer") << r->head;
    EXPECT_EQ(r->Header("X-Frame-Options"), "SAMEORIGIN") << r->head;
    EXPECT_EQ(r->Header("Content-Security-Policy"),
              "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
              "object-src 'self'; frame-ancestors 'self'; form-action 'self'; base-uri 'none'")
        << r->head;
  }
}

// A name that points at this computer from elsewhere (DNS rebinding) reaches no page and
// changes nothing; the answer names the address to use.
TEST_F(AppServerGuard, AForeignHostNameGetsTheAddressToUse) {
  const std::string before = Data();
  for (const std::string host :
       {"evil.example", "localhost.evil.example", "127.0.0.1.evil.example"}) {
    const Reply r =
        Raw("GET /app/ HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) + "\r\n");
    EXPECT_EQ(r.status, 403) << host;
    EXPECT_TRUE(r.Has("Praxoria antwortet nur unter http://127.0.0.1:" + std::to_string(port)))
        << r.body;
    Valid(r, host);
  }
  const Reply post = apptest::Exchange(
      port, "POST /app/personal/q HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nConnection: close\r\nSec-Fetch-Site: cross-site\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n"
                "Content-Length: 9\r\n\r\nsession=1");
  EXPECT_EQ(post.status, 403);
  Valid(post, "cross-site post");
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(Raw("GET /app/ HTTP/1.1\r\nHost: LOCALHOST.:" + std::to_string(port) + "\r\n").status,
            200);
}

// One connection pipelining thousands of requests for a large page, read as fast as the
// answers come: the server keeps only what waits, not what it has sent.
TEST_F(AppServerGuard, PipelinedRequestsOnOneConnectionKeepMemoryBounded) {
  constexpr int requests = 10000;
  constexpr long boundKiB = 16 * 1024;
  apptest::Browser b(port);
  b.Example("Einzelpraxis2");
  ASSERT_GT(b.session, 0);
  const std::string path = "/app/auswertung/1?session=" + std::to_string(b.session);
  const Reply ev = b.Get("/app/auswertung/1");
  ASSERT_EQ(ev.status, 200);
  ASSERT_TRUE(ev.Has("Betriebsergebnis")) << "the example's evaluation is asked for";
  ASSERT_GT(ev.body.size(), 4000u) << "the evaluation page is what makes the answers large";
  b.Get("/app/auswertung/1");  // the pages' buffers are grown once before measuring
  const long before = ResidentKiB(pid);
  ASSERT_GT(before, 0);

  TestLoopback::Client c(port);
  ASSERT_TRUE(c.Connected());
  std::string out;
  for (int i = 0; i < requests; ++i) out += "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::size_t sent = 0;
  std::string in;
  int answers = 0, ok = 0;
  long peak = before;
  std::size_t bytes = 0;
  const auto end = apptest::Clock::now() + std::chrono::minutes(3);
  char buf[65536];
  while (answers < requests && apptest::Clock::now() < end) {
    pollfd p{c.Fd(), static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
    if (poll(&p, 1, 100) <= 0) continue;
    if ((p.revents & POLLOUT) && sent < out.size()) {
      ssize_t n = send(c.Fd(), out.data() + sent, std::min<std::size_t>(out.size() - sent, 65536),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = recv(c.Fd(), buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) break;
    if (n < 0) continue;
    in.append(buf, static_cast<std::size_t>(n));
    bytes += static_cast<std::size_t>(n);
    for (std::size_t len; (len = TestLoopback::Client::Complete(in)) > 0; in.erase(0, len)) {
      if (in.compare(0, 12, "HTTP/1.1 200") == 0) ++ok;
      if (++answers % 500 == 0) peak = std::max(peak, ResidentKiB(pid));
    }
  }
  peak = std::max(peak, ResidentKiB(pid));
  EXPECT_EQ(answers, requests);
  EXPECT_EQ(ok, requests);
  // A sanitizer build checks the answers only (see `residentComparable`).
  if (residentComparable) {
    EXPECT_LT(peak - before, boundKiB) << "resident " << before << " KiB before, " << peak
                                       << " KiB at most while " << bytes << " bytes were answered";
  }
  std::printf("pipelining: resident %ld KiB before, at most %ld KiB, %zu bytes answered\n", before,
              peak, bytes);
}

}  // namespace
