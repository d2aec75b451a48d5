// The page "Vergleich mit der Durchschnittspraxis" of the running program: its table,
// figures per chair and per dentist, chart and source; the reference file beside the
// program; and the number of treatment chairs on the name form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "tests/app/AppProgram.h"

namespace {

namespace fs = apptest::fs;
using apptest::Browser;
using apptest::Fields;
using apptest::Reply;

// Path of the comparison page; its chart is served at this path plus "/grafik", and any other path
// below it returns 404.
const std::string seite = "/app/betriebsvergleich";
// The source line of the packed default set as it appears in the page, so the "&" of the source is
// written as "&amp;"; the later tests expect it whenever no valid reference file is in use.
const std::string standardQuelle =
    "Quelle: BZÄK/KZBV, Daten &amp; Fakten 2019 (Kostenstruktur einer durchschnittlichen "
    "Praxis, Jahr 2016); Jahr 2016";

// The cells of the table rows whose first cell is `name`, joined by "|".
std::string Zeile(const std::string& page, const std::string& name) {
  std::smatch m;
  // The name is put into the pattern without escaping. The group captures the run of plain-text
  // cells that follow the name cell, so the name itself is not returned, and the search stops at
  // the first cell that holds markup.
  const std::regex tr("<tr[^>]*>\\s*<td[^>]*>" + name + "</td>((?:\\s*<td[^>]*>[^<]*</td>)*)");
  // "none" tells a missing row apart from a row with only its name cell, which gives "".
  if (!std::regex_search(page, m, tr)) return "none";
  std::string cells = m[1].str(), out;
  // Only cells without inner tags match, so cells holding markup are not part of the result.
  static const std::regex td("<td[^>]*>([^<]*)</td>");
  for (std::sregex_iterator it(cells.begin(), cells.end(), td), end; it != end; ++it) {
    out += (out.empty() ? "" : "|") + (*it)[1].str();
  }
  return out;
}

class BetriebsvergleichSeite : public apptest::RunningProgram {
 protected:
  // Saves the name form of the selected calculation with `changes`.
  Reply NameSpeichern(Browser& b, const std::map<std::string, std::string>& changes) {
    // The current form is fetched first so that Submission sends its present values and changes
    // only the fields in `changes`.
    const std::string form = b.Get("/app/kalkulation/edit").body;
    // "c-save" is the submit button whose press stores the form.
    return b.Post("/app/kalkulation/edit/q", apptest::Submission(form, changes, "c-save"));
  }
};

TEST_F(BetriebsvergleichSeite, TheSmallExampleBesideTheAveragePractice) {
  Browser b(port);
  b.Example("Einzelpraxis2");
  // The evaluation page links to the comparison page and carries the session in the query.
  EXPECT_TRUE(b.Get("/app/auswertung/1").Has("href=\"/app/betriebsvergleich?session="));
  Reply r = b.Get(seite);
  ASSERT_EQ(r.status, 200);
  Valid(r, "comparison page");
  EXPECT_TRUE(r.Has("Vergleich mit der Durchschnittspraxis"));
  EXPECT_TRUE(r.Has(standardQuelle)) << r.body;
  // Columns: the practice's amount, its share, the reference share, and the difference in points.
  // The minus of a negative difference is U+2212 rather than a hyphen.
  EXPECT_EQ(Zeile(r.body, "Personal"), "87.732|44,7 %|38,6 %|+6,1");
  EXPECT_EQ(Zeile(r.body, "Fremdlabor"), "0|0,0 %|24,9 %|−24,9");
  EXPECT_EQ(Zeile(r.body, "Übrige"), "36.378|18,5 %|14,0 %|+4,5");
  // Both share columns of the total are 100,0 %, and its difference cell is empty.
  EXPECT_EQ(Zeile(r.body, "Betriebsausgaben"), "196.446|100,0 %|100,0 %|");
  // One owner, no chairs given: the figures per dentist only.
  EXPECT_EQ(Zeile(r.body, "Umsatz"), "312.012");
  EXPECT_EQ(Zeile(r.body, "Betriebsergebnis"), "115.566");
  EXPECT_TRUE(r.Has("je Zahnärztin/Zahnarzt (1)"));
  EXPECT_FALSE(r.Has("je Behandlungsstuhl ("));
  EXPECT_TRUE(r.Has("<object class=\"grafik betriebsvergleich\""));

  Reply svg = b.Get(seite + "/grafik");
  ASSERT_EQ(svg.status, 200);
  EXPECT_EQ(svg.Header("Content-Type").rfind("image/svg+xml", 0), 0u);
  EXPECT_EQ(XmlProblems(svg.body, dir), "") << svg.body;
  EXPECT_NE(svg.body.find(">44,7 %</text>"), std::string::npos);

  // Two chairs make the page add a column of figures per chair.
  ASSERT_TRUE(NameSpeichern(b, {{"c-stuehle", "2"}}).Has("Objekt gespeichert"));
  r = b.Get(seite);
  Valid(r, "comparison page with chairs");
  EXPECT_TRUE(r.Has("je Behandlungsstuhl (2)"));
  // Searching from the chair heading on keeps Zeile on the figures table. Per chair is half of the
  // whole: 312.012 / 2 = 156.006, 196.446 / 2 = 98.223, 115.566 / 2 = 57.783.
  const std::string je = r.body.substr(r.body.find("je Behandlungsstuhl (2)"));
  EXPECT_EQ(Zeile(je, "Umsatz"), "156.006|312.012");
  EXPECT_EQ(Zeile(je, "Betriebsausgaben"), "98.223|196.446");
  EXPECT_EQ(Zeile(je, "Betriebsergebnis"), "57.783|115.566");
  // Nothing below the page but its chart.
  EXPECT_EQ(b.Get(seite + "/x").status, 404);
}

TEST_F(BetriebsvergleichSeite, WithoutExpensesTheSharesAreNotComputed) {
  Browser b(port);
  NewKalk(b, "Leere Praxis");
  Reply leer = b.Get(seite);
  Valid(leer, "nothing to evaluate");
  // A new, empty calculation has nothing to evaluate yet.
  EXPECT_TRUE(leer.Has("noch keine Auswertung möglich")) << leer.body;

  b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "100000"}, {"c-edit-s", "x"}});
  // The owner's costs do not count as operating expenses, so with revenue and this one owner the
  // practice still has none.
  SavePerson(b, {{"c-id", "0"}, {"c-typ", "ZA"}, {"c-name", "Inhaberin"}, {"c-kosten", "90000"}});
  const std::string kosten = b.Get("/app/kosten").body;
  // The cost page is saved without changes.
  b.Post("/app/kosten/q", apptest::Submission(kosten, {}, "c-edit-s"));
  Reply r = b.Get(seite);
  ASSERT_EQ(r.status, 200);
  Valid(r, "no expenses");
  EXPECT_TRUE(r.Has("Ihre Praxis hat keine Betriebsausgaben")) << r.body;
  // Shares that cannot be computed show as "–". The reference share is still shown.
  EXPECT_EQ(Zeile(r.body, "Personal"), "0|–|38,6 %|–");
  EXPECT_FALSE(r.Has("<object"));
  // Without expenses no chart is drawn, so its URL gives 404.
  EXPECT_EQ(b.Get(seite + "/grafik").status, 404);
}

