/*
 * Tests the servlet utilities. It covers a case-insensitive table from file extension to media
 * type, where entries can be added and replaced. It also covers a servlet's name and base info,
 * setting and splitting a message's path parameters, and building pages and responses from
 * elements. The helpers read a response body back byte by byte, and RecordingMsg keeps what a
 * message is asked to send. A probe element writes out the Param it receives, so each test can see
 * the session, sequence, languages and URI stem handed to elements.
 */
#include "base/web/RuduzedoWebUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

using namespace RuduzedoWebUtil;
using RuduzedoWebElements::Element;
using RuduzedoWebElements::Param;
using RuduzedoWebHttp::MediaType;
using RuduzedoWebHttp::ResponsePtr;

namespace {

// Joins the type and subtype as "type/subtype" and ignores parameters.
std::string MediaTypeStr(const MediaType& mt) {
  return U8(mt.type.Str()) + "/" + U8(mt.subtype.Str());
}

// Reads len bytes of the body's file, starting at pos. It returns an empty string when there is no
// file or len is not positive.
std::string BodyBytes(const ResponsePtr& rs) {
  std::string s;
  if (!rs->body.file || rs->body.len <= 0) return s;
  auto rd = rs->body.file->RdNew();
  // The body may start inside its file, so the reader moves to pos before reading.
  if (rs->body.pos > 0) rd->PosSet(rs->body.pos);
  for (int i = 0; i < rs->body.len; ++i) s.push_back(static_cast<char>(rd->Read()));
  return s;
}

// A message that keeps what it is asked to send.
struct RecordingMsg : ServletMsg {
  std::vector<ResponsePtr> sent;
  // Keeps each response instead of sending it, so a test can inspect status, headers and body.
  void Respond(const ResponsePtr& rs) override { sent.push_back(rs); }
};

std::shared_ptr<RecordingMsg> MsgWithRequest(std::u16string_view uri,
                                             std::u16string_view languages) {
  RuduzedoFiles::Init();  // response bodies are temporary files
  RuduzedoTexts::Init();  // error pages are texts
  auto m = std::make_shared<RecordingMsg>();
  m->rq = std::make_shared<RuduzedoWebHttp::Request>();
  // Clear resets the request before the test sets method, version, URI and languages.
  m->rq->Clear();
  m->rq->method = u"GET";
  m->rq->httpVersion = u"HTTP/1.1";
  m->rq->uri = std::u16string(uri);
  m->rq->acceptLanguage = languages;
  return m;
}

// Writes what the write parameter carries, tagged with its id prefix. The tab inside
// the written string shows the formatter's control-character mode.
struct ParamProbe : Element {
  void Write(Param& p, std::u16string_view idPrefix) override {
    p.f.WriteStr(u"[");
    p.f.WriteStr(idPrefix);
    p.f.WriteStr(u"\t");
    p.f.WriteInt(p.session);
    p.f.WriteStr(u"|");
    p.f.WriteInt(p.sequence);
    p.f.WriteStr(u"|");
    p.f.WriteStr(p.languages.Str());
    p.f.WriteStr(u"|");
    p.f.WriteStr(p.uriStem.Str());
    p.f.WriteStr(u"]");
    // Each call appends one bracketed line. As the expected texts show, WriteLn ends it with CR
    // LF.
    p.f.WriteLn();
  }
};

class RuduzedoWebUtilContentType : public ::testing::Test {
 protected:
  // Init runs once for the whole suite, so the table is shared and entries added by one test stay
  // for the others.
  static void SetUpTestSuite() { Init(); }
};

// ---- Content types ----

TEST_F(RuduzedoWebUtilContentType, InitialTableIgnoringCase) {
  struct Row {
    const char16_t* ext;
    const char* expected;
  };
  // Any extension not in the table, including a very long one, gives application/octet-stream.
  const Row rows[] = {
      {u"css", "text/css"},
      {u"xhtml", "application/xhtml+xml"},
      {u"HTML", "text/html"},
      {u"htm", "text/html"},
      {u"shtml", "text/html"},
      {u"js", "text/javascript"},
      {u"txt", "text/plain"},
      {u"csv", "text/comma-separated-values"},
      {u"tsv", "text/tab-separated-values"},
      {u"PNG", "image/png"},
      {u"jpeg", "image/jpeg"},
      {u"Jpg", "image/jpeg"},
      {u"gif", "image/gif"},
      {u"tiff", "image/tiff"},
      {u"tif", "image/tiff"},
      {u"ico", "image/x-icon"},
      {u"pdf", "application/pdf"},
      {u"doc", "application/msword"},
      {u"xls", "application/msexcel"},
      {u"xyz", "application/octet-stream"},
      {u"averylongextension", "application/octet-stream"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.ext));
    MediaType mt;
    mt.param[0].attribute = u"stale";  // a previous value must not survive
    mt.param[0].value = u"x";
    ContentTypeGet(r.ext, mt);
    EXPECT_EQ(MediaTypeStr(mt), r.expected);
    // The looked-up type carries no parameters, even though the target held one before.
    EXPECT_FALSE(mt.param[0].Filled());
  }
}

