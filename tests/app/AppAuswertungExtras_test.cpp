// Shares of revenue, the chart, the CSV files and the comparison, from the evaluation
// of the packed examples.
#include "app/AppChart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "app/AppCsv.h"
#include "app/AppVergleich.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "std/RudorovObjects.h"
#include "tests/support/AppExamples.h"
#include "tests/support/AppModulesInit.h"
#include "tests/support/TrapCode.h"
#include "tests/support/XmlLint.h"

namespace {

using AppAuswertung::Result;
using AppAuswertung::Row;
using AppTypes::Kalkulation;
using RuduzedoStrings::FromUtf8;
using RuduzedoStrings::ToUtf8;

// Fixture for tests on the packed example calculations: the app modules are initialised once per
// suite, and each test gets a fresh object model into which Example loads a file.
class Extras : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AppModulesInitOnce(); }

  AppTypes::OmPtr om = RuduzedoObjects::OmNew(nullptr);

  std::shared_ptr<Kalkulation> Example(const std::string& file) { return LoadExample(om, file); }
};

// A share is value/gu as a percentage with one decimal and a German comma: 1/3 is 33,33 and gives
// 33,3, and 1/2000 is exactly 0,05 %, which rounds away from zero to 0,1 (or -0,1 for -1). 1/2001
// falls just below and gives 0,0. A zero or negative gu gives the empty text instead of a share.
TEST(Anteil, OneDecimalWithCommaRoundedHalfAwayFromZero) {
  struct {
    int64_t value, gu;
    std::u16string_view text;
  } cases[] = {
      {50, 100, u"50,0 %"}, {1, 3, u"33,3 %"},     {2, 3, u"66,7 %"},   {-1, 8, u"-12,5 %"},
      {1, 2000, u"0,1 %"},  {-1, 2000, u"-0,1 %"}, {1, 2001, u"0,0 %"}, {300, 100, u"300,0 %"},
      {0, 100, u"0,0 %"},   {5, 0, u""},           {5, -100, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppAuswertung::Anteil(c.value, c.gu), c.text) << c.value << "/" << c.gu;
  }
}

// Revenue row 1 is the base of every share: Personalkosten 87.732 of 312.012 is 28,118 % and gives
// 28,1 %, and rows 18 and 19 split the revenue 63,0 to 37,0. Rates per minute or hour (rows 2, 30
// and 31) and the heading row 3 carry no share.
TEST_F(Extras, EveryAmountRowCarriesItsShareOfTheRevenue) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  const Result r = AppAuswertung::Auswerten(*k, AppAuswertung::umsatzIst, AppAuswertung::typOhne);
  EXPECT_EQ(r.Find(1)->anteil, u"100,0 %");
  EXPECT_EQ(r.Find(4)->anteil, u"28,1 %");   // 87.732 of 312.012
  EXPECT_EQ(r.Find(18)->anteil, u"63,0 %");  // 196.446
  EXPECT_EQ(r.Find(19)->anteil, u"37,0 %");  // 115.566
  EXPECT_EQ(r.Find(27)->anteil, u"0,0 %");
  EXPECT_EQ(r.Find(2)->anteil, u"");  // a rate, not an amount
  EXPECT_EQ(r.Find(30)->anteil, u"");
  EXPECT_EQ(r.Find(31)->anteil, u"");
  EXPECT_EQ(r.Find(3)->anteil, u"");
  // Separators, the first three rows, the work row 28 and rates are skipped; every other row's
  // share must equal Anteil of its own value over the result's base r.gu.
  for (const Row& row : r.rows) {
    if (row.kind == Row::Kind::trenner || row.nr <= 3 || row.nr == 28 ||
        AppAuswertung::IstSatz(row.nr))
      continue;
    EXPECT_EQ(row.anteil, AppAuswertung::Anteil(row.wert, r.gu)) << row.nr;
  }
}

