// Many calculations: the list shows them a hundred a page with links between the pages
// and finds them by name; the comparison's choice is narrowed and paged the same way,
// keeping what was chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Fields;
using apptest::Reply;

// With a hundred to a page, 250 calculations make three pages: 1–100, 101–200 and 201–250.
constexpr int kalkulationen = 250;
// Every list page must show this sentence exactly once, whichever page it is.
const std::string sofort =
    "Jede Änderung wird sofort gespeichert; ein eigenes Speichern ist nicht nötig.";

// "Praxis 001" to "Praxis 250", so that name order is id order; a few carry "Müller" in
// either case.
std::string NameOf(int id) {
  // Sixteen bytes hold "Praxis " plus the three-digit id and the terminator. Ids up to 250 are
  // padded to three digits, so sorting by name gives the same order as sorting by id.
  char n[16];
  std::snprintf(n, sizeof n, "Praxis %03d", id);
  std::string name = n;
  // Id 7 gets the upper-case form, and the multiples of 60 (60, 120, 180 and 240) get the
  // mixed-case form. A case-blind search for "müller" therefore finds exactly five names.
  if (id == 7) name += " MÜLLER";
  if (id % 60 == 0) name += " Müller";
  return name;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> ids;
  for (int i = from; i <= to; ++i) ids.push_back(i);
  return ids;
}

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  // The next search starts one past the last hit, so overlapping occurrences are counted too.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The ids the comparison offers as scenarios, in page order.
std::vector<int> Offered(const std::string& page) {
  std::vector<int> ids;
  // Matches each scenario checkbox, checked or not, and captures its value. The result keeps the
  // order in which the page lists them.
  static const std::regex re(
      "name=\"c-szenarien\" id=\"c-szenarien-[0-9]+\"(?: checked=\"checked\")? "
      "value=\"([0-9]+)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
    ids.push_back(std::stoi((*it)[1].str()));
  }
  return ids;
}

// The href of the link with `rel` ("next", "prev"), unescaped; "" when there is none.
std::string Link(const std::string& page, const std::string& rel) {
  std::smatch m;
  const std::regex re("<a href=\"([^\"]*)\" rel=\"" + rel + "\">");
  // Inside the page the href has its "&" written as "&amp;". Unescaping it gives a path that can
  // be requested again as it stands.
  return std::regex_search(page, m, re) ? apptest::Unescaped(m[1].str()) : std::string();
}

class AppKalkulationSeiten : public apptest::Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // The data file is written before Start, so the program reads all 250 calculations when it
    // starts. It has one header line and then one tab-separated line per id, each ended by CRLF,
    // which makes 251 lines.
    std::ofstream data(dir / "Kalkulationen.txt", std::ios::binary);
    data << "AppTypes.Kalkulation.0\tname\r\n";
    for (int id = 1; id <= kalkulationen; ++id) data << id << "\t" << NameOf(id) << "\r\n";
    data.close();
    port = Start();
    ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  }

  void Valid(const Reply& r, const std::string& what) {
    EXPECT_EQ(apptest::XhtmlProblems(r.body, dir), "") << what << "\n" << r.body;
  }

  // The list's search through its form: the upload form's "Suchen" button.
  Reply Suche(Browser& b, const std::string& text) {
    // The file name and content are empty, so pressing "Suchen" sends the search without any file.
    return b.Upload("/app/kalkulation/upload", "c-file", "", "",
                    {{"c-suche", text}, {"c-suchen", "Suchen"}});
  }

  // The comparison's form as posted from its page, with these fields.
  Reply Vergleich(Browser& b, Fields fields) {
    // The page's form always posts c-umsatz and c-typ, so they are put in front of the test's own
    // fields.
    fields.insert(fields.begin(), {{"c-umsatz", "0"}, {"c-typ", "0"}});
    return b.Post("/app/vergleich/q", fields);
  }

  int port = 0;
};

