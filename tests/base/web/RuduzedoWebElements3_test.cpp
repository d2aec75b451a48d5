/*
 * Drives the object table and the menu list of RuduzedoWebElements3 through a test page and checks
 * the markup they write. Rows come from one run-time type built on the first call and shared by
 * every later row. Each table is written into a fresh Page, and small string searches cut out the
 * head navigation row or the first body cell so paging can be read off the output. Paging changes
 * either directly through start or through QuerySet with url-encoded data, and a later Write
 * clamps the start. The menu tests compare MenuList's appending with a plain walk of the chains
 * after many kinds of edits, and a whole page is finally fed to xmllint.
 */
#include "base/web/RuduzedoWebElements3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "tests/support/Page.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"
#include "tests/support/XmlLint.h"

using namespace RuduzedoWebElements3;
namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
namespace O2 = RuduzedoObjects2;

namespace {

// Counts occurrences, overlapping ones included, because each search restarts one character after
// the previous hit rather than after its end.
std::size_t Count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

bool Has(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// A run-time type "Test.Row" with a name, an amount and a count.
O::ComplexPtr RowNew(int id, std::u16string_view name, std::u16string_view amount) {
  // Built on the first call only, so every row shares one prototype; the field order name, betrag,
  // anzahl is the column order the default-column check expects.
  static std::shared_ptr<O2::Dyn> proto;
  if (!proto) {
    auto fields = std::make_shared<std::vector<O::FieldEntry>>();
    fields->emplace_back(u"name", std::make_shared<O::String>());
    fields->emplace_back(u"betrag", std::make_shared<O2::Currency>());
    fields->emplace_back(u"anzahl", std::make_shared<O::Integer>());
    proto = O2::DynConstruct(fields, u"Test.Row", 1);
  }
  // The static casts rely on the field kinds declared in the prototype above; all three values are
  // set from text through StrSet.
  auto o = std::static_pointer_cast<O::Complex>(proto->New());
  o->IdSet(id);
  std::static_pointer_cast<O::Simple>(o->Field(u"name"))->StrSet(name);
  std::static_pointer_cast<O::Simple>(o->Field(u"betrag"))->StrSet(amount);
  // The count field holds the id, so row 201 shows 201 wherever anzahl is the first column.
  std::static_pointer_cast<O::Simple>(o->Field(u"anzahl"))->StrSet(RuduzedoStrings::IntToStr(id));
  return o;
}

// Rows are numbered 1 to rows, all with the same name and amount, and only anzahl then name are
// shown, so a page's first body cell is its first row's number; len is the page length and
// controls switches the navigation rows on.
ObjTablePtr TableOf(int rows, int len, bool controls) {
  ObjTablePtr t = ObjTableNew();
  for (int i = 0; i < rows; ++i) t->arr.push_back(RowNew(i + 1, u"n", u"1.00"));
  t->len = len;
  t->controls = controls;
  t->fields.Set(u"anzahl,name");
  return t;
}

// Writes with the element prefix t, so every navigation field is named t-something.
std::string Write(const ObjTablePtr& t, int session = 0, std::u16string_view languages = u"en") {
  Page page(session, languages);
  t->Write(page.p, u"t");
  return page.Str();
}

// The head navigation row (between <thead> and the heading row).
std::string HeadNav(const std::string& s) {
  // Returns empty when either mark is missing; the heading row is the first line that starts with
  // a tab and <tr><th>.
  const std::size_t a = s.find("<thead>");
  const std::size_t b = s.find("\t<tr><th>");
  return a == std::string::npos || b == std::string::npos ? std::string() : s.substr(a, b - a);
}

// The first data cell of the body: the first column's text.
std::string FirstCell(const std::string& s) {
  // Expects a <tbody with at least one <td after it.
  const std::size_t body = s.find("<tbody");
  const std::size_t td = s.find("<td", body);
  const std::size_t gt = s.find('>', td);
  return s.substr(gt + 1, s.find("</td>", gt) - gt - 1);
}

}  // namespace

// ---- Paging ----

TEST(RuduzedoWebElements3ObjTable, TwoHundredFiftyRows) {
  // With 250 rows and pages of 100 the starts are 0, 100 and 200; the three writes below visit
  // each one and check which of the first (bf), previous (bp), next (bn) and last (bl) buttons
  // appear.
  ObjTablePtr t = TableOf(250, 100, true);
  std::string nav = HeadNav(Write(t));
  EXPECT_TRUE(Has(nav, "name=\"t-bn\" value=\"&gt;\""));
  EXPECT_TRUE(Has(nav, "name=\"t-bl\" value=\"&gt;&gt;\""));
  EXPECT_FALSE(Has(nav, "t-bf"));
  EXPECT_FALSE(Has(nav, "t-i1"));  // 3 x 100 is not less than 250
  EXPECT_TRUE(Has(nav, "<input type=\"hidden\" name=\"t-start\" value=\"0\" />"));
  EXPECT_TRUE(Has(nav, "<input type=\"hidden\" name=\"t-len\" value=\"100\" />"));

  t->start = 100;
  nav = HeadNav(Write(t));
  EXPECT_TRUE(Has(nav, "t-bf"));
  EXPECT_FALSE(Has(nav, "t-bp"));  // start - length is not above 0
  EXPECT_FALSE(Has(nav, "t-bn"));  // 200 is not below 250 - 100
  EXPECT_TRUE(Has(nav, "t-bl"));

  t->start = 200;
  nav = HeadNav(Write(t));
  EXPECT_TRUE(Has(nav, "t-bf"));
  EXPECT_TRUE(Has(nav, "t-bp"));
  EXPECT_FALSE(Has(nav, "t-bn"));
  EXPECT_FALSE(Has(nav, "t-bl"));  // the last page: nothing further
  // On the last page the first body cell belongs to row 201.
  EXPECT_EQ(FirstCell(Write(t)), "201");
}

TEST(RuduzedoWebElements3ObjTable, ThousandRowsGoToPageAndLast) {
  // 1000 rows make ten pages, enough for the go-to field t-i1 in the head and its twin t-i2 in the
  // foot, so two nav rows are written.
  ObjTablePtr t = TableOf(1000, 100, true);
  std::string s = Write(t);
  EXPECT_TRUE(Has(s, "name=\"t-i1\" maxlength=\"9\" size=\"9\" value=\"1\""));
  EXPECT_TRUE(Has(s, "name=\"t-i2\""));  // the foot's own field
  EXPECT_EQ(Count(s, "class=\"nav\""), 2u);

  // Going to page 5 sets start to (5 - 1) * 100 = 400; the written page then shows rows 401 to 500
  // and echoes 5 in the go-to field.
  t->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(u"t-start=0&t-len=100&t-i1=5&t-bg1=Go"), u"t",
              u"en");
  EXPECT_EQ(t->start, 400);
  s = Write(t);
  EXPECT_EQ(FirstCell(s), "401");
  EXPECT_EQ(Count(s, "\t<tr>\r\n"), 100u);
  EXPECT_TRUE(Has(s, "name=\"t-i1\" maxlength=\"9\" size=\"9\" value=\"5\""));

