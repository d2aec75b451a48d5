// Two sessions on one calculator: what one session deletes, the other finds gone and
// carries on; and every form acts on its own session's selected calculation only,
// whatever ids it carries. PRAXORIA_SELECTION_TRACE=1 in the environment lists the
// steps tried.
#include "app/AppServlet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "tests/app/AppCrawl.h"

namespace {

namespace fs = std::filesystem;
using apptest::Browser;
using apptest::Fields;
using apptest::Reply;

const std::string kalkGone = "Die gewählte Kalkulation wurde inzwischen gelöscht.";
const std::string listHeading = "<h1 class=\"heading\">Kalkulation Auswahl";

// The first value of the form field `name` on a page; 0 when there is none.
int FieldId(const std::string& page, const std::string& name) {
  std::smatch m;
  const std::regex re("name=\"" + name + "\" value=\"([0-9]+)\"");
  return std::regex_search(page, m, re) ? std::stoi(m[1].str()) : 0;
}

// The name of the selected calculation in the page header; "" when none is selected.
std::string Selected(const std::string& page) {
  std::smatch m;
  static const std::regex re(
      "<h1 class=\"heading\">[^<]*<br /><span style=\"font-size:smaller\">([^<]*)</span>");
  return std::regex_search(page, m, re) ? m[1].str() : std::string();
}

std::string Note(const std::string& cls, const std::string& text) {
  return "<div class=\"status " + cls + "\">" + text + "</div>";
}

// One thing a browser does from a page: follow a link or press a form's button.
struct Step {
  std::string key;  // the same for every copy of a calculation: ids are left out
  std::string method = "GET", path, enctype;
  Fields fields;
  std::vector<std::string> files;
};

// The path without its query, an object's id (but 0, a new object) written "#".
std::string Normal(const std::string& path) {
  static const std::regex id("/(edit|select)/[1-9][0-9]*$");
  return std::regex_replace(path.substr(0, path.find('?')), id, "/$1/#");
}

// The steps a page offers within the calculator, keyed without ids.
std::map<std::string, Step> Steps(const std::string& base, const std::string& page) {
  std::map<std::string, Step> steps;
  auto ours = [](const std::string& p) { return p == "/" || p.rfind("/app", 0) == 0; };
  for (const std::string& href : appcrawl::Links(page)) {
    const std::string p = appcrawl::Resolve(base, href);
    if (!ours(p.substr(0, p.find('?')))) continue;
    // Choosing another calculation from the list is ordinary work; the deleted one's
    // entry is tried on its own.
    if (p.rfind("/app/kalkulation/select/", 0) == 0) continue;
    Step s;
    s.path = p.substr(0, p.find('?'));
    s.key = "GET " + Normal(p);
    steps.emplace(s.key, s);
  }
  for (const appcrawl::Form& f : appcrawl::Forms(page)) {
    Step s;
    s.method = f.method == "post" ? "POST" : "GET";
    s.path = appcrawl::Resolve(base, f.action.empty() ? base : f.action);
    s.enctype = f.enctype;
    s.files = f.files;
    for (const auto& field : f.fields) {
      if (field.first != "session") s.fields.push_back(field);
    }
    if (!ours(s.path)) continue;
    const std::string form = "FORM " + s.method + " " + Normal(s.path);
    if (f.submits.empty()) steps.emplace(form, s);
    for (const auto& button : f.submits) {
      Step b = s;
      b.fields.push_back(button);
      b.key = form + " " + button.first;
      steps.emplace(b.key, b);
    }
  }
  return steps;
}

class AppSelection : public apptest::RunningProgram {
 protected:
  // Loads an example into the session; the id of its calculation.
  int Load(Browser& b, const std::string& example) {
    Reply r = b.Example(example);
    EXPECT_TRUE(r.Has(Note("ok", "Beispiel geladen und aktiviert"))) << r.body;
    return FieldId(b.Get("/app/kalkulation/edit").body, "c-id");
  }

  // Selects the calculation `id` in the session and deletes it.
  void DeleteKalk(Browser& b, int id) {
    b.Get("/app/kalkulation/select/" + std::to_string(id));
    Reply r = Delete(b, "/app/kalkulation/edit/q", std::to_string(id));
    ASSERT_TRUE(r.Has(Note("ok", "Kalkulation gelöscht"))) << r.body;
  }

  // Deletes the object `id` through the form at `path`: asked, then confirmed.
  static Reply Delete(Browser& b, const std::string& path, const std::string& id) {
    Reply ask = b.Post(path, {{"c-id", id}, {"c-delete", "x"}});
    EXPECT_TRUE(ask.Has("Ja, Objekt löschen")) << ask.body;
    return b.Post(path, {{"c-delete-v-id", id}, {"c-delete-y", "x"}});
  }