TEST_F(AppKalkulationSeiten, TheListPagesThroughEveryCalculationOnceByItsLinks) {
  Browser b(port);
  Reply page = b.Get("/app/kalkulation");
  std::vector<int> seen;
  const std::vector<std::string> pages = {"Seite 1 von 3", "Seite 2 von 3", "Seite 3 von 3"};
  for (std::size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE(pages[n]);
    ASSERT_EQ(page.status, 200);
    Valid(page, pages[n]);
    const std::vector<int> ids = apptest::LinkIds(page.body, "/app/kalkulation/select");
    // The first id on page n is 100·n+1. On the last page (n = 2) that is 201, and the range ends
    // at min(300, 250) = 250.
    const int first = 100 * static_cast<int>(n) + 1;
    EXPECT_EQ(ids, Range(first, std::min(first + 99, kalkulationen)));
    seen.insert(seen.end(), ids.begin(), ids.end());
    // The page label must appear exactly twice, once above the table and once below it.
    EXPECT_EQ(Count(page.body, pages[n]), 2);  // above and below the table
    EXPECT_EQ(Count(page.body, sofort), 1);
    EXPECT_FALSE(page.Has("abgeschnitten"));
    EXPECT_TRUE(page.Has("/app/beispiel/Einzelpraxis2?session="));
    EXPECT_TRUE(page.Has("name=\"c-file\""));
    // Only the first page lacks a "prev" link, and only the last page lacks a "next" link.
    EXPECT_EQ(Link(page.body, "prev").empty(), n == 0);
    const std::string next = Link(page.body, "next");
    EXPECT_EQ(next.empty(), n + 1 == pages.size());
    // The loop stops on the last page so that `page` still holds that page for the back-link check
    // below.
    if (next.empty()) break;
    // The next link itself must carry the session, not only the one Browser::Get appends.
    EXPECT_NE(next.find("session=" + std::to_string(b.session)), std::string::npos) << next;
    page = b.Get(next);
  }
  // Joining all the pages' ids in order must give exactly 1 to 250, with no id skipped or shown
  // twice.
  EXPECT_EQ(seen, Range(1, kalkulationen));
  // Back from the last page.
  EXPECT_EQ(apptest::LinkIds(b.Get(Link(page.body, "prev")).body, "/app/kalkulation/select"),
            Range(101, 200));
}

TEST_F(AppKalkulationSeiten, PageNumbersOutOfRangeOrJunkShowTheNearestPage) {
  Browser b(port);
  b.Get("/app/kalkulation");
  struct Case {
    std::string seite;
    int first;
  };
  // Page numbers that are too small or cannot be read give page 1, so "2.5" is not taken as page
  // 2. Numbers that are too large give the last page. This holds even for a 32-digit or 5000-digit
  // number, which no int can hold.
  const Case cases[] = {
      {"2", 101},
      {"0", 1},
      {"-3", 1},
      {"abc", 1},
      {"2.5", 1},
      {"%00", 1},
      {"4", 201},
      {"99999999999999999999999999999999", 201},
      {std::string(5000, '9'), 201},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 characters so the 5000-digit case stays readable.
    SCOPED_TRACE(c.seite.substr(0, 40));
    Reply r = b.Get("/app/kalkulation?seite=" + c.seite);
    ASSERT_EQ(r.status, 200);
    const std::vector<int> ids = apptest::LinkIds(r.body, "/app/kalkulation/select");
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), c.first);
  }
  Valid(b.Get("/app/kalkulation?seite=999"), "the last page for a page beyond it");
}

