/*
 * Tests the servlets in `RudorovWebServlets` against a real server whose network and folders are
 * in-memory doubles. `SetUp` installs the doubles globally and seeds two files. It then builds the
 * server and registers the default servlet, a counting app servlet and a logout servlet. Each test
 * pushes one fresh stream per request through `Exchange`, which runs one server cycle. Helpers
 * then split the raw answer or pull the session number from a page. A session is carried from one
 * request to the next only by the `session` query parameter.
 */
#include "std/RudorovWebServlets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebUtil.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"
#include "std/RudorovWebServer.h"
#include "tests/support/CoreInit.h"
#include "tests/support/MemFolders.h"
#include "tests/support/MemNet.h"
#include "tests/support/U8.h"
#include "tests/support/XmlLint.h"

// The default servlet behind the real server, over an in-memory network: each test
// sends raw HTTP request bytes and reads the raw answer.

namespace {

using RudorovWebServlets::DefaultPtr;

// ---- Files double: names must match exactly, so a stray path cannot hit a file ----

struct FakeFiles : MemFolders {
  // A file its folder lists, with its size and a fixed modification time.
  void Put(std::u16string_view path, std::u16string_view name, const std::string& bytes) {
    // Stores the bytes, then adds a listing entry, since a file must be both stored and listed to
    // be found. The fixed time 2024-03-05 14:07:09 is what `ServesDocsWithTypeAndDate` expects in
    // `Last-Modified`.
    MemFolders::Put(path, name, bytes);
    List(path, name, {2024, 3, 5, 14, 7, 9, 0}, static_cast<int>(bytes.size()));
  }
};

// A servlet that counts how often it is asked for its information and answers "app".
struct AppServlet : RuduzedoWebUtil::Servlet {
  // `infos` counts `Info` calls, so the menu test can prove the menu is built once per session;
  // `calls` counts requests handled by `Do`.
  int infos = 0, calls = 0;
  AppServlet() { QualidentSet(u"app"); }
  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override {
    ++calls;
    auto text = RuduzedoTexts::MemTextNew();
    text->Insert(0, u"app");
    m->Respond(RuduzedoWebHttp::ResponseText(text));
  }
  void Info(std::u16string_view languages, RuduzedoWebUtil::ServletInfo& info) override {
    ++infos;
    Servlet::Info(languages, info);
    // Set after the base fills `info`, so this becomes the link text `Kalkulation` in the menu.
    info.name = u"Kalkulation";
  }
};

// Every request asks for German through `Accept-Language`.
std::string Get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: h\r\nAccept-Language: de\r\n\r\n";
}

// Up to the first CRLF, or the whole answer if there is none.
std::string StatusLine(const std::string& r) { return r.substr(0, r.find("\r\n")); }
// Everything after the blank line; if there is no blank line the result is empty, so body checks
// fail instead of throwing.
std::string Body(const std::string& r) {
  const std::size_t p = r.find("\r\n\r\n");
  return p == std::string::npos ? std::string() : r.substr(p + 4);
}
bool Has(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// Reads the number from the hidden `session` field; 0 means no such field, which the tests reject
// with `ASSERT_GT`.
int SessionOf(const std::string& page) {
  std::smatch m;
  static const std::regex re("name=\"session\" value=\"([0-9]+)\"");
  return std::regex_search(page, m, re) ? std::stoi(m[1]) : 0;
}

class RudorovWebServletsTest : public ::testing::Test {
 protected:
  // The `Init` calls and the global net and files must be in place before `RudorovWebServer::New`,
  // which uses them.
  void SetUp() override {
    InitCore();
    RuduzedoWebUtil::Init();
    RuduzedoWebElements::Init();
    RuduzedoWebElements3::Init();
    RudorovWebElements::Init();
    RudorovWebServlets::Init();
    VexohostNet::Set(net);
    VexohostFiles::Set(files);
    files->Put(u"App/HtDocs/css", u"default.css", "body{color:red}");
    // Contains a `session` marker that `IncludePageInsideTheLayout` expects to be replaced by the
    // page's session number.
    files->Put(u"App/HtInclude", u"start.html", "<p>Willkommen &amp; <b>s=<!--#session--></b></p>");
    // Port 8080 on the in-memory net, where `Exchange` queues its streams.
    srv = RudorovWebServer::New(u"", 8080);
    ASSERT_NE(srv, nullptr);
    def = RudorovWebServlets::DefaultNew(RudorovWebElements::HeadNew(),
                                         RudorovWebElements::TailNew());
    // Maps `/docs` to the seeded `HtDocs` folder and `/info` pages to `HtInclude`; set before the
    // servlet is registered.
    def->file.rootPath = u"App/HtDocs";
    def->info->rootPath = u"App/HtInclude";
    srv->ServletRegister(def);
    srv->ServletRegister(app);
    srv->ServletRegister(RudorovWebServlets::LogoutNew(u""));
  }
  // Clears the globals, so the next test's new fixture installs fresh doubles.
  void TearDown() override {
    srv->Close();
    VexohostNet::Set(nullptr);
    VexohostFiles::Set(nullptr);
  }

  // The request bytes must be in the stream before `Cycle`, which is expected to read them and
  // answer within the one cycle.
  std::string Exchange(const std::string& bytes) {
    auto c = std::make_shared<TestNet::Stream>();
    net->listener->pending.push_back(c);
    c->toServer = bytes;
    srv->Cycle();
    return c->toClient;
  }
  void ExpectValid(const std::string& page) {
    std::string log;
    // `XmlLint` returns 0 for a valid page; on failure the log and page are printed.
    EXPECT_EQ(XmlLint(page, log), 0) << log << page;
  }

  std::shared_ptr<TestNet::Net> net = std::make_shared<TestNet::Net>();
  std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
  std::shared_ptr<AppServlet> app = std::make_shared<AppServlet>();
  RudorovWebServer::ServerPtr srv;
  DefaultPtr def;
};

}  // namespace