TEST_F(RuduzedoWebUtilContentType, AddReplacesAndGrows) {
  MediaType svg;
  svg.type = u"image";
  svg.subtype = u"svg+xml";
  svg.param[0].attribute = u"charset";
  svg.param[0].value = u"utf-8";
  // The entry is added under "SVG" and found with "svg", and its charset parameter is kept.
  ContentTypeAdd(u"SVG", svg);
  MediaType got;
  ContentTypeGet(u"svg", got);
  EXPECT_EQ(MediaTypeStr(got), "image/svg+xml");
  EXPECT_EQ(U8(got.ParamValue(u"charset")), "utf-8");

  // Adding an extension that already exists replaces its entry, whatever its case.
  ContentTypeAddSimple(u"CSS", u"text", u"x-css");
  ContentTypeGet(u"css", got);
  EXPECT_EQ(MediaTypeStr(got), "text/x-css");
  ContentTypeAddSimple(u"css", u"text", u"css");
  ContentTypeGet(u"css", got);
  EXPECT_EQ(MediaTypeStr(got), "text/css");

  // Well past the first block of slots, every entry stays reachable.
  for (int i = 0; i < 70; ++i) {
    // Adds "e0" to "e69" with types "test/t0" to "test/t69". They are then looked up in upper
    // case.
    ContentTypeAddSimple(u"e" + RuduzedoStrings::IntToStr(i), u"test",
                         u"t" + RuduzedoStrings::IntToStr(i));
  }
  for (int i = 0; i < 70; ++i) {
    ContentTypeGet(u"E" + RuduzedoStrings::IntToStr(i), got);
    EXPECT_EQ(MediaTypeStr(got), "test/t" + std::to_string(i));
  }
  // The initial entries are still found after the table has grown.
  ContentTypeGet(u"png", got);
  EXPECT_EQ(MediaTypeStr(got), "image/png");
}

TEST_F(RuduzedoWebUtilContentType, Preconditions) {
  MediaType mt;
  // An empty extension, type or subtype traps with 20, 21 or 22. ContentTypeGet also traps with 20
  // on an empty extension.
  EXPECT_EQ(TrapCode([] { ContentTypeAddSimple(u"", u"text", u"x"); }), 20);
  EXPECT_EQ(TrapCode([] { ContentTypeAddSimple(u"q", u"", u"x"); }), 21);
  EXPECT_EQ(TrapCode([] { ContentTypeAddSimple(u"q", u"text", u""); }), 22);
  EXPECT_EQ(TrapCode([&] { ContentTypeGet(u"", mt); }), 20);
}

// ---- Servlet, ServletInfo ----

struct NamedServlet : Servlet {
  void Do(const ServletMsgPtr&) override {}
};

TEST(RuduzedoWebUtilServlet, NameSetOnceAndBaseInfo) {
  NamedServlet s;
  // The second QualidentSet has no effect, and the name stays "app".
  s.QualidentSet(u"app");
  s.QualidentSet(u"other");
  EXPECT_EQ(U8(s.qualident.Str()), "app");

  ServletInfo info;
  info.opts = 1u << oAuthorization;
  info.menu = u"Menu";
  info.submenu = u"Sub";
  info.keys[31] = u"admin";
  info.description = std::u16string(u"old");
  // Info resets the info: opts becomes 0, name comes from the qualident, and menu, submenu and
  // keys are emptied. The description is set to an empty string, not left unset.
  s.Info(u"de", info);
  EXPECT_EQ(info.opts, 0u);
  EXPECT_EQ(U8(info.name.Str()), "app");
  EXPECT_TRUE(info.menu.Empty());
  EXPECT_TRUE(info.submenu.Empty());
  EXPECT_TRUE(info.keys[31].Empty());
  ASSERT_TRUE(info.description.has_value());
  EXPECT_TRUE(info.description->empty());
}

// ---- ServletMsg: path elements ----

TEST(RuduzedoWebUtilMsg, ParamSetPath) {
  struct Row {
    const char16_t* path;
    std::vector<std::u16string> expected;
  };
  // The path is split at each slash. An empty path gives one empty element, and a doubled, leading
  // or trailing slash gives an empty element.
  const Row rows[] = {
      {u"", {u""}},
      {u"kalkulation/2", {u"kalkulation", u"2"}},
      {u"a//b", {u"a", u"", u"b"}},
      {u"a/", {u"a", u""}},
      {u"/a", {u"", u"a"}},
  };
  RecordingMsg m;
  m.param.assign(16, u"");  // as the server prepares it; the split resizes
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.path));
    m.ParamSetPath(r.path);
    EXPECT_EQ(m.param, r.expected);
  }
}