  Reply Do(Browser& b, const Step& s) {
    if (s.method == "GET") {
      std::string url = s.path;
      for (const auto& [k, v] : s.fields) {
        url += (url.find('?') == std::string::npos ? "?" : "&") + apptest::UrlEncode(k) + "=" +
               apptest::UrlEncode(v);
      }
      return b.Get(url);
    }
    if (s.enctype == "multipart/form-data") {
      // The list's upload form, sent with its file field empty.
      return b.Upload(s.path, s.files.empty() ? "c-file" : s.files[0], "", "", s.fields);
    }
    return b.Post(s.path, s.fields);
  }

  bool Trapped() const { return fs::exists(dir / "Traps"); }
};

// The pages of a selected calculation, and what they offer.
const char* const sourcePages[] = {
    "/app/kalkulation",
    "/app/kalkulation/edit",
    "/app/umsatz",
    "/app/kosten",
    "/app/personal",
    "/app/personal/edit/0",
    "/app/personal/edit/{p}",
    "/app/erweiterung",
    "/app/erweiterung/edit/0",
    "/app/erweiterung/edit/{e}",
    "/app/auswertung/1",
    "/app/auswertung/2",
    "/app/auswertung/3",
    "/app/export/Kalkulation.txt",
    "/app/nirgends",
};

// The source page with the ids of the session's first person and investment.
std::string Fill(std::string page, Browser& b) {
  for (const auto& [mark, list, path] :
       {std::tuple{"{p}", "/app/personal", "/app/personal/edit"},
        std::tuple{"{e}", "/app/erweiterung", "/app/erweiterung/edit"}}) {
    const std::size_t at = page.find(mark);
    if (at == std::string::npos) continue;
    const std::vector<int> ids = apptest::LinkIds(b.Get(list).body, path);
    page.replace(at, 3, ids.empty() ? "0" : std::to_string(ids[0]));
  }
  return page;
}

// Session A works on a calculation; session B deletes it; then A opens any page of the
// calculator or presses any button or link its pages showed. A is never refused or
// trapped: it gets the calculation list with a note (or, for what needs no selection,
// that page), nothing is stored for it, and its next steps work as usual.
TEST_F(AppSelection, EveryPageOfACalculationDeletedElsewhereLeadsBackToTheList) {
  Browser a(port), b(port);
  b.Get("/app");

  // Everything the pages of a selected calculation offer, and those pages themselves.
  std::map<std::string, Step> all;
  std::map<std::string, std::string> from;  // step key -> the source page it is taken from
  Load(a, "Einzelpraxis3");
  for (const char* src : sourcePages) {
    const std::string page = Fill(src, a);
    Step self;
    self.path = src;
    self.key = "GET " + Normal(page);
    all.emplace(self.key, self);
    from.emplace(self.key, "");
    const Reply r = a.Get(page);
    for (const auto& [key, s] : Steps(page, r.body)) {
      all.emplace(key, s);
      from.emplace(key, src);
    }
  }
  // What no page links to but a browser may still ask for.
  for (const char* extra :
       {"/", "/app", "/app/kalkulation/edit/{k}", "/app/kalkulation/select/{k}", "/app/beispiel"}) {
    Step s;
    s.path = extra;
    s.key = "GET " + Normal(extra);
    all.emplace(s.key, s);
    from.emplace(s.key, "");
  }
  // Every form of the calculator is among them, each with each of its buttons.
  for (const char* key :
       {"FORM POST /app/kalkulation/edit/q c-save", "FORM POST /app/kalkulation/edit/q c-delete",
        "FORM POST /app/umsatz/q c-edit-s", "FORM POST /app/kosten/q c-edit-s",
        "FORM POST /app/personal/edit/q c-save", "FORM POST /app/personal/edit/q c-delete",
        "FORM POST /app/erweiterung/edit/q c-save", "FORM POST /app/erweiterung/edit/q c-delete",
        "FORM POST /app/auswertung/q c-ok", "FORM POST /app/kalkulation/upload c-ok"}) {
    EXPECT_TRUE(all.count(key)) << key;
  }
  ASSERT_GT(all.size(), 30u);
  std::cout << "[ steps    ] " << all.size() << " links and form buttons tried\n";
  if (std::getenv("PRAXORIA_SELECTION_TRACE")) {
    for (const auto& [key, s] : all) std::cout << key << "\n";
  }

  // What works without a selection, and how it answers instead of the note.
  const std::map<std::string, std::string> own = {
      {"GET /app/kalkulation/edit/0", "Kalkulation - bearbeiten"},
      {"GET /app/beispiel/Einzelpraxis2", "<h1 class=\"heading\">Beispiel laden</h1>"},
      {"GET /app/beispiel/Einzelpraxis3", "<h1 class=\"heading\">Beispiel laden</h1>"},
      {"GET /app/beispiel", "Beispiele Auswahl"},
      {"FORM POST /app/kalkulation/upload c-ok", Note("error", "Datei Import fehlgeschlagen")},
  };

  for (const auto& [key, found] : all) {
    SCOPED_TRACE(key);
    const int kalk = Load(a, "Einzelpraxis3");
    ASSERT_GT(kalk, 0);
    // The step as the page shows it for this copy of the example.
    Step s = found;
    const std::string src = from[key];
    if (!src.empty()) {
      const std::string page = Fill(src, a);
      std::map<std::string, Step> now = Steps(page, a.Get(page).body);
      ASSERT_TRUE(now.count(key)) << page;
      s = now[key];
    } else {
      s.path = std::regex_replace(Fill(s.path, a), std::regex("\\{k\\}"), std::to_string(kalk));
    }

    DeleteKalk(b, kalk);
    const std::string before = Data();
    const Reply r = Do(a, s);

    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_FALSE(Trapped());
    EXPECT_EQ(apptest::XhtmlProblems(r.body, dir), "");
    auto expected = own.find(key);
    if (expected != own.end()) {
      EXPECT_TRUE(r.Has(expected->second)) << r.body;
      EXPECT_FALSE(r.Has(kalkGone)) << r.body;
      continue;
    }
    EXPECT_TRUE(r.Has(Note("warn", kalkGone))) << r.body;
    EXPECT_TRUE(r.Has(listHeading)) << r.body;
    EXPECT_EQ(Selected(r.body), "") << r.body;
    EXPECT_EQ(Data(), before) << "stored for a deleted selection";
  }

  // The session works on as before.
  Load(a, "Einzelpraxis2");
  const Reply ev = a.Get("/app/auswertung/1");
  EXPECT_EQ(apptest::Rows(ev.body)["Ist-Umsatz / Betriebseinnahmen"], "312.012") << ev.body;
  EXPECT_FALSE(Trapped());
}

// Session A has the form of a person (an investment) open; session B deletes that one.
// Saving, deleting or opening it again in A says so on the list and stores nothing.
TEST_F(AppSelection, APersonOrInvestmentDeletedElsewhereIsNotStoredAgain) {
  const struct {
    std::string kind, list, note;
  } rows[] = {
      {"personal", "In der Praxis beschäftigte Personen",
       "Die gewählte Person wurde inzwischen gelöscht."},
      {"erweiterung", "Erweiterungsinvestitionen",
       "Die gewählte Erweiterungsinvestition wurde inzwischen gelöscht."},
  };
  Browser a(port), b(port);
  const int kalk = Load(a, "Einzelpraxis3");
  b.Get("/app/kalkulation/select/" + std::to_string(kalk));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    const std::string edit = "/app/" + row.kind + "/edit";
    for (const std::string button : {"c-save", "c-delete", ""}) {
      const std::vector<int> ids = apptest::LinkIds(a.Get("/app/" + row.kind).body, edit);
      ASSERT_FALSE(ids.empty());
      const std::string id = std::to_string(ids[0]);
      const Reply form = a.Get(edit + "/" + id);
      const std::vector<appcrawl::Form> forms = appcrawl::Forms(form.body);
      ASSERT_EQ(forms.size(), 1u);
      Fields fields;
      for (const auto& f : forms[0].fields) {
        if (f.first != "session") fields.push_back(f);
      }
      const std::string name = "Wieder da " + button;
      for (auto& [k, v] : fields) {
        if (k == "c-name") v = name;
      }
      if (!button.empty()) fields.push_back({button, "x"});

      Reply gone = Delete(b, edit + "/q", id);
      ASSERT_TRUE(gone.Has("Objekt gelöscht")) << gone.body;
      const std::string before = Data();

      const Reply r = button.empty() ? a.Get(edit + "/" + id) : a.Post(edit + "/q", fields);
      EXPECT_EQ(r.status, 200);
      EXPECT_TRUE(r.Has(Note("warn", row.note))) << r.body;
      EXPECT_TRUE(r.Has("<h1 class=\"heading\">" + row.list)) << r.body;
      EXPECT_EQ(Selected(r.body), "Einzelpraxis 3 Behandlungsstühle");
      EXPECT_FALSE(r.Has(name)) << r.body;
      EXPECT_EQ(Data(), before);
      EXPECT_EQ(apptest::XhtmlProblems(r.body, dir), "");
    }
  }
  EXPECT_FALSE(Trapped());
}

