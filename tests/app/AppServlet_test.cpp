// The calculator over HTTP: the packed executable, driven as a browser drives it.
#include "app/AppServlet.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Fields;
using apptest::Reply;
using apptest::Rows;
using apptest::Submission;

// The test class adds nothing: the port, Data() and Valid() used below come from RunningProgram.
class AppServletHttp : public apptest::RunningProgram {};

TEST_F(AppServletHttp, WorkedExampleReproducesEveryFigureForActualAndNorvoRevenue) {
  Browser b(port);
  b.Get("/app");
  Reply loaded = b.Example("Einzelpraxis2");
  EXPECT_TRUE(loaded.Has("Beispiel geladen und aktiviert")) << loaded.body;
  EXPECT_TRUE(loaded.Has("Einzelpraxis 2 Behandlungsstühle"));

  Reply ist = b.Get("/app/auswertung/1");
  ASSERT_EQ(ist.status, 200);
  Valid(ist, "evaluation");
  auto rows = Rows(ist.body);
  // Amounts use the point as the thousands separator. The minute revenue uses the decimal comma.
  const std::vector<std::pair<std::string, std::string>> kind0 = {
      {"Ist-Umsatz / Betriebseinnahmen", "312.012"},
      {"Umsatz pro Behandlungsminute (ohne ges. abr. Mat)", "3,38"},
      {"Personalkosten", "87.732"},
      {"Materialkosten", "16.749"},
      {"Raumkosten", "28.881"},
      {"Übrige Betriebskosten", "30.763"},
      {"Gerätekosten", "32.016"},
      {"Sonstige Kosten", "305"},
      {"= Betriebsausgaben", "196.446"},
      {"Betriebsergebnis", "115.566"},
      {"Brutto-Cash-Flow", "139.660"},
      {"Kalkulatorische Größen", "115.565"},
      {"Unternehmerlohn", "115.000"},
      {"Kalkulatorische Lohnkosten", "0"},
      {"Kalkulatorische Mietkosten", "0"},
      {"Verzinsung Eigenkapital", "565"},
      {"Überdeckung (rechnerischer Gewinn)", "0"},
  };
  for (const auto& [label, amount] : kind0) EXPECT_EQ(rows[label], amount) << label;
  // This example has no Mehrarbeit or Minderarbeit rows and no investments, so none of those rows
  // may appear.
  EXPECT_FALSE(ist.Has("Mehrarbeit"));
  EXPECT_FALSE(ist.Has("Minderarbeit"));
  EXPECT_FALSE(ist.Has("Erweiterungsinvestitionen</td>"));
  EXPECT_TRUE(ist.Has("background-color:#31FF31; font-weight:bold;"));

  // The Norvo evaluation lowers material costs from 16.749 to 13.399. The expenses fall by the
  // same 3.350, to 193.096.
  Reply norvo = b.Get("/app/auswertung/3");
  rows = Rows(norvo.body);
  EXPECT_EQ(rows["Norvo-Soll-Umsatz"], "308.661");
  EXPECT_EQ(rows["Materialkosten"], "13.399");
  EXPECT_EQ(rows["= Betriebsausgaben"], "193.096");
  EXPECT_EQ(rows["Überdeckung (rechnerischer Gewinn)"], "0");
  EXPECT_TRUE(norvo.Has("title=\"vermindert um 3.349  für gesondert berechenbare Materialien\""));
  // Path 3 appears as the selected option of value 2, as path 1 gave the figures of `kind0` above.
  EXPECT_TRUE(norvo.Has("<option selected=\"selected\" value=\"2\">Norvo-Soll-Umsatz</option>"));

  // The form's choice overrides the path: the larger example with its investments.
  b.Example("Einzelpraxis3");
  // Posting c-typ 1 to the query path chooses the evaluation with the Ziel-Umsatz row, the same as
  // path 2 in the next test.
  Reply mit = b.Post("/app/auswertung/q", {{"c-typ", "1"}, {"c-umsatz", "1"}, {"c-ok", "x"}});
  Valid(mit, "evaluation with investments");
  rows = Rows(mit.body);
  EXPECT_TRUE(rows.count("Erweiterungsinvestitionen")) << mit.body;
  EXPECT_TRUE(rows.count("Verzinsung EK Erweiterungsinvestitionen"));
  EXPECT_TRUE(rows.count("Ziel-Umsatz"));
}