  // The last button parks start at the largest int32; the next Write clamps it to 900, the start
  // of the final page of 100, and stores that back into start.
  t->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(u"t-start=400&t-len=100&t-bl=x"), u"t", u"en");
  EXPECT_EQ(t->start, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(FirstCell(Write(t)), "901");
  EXPECT_EQ(t->start, 900);

  // Previous steps one length back from the posted start, and first resets it to 0.
  t->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(u"t-start=900&t-len=100&t-bp=x"), u"t", u"en");
  EXPECT_EQ(t->start, 800);
  t->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(u"t-start=800&t-len=100&t-bf=x"), u"t", u"en");
  EXPECT_EQ(t->start, 0);
}

TEST(RuduzedoWebElements3ObjTable, UserPagingNumbersNeverBreakTheTable) {
  ObjTablePtr t = TableOf(1000, 100, true);
  t->start = 300;
  // Invalid numbers count as -1: the previous state stays.
  t->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(u"t-start=abc&t-len=-5"), u"t", u"en");
  EXPECT_EQ(t->start, 300);
  EXPECT_EQ(t->len, 100);
  // Huge page numbers and lengths are clamped on writing.
  t->QuerySet(
      RuduzedoWebHttp::ParseUrlEncoded(u"t-start=0&t-len=2147483647&t-i1=999999999&t-bg1=Go"), u"t",
      u"en");
  // Page 999999999 with a length of 2147483647 lies far past the end, yet the written table still
  // begins at row 1.
  EXPECT_EQ(FirstCell(Write(t)), "1");
  t->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(u"t-start=0&t-len=100&t-i1=-7&t-bg1=Go"), u"t",
              u"en");
  // A negative page number also leaves the table on its first row.
  EXPECT_EQ(FirstCell(Write(t)), "1");
  // A null query breaks the contract and traps with code 20.
  EXPECT_EQ(TrapCode([&] { t->QuerySet(nullptr, u"t", u"en"); }), 20);
}