TEST_F(Extras, ChartBarsAreTheTableRowsAndTheSvgIsValid) {
  auto k = Example("Einzelpraxis3.txt");
  ASSERT_TRUE(k);
  // Both investment types are run, since the type with investments adds row 14 to the bars.
  for (int typ : {AppAuswertung::typOhne, AppAuswertung::typMit}) {
    SCOPED_TRACE(typ);
    const Result r = AppAuswertung::Auswerten(*k, AppAuswertung::umsatzIst, typ);
    const auto bars = AppChart::BalkenVon(r);
    std::vector<int> nrs;
    // Each bar must come from a table row with the same number and carry its label, amount text
    // and share unchanged.
    for (const auto& b : bars) {
      nrs.push_back(b.nr);
      const Row* row = r.Find(b.nr);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(b.label, row->label);
      EXPECT_EQ(b.text, row->text);
      EXPECT_EQ(b.anteil, row->anteil);
    }
    // The bar rows in order; with investments, row 14 is inserted at index 6, before row 19.
    std::vector<int> want{1, 4, 5, 6, 9, 10, 17, 19, 27};
    if (typ == AppAuswertung::typMit) want.insert(want.begin() + 6, 14);
    EXPECT_EQ(nrs, want);

    // The title holds & and angle brackets, so the output must escape them; an empty XmlProblems
    // result means the SVG parsed without complaint.
    const std::string svg = ToUtf8(AppChart::Svg(bars, u"Ist-Umsatz & <Test>"));
    EXPECT_EQ(XmlProblems(svg), "") << svg;
    for (const auto& b : bars) {
      // Labels are looked up in escaped form, as XmlText writes them into the text elements.
      EXPECT_NE(svg.find(">" + ToUtf8(AppChart::XmlText(b.label)) + "</text>"), std::string::npos);
      EXPECT_NE(svg.find(">" + ToUtf8(b.text) + "</text>"), std::string::npos);
    }
    EXPECT_NE(svg.find("Ist-Umsatz &amp; &lt;Test&gt;"), std::string::npos);
    EXPECT_NE(svg.find("<title>"), std::string::npos);
  }
}

TEST(Chart, ADeficitIsARedBarLeftOfTheZeroLine) {
  // Revenue 1.000, costs 1.500 and a deficit of -500, given as cents with their texts and shares.
  std::vector<AppChart::Balken> bars = {
      {1, u"Umsatz", 100000, u"1.000", u"100,0 %"},
      {4, u"Personalkosten", 150000, u"1.500", u"150,0 %"},
      {27, u"Unterdeckung (rechnerischer Verlust)", -50000, u"-500", u"-50,0 %"},
  };
  const std::string svg = ToUtf8(AppChart::Svg(bars, u"Test"));
  EXPECT_EQ(XmlProblems(svg), "") << svg;
  std::smatch m;
  // The first line element's x1 is taken as the x of the zero line.
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("<line x1=\"([0-9]+)\"")));
  const int zero = std::stoi(m[1].str());
  // The only rect filled with the red colour is the deficit bar. It must start left of the zero
  // line and end exactly on it, x + width == zero.
  ASSERT_TRUE(std::regex_search(
      svg, m,
      std::regex("<rect x=\"([0-9]+)\" y=\"[0-9]+\" width=\"([0-9]+)\" height=\"[0-9]+\" "
                 "fill=\"#FF4B4B\"")));
  EXPECT_LT(std::stoi(m[1].str()), zero);
  EXPECT_EQ(std::stoi(m[1].str()) + std::stoi(m[2].str()), zero);
  // Personalkosten, the longest bar, reaches the right end of the bar area.
  EXPECT_NE(svg.find("width=\"" + std::to_string(540 - zero) + "\""), std::string::npos);
}

// Entities are not passed through: "&nbsp;" becomes "&amp;nbsp;", and the tab and the U+0001
// control character vanish.
TEST(XmlText, EscapesMarkupAndDropsControlCharacters) {
  EXPECT_EQ(AppChart::XmlText(u"a&b<c>\"d\"\te\u0001f&nbsp;"),
            u"a&amp;b&lt;c&gt;&quot;d&quot;ef&amp;nbsp;");
}