// Defaults are for new objects: a field with a default that the user empties is stored
// as no value and counts 0 in the evaluations, as every other emptied amount does.
TEST_F(AppServletHttp, EmptiedFieldsWithADefaultStayEmpty) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");
  // The names follow the nesting of prefixes: page form "c", the edit element, the view "v", the
  // object form "c", then the field path, as in "x-v-c-jahr" of the element tests.
  const std::string material = "c-edit-v-c-material-gesAbrMat";
  const std::string zinsen = "c-edit-v-c-kapital-ekZinsen";
  const std::string minute = "c-edit-v-c-min";

  Reply costs = b.Get("/app/kosten");
  ASSERT_TRUE(costs.Has("name=\"" + material + "\" value=\"20\"")) << costs.body;
  // The cost form as shown is sent back with the material percentage and the interest emptied.
  Reply saved =
      b.Post("/app/kosten/q", Submission(costs.body, {{material, ""}, {zinsen, ""}}, "c-edit-s"));
  EXPECT_TRUE(saved.Has("<div class=\"status ok\">Objekt gespeichert</div>")) << saved.body;
  Reply revenue = b.Get("/app/umsatz");
  // The minute value's default appears as "3,38" with a decimal comma.
  ASSERT_TRUE(revenue.Has("name=\"" + minute + "\" value=\"3,38\"")) << revenue.body;
  saved = b.Post("/app/umsatz/q", Submission(revenue.body, {{minute, ""}}, "c-edit-s"));
  EXPECT_TRUE(saved.Has("<div class=\"status ok\">Objekt gespeichert</div>")) << saved.body;

  // Shown again empty, not with the default.
  costs = b.Get("/app/kosten");
  // An empty field is written without a value attribute, so its name is followed directly by
  // maxlength.
  EXPECT_TRUE(costs.Has("name=\"" + material + "\" maxlength")) << costs.body;
  EXPECT_FALSE(costs.Has("name=\"" + material + "\" value="));
  EXPECT_FALSE(costs.Has("name=\"" + zinsen + "\" value="));
  EXPECT_FALSE(b.Get("/app/umsatz").Has("name=\"" + minute + "\" value="));

  Reply ziel = b.Get("/app/auswertung/2");
  auto rows = Rows(ziel.body);
  // With the minute value empty, the Ziel-Umsatz counts 0. The material costs are unchanged, but
  // with the percentage empty nothing is deducted for separately billable materials.
  EXPECT_EQ(rows["Ziel-Umsatz"], "0") << ziel.body;
  EXPECT_EQ(rows["Materialkosten"], "16.749");
  EXPECT_TRUE(ziel.Has("title=\"vermindert um 0  für gesondert berechenbare Materialien\""));
  EXPECT_EQ(rows["Verzinsung Eigenkapital"], "0");
  // The other figures of the example are untouched.
  EXPECT_EQ(rows["Personalkosten"], "87.732");
  EXPECT_EQ(rows["Raumkosten"], "28.881");

  // A new calculation still starts with the defaults.
  NewKalk(b, "Neu");
  // The defaults appear again because NewKalk made a new calculation.
  EXPECT_TRUE(b.Get("/app/kosten").Has("name=\"" + material + "\" value=\"20\""));
  EXPECT_TRUE(b.Get("/app/umsatz").Has("name=\"" + minute + "\" value=\"3,38\""));
}

