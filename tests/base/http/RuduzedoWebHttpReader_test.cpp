/*
 * Tests the incremental HTTP Reader and the helpers that parse header values. Connection appends
 * bytes to a memory file the reader is connected to, Collect drains every message the reader
 * yields at that moment, and Describe flattens each message into "name=value;" text. Every table
 * row is fed whole, in two pieces split at each position, and one byte at a time, so results must
 * not depend on how the bytes arrive. Refused inputs are checked through reader.fault and the
 * status Read returns. ParseHeaderDate, ParseAuthorization and HostOverride are tested directly.
 */
#include "base/http/RuduzedoWebHttp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace {

using namespace RuduzedoWebHttp;
using RuduzedoStrings::ToUtf8;

// A connection's receive file with its reader; bytes are appended as they arrive.
class Connection {
 public:
  // Members start in declaration order: reader, then file_, then wr_. So file_ exists when WrNew
  // is called, and ConnectTo runs only once both are ready.
  Connection() : file_(RuduzedoFiles::MemFileNew()), wr_(file_->WrNew()) {
    reader.ConnectTo(file_);
  }

  void Append(std::string_view bytes) {
    // Bytes go in one at a time, cast to RuduzedoFiles::Byte.
    for (char c : bytes) wr_->Write(static_cast<RuduzedoFiles::Byte>(c));
  }
  // Every message the reader gives now, described; stops at the first none.
  void Collect(std::vector<std::string>& out) {
    HttpMsgPtr m;
    for (;;) {
      // Read leaves m null when no complete message is ready, so the loop ends there, and calling
      // Collect again with no new bytes adds nothing.
      reader.Read(m);
      if (!m) return;
      out.push_back(Describe(*m));
    }
  }

  static std::string Describe(const HttpMsg& m) {
    std::string d;
    auto add = [&d](std::string_view name, std::u16string_view v) {
      // Empty values are skipped, so a description lists only the fields the reader filled; getX,
      // for example, has no ua.
      if (v.empty()) return;
      d += std::string(name) + "=" + ToUtf8(v) + ";";
    };
    if (auto rq = dynamic_cast<const Request*>(&m)) {
      add("method", rq->method);
      // uri and accept are optional; a missing one is treated as empty and so left out.
      add("uri", rq->uri ? std::u16string_view(*rq->uri) : u"");
      add("host", rq->host);
      add("user", rq->authorization.user);
      add("pw", rq->authorization.pw);
      add("ua", rq->userAgent);
      add("accept", rq->accept ? std::u16string_view(*rq->accept) : u"");
      add("site", rq->secFetchSite);
      add("origin", rq->origin);
      // A year above 0 marks a parsed date. The first 19 characters keep date and time, as in
      // "1994-11-06 08:49:37".
      if (rq->ifModifiedSince.year > 0) add("ims", rq->ifModifiedSince.StrGet().substr(0, 19));
    } else if (auto rs = dynamic_cast<const Response*>(&m)) {
      // A response always shows its status code, even when the reason phrase is empty.
      d += "status=" + std::to_string(rs->statusCode) + ";";
      add("reason", rs->reasonPhrase);
    }
    add("version", m.httpVersion);
    add("type", m.contentType.type);
    add("subtype", m.contentType.subtype);
    add("boundary", m.contentType.ParamValue(u"boundary"));
    // The body is a window (pos, len) in the receive file, read through a fresh reader placed at
    // pos.
    if (m.body.file && m.body.len > 0) {
      auto rd = m.body.file->RdNew();
      rd->PosSet(m.body.pos);
      std::string body;
      for (int i = 0; i < m.body.len; ++i) body += static_cast<char>(rd->Read());
      d += "body=" + body + ";";
    }
    return d;
  }

  // Public so the tests can inspect fault and msg directly.
  Reader reader;

 private:
  RuduzedoFiles::FilePtr file_;
  RuduzedoFiles::WriterPtr wr_;
};

struct Row {
  std::string input;
  std::vector<std::string> messages;
};

const std::string getX = "method=GET;uri=/x;host=h;version=HTTP/1.1;";

