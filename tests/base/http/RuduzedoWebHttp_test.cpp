#include "base/http/RuduzedoWebHttp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "tests/support/XmlLint.h"

namespace {

using namespace RuduzedoWebHttp;
using RuduzedoSets::SET;

class HttpMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    RuduzedoFiles::Init();
    RuduzedoTexts::Init();
  }
};

std::string Bytes(const RuduzedoFiles::FilePtr& f, int from = 0) {
  std::string s;
  if (f->Len() <= from) return s;
  auto rd = f->RdNew();
  rd->PosSet(from);
  for (int i = from; i < f->Len(); ++i) s += static_cast<char>(rd->Read());
  return s;
}

std::string Written(const HttpMsg& msg) {
  auto f = RuduzedoFiles::MemFileNew();
  Writer w;
  w.ConnectTo(f);
  w.Write(&msg);
  return Bytes(f);
}

std::string BodyBytes(const HttpMsg& m) {
  if (!m.body.file || m.body.len <= 0) return {};
  return Bytes(m.body.file, m.body.pos).substr(0, m.body.len);
}

RuduzedoTexts::TextPtr TextOf(std::u16string_view s) {
  auto t = RuduzedoTexts::MemTextNew();
  t->Insert(0, s);
  return t;
}

Stamp At(int y, int mo, int d, int h, int mi, int s) { return Stamp{y, mo, d, h, mi, s, 0}; }

RequestPtr Rq(std::u16string_view method, std::u16string_view version) {
  auto rq = std::make_shared<Request>();
  rq->method = method;
  rq->httpVersion = version;
  rq->uri = std::u16string(u"/x");
  return rq;
}

SET Flags(std::initializer_list<int> bits) {
  SET s = 0;
  for (int b : bits) s |= SET{1} << b;
  return s;
}

TEST_F(HttpMessages, StatusPhrases) {
  struct Row {
    int code;
    std::u16string_view phrase;
  } rows[] = {{200, u"OK"},
              {203, u"Non-Authoritative Information"},
              {304, u"Not Modified"},
              {408, u"Request Time-out"},
              {416, u"Request range not satisfiable"},
              {431, u"Request Header Fields Too Large"},
              {505, u"HTTP Version not supported"},
              {306, u""},
              {418, u""},
              {0, u""}};
  for (const Row& r : rows) EXPECT_EQ(StatusMsg(r.code), r.phrase) << r.code;
}

// The text response of 1234 body bytes after the server filled its fields.
TEST_F(HttpMessages, WritesTextResponseInTableOrder) {
  std::u16string body(1234, u'a');
  ResponsePtr rs = ResponseText(TextOf(body));
  Stamp now = At(2026, 12, 8, 20, 26, 36);
  rs->date = now;
  rs->lastModified = now;
  rs->expires = now;
  rs->server = u"Vexo WebServer; test";
  rs->AdaptTo(Rq(u"GET", u"HTTP/1.1"));

  std::string expected =
      "HTTP/1.1 200 OK\r\n"
      "Cache-Control: no-cache\r\n"
      "Date: Tue, 08 Dec 2026 20:26:36 GMT\r\n"
      "Server: Vexo WebServer; test\r\n"
      "Content-Length: 1234\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Expires: Tue, 08 Dec 2026 20:26:36 GMT\r\n"
      "Last-Modified: Tue, 08 Dec 2026 20:26:36 GMT\r\n"
      "\r\n" +
      std::string(1234, 'a');
  EXPECT_EQ(Written(*rs), expected);
}

TEST_F(HttpMessages, WriterAppendsMessagesAndSkipsVersionless) {
  auto f = RuduzedoFiles::MemFileNew();
  Writer w;
  w.ConnectTo(f);
  Response none;
  none.statusCode = 200;
  w.Write(&none);
  EXPECT_EQ(w.pos, 0);
  EXPECT_EQ(f->Len(), 0);

  Response a;
  a.httpVersion = u"HTTP/1.1";
  a.statusCode = 204;
  a.reasonPhrase = u"No Content";
  w.Write(&a);
  w.Write(&a);
  std::string one = "HTTP/1.1 204 No Content\r\n\r\n";
  EXPECT_EQ(Bytes(f), one + one);
  EXPECT_EQ(w.pos, static_cast<int>(2 * one.size()));
}

TEST_F(HttpMessages, WriterPreconditions) {
  Writer w;
  Response rs;
  EXPECT_THROW(w.Write(&rs), Ruduzedo::Trap);
  w.ConnectTo(RuduzedoFiles::MemFileNew());
  EXPECT_THROW(w.Write(static_cast<const HttpMsg*>(nullptr)), Ruduzedo::Trap);
}