TEST(RuduzedoWebElements3ObjTable, TruncationCaptionWithoutControls) {
  Init();
  // Without controls or a length only 100 of the 150 rows are written, and the caption says so.
  ObjTablePtr t = TableOf(150, 0, false);
  std::string s = Write(t);
  EXPECT_EQ(Count(s, "\t<tr>\r\n"), 100u);
  EXPECT_TRUE(Has(s, "<caption>table truncated after 100 rows</caption>"));
  EXPECT_FALSE(Has(s, "class=\"nav\""));
  // A caption of its own is joined to the truncation note by a comma, in the page's language.
  t->caption.string.Set(u"Liste");
  s = Write(t, 0, u"de");
  EXPECT_TRUE(Has(s, "<caption>Liste, Tabelle nach 100 Zeilen abgeschnitten</caption>"));
  // The note belongs to one page: it never accumulates in the caption.
  s = Write(t, 0, u"de");
  EXPECT_EQ(Count(s, "abgeschnitten"), 1u);
  EXPECT_EQ(U8(t->caption.string.Str()), "Liste");
}

TEST(RuduzedoWebElements3ObjTable, RowClassCycle) {
  ObjTablePtr t = TableOf(3, 0, false);
  // trMod 2 gives the body the class mod2 and the rows mod0, mod1, mod0; each search starts after
  // the previous hit, so the order is checked, not just presence.
  t->trMod = 2;
  std::string s = Write(t);
  EXPECT_TRUE(Has(s, "<tbody class=\"mod2\">"));
  const std::size_t a = s.find("<tr class=\"mod0\">");
  const std::size_t b = s.find("<tr class=\"mod1\">", a);
  const std::size_t c = s.find("<tr class=\"mod0\">", b);
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  EXPECT_NE(c, std::string::npos);
}

TEST(RuduzedoWebElements3ObjTable, CellsEscapedLinkedAndFormatted) {
  ObjTablePtr t = ObjTableNew();
  // Row 7's name holds all four characters HTML escapes, row 9 has empty texts, and null holes sit
  // between and after the rows.
  t->arr.push_back(RowNew(7, u"Müller & Sohn <GmbH> \"x\"", u"1234.5"));
  t->arr.push_back(nullptr);
  t->arr.push_back(RowNew(9, u"", u""));
  t->arr.push_back(nullptr);
  // Field names are trimmed around the comma, labels give the heading texts, and link turns each
  // name into a link to link/id with the session appended.
  t->fields.Set(u"name, betrag");
  t->labels.Set(u"Name,Betrag");
  t->link = u"app/personal/edit";
  std::string s = Write(t, 17, u"de");
  EXPECT_TRUE(Has(s, "<th>Name</th><th>Betrag</th>"));
  EXPECT_TRUE(Has(s,
                  "<a href=\"/app/personal/edit/7?session=17\">Müller &amp; Sohn &lt;GmbH&gt; "
                  "&quot;x&quot;</a>"));
  // An empty name is written as the escaped text <empty>, so the link still has content.
  EXPECT_TRUE(Has(s, "<a href=\"/app/personal/edit/9?session=17\">&lt;empty&gt;</a>"));
  // In German the amount 1234.5 is written right-aligned and grouped as 1.234,50.
  EXPECT_TRUE(Has(s, "<td style=\"text-align:right\">1.234,50</td>"));
  EXPECT_EQ(Count(s, "\t<tr>\r\n"), 2u);  // holes are skipped
}