// A field is quoted when it holds a semicolon, a quote or a line break, with inner quotes doubled.
// A field starting with =, +, @ or - gets a leading apostrophe unless it is a number such as -12
// or -3,38. The empty field stays empty.
TEST(Csv, FieldsAreQuotedWhereNeededAndNeverFormulas) {
  struct {
    std::u16string_view in, out;
  } cases[] = {
      {u"abc", u"abc"},
      {u"a;b", u"\"a;b\""},
      {u"sagt \"ja\"", u"\"sagt \"\"ja\"\"\""},
      {u"zwei\r\nZeilen", u"\"zwei\r\nZeilen\""},
      {u"=SUMME(A1)", u"'=SUMME(A1)"},
      {u"+49", u"'+49"},
      {u"@x", u"'@x"},
      {u"-x", u"'-x"},
      {u"-12", u"-12"},
      {u"-3,38", u"-3,38"},
      {u"= Betriebsausgaben", u"'= Betriebsausgaben"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppCsv::Feld(c.in), c.out) << ToUtf8(c.in);
}

// Each inner list is one line, fields joined by semicolons and ended by CR LF. The empty third
// list still gives an empty line, and the file starts with the byte-order mark.
TEST(Csv, FileIsUtf8WithBomSemicolonsAndCrLf) {
  const std::string f = AppCsv::Datei({{u"Größe", u"1,5"}, {u"a;b"}, {}});
  EXPECT_EQ(f,
            "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F"
            "e;1,5\r\n\"a;b\"\r\n\r\n");
}

// Umlauts and ß are transliterated, and runs of other characters become one underscore. Leading
// path parts and trailing dots or underscores vanish. A name left empty, whether empty, only
// slashes or only non-Latin letters, becomes Kalkulation.csv.
TEST(Csv, FileNamesKeepOnlySafeCharacters) {
  struct {
    std::u16string_view in, out;
  } cases[] = {
      {u"Einzelpraxis 2 Behandlungsstühle", u"Einzelpraxis_2_Behandlungsstuehle.csv"},
      {u"../../etc/passwd", u"etc_passwd.csv"},
      {u"a\"b;c\r\n", u"a_b_c.csv"},
      {u"Ärger & Söhne GbR", u"Aerger_Soehne_GbR.csv"},
      {u"Straße 1.", u"Strasse_1.csv"},
      {u"", u"Kalkulation.csv"},
      {u"///", u"Kalkulation.csv"},
      {u"日本", u"Kalkulation.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(AppCsv::Dateiname(c.in), c.out) << ToUtf8(c.in);
  // A 300-character name is cut to nameMax characters before ".csv" is added.
  const std::u16string longName(300, u'x');
  EXPECT_EQ(AppCsv::Dateiname(longName), std::u16string(AppCsv::nameMax, u'x') + u".csv");
}

// The evaluation CSV of the second example has a header block (calculation, kind and type, date)
// and a column header. Then each row follows as label;level;amount;share, with amounts in whole
// euros and shares without the % sign.
TEST_F(Extras, EvaluationCsvHoldsTheTableFigures) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  const Result r = AppAuswertung::Auswerten(*k, AppAuswertung::umsatzIst, AppAuswertung::typOhne);
  const std::string csv =
      AppCsv::Datei(AppCsv::Auswertung(k->name.StrGet(), u"Ist-Umsatz / Betriebseinnahmen",
                                       u"ohne Erweiterungsinvestitionen", u"13.12.2026", r));
  // Each expected line starts with the CR LF of the line before it, so a match also proves it
  // begins a line; the first is anchored by the byte-order mark instead.
  for (const char* line :
       {"\xEF\xBB\xBF"
        "Kalkulation;Einzelpraxis 2 Behandlungsstühle\r\n",
        "\r\nAuswertung;Ist-Umsatz / Betriebseinnahmen;ohne Erweiterungsinvestitionen\r\n",
        "\r\nStand;13.12.2026\r\n", "\r\nPosition;Ebene;Betrag in €;Anteil am Umsatz in %\r\n",
        "\r\nIst-Umsatz / Betriebseinnahmen;0;312012;100,0\r\n",
        "\r\nUmsatz pro Behandlungsminute (ohne ges. abr. Mat);0;3,38;\r\n",
        "\r\nKostenstruktur der Praxis;0;;\r\n", "\r\nPersonalkosten;1;87732;28,1\r\n"}) {
    EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
  }
  // These lines are matched only as far as their figures are pinned down. Betriebsausgaben appears
  // without the "= " of its table label.
  for (const char* line : {"\r\nMaterialkosten;1;16749;", "\r\nBetriebsausgaben;0;196446;63,0\r\n",
                           "\r\nMiete;2;", "\r\nÜberdeckung (rechnerischer Gewinn);0;0;0,0\r\n"}) {
    EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
  }
  // No HTML formatting leaks into the file: no non-breaking-space entity and no thousands dots.
  EXPECT_EQ(csv.find("&nbsp;"), std::string::npos);
  EXPECT_EQ(csv.find("312.012"), std::string::npos);  // numbers without grouping
}

// The fields of each line of a CSV file that quotes nothing.
std::vector<std::vector<std::string>> CsvLines(const std::string& file) {
  std::vector<std::vector<std::string>> lines;
  // Lines are split at each CR LF and fields at every semicolon; text after the last CR LF is
  // dropped. "a;;b\r\n" gives {"a", "", "b"}, and an empty line gives {""}.
  std::size_t at = 3;  // after the byte-order mark
  for (std::size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::vector<std::string> fields;
    const std::string line = file.substr(at, end - at);
    // A line ending in ';' yields a trailing empty field; the loop stops after the first field
    // with no semicolon after it.
    for (std::size_t f = 0, semi;; f = semi + 1) {
      semi = line.find(';', f);
      fields.push_back(line.substr(f, semi == std::string::npos ? std::string::npos : semi - f));
      if (semi == std::string::npos) break;
    }
    lines.push_back(fields);
  }
  return lines;
}

// In the amount columns `from` to `to` - 1: the level-1 lines between the cost heading
// and the operating expenses add up to the operating expenses. The number of lines added.
int LevelOneSumsToExpenses(const std::vector<std::vector<std::string>>& lines, std::size_t from,
                           std::size_t to) {
  // There is one running sum per field of the heading line. sums.at throws for a column past the
  // heading's width, so `to` must not exceed it.
  std::vector<long long> sums;
  bool costs = false;
  int added = 0;
  for (const auto& line : lines) {
    // Blank lines and lines with an empty first field are skipped before any column is read.
    if (line.empty() || line[0].empty()) continue;
    if (line[0] == "Kostenstruktur der Praxis") {
      costs = true;
      sums.assign(line.size(), 0);
      continue;
    }
    if (!costs) continue;
    // The expenses line ends the block: it must be level 0 and equal the sums column by column.
    // The count of added lines goes back for comparison with the expected number of cost groups.
    if (line[0] == "Betriebsausgaben") {
      EXPECT_EQ(line[1], "0");
      for (std::size_t c = from; c < to; ++c) {
        EXPECT_EQ(sums.at(c), std::stoll(line.at(c))) << "column " << c;
      }
      return added;
    }
    // Only level-1 lines are added; level-2 lines, the parts shown under a group, are left out.
    if (line[1] != "1") continue;
    ++added;
    for (std::size_t c = from; c < to; ++c) sums.at(c) += std::stoll(line.at(c));
  }
  // Reached only when the lines hold no cost heading followed by an expenses line.
  ADD_FAILURE() << "no cost block";
  return 0;
}

// The files a spreadsheet sums: the level-1 cost lines give the operating expenses, no
// label needs a formula guard, and the work row holds plain minutes.
TEST_F(Extras, CsvLevelOneCostLinesSumToTheOperatingExpenses) {
  auto zwei = Example("Einzelpraxis2.txt");
  auto drei = Example("Einzelpraxis3.txt");
  ASSERT_TRUE(zwei && drei);
  struct {
    std::shared_ptr<Kalkulation> k;
    int art, typ, gruppen;
  } cases[] = {
      {zwei, AppAuswertung::umsatzIst, AppAuswertung::typOhne, 6},
      {drei, AppAuswertung::umsatzIst, AppAuswertung::typMit, 7},
      {drei, AppAuswertung::umsatzNorvo, AppAuswertung::typMit, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.k->name.StrGet()) + " " + std::to_string(c.art) + "/" +
                 std::to_string(c.typ));
    const Result r = AppAuswertung::Auswerten(*c.k, c.art, c.typ);
    const std::string csv =
        AppCsv::Datei(AppCsv::Auswertung(c.k->name.StrGet(), u"A", u"T", u"13.12.2026", r));
    const auto lines = CsvLines(csv);
    EXPECT_EQ(LevelOneSumsToExpenses(lines, 2, 3), c.gruppen);
    // No line begins with = or with the apostrophe of a formula guard, since totals lose their "=
    // " instead of being guarded.
    EXPECT_EQ(csv.find("\r\n="), std::string::npos) << csv;
    EXPECT_EQ(csv.find("\r\n'"), std::string::npos) << csv;
    // The expenses line holds Euro of the result's betriebsausgaben, the whole units the table
    // shows.
    EXPECT_NE(csv.find("\r\nBetriebsausgaben;0;" +
                       std::to_string(AppAuswertung::Euro(r.betriebsausgaben)) + ";"),
              std::string::npos);
    // A part is shown indented under its group, and only a part.
    for (const Row& row : r.rows) {
      if (row.kind == Row::Kind::trenner) continue;
      // Indentation is tied to level 2 both ways: every level-2 row is indented, and no other row.
      EXPECT_EQ(AppAuswertung::Ebene(row.nr) == 2, row.einzug) << row.nr;
    }
  }

  // Minderarbeit in the third example: its minutes per week as a number.
  const Result r = AppAuswertung::Auswerten(*drei, AppAuswertung::umsatzIst, AppAuswertung::typMit);
  // Row 28 is the work row; the third example with investments is expected to show less work,
  // labelled Minderarbeit.
  const Row* work = r.Find(28);
  ASSERT_NE(work, nullptr);
  ASSERT_EQ(work->label, u"Minderarbeit");
  const std::string csv = AppCsv::Datei(AppCsv::Auswertung(u"x", u"A", u"T", u"13.12.2026", r));
  // In the CSV the work row has a longer label and the plain minutes of wert, not the weekly time
  // text of the page.
  EXPECT_NE(
      csv.find("\r\nMinderarbeit in Minuten pro Woche;0;" + std::to_string(work->wert) + ";\r\n"),
      std::string::npos)
      << csv;

  // The comparison: every figure column sums, the differences too; the work row's minutes
  // signed, less work negative.
  const Result basis =
      AppAuswertung::Auswerten(*zwei, AppAuswertung::umsatzIst, AppAuswertung::typMit);
  // The base is the second example with investments, so the comparison has the same 7 cost groups.
  // Koepfe builds the column headings for the base and the one scenario.
  const std::vector<std::u16string> koepfe =
      AppVergleich::Koepfe(zwei->name.StrGet(), {drei->name.StrGet()});
  const std::string vergleich = AppCsv::Datei(
      AppCsv::Vergleich(koepfe, u"A", u"T", u"13.12.2026", AppVergleich::Vergleichen(basis, {r})));
  // Columns 2 to 4 are base, scenario and difference, and each must sum over the level-1 lines.
  EXPECT_EQ(LevelOneSumsToExpenses(CsvLines(vergleich), 2, 5), 7);
  EXPECT_NE(vergleich.find("\r\nPosition;Ebene;Basis: Einzelpraxis 2 Behandlungsstühle;Szenario: "
                           "Einzelpraxis 3 Behandlungsstühle;Szenario − Basis\r\n"),
            std::string::npos)
      << vergleich;
  // The base has no work row and counts 0 minutes. Less work counts negative, so the scenario
  // shows -wert and the difference 0 - (-wert) ... is -wert too.
  const std::string minuten = std::to_string(-work->wert);
  EXPECT_NE(vergleich.find("\r\nMehrarbeit (+) / Minderarbeit (-) in Minuten pro Woche;0;0;" +
                           minuten + ";" + minuten + "\r\n"),
            std::string::npos)
      << vergleich;
  EXPECT_EQ(vergleich.find("\r\n="), std::string::npos);
  EXPECT_EQ(vergleich.find("\r\n'"), std::string::npos);
}

// The second example is compared with the third and with itself. Every line therefore has three
// texts, the base plus two scenarios, and two differences, of which the second must be zero.
TEST_F(Extras, ComparisonSubtractsTheBaseFromEachScenarioLineByLine) {
  auto a = Example("Einzelpraxis2.txt");
  auto b = Example("Einzelpraxis3.txt");
  ASSERT_TRUE(a && b);
  for (int typ : {AppAuswertung::typOhne, AppAuswertung::typMit}) {
    SCOPED_TRACE(typ);
    const Result ra = AppAuswertung::Auswerten(*a, AppAuswertung::umsatzIst, typ);
    const Result rb = AppAuswertung::Auswerten(*b, AppAuswertung::umsatzIst, typ);
    const auto zeilen = AppVergleich::Vergleichen(ra, {rb, ra});
    int lines = 0;
    for (const auto& z : zeilen) {
      if (z.trenner) continue;
      ++lines;
      ASSERT_EQ(z.texte.size(), 3u);
      ASSERT_EQ(z.differenzen.size(), 2u);
      const Row* x = ra.Find(z.nr);
      const Row* y = rb.Find(z.nr);
      // Row 3 is the cost heading, with no amount to compare.
      if (z.nr == 3) continue;
      // The work row's difference uses the signed minutes of Arbeitsminuten, more work plus and
      // less work minus, not the row values.
      if (z.nr == 28) {
        const int64_t d = AppVergleich::Arbeitsminuten(rb) - AppVergleich::Arbeitsminuten(ra);
        EXPECT_EQ(*z.differenzWerte[0], d);
        EXPECT_EQ(*z.differenzWerte[1], 0);
        continue;
      }
      ASSERT_TRUE(x || y) << z.nr;
      // Only rows 32 to 36 may be missing, and only from the base with investments. The absent
      // side shows "–", and that scenario gets no difference and no judgement.
      if (!x || !y) {
        // The free cash of the second example's financed investments: "–" where absent.
        EXPECT_EQ(typ, AppAuswertung::typMit);
        EXPECT_TRUE(x == nullptr && z.nr >= 32 && z.nr <= 36) << z.nr;
        EXPECT_EQ(z.texte[0], u"–");
        EXPECT_EQ(z.texte[1], y->text);
        EXPECT_EQ(z.differenzen[0], u"–");
        EXPECT_EQ(z.urteile[0], AppVergleich::Urteil::keins);
        continue;
      }
      EXPECT_EQ(z.texte[0], x->text);
      EXPECT_EQ(z.texte[1], y->text);
      EXPECT_EQ(z.texte[2], x->text);
      // The base compared with itself: no difference, no judgement.
      EXPECT_EQ(*z.differenzWerte[1], 0) << z.nr;
      EXPECT_EQ(z.urteile[1], AppVergleich::Urteil::keins) << z.nr;
      const std::u16string plus = u"+";
      // Rates are subtracted raw and formatted as a rate, with a plus sign for a rise.
      if (AppAuswertung::IstSatz(z.nr)) {  // the rates per minute and hour
        const int64_t d = y->wert - x->wert;
        EXPECT_EQ(z.differenzen[0], (d > 0 ? plus : u"") + AppAuswertung::Minutensatz(d));
      } else {
        // As shown: the difference of the whole units of the two columns.
        const int64_t d = AppAuswertung::Euro(y->wert) - AppAuswertung::Euro(x->wert);
        EXPECT_EQ(AppAuswertung::Euro(*z.differenzWerte[0]), d) << z.nr;
        // Betrag takes cents, so the whole-unit difference is multiplied by 100 before formatting.
        EXPECT_EQ(z.differenzen[0], (d > 0 ? plus : u"") + AppAuswertung::Betrag(d * 100)) << z.nr;
      }
    }
    // There is at least one comparison line per non-separator row of the base; lines only the
    // scenario has may add more.
    int rowsA = 0;
    for (const Row& row : ra.rows) rowsA += row.kind != Row::Kind::trenner;
    EXPECT_GE(lines, rowsA);
  }
  // The call with an empty scenario list must end in trap 20.
  EXPECT_EQ(TrapCode([&] { AppVergleich::Vergleichen(AppAuswertung::Auswerten(*a, 0, 0), {}); }),
            20);
}

// A base and a scenario of one row each: the difference is scenario minus base, with its
// sign, and judged by what the row is. Amounts count in the whole units shown.
TEST(Vergleich, EveryDifferenceIsJudgedByWhatItsRowIs) {
  using U = AppVergleich::Urteil;
  // Builds a one-row result with its text formatted as the page does: the work row as weekly time,
  // rates as minute rates, all else as an amount in cents. Row 3 gets the heading text.
  auto result = [](int nr, std::u16string_view label, int64_t wert) {
    Result r;
    Row row;
    row.nr = nr;
    row.label = label;
    row.wert = wert;
    row.text = nr == 28                     ? AppAuswertung::WochenText(wert)
               : AppAuswertung::IstSatz(nr) ? AppAuswertung::Minutensatz(wert)
                                            : AppAuswertung::Betrag(wert);
    if (nr == 3) row.text = u"Beträge in €";
    r.rows.push_back(row);
    return r;
  };
  struct {
    int nr;
    std::u16string_view label;
    int64_t basis, szenario;
    std::u16string_view differenz;
    U urteil;
  } cases[] = {
      {1, u"Ist-Umsatz / Betriebseinnahmen", 31201200, 58500000, u"+272.988", U::besser},
      {1, u"Ziel-Umsatz", 58500000, 31201200, u"-272.988", U::schlechter},
      {37, u"davon Prophylaxe", 1000000, 1200000, u"+2.000", U::besser},
      {2, u"Umsatz pro Behandlungsminute", 338, 352, u"+0,14", U::besser},
      {30, u"Kosten pro Behandlungsminute", 338, 333, u"-0,05", U::besser},
      {31, u"Kosten pro Behandlungsstunde", 20280, 20280, u"0,00", U::keins},
      {3, u"Kostenstruktur der Praxis", 0, 0, u"", U::keins},
      {4, u"Personalkosten", 8773200, 22640000, u"+138.668", U::schlechter},
      {5, u"Materialkosten", 1674975, 1674901, u"0", U::keins},  // 16.749 both
      {29, u"Fremdlaborkosten", 6240240, 0, u"-62.402", U::besser},
      {7, u"Miete", 1920000, 1800000, u"-1.200", U::besser},
      {15, u"Abschreibungen", 0, 1479500, u"+14.795", U::schlechter},
      {18, u"= Betriebsausgaben", 19644600, 42128500, u"+224.839", U::schlechter},
      {19, u"Betriebsergebnis", 11556600, 16371400, u"+48.148", U::besser},
      {20, u"Brutto-Cash-Flow", 13966000, 13000000, u"-9.660", U::schlechter},
      {32, u"− Tilgung", 1800000, 928500, u"-8.715", U::besser},
      {35, u"= Frei verfügbar p.a.", 6115950, -234000, u"-63.499", U::schlechter},
      {36, u"= Frei verfügbar pro Monat", -19500, 509663, u"+5.291", U::besser},
      {22, u"Unternehmerlohn", 11500000, 12000000, u"+5.000", U::schlechter},
      {26, u"Verzinsung EK Erweiterungsinvestitionen", 118000, 0, u"-1.180", U::besser},
      {27, u"Überdeckung (rechnerischer Gewinn)", 0, -10000, u"-100", U::schlechter},
  };
  // Each difference is scenario minus base in whole units: 585.000 - 312.012 = +272.988. More
  // revenue, result or free cash is better; more cost, repayment or owner's pay is worse, and a
  // lower cost per minute is better. Equal values, such as 16.749 on both sides, get no judgement.
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.label));
    const auto z = AppVergleich::Vergleichen(result(c.nr, c.label, c.basis),
                                             {result(c.nr, c.label, c.szenario)});
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].differenzen, std::vector<std::u16string>{std::u16string(c.differenz)});
    EXPECT_EQ(z[0].urteile, std::vector<U>{c.urteil});
  }

  // More work is worse, less work better; each scenario against the base, not the first.
  const Result mehr = result(28, u"Mehrarbeit", 125);
  const Result weniger = result(28, u"Minderarbeit", 30);
  const Result ausgeglichen;
  // The empty base counts 0 minutes, so 125 minutes show as +2:05 Std. The third scenario lacks
  // the row like the base and shows "–" with no judgement.
  auto z = AppVergleich::Vergleichen(ausgeglichen, {mehr, weniger, ausgeglichen});
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].differenzen,
            (std::vector<std::u16string>{u"+2:05 Std. pro Woche", u"-30 Min. pro Woche", u"–"}));
  EXPECT_EQ(z[0].urteile, (std::vector<U>{U::schlechter, U::besser, U::keins}));
  // A row only the scenario has: nothing to subtract, nothing to judge.
  z = AppVergleich::Vergleichen(Result(), {result(29, u"Fremdlaborkosten", 100)});
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].differenzen, std::vector<std::u16string>{u"–"});
  EXPECT_EQ(z[0].urteile, std::vector<U>{U::keins});
}