TEST_F(HttpMessages, WritesRequestFields) {
  Request rq;
  rq.method = u"GET";
  rq.httpVersion = u"HTTP/1.0";
  rq.uri = std::u16string();
  EXPECT_EQ(Written(rq), "GET HTTP/1.0\r\n\r\n");

  rq.uri = std::u16string(u"/a?b=1");
  rq.host = u"h";
  rq.accept = std::u16string(u"text/html");
  rq.authorization.user = u"Aladdin";
  rq.authorization.pw = u"open sesame";
  rq.maxForwards = 0;
  rq.contentLength = 0;
  rq.ifModifiedSince = At(1994, 11, 6, 8, 49, 37);
  EXPECT_EQ(Written(rq),
            "GET /a?b=1 HTTP/1.0\r\n"
            "Accept: text/html\r\n"
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
            "Host: h\r\n"
            "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
            "\r\n");
}

TEST_F(HttpMessages, WritesSpecialResponseFields) {
  Response rs;
  rs.httpVersion = u"HTTP/1.1";
  rs.statusCode = 503;
  rs.reasonPhrase = StatusMsg(503);
  rs.retryAfter.seconds = 120;
  rs.contentDisposition.type = u"attachment";
  rs.contentDisposition.param[0].attribute = u"filename";
  rs.contentDisposition.param[0].value = u"Kalk 1.txt";
  std::string head = "HTTP/1.1 503 Service Unavailable\r\n";
  EXPECT_EQ(Written(rs), head +
                             "Retry-After: 120\r\n"
                             "Content-Disposition: attachment; filename=\"Kalk 1.txt\"\r\n"
                             "\r\n");

  // Both forms set: the date wins. A value cannot break its line.
  rs.retryAfter.stamp = At(2026, 1, 1, 0, 0, 0);
  rs.contentDisposition.Clear();
  rs.location = u"/x\r\nSet-Cookie: a=b";
  EXPECT_EQ(Written(rs), head +
                             "Location: /xSet-Cookie: a=b\r\n"
                             "Retry-After: Thu, 01 Jan 2026 00:00:00 GMT\r\n"
                             "\r\n");
}

TEST_F(HttpMessages, ADownloadIsNamedQuotedAndInFullUtf8) {
  struct Row {
    std::u16string ascii, full;
    std::string line;
  } rows[] = {
      {u"a.txt", u"", "attachment; filename=\"a.txt\""},
      {u"say \"hi\" \\ bye.txt", u"", "attachment; filename=\"say \\\"hi\\\" \\\\ bye.txt\""},
      {u"Weiss.txt", u"Weiß.txt",
       "attachment; filename=\"Weiss.txt\"; filename*=UTF-8''Wei%C3%9F.txt"},
      {u"_.csv", u"\U0001F9B7 a+b=c;d.csv",
       "attachment; filename=\"_.csv\"; filename*=UTF-8''%F0%9F%A6%B7%20a+b%3Dc%3Bd.csv"},
      {u"x.txt", std::u16string(1, char16_t(0xD800)) + u"x.txt",
       "attachment; filename=\"x.txt\"; filename*=UTF-8''%EF%BF%BDx.txt"},
  };
  for (const Row& row : rows) {
    Response rs;
    rs.httpVersion = u"HTTP/1.1";
    rs.statusCode = 200;
    rs.reasonPhrase = u"OK";
    rs.contentDisposition.type = u"attachment";
    rs.contentDisposition.param[0].attribute = u"filename";
    rs.contentDisposition.param[0].value = row.ascii;
    rs.contentDisposition.fileNameUtf8 = row.full;
    EXPECT_EQ(Written(rs), "HTTP/1.1 200 OK\r\nContent-Disposition: " + row.line + "\r\n\r\n");
    rs.contentDisposition.Clear();
    EXPECT_EQ(Written(rs), "HTTP/1.1 200 OK\r\n\r\n");
  }
}

TEST_F(HttpMessages, InvalidMediaTypeWritesEmptyValueAndLogs) {
  RuduzedoLog::Init();
  RuduzedoLog::log->level = RuduzedoLog::error;
  Response rs;
  rs.httpVersion = u"HTTP/1.1";
  rs.statusCode = 200;
  rs.reasonPhrase = u"OK";
  rs.contentType.type = u"text";
  EXPECT_EQ(Written(rs), "HTTP/1.1 200 OK\r\nContent-Type: \r\n\r\n");
  const auto& ring = RuduzedoLog::log->msg();
  std::u16string last = ring[RuduzedoLog::log->index()];
  EXPECT_NE(last.find(u"RuduzedoWebHttp.MediaType.Write type = text subtype is empty."),
            std::u16string::npos);
}