// Each row pairs raw input with the expected descriptions in order. The rows show that the reason
// phrase stops at the first blank ("Not"), that a method is kept in the case it was sent, and that
// an absolute URI's host replaces the Host header.
std::vector<Row> Rows() {
  return {
      {"GET /x HTTP/1.1\r\nHost: h\r\n\r\n", {getX}},
      {"POST /f HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello",
       {"method=POST;uri=/f;host=h;version=HTTP/1.1;body=hello;"}},
      {"GET /x HTTP/1.1\r\nHost: h\r\n\r\nGET /x HTTP/1.1\r\nHost: h\r\n\r\n", {getX, getX}},
      {"POST /f HTTP/1.1\r\nContent-Length: 2\r\n\r\nabGET /x HTTP/1.1\r\nHost: h\r\n\r\n",
       {"method=POST;uri=/f;version=HTTP/1.1;body=ab;", getX}},
      // Empty lines before the request line are skipped, however many.
      {"\r\n\r\n\r\nGET /x HTTP/1.1\r\nHost: h\r\n\r\n", {getX}},
      // Blanks around values, unknown and colon-less lines ignored.
      {"GET /x HTTP/1.1\r\nUser-Agent: a \t\r\nX-Other: 1\r\nHost h2\r\nHOST:   h\r\n\r\n",
       {"method=GET;uri=/x;host=h;ua=a;version=HTTP/1.1;"}},
      // The headers a browser tells the origin of a write with.
      {"POST /f HTTP/1.1\r\nHost: h\r\nSec-Fetch-Site: cross-site\r\nOrigin: http://e.com\r\n"
       "Content-Length: 0\r\n\r\n",
       {"method=POST;uri=/f;host=h;site=cross-site;origin=http://e.com;version=HTTP/1.1;"}},
      {"get /x HTTP/1.1\r\nHost: h\r\n\r\n", {"method=get;uri=/x;host=h;version=HTTP/1.1;"}},
      {"http/1.1 404 Not Found\r\n\r\n", {"status=404;reason=Not;version=http/1.1;"}},
      {"GET http://host:8080/p?q HTTP/1.1\r\nHost: other\r\n\r\n",
       {"method=GET;uri=http://host:8080/p?q;host=host:8080;version=HTTP/1.1;"}},
      // Without a version there are no header lines (HTTP/0.9).
      {"GET /\r\nHost: h\r\n\r\n", {"method=GET;uri=/;"}},
      {"GET /x HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYTpzcw==\r\n\r\n",
       {"method=GET;uri=/x;user=user;pw=pa:ss;version=HTTP/1.1;"}},
      {"GET /x HTTP/1.1\r\nIf-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n",
       {"method=GET;uri=/x;ims=1994-11-06 08:49:37;version=HTTP/1.1;"}},
      {"POST /u HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"a b\"\r\n"
       "Content-Length: 1\r\n\r\nz",
       {"method=POST;uri=/u;version=HTTP/1.1;type=multipart;subtype=form-data;boundary=a b;"
        "body=z;"}},
      // No blank after the colon; a name longer than any known one is passed over.
      {"GET /x HTTP/1.1\r\nHost:h\r\nX-A-Very-Long-Header-Name: 1\r\n\r\n", {getX}},
      // Bare LF ends a line as CR LF does, also mixed, and ends the header block.
      {"GET /x HTTP/1.1\nHost: h\n\n", {getX}},
      {"GET /x HTTP/1.1\r\nHost: h\n\r\n", {getX}},
      {"GET /x HTTP/1.1\nHost: h\r\n\n", {getX}},
      {"\n\r\nGET /x HTTP/1.1\nUser-Agent: a\nHost: h\n\n",
       {"method=GET;uri=/x;host=h;ua=a;version=HTTP/1.1;"}},
      {"POST /f HTTP/1.1\nContent-Length: 2\n\nabGET /x HTTP/1.1\nHost: h\n\n",
       {"method=POST;uri=/f;version=HTTP/1.1;body=ab;", getX}},
  };
}