TEST_F(RudorovWebServletsTest, ServesDocsWithTypeAndDate) {
  const std::string r = Exchange(Get("/docs/css/default.css"));
  EXPECT_EQ(StatusLine(r), "HTTP/1.1 200 OK");
  EXPECT_TRUE(Has(r, "Content-Type: text/css\r\n"));
  EXPECT_TRUE(Has(r, "Last-Modified: Tue, 05 Mar 2024 14:07:09 GMT\r\n"));
  EXPECT_EQ(Body(r), "body{color:red}");
  // Shows the `/docs` prefix replaced by `rootPath`.
  EXPECT_EQ(U8(files->opened.back()), "App/HtDocs/css/default.css");
}

TEST_F(RudorovWebServletsTest, RefusedPathsNeverReachTheFiles) {
  struct Row {
    const char* target;
    const char* message;
  };
  const Row rows[] = {
      {"/docs/../secret.txt", "path invalid"},
      {"/docs/%2e%2e/secret.txt", "path invalid"},
      {"/docs/css/..%2F..%2Fsecret.txt", "path invalid"},
      {"/docs/a%5Cb.txt", "path invalid"},
      {"/docs/c:/x.txt", "path invalid"},
      {"/docs/css//default.css", "path invalid"},
      {"/docs/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17", "path invalid"},
      {"/info/Help/../x.html", "path invalid"},
      {"/docs/nothere.css", "file not found"},
      {"/docs", "file not found"},
      {"/unknown/x", "param[0] unknown"},
  };
  for (const Row& row : rows) {
    // Cleared per row so only this request's opens count.
    files->opened.clear();
    const std::string r = Exchange(Get(row.target));
    EXPECT_EQ(StatusLine(r), "HTTP/1.1 404 Not Found") << row.target;
    EXPECT_TRUE(Has(Body(r), row.message)) << row.target << "\n" << Body(r);
    // Only rejected paths must not touch the files; a not-found lookup may open them.
    if (std::string(row.message) == "path invalid") {
      EXPECT_TRUE(files->opened.empty()) << row.target;
    }
  }
  // A trailing slash is only the end of the path.
  EXPECT_EQ(StatusLine(Exchange(Get("/docs/css/default.css/"))), "HTTP/1.1 200 OK");
}

TEST_F(RudorovWebServletsTest, IncludePageInsideTheLayout) {
  const std::string r = Exchange(Get("/info/Help/start.html"));
  EXPECT_EQ(StatusLine(r), "HTTP/1.1 200 OK");
  const std::string page = Body(r);
  EXPECT_TRUE(Has(page, "<title>Help</title>"));
  const int session = SessionOf(page);
  ASSERT_GT(session, 0);
  EXPECT_TRUE(Has(page, "<p>Willkommen &amp; <b>s=" + std::to_string(session) + "</b></p>"));
  EXPECT_TRUE(Has(page, "<div id =\"nav\">"));
  EXPECT_TRUE(Has(page, "action=\"/\""));
  ExpectValid(page);

  // The title comes from the path: it is escaped; navSkip leaves out the navigation.
  def->info->navSkip = true;
  // `%3Cb%3E` decodes to `<b>`, which must come back escaped in the title.
  const std::string other = Body(Exchange(Get("/info/%3Cb%3EX/start.html")));
  EXPECT_TRUE(Has(other, "<title>&lt;b&gt;X</title>"));
  EXPECT_FALSE(Has(other, "id =\"nav\""));
  // `navSkip` must not leave the shared head's `nav` flag set for later pages.
  EXPECT_FALSE(def->h->nav->skipWrite);
  ExpectValid(other);
}