TEST(RuduzedoWebElements3ObjTable, DefaultColumnsAndEmptyArray) {
  ObjTablePtr t = ObjTableNew();
  // With no rows, only the prefix element is written.
  t->prefix = E::BrNew();
  std::string s = Write(t);
  EXPECT_EQ(s, "<br />\r\n");  // prefix only
  t->arr.push_back(RowNew(3, u"a", u"2"));
  s = Write(t);
  // The identifier first, then the captions of the object's fields in order.
  EXPECT_TRUE(Has(s, "<th>id</th><th>Name</th><th>Betrag</th><th>Anzahl</th>")) << s;
  // The id 3 is written right-aligned.
  EXPECT_TRUE(Has(s, "<td style=\"text-align:right\">3</td>"));
}

namespace {

// Adds a class to row 0 and a title to every row, and colours the name cells; every other output
// of CellPrep is left untouched.
struct Striped : ObjTabStrategy {
  void RowPrep(ObjTable&, int row, std::u16string& cls, std::u16string& attr) override {
    if (row == 0) cls = u"first";
    attr = u"title=\"r\"";
  }
  void CellPrep(ObjTable&, int, std::u16string_view field, std::u16string_view,
                std::u16string& style, std::u16string&) override {
    if (field == u"name") style = u"color:red";
  }
};

}  // namespace

TEST(RuduzedoWebElements3ObjTable, StrategyStylesRowsAndCells) {
  ObjTablePtr t = TableOf(2, 0, false);
  t->trMod = 2;
  t->strategy = std::make_shared<Striped>();
  std::string s = Write(t);
  // The strategy's class follows the trMod class within the same attribute.
  EXPECT_TRUE(Has(s, "<tr class=\"mod0 first\" title=\"r\">"));
  EXPECT_TRUE(Has(s, "<tr class=\"mod1\" title=\"r\">"));
  EXPECT_TRUE(Has(s, "<td style=\"color:red\">n</td>"));
}

// ---- Menus ----

TEST(RuduzedoWebElements3Menu, LinksCarryTheSession) {
  // A level-1 entry nests under the preceding level-0 entry, and an entry with an empty uri is
  // written as a span heading.
  MenuListPtr m = MenuListNew();
  m->Add(0, u"Main", u"/menu");
  m->Add(0, u"Group", u"");
  m->Add(1, u"Sub", u"/app/x");
  Page page(17, u"en");
  m->Write(page.p, u"m");
  const std::string s = page.Str();
  EXPECT_TRUE(Has(s, "<li class=\"level0\"><a href=\"/menu?session=17\">Main</a></li>"));
  EXPECT_TRUE(Has(s,
                  "<li class=\"level0\"><span>Group</span><ul>\r\n"
                  "\t\t<li class=\"level1\"><a href=\"/app/x?session=17\">Sub</a></li>\r\n"
                  "\t</ul></li>"));
  // Session 0 still gets ?session=0 appended.
  Page none(0, u"en");
  m->Write(none.p, u"m");
  EXPECT_TRUE(Has(none.Str(), "/menu?session=0"));
}

TEST(RuduzedoWebElements3Menu, StripFlattensFewLinkedEntries) {
  // Two unlinked headings with three linked children each: Strip lifts the six children into one
  // level and drops the headings, so A0 comes first.
  MenuList six;
  for (const char16_t* h : {u"A", u"B"}) {
    six.Add(0, h, u"");
    for (int i = 0; i < 3; ++i) six.Add(1, std::u16string(h) + RuduzedoStrings::IntToStr(i), u"/x");
  }
  six.Strip();
  EXPECT_EQ(six.md->Count(), 6);
  EXPECT_EQ(six.md->Levels(), 1);
  EXPECT_EQ(U8(six.md->name.Str()), "A0");

  // Eight linked entries under four headings keep two levels after Strip, with four top entries.
  MenuList eight;
  for (const char16_t* h : {u"A", u"B", u"C", u"D"}) {
    eight.Add(0, h, u"");
    for (int i = 0; i < 2; ++i)
      eight.Add(1, std::u16string(h) + RuduzedoStrings::IntToStr(i), u"/x");
  }
  eight.Strip();
  EXPECT_EQ(eight.md->Count(), 4);
  EXPECT_EQ(eight.md->Levels(), 2);

  // A linked entry on the level keeps it.
  MenuList linked;
  linked.Add(0, u"Home", u"/");
  linked.Add(0, u"A", u"");
  linked.Add(1, u"A1", u"/a");
  linked.Strip();
  // Home and A stay as two top entries.
  EXPECT_EQ(linked.md->Count(), 2);
}