TEST_F(AppServletHttp, WithoutSelectionOnlyStartListAndExamplesAreReachable) {
  Browser b(port);
  Reply start = b.Get("/app/personal");
  EXPECT_EQ(start.status, 200);
  EXPECT_TRUE(start.Has("<h1 class=\"heading\">Startseite</h1>")) << start.body;
  EXPECT_FALSE(start.Has("/app/umsatz?"));  // no input menu without a calculation
  Valid(start, "start page");
  EXPECT_TRUE(b.Get("/").Has("<h1 class=\"heading\">Startseite</h1>"));

  Reply list = b.Get("/app/kalkulation");
  EXPECT_TRUE(list.Has("Kalkulation Auswahl"));
  EXPECT_TRUE(list.Has("enctype=\"multipart/form-data\""));
  EXPECT_TRUE(list.Has("/app/beispiel/Einzelpraxis3?session="));
  Valid(list, "calculation list");
  Valid(b.Get("/app/beispiel"), "example list");

  EXPECT_EQ(b.Get("/app/nirgends").status, 200);  // no selection: the start page
  b.Example("Einzelpraxis2");
  // Once a calculation is selected, an unknown path is a 404 that names the unknown path
  // parameter.
  Reply unknown = b.Get("/app/nirgends");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_TRUE(unknown.Has("param[1] unknown"));
  // Unknown example names and encoded ".." paths all get the same 404 message.
  for (const char* bad :
       {"/app/beispiel/Gibtsnicht", "/app/beispiel/..%2FConfigPost", "/app/beispiel/%2E%2E"}) {
    Reply r = b.Get(bad);
    EXPECT_EQ(r.status, 404) << bad;
    EXPECT_TRUE(r.Has("Beispiel nicht gefunden")) << bad;
  }
}

TEST_F(AppServletHttp, CalculationFormRefusesAnEmptyNameAndEscapesWhatIsTyped) {
  Browser b(port);
  Reply form = b.Get("/app/kalkulation/edit/0");
  Valid(form, "new calculation");
  EXPECT_TRUE(form.Has("action=\"/app/kalkulation/edit/q\""));
  EXPECT_TRUE(form.Has("disabled=\"disabled\""));  // nothing to delete yet

  // A save without a name redisplays the form with an error status and stores nothing, as the
  // empty Data() shows.
  Reply empty = b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-save", "x"}});
  EXPECT_TRUE(empty.Has("<div class=\"status error\">Bitte korrigieren Sie die Fehler</div>"))
      << empty.body;
  EXPECT_TRUE(empty.Has("name=\"c-name\""));
  EXPECT_EQ(Data(), "");

  // NewKalk ends on the revenue page. The name typed with <, & and > must appear there
  // HTML-escaped.
  Reply saved = NewKalk(b, "Praxis <Dr. A & B>");
  Valid(saved, "revenue page");
  EXPECT_TRUE(
      saved.Has("<h1 class=\"heading\">Betriebseinnahmen<br /><span "
                "style=\"font-size:smaller\">Praxis &lt;Dr. A &amp; B&gt;</span>"))
      << saved.body;
  EXPECT_TRUE(saved.Has("Objekt gespeichert"));
}