TEST_F(RudorovWebServletsTest, RootForwardsToTheStartServlet) {
  def->start.servlet = app;
  const std::string r = Exchange(Get("/"));
  EXPECT_EQ(app->calls, 1);
  EXPECT_EQ(StatusLine(r), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(r), "app");
}

TEST_F(RudorovWebServletsTest, RootStartPageVariants) {
  std::string page = Body(Exchange(Get("/")));
  const int session = SessionOf(page);
  EXPECT_TRUE(Has(page, "<title>Start</title>"));
  EXPECT_TRUE(Has(page, "<a href=\"/menu?session=" + std::to_string(session) + "\">Menu</a>"));
  ExpectValid(page);

  def->start.infoPath = u"start.html";
  page = Body(Exchange(Get("/")));
  EXPECT_TRUE(Has(page, "Willkommen"));
  EXPECT_TRUE(Has(page, "<title>Start</title>"));

  // `infoPath` is still set here, so the file body shows that `filePath` wins over it.
  def->start.filePath = u"css/default.css";
  EXPECT_EQ(Body(Exchange(Get("/"))), "body{color:red}");
}

TEST_F(RudorovWebServletsTest, MenuBuiltOncePerSession) {
  const std::string first = Body(Exchange(Get("/menu")));
  const int session = SessionOf(first);
  ASSERT_GT(session, 0);
  const int infos = app->infos;
  EXPECT_GT(infos, 0);
  EXPECT_TRUE(Has(first, "<title>Hauptmenü</title>"));
  EXPECT_TRUE(
      Has(first, "<a href=\"/app?session=" + std::to_string(session) + "\">Kalkulation</a>"));
  EXPECT_TRUE(
      Has(first, "<a href=\"/logout?session=" + std::to_string(session) + "\">Abmelden</a>"));
  EXPECT_TRUE(Has(first, "action=\"/menu\""));
  ExpectValid(first);

  // Same session, so `infos` must not rise again.
  const std::string second = Body(Exchange(Get("/menu?session=" + std::to_string(session))));
  EXPECT_EQ(app->infos, infos);
  EXPECT_TRUE(Has(second, "Kalkulation"));
  // The shared menu element keeps no session's data between pages.
  EXPECT_EQ(def->menu.menu->md, nullptr);

  // A new session builds its own.
  Exchange(Get("/menu"));
  EXPECT_GT(app->infos, infos);
}

TEST_F(RudorovWebServletsTest, LogoutEndsTheSessionAndShowsTheStartPage) {
  const int session = SessionOf(Body(Exchange(Get("/menu"))));
  // `false` looks up the session without creating it.
  ASSERT_NE(srv->SessionNode(session, false), nullptr);
  const std::string r = Exchange(Get("/logout?session=" + std::to_string(session)));
  EXPECT_EQ(StatusLine(r), "HTTP/1.1 200 OK");
  EXPECT_TRUE(Has(Body(r), "<title>Start</title>"));
  EXPECT_EQ(srv->SessionNode(session, false), nullptr);
  ExpectValid(Body(r));
}

// Runs without the fixture, so it uses no server, net or files.
TEST(RudorovWebServlets, InfoAndCreators) {
  RudorovWebServlets::Init();
  RuduzedoWebUtil::ServletInfo info;
  auto out = RudorovWebServlets::LogoutNew(u"");
  EXPECT_EQ(U8(out->qualident.Str()), "logout");
  out->Info(u"de", info);
  EXPECT_EQ(U8(info.menu.Str()), "System");
  EXPECT_EQ(U8(info.name.Str()), "Abmelden");
  EXPECT_EQ(info.opts, 0u);
  auto in = RudorovWebServlets::LoginNew(u"anmelden");
  EXPECT_EQ(U8(in->qualident.Str()), "anmelden");
  EXPECT_EQ(U8(in->path.Str()), "menu");
  in->Info(u"en", info);
  // The login servlet needs authorization and hides itself from the menu.
  EXPECT_EQ(info.opts,
            (1u << RuduzedoWebUtil::oAuthorization) | (1u << RuduzedoWebUtil::oMenuHide));
  EXPECT_TRUE(info.name.Empty());
  // A null head must throw a `Trap` with code 20; if nothing is thrown, `ADD_FAILURE` reports it.
  try {
    RudorovWebServlets::DefaultNew(nullptr, RudorovWebElements::TailNew());
    ADD_FAILURE() << "no trap";
  } catch (const Ruduzedo::Trap& t) {
    EXPECT_EQ(t.Code(), 20);
  }
}