TEST_F(AppKalkulationSeiten, TheSearchFindsNamesContainingTheTextInAnyCase) {
  Browser b(port);
  b.Get("/app/kalkulation");
  struct Case {
    std::string text;
    std::vector<int> ids;
    std::string said;
  };
  // "  axis 24" with its two leading spaces matches Praxis 240 to 249. No name has two spaces
  // before "axis", so the leading blanks must be dropped before the names are compared.
  const Case cases[] = {
      {"Praxis 123", {123}, "1 Treffer"},
      {"müller", {7, 60, 120, 180, 240}, "5 Treffer"},
      {"MÜLLER", {7, 60, 120, 180, 240}, "5 Treffer"},
      {"  axis 24", Range(240, 249), "10 Treffer"},
      {"Schmidt", {}, "Keine Kalkulation gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every case is sent both through the form's button and as a query, and both must give the
    // same ids and message.
    for (const Reply& r :
         {Suche(b, c.text), b.Get("/app/kalkulation?suche=" + apptest::UrlEncode(c.text))}) {
      ASSERT_EQ(r.status, 200);
      EXPECT_EQ(apptest::LinkIds(r.body, "/app/kalkulation/select"), c.ids);
      EXPECT_TRUE(r.Has("<p class=\"treffer\">" + c.said + "</p>")) << r.body;
      // A search with these few hits is shown without a page label.
      EXPECT_FALSE(r.Has("Seite 1 von"));
      Valid(r, c.text);
    }
  }
  // Nothing is stored by searching.
  EXPECT_EQ(Count(Data(), "\r\n"), kalkulationen + 1);
}

TEST_F(AppKalkulationSeiten, ASearchOverSeveralPagesKeepsItsTextInThePageLinks) {
  Browser b(port);
  b.Get("/app/kalkulation");
  // "a" is in every name; the search goes on to the next page.
  Reply first = Suche(b, "A");
  EXPECT_TRUE(first.Has("250 Treffer"));
  EXPECT_TRUE(first.Has("value=\"A\""));
  const std::string next = Link(first.body, "next");
  // The search text must be part of the next link, or page 2 would show the list without the
  // search.
  EXPECT_NE(next.find("suche=A"), std::string::npos) << next;
  Reply second = b.Get(next);
  EXPECT_EQ(apptest::LinkIds(second.body, "/app/kalkulation/select"), Range(101, 200));
  EXPECT_TRUE(second.Has("250 Treffer"));

  // An overlong text is cut, not refused; odd characters are only text.
  for (const Reply& lang : {b.Get("/app/kalkulation?suche=" + std::string(4000, 'x')),
                            Suche(b, std::string(100000, 'x'))}) {
    ASSERT_EQ(lang.status, 200);
    EXPECT_TRUE(lang.Has("value=\"" + std::string(128, 'x') + "\""));
    EXPECT_FALSE(lang.Has(std::string(129, 'x')));
    EXPECT_TRUE(lang.Has("Keine Kalkulation gefunden"));
  }
  // The query decodes to the search text <b>&" on page 2. The page must show it escaped inside the
  // value attribute.
  Reply odd = b.Get("/app/kalkulation?suche=%3Cb%3E%26%22&seite=2");
  EXPECT_TRUE(odd.Has("value=\"&lt;b&gt;&amp;&quot;\"")) << odd.body;
  Valid(odd, "odd search text");
}

TEST_F(AppKalkulationSeiten, TheComparisonsChoiceIsSearchedAndPagedKeepingWhatWasChosen) {
  Browser b(port);
  // Selecting 175 first makes it the comparison's base.
  b.Get("/app/kalkulation/select/175");
  Reply start = b.Get("/app/vergleich");
  // The first page, and the selected calculation as the base.
  std::vector<int> page1 = Range(1, 100);
  // Calculation 175 lies on page 3, yet as the base it is still offered, after the hundred ids of
  // page 1.
  page1.push_back(175);
  EXPECT_EQ(Offered(start.body), page1);
  EXPECT_TRUE(start.Has("selected=\"selected\" value=\"175\""));
  EXPECT_TRUE(start.Has("Seite 1 von 3"));
  Valid(start, "comparison with many calculations");

  const Fields chosen = {{"c-basis", "175"}, {"c-szenarien", "3"}};
  Fields suchen = chosen;
  suchen.insert(suchen.end(), {{"c-seite", "1"}, {"c-suche", "müller"}, {"c-suchen", "Suchen"}});
  Reply found = Vergleich(b, suchen);
  // The five hits are offered together with the chosen scenario 3 and the base 175, all in id
  // order.
  EXPECT_EQ(Offered(found.body), (std::vector<int>{3, 7, 60, 120, 175, 180, 240}));
  EXPECT_TRUE(found.Has("checked=\"checked\" value=\"3\""));
  EXPECT_TRUE(found.Has("selected=\"selected\" value=\"175\""));
  EXPECT_TRUE(found.Has("<p class=\"treffer\">5 Treffer</p>"));
  EXPECT_FALSE(found.Has("Seite 1 von"));
  // A search alone runs no comparison, so the result table is not there yet.
  EXPECT_FALSE(found.Has("<table class=\"auswertung vergleich\""));  // nothing compared yet
  Valid(found, "comparison searched");

  Fields weiter = chosen;
  // "c-weiter" sent from page 1 moves the choice on to page 2.
  weiter.insert(weiter.end(), {{"c-seite", "1"}, {"c-weiter", "x"}});
  Reply second = Vergleich(b, weiter);
  std::vector<int> page2 = Range(101, 200);
  // Scenario 3 stays offered and comes before the page's ids. Base 175 needs no extra entry
  // because it lies inside 101–200.
  page2.insert(page2.begin(), 3);
  EXPECT_EQ(Offered(second.body), page2);
  EXPECT_TRUE(second.Has("Seite 2 von 3"));
  EXPECT_TRUE(second.Has("name=\"c-zurueck\""));
  EXPECT_TRUE(second.Has("checked=\"checked\" value=\"3\""));
  Valid(second, "comparison on page 2");
}

}  // namespace