TEST_F(AppServletHttp, WarningsAreShownOnceAndTheIdenticalResubmissionStores) {
  Browser b(port);
  NewKalk(b, "Warnungen");
  // A ZFA with 10 hours of billable weekly time passes the hard checks but warns, since only
  // dentists normally bill time.
  const Fields zfa = {{"c-id", "0"},         {"c-typ", "ZFA"},  {"c-name", "Assistenz"},
                      {"c-kosten", "30000"}, {"c-tage", "210"}, {"c-woStd", "10"}};
  Reply warn = SavePerson(b, zfa);
  EXPECT_TRUE(warn.Has("<div class=\"status warn\">Bitte überprüfen Sie die Warnungen</div>"))
      << warn.body;
  EXPECT_TRUE(warn.Has("Normalerweise haben nur Zahnärzte verrechenbare Zeit."));
  // The warning page carries c-force=1, and sending it along confirms the warning.
  EXPECT_TRUE(warn.Has("name=\"c-force\" value=\"1\""));
  Valid(warn, "person with warning");

  Fields again = zfa;
  again.push_back({"c-force", "1"});
  Reply stored = SavePerson(b, again);
  EXPECT_TRUE(stored.Has("In der Praxis beschäftigte Personen")) << stored.body;
  EXPECT_TRUE(stored.Has(">Assistenz</a>"));
  Valid(stored, "staff list");

  // Administration staff may not bill treatment time, confirmed or not.
  Fields zmv = {{"c-id", "0"},     {"c-typ", "ZMV"},  {"c-name", "Verwaltung"},
                {"c-tage", "200"}, {"c-woStd", "10"}, {"c-force", "1"}};
  // For a ZMV the billable time is an error, and c-force does not override errors, so the person
  // is not listed afterwards.
  Reply refused = SavePerson(b, zmv);
  EXPECT_TRUE(refused.Has("status error")) << refused.body;
  EXPECT_TRUE(refused.Has("dürfen keine Behandlungszeit verrechnen"));
  EXPECT_EQ(b.Get("/app/personal").body.find(">Verwaltung</a>"), std::string::npos);
}

TEST_F(AppServletHttp, DeletingACalculationRemovesEverythingItRefersTo) {
  Browser b(port);
  b.Example("Einzelpraxis3");
  Reply list = b.Get("/app/kalkulation");
  // Einzelpraxis3 is the only calculation, so exactly one select link is expected.
  std::vector<int> ids = apptest::LinkIds(list.body, "/app/kalkulation/select");
  ASSERT_EQ(ids.size(), 1u) << list.body;

  Reply edit = b.Get("/app/kalkulation/select/" + std::to_string(ids[0]));
  EXPECT_TRUE(edit.Has("Kalkulation - bearbeiten"));
  // The first post with c-delete only asks for confirmation. Only the second, with c-delete-v-id
  // and c-delete-y, deletes.
  Reply ask =
      b.Post("/app/kalkulation/edit/q", {{"c-id", std::to_string(ids[0])}, {"c-delete", "x"}});
  EXPECT_TRUE(ask.Has("Ja, Objekt löschen")) << "a delete asks first\n" << ask.body;
  Reply gone = b.Post("/app/kalkulation/edit/q",
                      {{"c-delete-v-id", std::to_string(ids[0])}, {"c-delete-y", "x"}});
  EXPECT_TRUE(gone.Has("<div class=\"status ok\">Kalkulation gelöscht</div>")) << gone.body;
  EXPECT_TRUE(apptest::LinkIds(gone.body, "/app/kalkulation/select").empty());
  EXPECT_FALSE(gone.Has("/app/umsatz?"));  // nothing selected any more

  // One deletion record per removed object, of every kind.
  std::set<std::string> kinds;
  std::string kind;
  std::istringstream in(Data());
  for (std::string line; std::getline(in, line);) {
    // A line starting with "App" is a header, and its kind runs up to the first tab. A line
    // starting with "-" is a deletion record and belongs to the header before it.
    if (line.rfind("App", 0) == 0) kind = line.substr(0, line.find('\t'));
    if (line.rfind("-", 0) == 0) kinds.insert(kind);
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"AppServlet.Kosten.0", "AppServlet.Umsatz.0",
                                          "AppTypes.Erweiterung.0", "AppTypes.Kalkulation.0",
                                          "AppTypes.Personal.0"}))
      << Data();
}