TEST_F(HttpMessages, HeaderDatesAreWrittenOnlyWhenTheyNameADay) {
  Response rs;
  rs.httpVersion = u"HTTP/1.1";
  rs.statusCode = 200;
  rs.reasonPhrase = u"OK";
  rs.date = At(2026, 2, 30, 0, 0, 0);  // no such day
  EXPECT_EQ(Written(rs), "HTTP/1.1 200 OK\r\n\r\n");
}

TEST_F(HttpMessages, ErrorPage) {
  ResponsePtr rs = ResponseError(404, u"x", u"", u"");
  EXPECT_EQ(rs->statusCode, 404);
  EXPECT_EQ(rs->reasonPhrase, u"Not Found");
  std::string page = BodyBytes(*rs);
  EXPECT_EQ(rs->contentLength, static_cast<int>(page.size()));
  EXPECT_NE(page.find("<title>404 Not Found</title>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<h1>404 Not Found</h1>\r\n<p>URI: x</p>\r\n</body>"), std::string::npos);
  EXPECT_EQ(page.find("Msg:"), std::string::npos);
  EXPECT_EQ(page.find("address"), std::string::npos);

  rs = ResponseError(404, u"/docs/<script>alert(\"x\")</script>&", u"M\u00fc<b>", u"S&S");
  page = BodyBytes(*rs);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("<p>URI: /docs/&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<p>Msg: M\xC3\xBC&lt;b&gt;</p>"), std::string::npos);
  EXPECT_NE(page.find("<hr /><address>S&amp;S</address>"), std::string::npos);
}

// The page must be valid XHTML 1.1 whatever the request held.
TEST_F(HttpMessages, ErrorPageValidates) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  std::u16string uri = u"/a<b>&c\u0001\uFFFF";
  uri += static_cast<char16_t>(0xD800);  // a lone surrogate, as an unescaped URI may hold
  ResponsePtr rs = ResponseError(400, uri, u"\"quoted\" text", u"Vexo WebServer");
  std::string log;
  EXPECT_EQ(XmlLint(BodyBytes(*rs), log), 0) << log;
}

TEST_F(HttpMessages, AdaptVersion) {
  struct Row {
    std::u16string_view request;
    std::u16string_view response;
  } rows[] = {{u"HTTP/1.1", u"HTTP/1.1"},
              {u"HTTP/1.0", u"HTTP/1.1"},
              {u"HTTP/0.9", u"HTTP/0.9"},
              {u"", u"HTTP/0.9"}};
  for (const Row& r : rows) {
    ResponsePtr rs = ResponseText(TextOf(u"hi"));
    rs->AdaptTo(Rq(u"GET", r.request));
    EXPECT_EQ(rs->httpVersion, r.response);
    EXPECT_EQ(rs->statusCode, 200);
  }
}

TEST_F(HttpMessages, AdaptUnknownVersionGives505Page) {
  ResponsePtr rs = ResponseText(TextOf(u"a much longer original body than the error page?"));
  rs->server = u"srv";
  rs->cacheControl = u"private";
  rs->AdaptTo(Rq(u"GET", u"HTTP/2.0"));
  EXPECT_EQ(rs->statusCode, 505);
  EXPECT_EQ(rs->reasonPhrase, u"HTTP Version not supported");
  EXPECT_EQ(rs->httpVersion, u"HTTP/1.1");
  EXPECT_EQ(rs->contentType.type, u"text");
  EXPECT_EQ(rs->contentType.subtype, u"html");
  EXPECT_FALSE(rs->contentType.param[0].Filled());
  EXPECT_EQ(rs->cacheControl, u"private");
  std::string page = BodyBytes(*rs);
  EXPECT_NE(page.find("<p>Msg: Unknown HTTP-Request-Version</p>"), std::string::npos);
  EXPECT_NE(page.find("<address>srv</address>"), std::string::npos);
  EXPECT_EQ(rs->contentLength, rs->body.len);
}

