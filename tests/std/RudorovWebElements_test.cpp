/*
 * Tests page elements written into a Page: the head and tail, the navigation bar and menu built
 * from servlets registered on a server, the file include, and the reflective Container that names
 * and allocates its element members. Host doubles stand in for the outside world. Files come from
 * in-memory folders, and the network factory's listener never accepts, so a server can be built
 * without sockets. Each test starts with core, the element modules and the fake file system
 * initialised, and teardown clears the file and net hosts so nothing carries over to the next
 * test.
 */
#include "std/RudorovWebElements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"
#include "tests/support/CoreInit.h"
#include "tests/support/MemFolders.h"
#include "tests/support/Page.h"
#include "tests/support/U8.h"
#include "tests/support/XmlLint.h"

using namespace RudorovWebElements;
namespace E = RuduzedoWebElements;

namespace {

// Assertions here only need a fragment to appear somewhere in the written page, so a plain
// substring search is enough.
bool Has(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// ---- Host doubles ----

using FakeFiles = MemFolders;

// The listener hands out no streams, so a server built on it has no clients and tests exercise
// only its registry and menus.
struct NoListener : VexohostNet::Listener {
  VexohostNet::StreamPtr Accept() override { return nullptr; }
  void Close() override {}
};
struct FakeNet : VexohostNet::Factory {
  // Setting res to 0 and returning a listener lets RudorovWebServer::New succeed.
  VexohostNet::ListenerPtr ListenerNew(std::u16string_view, int, int& res) override {
    res = 0;
    return std::make_shared<NoListener>();
  }
  // Outgoing streams always fail: nonzero res and no stream.
  VexohostNet::StreamPtr StreamNew(std::u16string_view, int, int& res) override {
    res = 1;
    return nullptr;
  }
};

// Info copies back whatever the constructor was given, so each test chooses menu, name, submenu,
// description and option bits per servlet; Do does nothing because no request is ever served.
struct Named : RuduzedoWebUtil::Servlet {
  RuduzedoWebUtil::ServletInfo given;
  Named(std::u16string_view q, std::u16string_view menu, std::u16string_view name,
        RuduzedoSets::SET opts = 0) {
    QualidentSet(q);
    given.menu = menu;
    given.name = name;
    given.opts = opts;
  }
  void Do(const RuduzedoWebUtil::ServletMsgPtr&) override {}
  void Info(std::u16string_view, RuduzedoWebUtil::ServletInfo& info) override { info = given; }
};

class RudorovWebElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Core comes up before the element modules that use it; the fake files are installed last,
    // after initialisation.
    InitCore();
    E::Init();
    Init();
    VexohostFiles::Set(files);
  }
  void TearDown() override {
    VexohostFiles::Set(nullptr);
    VexohostNet::Set(nullptr);
  }
  RudorovWebServer::ServerPtr Server() {
    // The net factory must be set before New, because the server takes its listener from it.
    VexohostNet::Set(std::make_shared<FakeNet>());
    return RudorovWebServer::New(u"", 8080);
  }
  std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
};

}  // namespace

// ---- Head and tail ----

TEST_F(RudorovWebElementsTest, HeadTitleFromHeadingAndClear) {
  HeadPtr h = HeadNew();
  TailPtr t = TailNew();
  h->form->action.Set(u"/x");
  h->heading->string.Set(u"Kosten");
  h->status->string.Set(u"Fehler");
  h->status->class_.Add(u"error");
  // This stylesheet is added only for this write; the Clear checks below expect it to be gone.
  h->doc->head.link.tmpCss[0].href.Set(u"/docs/tmp.css");
  // Session 12 appears in the menu link, as the expected href shows.
  Page page(12, u"en");
  h->Write(page.p, u"h");
  t->Write(page.p, u"t");
  std::string s = page.Str();
  EXPECT_TRUE(Has(s, "<title>Kosten</title>"));
  EXPECT_TRUE(Has(s, "/docs/default.css"));
  EXPECT_TRUE(Has(s, "/docs/favicon.ico"));
  EXPECT_TRUE(Has(s, "<a href=\"/menu?session=12\">Menu</a>"));
  EXPECT_TRUE(Has(s, "<div id=\"form-div\">"));
  EXPECT_TRUE(Has(s, "class=\"status error\""));
  EXPECT_TRUE(Has(s, "/docs/tmp.css"));
  std::string log;
  // XmlLint returns 0 for well-formed output and fills log with its messages, which are printed
  // with the page on failure.
  EXPECT_EQ(XmlLint(s, log), 0) << log << s;

  // Clear empties the title, drops classes added to the status but keeps its base class "status",
  // and forgets the temporary stylesheet.
  h->Clear();
  EXPECT_TRUE(h->doc->head.title.IsVoid());
  EXPECT_FALSE(h->status->class_.In(u"error"));
  EXPECT_TRUE(h->status->class_.In(u"status"));
  Page again(12, u"en");
  h->Write(again.p, u"h");
  s = again.Str();
  EXPECT_FALSE(Has(s, "tmp.css"));
  EXPECT_FALSE(Has(s, "Kosten"));
}