TEST_F(BetriebsvergleichSeite, TheNameFormTakesZeroToFiftyChairsOrNone) {
  Browser b(port);
  NewKalk(b, "Stühle");
  struct {
    std::string value;
    bool stored;
    std::string message;  // beside the field
  } cases[] = {
      {"51", false, "Zu groß: bitte höchstens 50 eingeben"},
      {"-1", false, "Zu klein: bitte mindestens 0 eingeben"},
      {"x", false, "Bitte eine ganze Zahl eingeben"},
      {"50", true, ""},
      {"0", true, ""},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Snapshot of the stored data. A rejected value must leave it unchanged.
    const std::string before = Data();
    Reply r = NameSpeichern(b, {{"c-stuehle", c.value}});
    Valid(r, "name form");
    EXPECT_EQ(r.Has("Objekt gespeichert"), c.stored) << r.body;
    if (!c.stored) {
      EXPECT_TRUE(r.Has("<div class=\"status error\">Bitte korrigieren Sie die Fehler</div>"));
      EXPECT_TRUE(r.Has(c.message)) << r.body;
      EXPECT_EQ(Data(), before);
      continue;
    }
    const std::string form = b.Get("/app/kalkulation/edit").body;
    EXPECT_NE(form.find("Behandlungsstühle"), std::string::npos);
    // An empty input has no value attribute.
    const std::string shown =
        c.value.empty() ? "(?![^>]*value=)" : "[^>]*value=\"" + c.value + "\"";
    EXPECT_TRUE(std::regex_search(form, std::regex("name=\"c-stuehle\"" + shown))) << form;
  }
}

TEST_F(BetriebsvergleichSeite, ExportAndImportKeepTheChairs) {
  Browser b(port);
  b.Example("Einzelpraxis3");
  ASSERT_TRUE(NameSpeichern(b, {{"c-stuehle", "3"}}).Has("Objekt gespeichert"));
  Reply file = b.Get("/app/export/Kalkulation.txt");
  ASSERT_EQ(file.status, 200);
  // The export writes the object's field names on one line, ending in "stuehle", and its values on
  // the next, ending in 3. Both lines end in CRLF.
  EXPECT_TRUE(
      std::regex_search(file.body, std::regex("AppTypes\\.Kalkulation\\.0\t[^\r]*\tstuehle\r\n"
                                              "[0-9]+\t[^\r]*\t3\r\n")))
      << file.body;
  // Re-importing the exported text must bring the three chairs back into the form and onto the
  // page.
  Reply up = b.Upload("/app/kalkulation/upload", "c-file", "K.txt", file.body,
                      {{"c-ok", "Laden / Upload"}});
  ASSERT_TRUE(up.Has("Datei importiert")) << up.body;
  const std::string form = b.Get("/app/kalkulation/edit").body;
  EXPECT_TRUE(std::regex_search(form, std::regex("name=\"c-stuehle\"[^>]*value=\"3\""))) << form;
  EXPECT_TRUE(b.Get(seite).Has("je Behandlungsstuhl (3)"));
}