TEST_F(HttpMessages, AdaptHeadKeepsLengthWithoutBody) {
  ResponsePtr rs = ResponseText(TextOf(u"12345"));
  rs->AdaptTo(Rq(u"HEAD", u"HTTP/1.1"));
  std::string out = Written(*rs);
  EXPECT_NE(out.find("Content-Length: 5\r\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\r\n\r\n");
}

TEST_F(HttpMessages, AdaptConditionalGet) {
  Stamp modified = At(2020, 5, 1, 10, 0, 0);
  struct Row {
    std::u16string_view method;
    Stamp since;
    int status;
  } rows[] = {
      {u"GET", At(2020, 5, 1, 10, 0, 0), 304},  // not later: not modified
      {u"GET", At(2021, 1, 1, 0, 0, 0), 304},
      {u"GET", At(2020, 5, 1, 9, 59, 59), 200},  // modified since
      {u"GET", Stamp{}, 200},
      {u"POST", At(2021, 1, 1, 0, 0, 0), 200},
  };
  for (const Row& r : rows) {
    ResponsePtr rs = ResponseText(TextOf(u"body"));
    rs->lastModified = modified;
    RequestPtr rq = Rq(r.method, u"HTTP/1.1");
    rq->ifModifiedSince = r.since;
    rs->AdaptTo(rq);
    EXPECT_EQ(rs->statusCode, r.status);
    if (r.status != 304) continue;
    EXPECT_EQ(rs->reasonPhrase, u"Not Modified");
    EXPECT_EQ(rs->contentLength, 0);
    EXPECT_TRUE(rs->contentType.type.Empty());
    EXPECT_EQ(rs->body.file, nullptr);
  }
}

TEST_F(HttpMessages, AdaptStatusesWithoutBody) {
  struct Row {
    int status;
    bool keepsEntity;
  } rows[] = {{100, true}, {101, true}, {204, true}, {205, false}, {304, false}};
  for (const Row& r : rows) {
    ResponsePtr rs = ResponseText(TextOf(u"body"));
    rs->statusCode = r.status;
    rs->AdaptTo(Rq(u"POST", u"HTTP/1.1"));
    EXPECT_EQ(rs->body.file, nullptr) << r.status;
    EXPECT_EQ(rs->contentLength != 0, r.keepsEntity) << r.status;
  }
  Response rs;
  EXPECT_THROW(rs.AdaptTo(static_cast<const Request*>(nullptr)), Ruduzedo::Trap);
}

TEST_F(HttpMessages, Valid) {
  struct Row {
    int status;
    std::u16string_view header;  // filled into the field the status needs
    std::u16string_view version;
    SET expected;
  } rows[] = {
      {200, u"", u"HTTP/1.1", 0},
      {401, u"", u"HTTP/1.1", Flags({vMust, vAuth})},
      {401, u"Basic realm=\"x\"", u"HTTP/1.1", 0},
      {405, u"", u"HTTP/1.1", Flags({vMust, vAllow})},
      {405, u"GET", u"HTTP/1.1", 0},
      {407, u"", u"HTTP/1.1", Flags({vMust, vProxyAuth})},
      {407, u"Basic", u"HTTP/1.1", 0},
      {100, u"", u"HTTP/1.0", Flags({vMust})},
      {100, u"", u"HTTP/1.1", 0},
      {99, u"", u"HTTP/1.1", Flags({vMust})},
      {506, u"", u"HTTP/1.1", Flags({vMust})},
  };
  for (const Row& r : rows) {
    Response rs;
    rs.statusCode = r.status;
    rs.wwwAuthenticate = r.status == 401 ? r.header : u"";
    rs.allow = r.status == 405 ? r.header : u"";
    rs.proxyAuthenticate = r.status == 407 ? r.header : u"";
    EXPECT_EQ(rs.Valid(Rq(u"GET", r.version)), r.expected) << r.status;
  }
  Response early;
  early.statusCode = 100;
  EXPECT_EQ(early.Valid(static_cast<const Request*>(nullptr)), 0u);
  EXPECT_EQ(Request().Valid(), 0u);
}

TEST_F(HttpMessages, PurifyAndClear) {
  Request rq;
  rq.method = u"get";
  rq.httpVersion = u"http/1.1";
  rq.Purify();
  EXPECT_EQ(rq.method, u"GET");
  EXPECT_EQ(rq.httpVersion, u"HTTP/1.1");
  rq.httpVersion = u"HTTP/2.0";
  rq.Purify();
  EXPECT_TRUE(rq.httpVersion.Empty());

  rq.uri.reset();
  rq.referer.reset();
  rq.host = u"h";
  rq.contentLength = 3;
  rq.Clear();
  ASSERT_TRUE(rq.uri && rq.accept && rq.acceptCharset && rq.referer);
  EXPECT_TRUE(rq.uri->empty());
  EXPECT_TRUE(rq.host.Empty());
  EXPECT_EQ(rq.contentLength, 0);
}

}  // namespace