TEST_F(RudorovWebElementsTest, HeadRegionsInOrderWithTheirIds) {
  HeadPtr h = HeadNew();
  h->form->action.Set(u"/x");
  // With no navigation bar the regions are the only output before the form, so their order can be
  // read from positions alone.
  h->nav = nullptr;
  auto region = [](std::u16string_view text) {
    auto g = E::GenericNew();
    g->tag = u"p";
    g->string.Set(text);
    g->id.Set(u"r");
    return g;
  };
  h->preMenu = region(u"pre-menu");
  h->postStatus = region(u"post-status");
  h->info->string.Set(u"Info");
  Page page(0, u"en");
  h->Write(page.p, u"h");
  const std::string s = page.Str();
  // A missing fragment yields npos, the largest size_t, which would fail the EXPECT_LT it is the
  // left side of; post is last and never on that side, so it is checked against npos on its own.
  const std::size_t menu = s.find("pre-menu"), form = s.find("<form"), info = s.find("Info</h2>"),
                    post = s.find("post-status");
  EXPECT_LT(menu, form);
  EXPECT_LT(form, info);
  EXPECT_LT(info, post);
  EXPECT_NE(post, std::string::npos);
}

// ---- Navigation and menus ----

TEST_F(RudorovWebElementsTest, NavOnMenuAndBelowAServlet) {
  auto srv = Server();
  ASSERT_NE(srv, nullptr);
  srv->ServletRegister(std::make_shared<Named>(u"kosten", u"", u"Kosten"));
  NavPtr nav = NavNew(srv);
  nav->prefix = E::BrNew();
  // On the menu page itself only the prefix is written, not the bar.
  Page onMenu(5, u"en", u"menu");
  nav->Write(onMenu.p, u"n");
  EXPECT_EQ(onMenu.Str(), "<br />\r\n");
  // Below a servlet the bar links back to the main menu and to that servlet's top page.
  Page edit(5, u"en", u"kosten/edit");
  nav->Write(edit.p, u"n");
  EXPECT_EQ(edit.Str(),
            "<br />\r\n<div id =\"nav\">\r\n\t<a href=\"/menu?session=5\">Main-Menu</a>\r\n"
            "\t<a href=\"/kosten?session=5\">Kosten</a>\r\n</div>\r\n");
  // On a servlet's top page there is no link to itself.
  Page top(5, u"en", u"kosten");
  nav->Write(top.p, u"n");
  EXPECT_FALSE(Has(top.Str(), "/kosten?"));
  srv->Close();
}

TEST_F(RudorovWebElementsTest, MenuCreateListsVisibleServletsByPath) {
  auto srv = Server();
  ASSERT_NE(srv, nullptr);
  // A blank menu name ends up under "default", as the Get on the next lines shows.
  srv->ServletRegister(std::make_shared<Named>(u"x", u" ", u"X"));
  srv->ServletRegister(
      std::make_shared<Named>(u"hidden", u"", u"H", 1u << RuduzedoWebUtil::oMenuHide));
  auto withSub = std::make_shared<Named>(u"y", u"Tools", u"Y");
  withSub->given.submenu = u"More";
  withSub->given.description = u"why";
  srv->ServletRegister(withSub);
  // Paths already there are reused; the later servlet's link wins.
  auto sibling = std::make_shared<Named>(u"z", u"Tools ", u"Z");
  sibling->given.submenu = u" More";
  srv->ServletRegister(sibling);
  srv->ServletRegister(std::make_shared<Named>(u"x2", u"", u" X"));
  auto m = std::make_shared<RudorovWebServer::ServletMsg>();
  m->server = srv;
  m->rq = std::make_shared<RuduzedoWebHttp::Request>();
  m->rq->Clear();
  RuduzedoWebElements3::MenuDataPtr md = MenuCreate(m, true);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(U8(md->Get({u"default", u"X"})->uri.Str()), "/x2");
  // "X" and " X" land on one path, so default holds a single entry whose link is /x2.
  EXPECT_EQ(md->Get({u"default"})->sub->Count(), 1);
  auto y = md->Get({u"Tools", u"More", u"Y"});
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(U8(y->uri.Str()), "/y");
  EXPECT_EQ(U8(y->title.Str()), "why");
  // "Tools " and " More" reach the same path as "Tools" and "More", so z is chained after y
  // through Next rather than getting its own entry.
  ASSERT_NE(y->Next(), nullptr);
  EXPECT_EQ(U8(y->Next()->uri.Str()), "/z");
  EXPECT_EQ(md->Get({u"Tools"})->sub->Count(), 1);
  EXPECT_EQ(md->Get({u"default", u"H"}), nullptr);
  // Two top-level entries: default and Tools; the hidden servlet adds none.
  EXPECT_EQ(md->Count(), 2);
  srv->Close();
}