// Every row gives its messages once and only once, whether the bytes arrive at once,
// in two pieces split at any position, or one byte at a time.
TEST(HttpReader, MessagesWholeAndSplitAtEveryByte) {
  RuduzedoFiles::Init();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.input);
    {
      Connection c;
      c.Append(row.input);
      std::vector<std::string> got;
      c.Collect(got);
      EXPECT_EQ(got, row.messages);
    }
    // k runs from 0 to the full size, so an empty first or second piece is also tried. The third
    // Collect checks that nothing further appears once all bytes are in.
    for (std::size_t k = 0; k <= row.input.size(); ++k) {
      Connection c;
      std::vector<std::string> got;
      c.Append(row.input.substr(0, k));
      c.Collect(got);
      c.Append(row.input.substr(k));
      c.Collect(got);
      c.Collect(got);
      ASSERT_EQ(got, row.messages) << "split at " << k;
    }
    Connection c;
    std::vector<std::string> got;
    for (char ch : row.input) {
      c.Append(std::string(1, ch));
      c.Collect(got);
    }
    EXPECT_EQ(got, row.messages);
    // Byte-by-byte feeding must also end with no refusal status set.
    EXPECT_EQ(c.reader.fault, 0);
  }
}

// A header block far larger than a browser's, then a small one, on one reader.
TEST(HttpReader, LargeHeaderBlockThenSmallOne) {
  RuduzedoFiles::Init();
  Connection c;
  std::vector<std::string> got;
  // The block is far above a browser's, yet is accepted. The second request must still come out as
  // getX, so the reader has left the large block fully behind.
  c.Append("GET /x HTTP/1.1\r\nUser-Agent: " + std::string(200, 'u') +
           "\r\nX-Big: " + std::string(40000, 'b') + "\r\nHost: h\r\n\r\n");
  c.Collect(got);
  c.Append("GET /x HTTP/1.1\r\nHost: h\r\n\r\n");
  c.Collect(got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "method=GET;uri=/x;host=h;ua=" + std::string(200, 'u') + ";version=HTTP/1.1;");
  EXPECT_EQ(got[1], getX);
}