TEST(RuduzedoWebElements3Menu, SetGetSortAndLinks) {
  MenuList m;
  // Set creates any missing entries along the path, and Get returns null for an unknown path.
  m.Set({u"System", u"Logout"}, u"/logout");
  m.Set({u"default", u"X"}, u"/x");
  m.Set({u"default", u"B"}, u"/b");
  EXPECT_EQ(U8(m.Get({u"default", u"X"})->uri.Str()), "/x");
  EXPECT_EQ(m.Get({u"default", u"Y"}), nullptr);
  EXPECT_TRUE(m.LinkAvailable());
  // After Sort, System leads the top level and B precedes X below default; Current(1) yields X,
  // the last entry on level 1.
  m.Sort();
  EXPECT_EQ(U8(m.md->name.Str()), "System");
  EXPECT_EQ(U8(m.Get({u"default"})->sub->name.Str()), "B");
  EXPECT_EQ(U8(m.Current(1)->name.Str()), "X");
  // A negative level traps with 20, an empty name with 21.
  EXPECT_EQ(TrapCode([&] { m.Add(-1, u"x", u""); }), 20);
  EXPECT_EQ(TrapCode([&] { m.Add(0, u"", u""); }), 21);
}

namespace {

// Renders a chain and its submenus as name(uri), with sub chains in brackets, so two structures
// can be compared as text.
std::string Dump(const MenuDataPtr& first) {
  std::string s;
  for (MenuDataPtr e = first; e; e = e->Next()) {
    s += U8(e->name.Str()) + "(" + U8(e->uri.Str()) + ")";
    if (e->sub) s += "[" + Dump(e->sub) + "]";
    s += " ";
  }
  return s;
}

// Headings without links, so that `Strip` has something to flatten.
std::u16string_view UriAt(int level) { return level == 0 ? u"" : u"/x"; }

// Appends as the menu did before `MenuBase` remembered the ends of its levels.
void AddByWalking(MenuDataPtr& md, int level, std::u16string_view name) {
  if (md) {
    md->Add(level, name, UriAt(level));
  } else {
    md = MenuDataNew(name, UriAt(level));
  }
}

}  // namespace