TEST_F(AppServletHttp, ExportedCalculationImportsAsANewOneEachTime) {
  Browser b(port);
  NewKalk(b, "Export Praxis");
  // Saving the revenue leads on to the staff page, and saving the costs leads on to the key
  // figures page.
  Reply r = b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "250000"}, {"c-edit-s", "x"}});
  EXPECT_TRUE(r.Has("In der Praxis beschäftigte Personen")) << r.body;
  SavePerson(b, NewPerson("ZA", "Inhaberin", "90000", "220", "30"));
  SavePerson(b, NewPerson("AZA", "Angestellt", "70000", "200", "25"));
  Reply costs = b.Get("/app/kosten");
  Valid(costs, "cost form");
  EXPECT_TRUE(costs.Has("class=\"pop\""));
  r = b.Post("/app/kosten/q", {{"c-edit-v-c-raum-miete", "24000"}, {"c-edit-s", "x"}});
  EXPECT_TRUE(r.Has("Kennzahlen")) << r.body;

  Reply file = b.Get("/app/export/Kalkulation.txt");
  ASSERT_EQ(file.status, 200);
  // The export is plain text that may not be cached. Its file name comes from the calculation's
  // name, and filename* gives it percent-encoded in UTF-8, so the space becomes %20.
  EXPECT_EQ(file.Header("Content-Type"), "text/plain");
  EXPECT_EQ(file.Header("Cache-Control"), "no-store");
  EXPECT_EQ(file.Header("Content-Disposition"),
            "attachment; filename=\"Export Praxis.txt\"; filename*=UTF-8''Export%20Praxis.txt");
  std::vector<std::string> kinds;
  std::istringstream in(file.body);
  for (std::string line; std::getline(in, line);) {
    // The header lines give the exported kinds in file order: revenue, costs, staff, then the
    // calculation.
    if (line.rfind("App", 0) == 0) kinds.push_back(line.substr(0, line.find('\t')));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"AppServlet.Umsatz.0", "AppServlet.Kosten.0",
                                             "AppTypes.Personal.0", "AppTypes.Kalkulation.0"}))
      << file.body;
  EXPECT_NE(file.body.find("Inhaberin"), std::string::npos);
  EXPECT_NE(file.body.find("Angestellt"), std::string::npos);

  // The same file is uploaded twice. Each upload adds a calculation, so the list then holds three
  // distinct ids.
  for (int i = 0; i < 2; ++i) {
    Reply up = b.Upload("/app/kalkulation/upload", "c-file", "Export Praxis.txt", file.body,
                        {{"c-ok", "Laden / Upload"}});
    EXPECT_TRUE(up.Has("<div class=\"status ok\">Datei importiert</div>")) << up.body;
    EXPECT_TRUE(up.Has("Betriebseinnahmen"));
  }
  std::vector<int> ids =
      apptest::LinkIds(b.Get("/app/kalkulation").body, "/app/kalkulation/select");
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 3u);
  // The imported copy has the original's figures.
  Reply ev = b.Get("/app/auswertung/1");
  EXPECT_EQ(Rows(ev.body)["Ist-Umsatz / Betriebseinnahmen"], "250.000") << ev.body;
  // The Unternehmerlohn equals the 90000 entered for the ZA person.
  EXPECT_EQ(Rows(ev.body)["Unternehmerlohn"], "90.000");
}

TEST_F(AppServletHttp, BrokenUploadsChangeNothing) {
  Browser b(port);
  b.Example("Einzelpraxis2");
  // Data() is taken before the uploads, so the final comparison proves that none of the five files
  // stored anything.
  const std::string before = Data();
  const std::vector<std::string> files = {
      "",
      "just text\r\n",
      "AppTypes.Kalkulation.0\tname\tumsatz\r\n1\tBad\\q\t2\r\n",  // invalid escape
      // A calculation whose revenue reference names a person.
      "AppTypes.Personal.0\ttyp\tname\r\n5\tZA\tX\r\n"
      "AppTypes.Kalkulation.0\tname\tumsatz\tpersonal\r\n1\tTypen\t5\t5\r\n",
      // Values no form accepts.
      "AppTypes.Personal.0\ttyp\tname\ttage\twoStd\r\n5\tZA\tX\t100000\t1e300\r\n"
      "AppTypes.Kalkulation.0\tname\tpersonal\r\n1\tRiesig\t5\r\n",
  };
  // Each file, from empty to values out of range, must get the import error and the calculation
  // list.
  for (const std::string& content : files) {
    Reply up = b.Upload("/app/kalkulation/upload", "c-file", "x.txt", content,
                        {{"c-ok", "Laden / Upload"}});
    EXPECT_TRUE(up.Has("<div class=\"status error\">Datei Import fehlgeschlagen</div>"))
        << content << up.body;
    EXPECT_TRUE(up.Has("Kalkulation Auswahl"));
  }
  EXPECT_EQ(Data(), before);
}