TEST(HttpReader, IncompleteInputGivesNothing) {
  RuduzedoFiles::Init();
  Connection c;
  std::vector<std::string> got;
  c.Append("POST /f HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
  c.Collect(got);
  c.Collect(got);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(c.reader.fault, 0);
  ASSERT_NE(c.reader.msg, nullptr);  // pending: waits for the rest of the body
  c.Append("defghij");
  c.Collect(got);
  EXPECT_EQ(got.size(), 1u);
}

// Input the reader refuses: the status to answer, and no message after it.
TEST(HttpReader, RefusesOversizedOrMalformedInput) {
  // A refusal sticks: a valid request appended afterwards still gives nothing, and Read keeps
  // returning the same status. A row sending both Content-Length and Transfer-Encoding gives
  // sBadRequest whichever comes first, while Transfer-Encoding alone gives sNotImplemented.
  RuduzedoFiles::Init();
  struct Fault {
    std::string input;
    int status;
  } rows[] = {
      {"GET /" + std::string(maxHeaderBlock, 'a'), sRequestHeaderFieldsTooLarge},
      {"GET / HTTP/1.1\r\nX: " + std::string(maxHeaderBlock, 'a') + "\r\n\r\n",
       sRequestHeaderFieldsTooLarge},
      {"GET /" + std::string(maxUriLen, 'a') + " HTTP/1.1\r\n\r\n", sRequestUriTooLarge},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", sBadRequest},
      {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", sBadRequest},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", sBadRequest},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", sBadRequest},
      {"POST / HTTP/1.1\r\nContent-Length: " + std::to_string(maxBodyLen + 1) + "\r\n\r\n",
       sRequestEntityTooLong},
      {"G<T / HTTP/1.1\r\n\r\n", sBadRequest},
      // A body in a transfer coding is refused, never left to be read as a request.
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5\r\nGET /\r\n0\r\n\r\n",
       sNotImplemented},
      {"GET / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", sNotImplemented},
      {"POST / HTTP/1.1\r\ntransfer-encoding : gzip, chunked\r\n\r\n", sNotImplemented},
      {"POST / HTTP/1.1\r\nTransfer-Encoding:\r\n\r\n", sNotImplemented},
      {"POST / HTTP/1.1\nHost: h\nTransfer-Encoding: chunked\n\n", sNotImplemented},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       sBadRequest},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nabc",
       sBadRequest},
      // A CR that ends no line.
      {"GET / HTTP/1.1\r\nHost: h\rX: y\r\n\r\n", sBadRequest},
      {"GET /\r HTTP/1.1\r\n\r\n", sBadRequest},
      {"\x01\x02 / HTTP/1.1\r\n\r\n", sBadRequest},
      // A folded (continued) header line, whatever the line end and blank.
      {"GET / HTTP/1.1\r\nUser-Agent: a\r\n b\r\nHost: h\r\n\r\n", sBadRequest},
      {"GET / HTTP/1.1\nUser-Agent: a\n\tb\nHost: h\n\n", sBadRequest},
      {"GET / HTTP/1.1\r\n Host: h\r\n\r\n", sBadRequest},
      {"GET / HTTP/1.1\r\nHost: h\r\n \r\n\r\n", sBadRequest},
      // A NUL in a value or a name.
      {std::string("GET / HTTP/1.1\r\nUser-Agent: a\0b\r\nHost: h\r\n\r\n", 44), sBadRequest},
      {std::string("GET / HTTP/1.1\r\nX\0: 1\r\n\r\n", 25), sBadRequest},
      // Two Host fields, even when they agree.
      {"GET / HTTP/1.1\r\nHost: h\r\nhost: evil\r\n\r\n", sBadRequest},
      {"GET / HTTP/1.1\r\nHost: h\r\nHost: h\r\n\r\n", sBadRequest},
  };
  for (const Fault& f : rows) {
    Connection c;
    c.Append(f.input);
    std::vector<std::string> got;
    c.Collect(got);
    EXPECT_TRUE(got.empty()) << f.input.substr(0, 40);
    EXPECT_EQ(c.reader.fault, f.status) << f.input.substr(0, 40);
    c.Append("GET /x HTTP/1.1\r\nHost: h\r\n\r\n");
    HttpMsgPtr m;
    EXPECT_EQ(c.reader.Read(m), f.status);
    EXPECT_EQ(m, nullptr);
    // The same refusal however the bytes arrive (split everywhere only for short inputs).
    const std::size_t splits = f.input.size() < 200 ? f.input.size() : 0;
    for (std::size_t k = 1; k <= splits; ++k) {
      Connection p;
      p.Append(f.input.substr(0, k));
      p.Collect(got);
      p.Append(f.input.substr(k));
      p.Collect(got);
      ASSERT_EQ(p.reader.fault, f.status) << f.input.substr(0, 40) << " split at " << k;
    }
    Connection b;
    for (char ch : f.input) {
      b.Append(std::string(1, ch));
      b.Collect(got);
    }
    EXPECT_TRUE(got.empty()) << f.input.substr(0, 40);
    EXPECT_EQ(b.reader.fault, f.status) << f.input.substr(0, 40) << " byte by byte";
  }
  // Connecting anew clears the fault.
  Connection c;
  c.Append("G<T / HTTP/1.1\r\n\r\n");
  std::vector<std::string> got;
  c.Collect(got);
  auto f = RuduzedoFiles::MemFileNew();
  // Connecting to a new file resets fault to 0 after the malformed method "G<T".
  c.reader.ConnectTo(f);
  EXPECT_EQ(c.reader.fault, 0);
}

// Each value is cut to its field's size: User-Agent and the Authorization user to 255, Connection
// to 31, and Accept to maxDynValue.
TEST(HttpReader, ValuesAreCutToTheirFields) {
  RuduzedoFiles::Init();
  Connection c;
  c.Append("GET /x HTTP/1.1\r\nUser-Agent: " + std::string(300, 'u') +
           "\r\nAccept: " + std::string(9000, 'a') + "\r\nConnection: " + std::string(40, 'c') +
           "\r\nAuthorization: Basic " + std::string(400, 'Q') + "\r\n\r\n");
  HttpMsgPtr m;
  c.reader.Read(m);
  auto rq = std::dynamic_pointer_cast<Request>(m);
  ASSERT_NE(rq, nullptr);
  EXPECT_EQ(rq->userAgent.Len(), 255u);
  EXPECT_EQ(rq->accept->size(), static_cast<std::size_t>(maxDynValue));
  EXPECT_EQ(rq->connection.Len(), 31u);
  EXPECT_EQ(rq->authorization.user.Len(), 255u);
}