// Arbeitsminuten signs the work row: 125 minutes of Mehrarbeit count +125, 30 of Minderarbeit -30,
// and a result without row 28 counts 0.
TEST(Vergleich, WorkRowCountsMoreWorkAsPlusAndUnlikeResultsGetOneLabel) {
  auto result = [](std::u16string_view label27, int64_t wert27, std::u16string_view label28,
                   int64_t minuten) {
    Result r;
    Row a;
    a.nr = 27;
    a.label = label27;
    a.wert = wert27;
    a.text = AppAuswertung::Betrag(wert27);
    r.rows.push_back(a);
    if (minuten > 0) {
      Row w;
      w.nr = 28;
      w.label = label28;
      w.wert = minuten;
      w.text = AppAuswertung::WochenText(minuten);
      r.rows.push_back(w);
    }
    return r;
  };
  const Result loss = result(u"Unterdeckung (rechnerischer Verlust)", -100000, u"Mehrarbeit", 125);
  const Result gain = result(u"Überdeckung (rechnerischer Gewinn)", 50000, u"Minderarbeit", 30);
  const Result even = result(u"Überdeckung (rechnerischer Gewinn)", 0, u"", 0);
  EXPECT_EQ(AppVergleich::Arbeitsminuten(loss), 125);
  EXPECT_EQ(AppVergleich::Arbeitsminuten(gain), -30);
  EXPECT_EQ(AppVergleich::Arbeitsminuten(even), 0);

  // Row 27's label differs between base and scenarios, so the line gets the combined label; -1.000
  // to +500 gives +1.500.
  const auto zeilen = AppVergleich::Vergleichen(loss, {gain, even});
  ASSERT_EQ(zeilen.size(), 3u);  // 27, separator, 28
  EXPECT_EQ(zeilen[0].label, u"Über-/Unterdeckung");
  EXPECT_EQ(zeilen[0].differenzen[0], u"+1.500");
  EXPECT_TRUE(zeilen[1].trenner);
  EXPECT_EQ(zeilen[2].texte,
            (std::vector<std::u16string>{u"+2:05 Std. pro Woche", u"-30 Min. pro Woche", u"–"}));
  // gain - loss is -30 - 125 = -155 minutes, shown as -2:35 Std.; even - loss is 0 - 125 = -125.
  EXPECT_EQ(zeilen[2].differenzen[0], u"-2:35 Std. pro Woche");
  EXPECT_EQ(*zeilen[2].differenzWerte[0], -155);
  EXPECT_EQ(*zeilen[2].differenzWerte[1], -125);
}