// With one calculation selected, no form reaches another one through the ids it
// carries: the name form refuses them, the revenue and cost forms keep to the
// selection's own objects.
TEST_F(AppSelection, FormsWorkOnTheSelectedCalculationOnly) {
  Browser a(port);
  const int other = Load(a, "Einzelpraxis2");
  const int otherUmsatz = FieldId(a.Get("/app/umsatz").body, "c-edit-v-id");
  const int otherKosten = FieldId(a.Get("/app/kosten").body, "c-edit-v-id");
  const int mine = Load(a, "Einzelpraxis3");
  ASSERT_GT(other, 0);
  ASSERT_GT(otherUmsatz, 0);
  ASSERT_GT(otherKosten, 0);
  ASSERT_NE(other, mine);
  const int person = apptest::LinkIds(a.Get("/app/personal").body, "/app/personal/edit")[0];
  const std::string einzel2 = "Einzelpraxis 2 Behandlungsstühle";
  const std::string einzel3 = "Einzelpraxis 3 Behandlungsstühle";

  const struct {
    std::string what;
    Fields fields;
  } refused[] = {
      {"rename another",
       {{"c-id", std::to_string(other)}, {"c-name", "Gekapert"}, {"c-save", "x"}}},
      {"delete another", {{"c-id", std::to_string(other)}, {"c-delete", "x"}}},
      {"an id of a person",
       {{"c-id", std::to_string(person)}, {"c-name", "Gekapert"}, {"c-save", "x"}}},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    const std::string before = Data();
    const Reply r = a.Post("/app/kalkulation/edit/q", row.fields);
    EXPECT_TRUE(r.Has(Note(
        "error",
        std::string(
            "Das Formular gehört nicht zur gewählten Kalkulation; es wurde nichts gespeichert."))))
        << r.body;
    EXPECT_EQ(Selected(r.body), einzel3);
    EXPECT_EQ(Data(), before);
    const Reply list = a.Get("/app/kalkulation");
    EXPECT_TRUE(list.Has(">" + einzel2 + "</a>")) << list.body;
    EXPECT_FALSE(list.Has("Gekapert"));
  }

  // Revenue and cost forms that name the other calculation's objects store into the
  // selection's own.
  Reply r = a.Post("/app/umsatz/q", {{"c-edit-v-id", std::to_string(otherUmsatz)},
                                     {"c-edit-v-c-jahr", "123456"},
                                     {"c-edit-s", "x"}});
  EXPECT_TRUE(r.Has("In der Praxis beschäftigte Personen")) << r.body;
  r = a.Post("/app/kosten/q", {{"c-edit-v-id", std::to_string(otherKosten)},
                               {"c-edit-v-c-raum-miete", "7777"},
                               {"c-edit-s", "x"}});
  EXPECT_TRUE(r.Has("Kennzahlen")) << r.body;
  EXPECT_EQ(apptest::Rows(a.Get("/app/auswertung/1").body)["Ist-Umsatz / Betriebseinnahmen"],
            "123.456");
  EXPECT_NE(FieldId(a.Get("/app/umsatz").body, "c-edit-v-id"), otherUmsatz);
  EXPECT_NE(FieldId(a.Get("/app/kosten").body, "c-edit-v-id"), otherKosten);

  // The selected calculation's own name form works; another calculation's form is
  // reached by selecting it, as from the list.
  Reply renamed = a.Post("/app/kalkulation/edit/q",
                         {{"c-id", std::to_string(mine)}, {"c-name", "Meine"}, {"c-save", "x"}});
  EXPECT_EQ(Selected(renamed.body), "Meine") << renamed.body;
  Reply opened = a.Get("/app/kalkulation/edit/" + std::to_string(other));
  EXPECT_EQ(Selected(opened.body), einzel2) << opened.body;
  EXPECT_EQ(FieldId(opened.body, "c-id"), other);
  Reply renamedOther =
      a.Post("/app/kalkulation/edit/q",
             {{"c-id", std::to_string(other)}, {"c-name", "Zweite"}, {"c-save", "x"}});
  EXPECT_EQ(Selected(renamedOther.body), "Zweite") << renamedOther.body;

  // The other calculation's revenue and costs were never touched by the forms above.
  auto rows = apptest::Rows(a.Get("/app/auswertung/1").body);
  EXPECT_EQ(rows["Ist-Umsatz / Betriebseinnahmen"], "312.012");
  EXPECT_EQ(rows["Raumkosten"], "28.881");
}

}  // namespace