TEST(RuduzedoWebUtilMsg, ParamSetAndClear) {
  RecordingMsg m;
  m.ParamSet(3, u"x");
  // ParamSet grows the vector to index plus one, filling the new slots with empty strings.
  EXPECT_EQ(m.param, (std::vector<std::u16string>{u"", u"", u"", u"x"}));
  m.ParamSet(1, u"y");
  m.ParamSet(255, u"last");
  EXPECT_EQ(m.param.size(), 256u);
  EXPECT_EQ(U8(m.param[1]), "y");
  // ParamClear empties each value but keeps the size at 256.
  m.ParamClear();
  EXPECT_EQ(m.param.size(), 256u);
  EXPECT_EQ(U8(m.param[3]), "");
  EXPECT_EQ(U8(m.param[255]), "");
  // An index below 0 traps with 20. An index at or above paramLimit traps with 21.
  EXPECT_EQ(TrapCode([&] { m.ParamSet(-1, u"z"); }), 20);
  EXPECT_EQ(TrapCode([&] { m.ParamSet(paramLimit, u"z"); }), 21);
}

// ---- ServletMsg: pages ----

TEST(RuduzedoWebUtilMsg, ElemToTextWritesRootsInOrderWithRequestParam) {
  // The URI stem drops the leading slash and the query, so "/app/rechnung?session=5" becomes
  // "app/rechnung".
  auto m = MsgWithRequest(u"/app/rechnung?session=5", u"de-CH, en;q=0.5");
  m->session = 7;
  m->sequence = 3;
  auto probe = std::make_shared<ParamProbe>();
  // The three roots are written in order with id prefixes "h", "c" and "t", and a null root is
  // skipped. Each root gets the same Param.
  auto text = m->ElemToText(probe, nullptr, probe);
  EXPECT_EQ(U8(RuduzedoTexts::ToString(text)),
            "[h 7|3|de-CH, en;q=0.5|app/rechnung]\r\n"
            "[t 7|3|de-CH, en;q=0.5|app/rechnung]\r\n");
}

TEST(RuduzedoWebUtilMsg, ElemToTextCutsLongUriStem) {
  auto m = MsgWithRequest(u"/" + std::u16string(600, u'x'), u"");
  struct StemLength : Element {
    std::size_t len = 0;
    void Write(Param& p, std::u16string_view) override { len = p.uriStem.Len(); }
  };
  auto probe = std::make_shared<StemLength>();
  m->ElemToText(nullptr, probe, nullptr);
  // The 600-character stem is cut to 511 characters.
  EXPECT_EQ(probe->len, 511u);
}

TEST(RuduzedoWebUtilMsg, RespondElemSendsTextResponse) {
  auto m = MsgWithRequest(u"/app", u"en");
  auto probe = std::make_shared<ParamProbe>();
  m->RespondElem(nullptr, probe, nullptr);
  m->RespondElemC(nullptr, probe, nullptr, 3600);
  // Without a maximum age, or with a negative one, the cache control is "no-cache". With 3600 it
  // is "max-age=3600".
  m->RespondElemC(nullptr, probe, nullptr, -1);
  ASSERT_EQ(m->sent.size(), 3u);
  for (const auto& rs : m->sent) {
    EXPECT_EQ(rs->statusCode, 200);
    // Session and sequence stay 0 on a fresh message, and the body ends with CR LF.
    EXPECT_EQ(BodyBytes(rs), "[c 0|0|en|app]\r\n");
    EXPECT_EQ(rs->contentLength, static_cast<int>(BodyBytes(rs).size()));
  }
  EXPECT_EQ(U8(m->sent[0]->cacheControl.Str()), "no-cache");
  EXPECT_EQ(U8(m->sent[1]->cacheControl.Str()), "max-age=3600");
  EXPECT_EQ(U8(m->sent[2]->cacheControl.Str()), "no-cache");
}

TEST(RuduzedoWebUtilMsg, RespondErrorCarriesUriStemAndMessage) {
  auto m = MsgWithRequest(u"/app/gibtsnicht?x=1", u"");
  // sNotFound gives status 404. The body carries the stem without the query and the message, but
  // no "<hr".
  m->RespondError(sNotFound, u"Nothing here.");
  ASSERT_EQ(m->sent.size(), 1u);
  const auto& rs = m->sent[0];
  EXPECT_EQ(rs->statusCode, 404);
  const std::string body = BodyBytes(rs);
  EXPECT_NE(body.find("app/gibtsnicht"), std::string::npos) << body;
  EXPECT_EQ(body.find("x=1"), std::string::npos) << body;
  EXPECT_NE(body.find("Nothing here."), std::string::npos) << body;
  EXPECT_EQ(body.find("<hr"), std::string::npos) << body;  // no server name
}

TEST(RuduzedoWebUtilMsg, UserAgentHook) {
  RecordingMsg m;
  std::u16string ua = u"Mozilla/5.0";
  // The hook leaves the user agent unchanged. UserAgentAdd traps with trapNotImplemented.
  m.UserAgent(ua);
  EXPECT_EQ(U8(ua), "Mozilla/5.0");
  EXPECT_EQ(TrapCode([] { UserAgentAdd(u"x"); }), Ruduzedo::trapNotImplemented);
}

}  // namespace
