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
#include "tests/support/AppTypesInit.h"
#include "tests/support/TrapCode.h"
#include "tests/support/XmlLint.h"

namespace {

using AppAuswertung::Result;
using AppAuswertung::Row;
using AppTypes::Kalkulation;
using RuduzedoStrings::FromUtf8;
using RuduzedoStrings::ToUtf8;

class Extras : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AppTypesInitOnce(); }

  AppTypes::OmPtr om = RuduzedoObjects::OmNew(nullptr);

  std::shared_ptr<Kalkulation> Example(const std::string& file) {
    RudorovObjects::ObjReader rd;
    return ImportCalc(om, ReadExample(file, rd));
  }
};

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
  for (int typ : {AppAuswertung::typOhne, AppAuswertung::typMit}) {
    SCOPED_TRACE(typ);
    const Result r = AppAuswertung::Auswerten(*k, AppAuswertung::umsatzIst, typ);
    const auto bars = AppChart::BalkenVon(r);
    std::vector<int> nrs;
    for (const auto& b : bars) {
      nrs.push_back(b.nr);
      const Row* row = r.Find(b.nr);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(b.label, row->label);
      EXPECT_EQ(b.text, row->text);
      EXPECT_EQ(b.anteil, row->anteil);
    }
    std::vector<int> want{1, 4, 5, 6, 9, 10, 17, 19, 27};
    if (typ == AppAuswertung::typMit) want.insert(want.begin() + 6, 14);
    EXPECT_EQ(nrs, want);

    const std::string svg = ToUtf8(AppChart::Svg(bars, u"Ist-Umsatz & <Test>"));
    EXPECT_EQ(XmlProblems(svg), "") << svg;
    for (const auto& b : bars) {
      EXPECT_NE(svg.find(">" + ToUtf8(AppChart::XmlText(b.label)) + "</text>"), std::string::npos);
      EXPECT_NE(svg.find(">" + ToUtf8(b.text) + "</text>"), std::string::npos);
    }
    EXPECT_NE(svg.find("Ist-Umsatz &amp; &lt;Test&gt;"), std::string::npos);
    EXPECT_NE(svg.find("<title>"), std::string::npos);
  }
}

TEST(Chart, ADeficitIsARedBarLeftOfTheZeroLine) {
  std::vector<AppChart::Balken> bars = {
      {1, u"Umsatz", 100000, u"1.000", u"100,0 %"},
      {4, u"Personalkosten", 150000, u"1.500", u"150,0 %"},
      {27, u"Unterdeckung (rechnerischer Verlust)", -50000, u"-500", u"-50,0 %"},
  };
  const std::string svg = ToUtf8(AppChart::Svg(bars, u"Test"));
  EXPECT_EQ(XmlProblems(svg), "") << svg;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("<line x1=\"([0-9]+)\"")));
  const int zero = std::stoi(m[1].str());
  ASSERT_TRUE(std::regex_search(
      svg, m,
      std::regex("<rect x=\"([0-9]+)\" y=\"[0-9]+\" width=\"([0-9]+)\" height=\"[0-9]+\" "
                 "fill=\"#FF4B4B\"")));
  EXPECT_LT(std::stoi(m[1].str()), zero);
  EXPECT_EQ(std::stoi(m[1].str()) + std::stoi(m[2].str()), zero);
  // Personalkosten, the longest bar, reaches the right end of the bar area.
  EXPECT_NE(svg.find("width=\"" + std::to_string(540 - zero) + "\""), std::string::npos);
}

TEST(XmlText, EscapesMarkupAndDropsControlCharacters) {
  EXPECT_EQ(AppChart::XmlText(u"a&b<c>\"d\"\te\u0001f&nbsp;"),
            u"a&amp;b&lt;c&gt;&quot;d&quot;ef&amp;nbsp;");
}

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

TEST(Csv, FileIsUtf8WithBomSemicolonsAndCrLf) {
  const std::string f = AppCsv::Datei({{u"Größe", u"1,5"}, {u"a;b"}, {}});
  EXPECT_EQ(f,
            "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F"
            "e;1,5\r\n\"a;b\"\r\n\r\n");
}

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
  const std::u16string longName(300, u'x');
  EXPECT_EQ(AppCsv::Dateiname(longName), std::u16string(AppCsv::nameMax, u'x') + u".csv");
}