// ---- File include ----

TEST_F(RudorovWebElementsTest, IncFileTakesFirstNonEmptyFileAndClosesIt) {
  files->PutFile(u"empty.html", "");
  auto f = files->PutFile(u"b.html", "<p>s=<!--#session--></p>");
  // Path alternatives are tried in index order: [0] is missing, [1] is empty and is passed over,
  // and [2] is used.
  IncFilePtr inc = IncFileNew(u"missing.html");
  inc->path[1].Set(u"empty.html");
  inc->path[2].Set(u"b.html");
  Page page(4, u"en");
  inc->Write(page.p, u"i");
  // The session directive in the file is replaced by the page's session number, 4.
  EXPECT_EQ(page.Str(), "<p>s=4</p>\r\n");
  // The file that was read is closed exactly once after writing.
  EXPECT_EQ(f->closed, 1);
  // When no alternative yields content, nothing is written.
  IncFilePtr none = IncFileNew(u"missing.html");
  Page empty(0, u"en");
  none->Write(empty.p, u"i");
  EXPECT_EQ(empty.Str(), "");
}

// ---- Reflective container ----

namespace {

// Address is no Container, yet the member visitor reaches its elements through ListElems and
// prefixes their names with the member name, giving "addr-street" and "addr-town".
struct Address {
  E::InputPtr street, town;
  void ListElems(ElemMembers& m) {
    m(u"street", street);
    m(u"town", town);
  }
};

class Form : public Container {
 public:
  E::InputPtr name;
  Address addr;
  // Array elements are named with their index: "n-0" and "n-1".
  std::array<E::IntegerPtr, 2> n;
  ElementPtr free;  // abstract type: never allocated
  RuduzedoWebContainers::IncStringPtr inc;

  void ListElems(ElemMembers& m) override {
    m(u"name", name);
    m(u"addr", addr);
    m(u"n", n);
    m(u"free", free);
    m(u"inc", inc);
  }
};

}  // namespace

TEST_F(RudorovWebElementsTest, ReflectiveContainerNamesAndAllocates) {
  auto f = std::make_shared<Form>();
  // Allocate creates every member of a concrete type, leaves the abstract one null and turns on
  // the field cache.
  f->Allocate();
  EXPECT_TRUE(f->cache);
  ASSERT_NE(f->name, nullptr);
  ASSERT_NE(f->addr.town, nullptr);
  ASSERT_NE(f->n[1], nullptr);
  EXPECT_EQ(f->free, nullptr);
  std::vector<std::string> names;
  // Fields lists members in ListElems order with nested and array names flattened.
  for (const auto& fe : *f->Fields()) names.push_back(U8(fe.name.Str()));
  EXPECT_EQ(names, (std::vector<std::string>{"name", "addr-street", "addr-town", "n-0", "n-1",
                                             "free", "inc"}));
  EXPECT_EQ(f->Field(u"addr-town"), f->addr.town);

  // Query names carry the prefix passed to QuerySet plus "-", so "c-n-1" reaches n[1]; the text
  // "7" is parsed into val.
  auto q = RuduzedoWebHttp::ParseUrlEncoded(u"c-addr-town=Bonn&c-n-1=7");
  f->QuerySet(q, u"c", u"en");
  EXPECT_EQ(U8(f->addr.town->value.Str()), "Bonn");
  EXPECT_EQ(f->n[1]->val, 7);

  // Without the cache, the array follows replaced members.
  f->cache = false;
  // A member replaced after Allocate is found through Field only because the cache is off.
  f->name = E::InputNew();
  EXPECT_EQ(f->Field(u"name"), f->name);
}