// The free cash is green in one column and red in another: the line keeps neither colour.
TEST(Vergleich, UnlikeColoursOfTheFreeCashGiveAPlainLine) {
  // Builds a free-cash row styled green when the value is not negative and red otherwise.
  auto result = [](int64_t frei) {
    Result r;
    Row row;
    row.nr = AppAuswertung::zeileFrei;
    row.label = u"= Frei verfügbar p.a.";
    row.wert = frei;
    row.text = AppAuswertung::Betrag(frei);
    row.stil = frei >= 0 ? u"background-color:#31FF31; font-weight:bold;"
                         : u"background-color:#FF4B4B; font-weight:bold;";
    r.rows.push_back(row);
    return r;
  };
  // A green base of 5.000 and a red scenario of -1 keep only the bold; the difference is -1 -
  // 5.000 = -5.001.
  auto z = AppVergleich::Vergleichen(result(500000), {result(-100)});
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].stil, u"font-weight:bold;");
  EXPECT_EQ(z[0].texte, (std::vector<std::u16string>{u"5.000", u"-1"}));
  EXPECT_EQ(z[0].differenzen[0], u"-5.001");
  // Zero counts as green, so both columns agree and the colour stays.
  z = AppVergleich::Vergleichen(result(500000), {result(0)});
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].stil, u"background-color:#31FF31; font-weight:bold;");
}

}  // namespace