TEST_F(AppServletHttp, InvestmentsAndTheirChecks) {
  Browser b(port);
  NewKalk(b, "Investitionen");
  Reply list = b.Get("/app/erweiterung");
  EXPECT_TRUE(list.Has("neue Erweiterungsinvestition anlegen"));
  Valid(b.Get("/app/erweiterung/edit/0"), "investment form");
  const Fields too = {{"c-id", "0"},  {"c-name", "Stuhl"},    {"c-summe", "10000"},
                      {"c-afa", "3"}, {"c-fkSumme", "20000"}, {"c-fkZins", "4,5"},
                      {"c-save", "x"}};
  // A borrowed amount of 20000 exceeds the investment of 10000, so the save is refused with that
  // message.
  Reply refused = b.Post("/app/erweiterung/edit/q", too);
  EXPECT_TRUE(refused.Has("Fremdfinanzierungsbetrag darf Investitionssumme nicht überschreiten"))
      << refused.body;
  Fields ok = too;
  // Field 4 is c-fkSumme. Lowering it to 5000 keeps it within the investment sum.
  ok[4].second = "5000";
  Reply stored = b.Post("/app/erweiterung/edit/q", ok);
  EXPECT_TRUE(stored.Has(">Stuhl</a>")) << stored.body;
  // The stored investment's id is read from its edit link in the list.
  std::vector<int> ids = apptest::LinkIds(stored.body, "/app/erweiterung/edit");
  ASSERT_EQ(ids.size(), 1u);
  const std::string stuhl = std::to_string(ids[0]);
  EXPECT_TRUE(b.Get("/app/erweiterung/edit/" + stuhl).Has("value=\"Stuhl\""));

  // Ids come from the browser: one the selected calculation does not own makes a new
  // object there and leaves the owner's alone.
  Browser other(port);
  NewKalk(other, "Andere");
  EXPECT_FALSE(other.Get("/app/erweiterung/edit/" + stuhl).Has("value=\"Stuhl\""));
  Fields foreign = ok;
  foreign[0].second = stuhl;
  foreign[1].second = "Fremd";
  // Sending the other calculation's id from this browser makes a new "Fremd" object in this
  // calculation's list only.
  EXPECT_TRUE(other.Post("/app/erweiterung/edit/q", foreign).Has(">Fremd</a>"));
  Reply mine = b.Get("/app/erweiterung");
  EXPECT_TRUE(mine.Has(">Stuhl</a>")) << mine.body;
  EXPECT_FALSE(mine.Has(">Fremd</a>"));

  // As with calculations, c-delete asks first, and c-delete-v-id with c-delete-y removes the
  // investment.
  Reply ask = b.Post("/app/erweiterung/edit/q", {{"c-id", stuhl}, {"c-delete", "x"}});
  EXPECT_TRUE(ask.Has("Ja, Objekt löschen")) << "a delete asks first\n" << ask.body;
  Reply del = b.Post("/app/erweiterung/edit/q", {{"c-delete-v-id", stuhl}, {"c-delete-y", "x"}});
  EXPECT_TRUE(del.Has("Objekt gelöscht")) << del.body;
  EXPECT_FALSE(del.Has(">Stuhl</a>"));
}

}  // namespace