TEST_F(Extras, EvaluationCsvHoldsTheTableFigures) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  const Result r = AppAuswertung::Auswerten(*k, AppAuswertung::umsatzIst, AppAuswertung::typOhne);
  const std::string csv =
      AppCsv::Datei(AppCsv::Auswertung(k->name->StrGet(), u"Ist-Umsatz / Betriebseinnahmen",
                                       u"ohne Erweiterungsinvestitionen", u"13.12.2026", r));
  for (const char* line :
       {"\xEF\xBB\xBF"
        "Kalkulation;Einzelpraxis 2 Behandlungsstühle\r\n",
        "\r\nAuswertung;Ist-Umsatz / Betriebseinnahmen;ohne Erweiterungsinvestitionen\r\n",
        "\r\nStand;13.12.2026\r\n", "\r\nPosition;Betrag in €;Anteil am Umsatz in %\r\n",
        "\r\nIst-Umsatz / Betriebseinnahmen;312012;100,0\r\n",
        "\r\nUmsatz pro Behandlungsminute (ohne ges. abr. Mat);3,38;\r\n",
        "\r\nKostenstruktur der Praxis;;\r\n", "\r\nPersonalkosten;87732;28,1\r\n"}) {
    EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
  }
  for (const char* line : {"\r\nMaterialkosten;16749;", "\r\n'= Betriebsausgaben;196446;63,0\r\n",
                           "\r\nMiete;", "\r\nÜberdeckung (rechnerischer Gewinn);0;0,0\r\n"}) {
    EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
  }
  EXPECT_EQ(csv.find("&nbsp;"), std::string::npos);
  EXPECT_EQ(csv.find("312.012"), std::string::npos);  // numbers without grouping
}

TEST_F(Extras, ComparisonSubtractsTheSecondFromTheFirstLineByLine) {
  auto a = Example("Einzelpraxis2.txt");
  auto b = Example("Einzelpraxis3.txt");
  ASSERT_TRUE(a && b);
  for (int typ : {AppAuswertung::typOhne, AppAuswertung::typMit}) {
    SCOPED_TRACE(typ);
    const Result ra = AppAuswertung::Auswerten(*a, AppAuswertung::umsatzIst, typ);
    const Result rb = AppAuswertung::Auswerten(*b, AppAuswertung::umsatzIst, typ);
    const auto zeilen = AppVergleich::Vergleichen({ra, rb, ra});
    int lines = 0;
    for (const auto& z : zeilen) {
      if (z.trenner) continue;
      ++lines;
      ASSERT_EQ(z.texte.size(), 3u);
      const Row* x = ra.Find(z.nr);
      const Row* y = rb.Find(z.nr);
      if (z.nr == 3) continue;
      if (z.nr == 28) {
        const int64_t d = AppVergleich::Arbeitsminuten(ra) - AppVergleich::Arbeitsminuten(rb);
        EXPECT_EQ(*z.differenzWert, d);
        continue;
      }
      ASSERT_TRUE(x || y) << z.nr;
      if (!x || !y) {
        // The free cash of the second example's financed investments: "–" where absent.
        EXPECT_EQ(typ, AppAuswertung::typMit);
        EXPECT_TRUE(x == nullptr && z.nr >= 32 && z.nr <= 36) << z.nr;
        EXPECT_EQ(z.texte[0], u"–");
        EXPECT_EQ(z.texte[1], y->text);
        EXPECT_EQ(z.differenz, u"–");
        continue;
      }
      EXPECT_EQ(z.texte[0], x->text);
      EXPECT_EQ(z.texte[1], y->text);
      EXPECT_EQ(z.texte[2], x->text);
      if (AppAuswertung::IstSatz(z.nr)) {  // the rates per minute and hour
        EXPECT_EQ(z.differenz, AppAuswertung::Minutensatz(x->wert - y->wert));
      } else {
        // As shown: the difference of the whole units of the two columns.
        const int64_t d = AppAuswertung::Euro(x->wert) - AppAuswertung::Euro(y->wert);
        EXPECT_EQ(AppAuswertung::Euro(*z.differenzWert), d) << z.nr;
        EXPECT_EQ(z.differenz, AppAuswertung::Betrag(d * 100)) << z.nr;
      }
    }
    int rowsA = 0;
    for (const Row& row : ra.rows) rowsA += row.kind != Row::Kind::trenner;
    EXPECT_GE(lines, rowsA);
  }
  EXPECT_EQ(TrapCode([&] { AppVergleich::Vergleichen({AppAuswertung::Auswerten(*a, 0, 0)}); }), 20);
}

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

  const auto zeilen = AppVergleich::Vergleichen({loss, gain, even});
  ASSERT_EQ(zeilen.size(), 3u);  // 27, separator, 28
  EXPECT_EQ(zeilen[0].label, u"Über-/Unterdeckung");
  EXPECT_EQ(zeilen[0].differenz, u"-1.500");
  EXPECT_TRUE(zeilen[1].trenner);
  EXPECT_EQ(zeilen[2].texte,
            (std::vector<std::u16string>{u"+2:05 Std. pro Woche", u"-30 Min. pro Woche", u"–"}));
  EXPECT_EQ(zeilen[2].differenz, u"+2:35 Std. pro Woche");
  EXPECT_EQ(*zeilen[2].differenzWert, 155);
}

// The free cash is green in one column and red in another: the line keeps neither colour.
TEST(Vergleich, UnlikeColoursOfTheFreeCashGiveAPlainLine) {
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
  auto z = AppVergleich::Vergleichen({result(500000), result(-100)});
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].stil, u"font-weight:bold;");
  EXPECT_EQ(z[0].texte, (std::vector<std::u16string>{u"5.000", u"-1"}));
  EXPECT_EQ(z[0].differenz, u"5.001");
  z = AppVergleich::Vergleichen({result(500000), result(0)});
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].stil, u"background-color:#31FF31; font-weight:bold;");
}

}  // namespace