// The menu remembers where it appended last; every way the chains can change between
// two additions must still put the next entry where walking the chains would.
TEST(RuduzedoWebElements3Menu, AddAppendsAtTheRealEndWhateverChangedTheChains) {
  using Edit = std::function<void(MenuDataPtr&)>;
  // Keeps removed entries alive for the edit that removes an entry still referenced elsewhere.
  std::vector<MenuDataPtr> held;
  const std::vector<std::pair<const char*, Edit>> edits{
      {"nothing", [](MenuDataPtr&) {}},
      {"sorted", [](MenuDataPtr& md) { md = md->Sort(); }},
      {"stripped", [](MenuDataPtr& md) { md = md->Strip(); }},
      {"last top entry removed",
       [](MenuDataPtr& md) {
         // Remove returns the new head of the chain, which is cast back and stored.
         md = std::static_pointer_cast<MenuData>(md->Remove(*md->Current(0)));
       }},
      {"top entry before the last removed",
       [](MenuDataPtr& md) { md = std::static_pointer_cast<MenuData>(md->Remove(*md->Next())); }},
      {"last top entry removed, still held elsewhere",
       [&held](MenuDataPtr& md) {
         held.push_back(md->Current(0));
         md = std::static_pointer_cast<MenuData>(md->Remove(*held.back()));
       }},
      {"last sub entry removed",
       [](MenuDataPtr& md) {
         MenuDataPtr p = md->Current(0);
         p->sub = std::static_pointer_cast<MenuData>(p->sub->Remove(*md->Current(1)));
       }},
      {"all sub entries removed", [](MenuDataPtr& md) { md->Current(0)->sub = nullptr; }},
      {"submenu replaced", [](MenuDataPtr& md) { md->Current(0)->sub = MenuDataNew(u"S", u"/s"); }},
      {"added by path",
       [](MenuDataPtr& md) {
         md->Set({u"Z", u"Y"}, u"/z");
       }},
      {"appended directly", [](MenuDataPtr& md) { md->AddTail(MenuDataNew(u"T", u"/t")); }},
      {"cut after the first entry", [](MenuDataPtr& md) { md->ClearAll(); }},
      {"replaced", [](MenuDataPtr& md) { md = MenuDataNew(u"N", u""); }},
      {"emptied", [](MenuDataPtr& md) { md = nullptr; }},
  };
  // A builds three levels and B ends on level 1, so the additions that follow continue B's sub
  // chain, descend a level and open new top entries.
  const std::vector<std::pair<int, const char16_t*>> before{
      {0, u"A"}, {1, u"A1"}, {1, u"A2"}, {2, u"A2x"}, {0, u"B"}, {1, u"B1"}, {1, u"B2"}};
  const std::vector<std::pair<int, const char16_t*>> after{
      {1, u"B3"}, {2, u"B3x"}, {0, u"C"}, {1, u"C1"}, {2, u"C1x"}, {1, u"C2"}, {0, u"D"}};
  // Each edit runs on a fresh menu and a fresh walked chain and is applied identically to both.
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    MenuList menu;
    MenuDataPtr walked;
    for (const auto& [level, name] : before) {
      menu.Add(level, name, UriAt(level));
      AddByWalking(walked, level, name);
    }
    edit(menu.md);
    edit(walked);
    // ASSERT ends this edit's case when the edit alone already made the two structures differ.
    ASSERT_EQ(Dump(menu.md), Dump(walked));
    for (const auto& [level, name] : after) {
      // After emptying there is no level 0 to add below, so sub entries are skipped until a top
      // entry arrives.
      if (!menu.md && level > 0) continue;
      menu.Add(level, name, UriAt(level));
      AddByWalking(walked, level, name);
      if (Dump(menu.md) != Dump(walked)) {
        ADD_FAILURE() << "after " << U8(name) << ": " << Dump(menu.md)
                      << "\n   walked: " << Dump(walked);
        // Stops at the first mismatch, so each case reports at most one failure.
        break;
      }
    }
  }
}

TEST(RuduzedoWebElements3Menu, AddBelowAMissingLevelTraps) {
  MenuList m;
  // Level 1 on an empty menu traps with 20 and level 2 below a lone level-0 entry traps with 22;
  // neither leaves an entry behind.
  EXPECT_EQ(TrapCode([&] { m.Add(1, u"x", u""); }), 20);
  m.Add(0, u"A", u"");
  EXPECT_EQ(TrapCode([&] { m.Add(2, u"x", u""); }), 22);
  EXPECT_EQ(Dump(m.md), "A() ");
}

// ---- A page with these elements validates ----

TEST(RuduzedoWebElements3Page, ValidatesAsXhtml11) {
  // Skipped where xmllint is not on the path.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  Page page(5, u"en");
  auto doc = E::DocBeginNew();
  doc->Write(page.p, u"h-doc");
  auto form = E::FormBeginNew();
  form->action.Set(u"/t");
  form->Write(page.p, u"form");
  MenuListPtr m = MenuListNew();
  // The label text already holds an entity.
  m->Add(0, u"A &amp; B", u"");
  m->Add(1, u"Sub", u"/a");
  m->Write(page.p, u"m");
  ObjTablePtr t = TableOf(400, 100, true);
  // Row 3 gets a name that needs escaping, inside a linked, striped and paged table.
  t->arr[2] = RowNew(3, u"Müller & Sohn <GmbH>", u"1");
  t->trMod = 2;
  t->link = u"app/x";
  t->Write(page.p, u"c-t");
  // A truncated table without controls adds a caption to the page.
  ObjTablePtr plain = TableOf(150, 0, false);
  plain->Write(page.p, u"c-u");
  E::FormEndNew()->Write(page.p, u"f");
  E::DocEndNew()->Write(page.p, u"d");
  std::string log;
  // Exit status 0 means the page validated; on failure the log and the start of the page are
  // printed.
  EXPECT_EQ(XmlLint(page.Str(), log), 0) << log << page.Str().substr(0, 3000);
}