TEST(HttpReader, ReadRequiresAConnectedReader) {
  // A Reader that was never connected traps on Read.
  Reader r;
  HttpMsgPtr m;
  EXPECT_THROW(r.Read(m), Ruduzedo::Trap);
}

TEST(HttpHeaderValues, Dates) {
  struct Row {
    std::u16string_view value;
    Stamp expected;
  } rows[] = {
      {u"Sun, 06 Nov 1994 08:49:37 GMT", {1994, 11, 6, 8, 49, 37, 0}},
      {u"Sunday, 06-Nov-94 08:49:37 GMT", {2094, 11, 6, 8, 49, 37, 0}},
      {u"Sun Nov  6 08:49:37 1994", {}},
      {u"sun, 6 nov 1994 8:9:7", {1994, 11, 6, 8, 9, 7, 0}},
      {u"Sun, 31 Feb 1994 08:49:37 GMT", {}},  // no such day
      {u"Sun, 06 Foo 1994 08:49:37 GMT", {}},
      {u"x,", {}},
      {u"", {}},
  };
  for (const Row& r : rows) {
    // The stamp is preset to all ones, so a rejected value shows as a reset to the empty Stamp
    // rather than a stamp left untouched.
    Stamp st{1, 1, 1, 1, 1, 1, 1};
    // The rows show that a two-digit year gains 2000 ("94" becomes 2094), that the asctime form is
    // refused, that lowercase names and single digits are accepted, and that an impossible day
    // such as 31 Feb is refused.
    ParseHeaderDate(r.value, st);
    EXPECT_EQ(st, r.expected) << RuduzedoStrings::ToUtf8(r.value);
  }
}

TEST(HttpHeaderValues, BasicCredentials) {
  struct Row {
    std::u16string_view value;
    std::u16string_view user, pw;
  } rows[] = {
      {u"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", u"Aladdin", u"open sesame"},
      {u"basic   dXNlcg==", u"user", u""},                   // no colon: only the user
      {u"BASIC dXNlcjpwYTpzcw== extra", u"user", u"pa:ss"},  // a colon stays in the password
      {u"Basic OnB3", u"", u"pw"},
      {u"Basic 5A==", u"\u00e4", u""},  // one byte, one character
      {u"Digest username=\"x\"", u"keep", u"me"},
      {u"Basic", u"", u""},
  };
  // A scheme other than Basic leaves c as it was ("keep", "me"), while a bare "Basic" clears both
  // parts. The scheme matches in any case, and blanks or trailing words around the token are
  // passed over.
  for (const Row& r : rows) {
    Credentials c;
    c.user = u"keep";
    c.pw = u"me";
    ParseAuthorization(r.value, c);
    EXPECT_EQ(c.user, r.user) << RuduzedoStrings::ToUtf8(r.value);
    EXPECT_EQ(c.pw, r.pw) << RuduzedoStrings::ToUtf8(r.value);
  }
}

TEST(HttpHeaderValues, HostFromAbsoluteUri) {
  struct Row {
    std::u16string_view uri;
    std::u16string_view host;
  } rows[] = {
      {u"http://host:8080/p?q", u"host:8080"},
      {u"http://host", u"host"},
      {u"http:///x/y", u"x"},
      {u"/local", u"old"},
      {u"*", u"old"},
      {u"", u"old"},
  };
  for (const Row& r : rows) {
    Request rq;
    rq.uri = std::u16string(r.uri);
    rq.host = u"old";
    rq.HostOverride();
    EXPECT_EQ(rq.host, r.host);
  }
  Request rq;
  // A 2000-character authority is cut to the 255 characters the host field holds.
  rq.uri = u"http://" + std::u16string(2000, u'h') + u"/";
  rq.HostOverride();
  EXPECT_EQ(rq.host.Len(), 255u);
}

}  // namespace