// A reference file beside the program, written before it starts.
class Referenzdatei : public apptest::Program {
 protected:
  // The page of the small example after a start with `inhalt` beside the program; a
  // folder in place of the file when `ordner`.
  Reply Seite(const std::string& inhalt, bool ordner = false) {
    // The file must be in place before Start, because the program reads it when it starts.
    fs::create_directories(dir / "App");
    if (ordner) {
      // A folder under the file's name exists but cannot be read as a file.
      fs::create_directories(dir / "App" / "Referenzwerte.txt");
    } else {
      // Written in binary mode, so the "\n" line ends reach the file unchanged.
      std::ofstream(dir / "App" / "Referenzwerte.txt", std::ios::binary) << inhalt;
    }
    port = Start();
    // A port of 0 or less means the start failed, and the program's error output is shown.
    EXPECT_GT(port, 0) << apptest::FileText(dir / "err.txt");
    Browser b(port);
    b.Example("Einzelpraxis2");
    Reply r = b.Get(seite);
    EXPECT_EQ(apptest::XhtmlProblems(r.body, dir), "") << r.body;
    return r;
  }
  // Stays 0 until Seite starts the program.
  int port = 0;
};

TEST_F(Referenzdatei, AFileBesideTheProgramReplacesThePackedFigures) {
  // A line starting with "#" is a comment. The other lines are a key and a value separated by a
  // tab, with the shares written with a decimal comma.
  const Reply r = Seite(
      "# Je Inhaber, neue Bundesländer\n"
      "Quelle\tKZBV Jahrbuch 2021, Tab. 5.11, Neue Bundesländer, 2019\n"
      "Jahr\t2019\n"
      "Personal\t38,2\nFremdlabor\t28,0\nMaterial\t7,9\nRaum\t5,6\n"
      "Abschreibungen\t5,4\nZinsen\t0,6\nÜbrige\t14,3\n");
  EXPECT_TRUE(r.Has("Quelle: KZBV Jahrbuch 2021, Tab. 5.11, Neue Bundesländer, 2019; Jahr 2019"))
      << r.body;
  // The practice's share stays the same. Only the reference changes, so the difference is 44,7 −
  // 38,2 = +6,5.
  EXPECT_EQ(Zeile(r.body, "Personal"), "87.732|44,7 %|38,2 %|+6,5");
  EXPECT_EQ(Zeile(r.body, "Fremdlabor"), "0|0,0 %|28,0 %|−28,0");
  // A valid file leaves no message about the reference values in the program's output.
  EXPECT_EQ(apptest::FileText(dir / "out.txt").find("Referenzwerte"), std::string::npos);
}

TEST_F(Referenzdatei, ABrokenFileIsReportedAndThePackedFiguresApply) {
  // The third line's value is not a number, so the whole file is rejected, including its valid
  // source and year.
  const Reply r = Seite("Quelle\tEigene Zahlen\nJahr\t2020\nPersonal\tviel\n");
  EXPECT_TRUE(r.Has(standardQuelle)) << r.body;
  EXPECT_EQ(Zeile(r.body, "Personal"), "87.732|44,7 %|38,6 %|+6,1");
  EXPECT_NE(apptest::FileText(dir / "out.txt")
                .find("Referenzwerte: App/Referenzwerte.txt, Zeile 3: „viel“ ist kein Anteil in "
                      "Prozent (zum Beispiel 38,6). Es gelten die mitgelieferten Referenzwerte.\n"),
            std::string::npos)
      << apptest::FileText(dir / "out.txt");
}

TEST_F(Referenzdatei, AFileThatCannotBeReadIsReportedAndThePackedFiguresApply) {
  // A folder in place of the file.
  const Reply r = Seite("", true);
  EXPECT_TRUE(r.Has(standardQuelle)) << r.body;
  EXPECT_NE(apptest::FileText(dir / "out.txt")
                .find("Referenzwerte: App/Referenzwerte.txt: Die Datei fehlt oder kann nicht "
                      "gelesen werden. Es gelten die mitgelieferten Referenzwerte.\n"),
            std::string::npos)
      << apptest::FileText(dir / "out.txt");
}

}  // namespace
