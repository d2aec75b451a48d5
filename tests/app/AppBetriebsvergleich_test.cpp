// The comparison with the average practice, computed from the evaluation of the packed
// examples: the groups and their shares, lab fees, no expenses, the figures per chair
// and per dentist, and the chart.
#include "app/AppBetriebsvergleich.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/AppChart.h"
#include "base/core/RuduzedoStrings.h"
#include "base/objects/RuduzedoObjects.h"
#include "std/RudorovObjects.h"
#include "tests/support/AppExamples.h"
#include "tests/support/AppModulesInit.h"
#include "tests/support/XmlLint.h"

namespace {

namespace BV = AppBetriebsvergleich;
using AppTypes::Kalkulation;
using RuduzedoStrings::ToUtf8;

// The packed default set (see AppReferenz_test for the file itself).
AppReferenz::Satz Standard() {
  // Source, year, and the seven group shares in tenths of a percent, in the order the groups are
  // compared: 386 is 38,6 % for Personal, and so on up to 140 for Übrige.
  return {
      u"BZÄK/KZBV, Daten & Fakten 2019 (Kostenstruktur einer durchschnittlichen Praxis, "
      u"Jahr 2016)",
      2016,
      {386, 249, 97, 67, 50, 11, 140}};
}

class Betriebsvergleich : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AppModulesInitOnce(); }

  // Each test gets its own object manager, into which the examples are loaded.
  AppTypes::OmPtr om = RuduzedoObjects::OmNew(nullptr);

  std::shared_ptr<Kalkulation> Example(const std::string& file) { return LoadExample(om, file); }
  static AppAuswertung::Result Auswertung(Kalkulation& k) {
    return AppAuswertung::Auswerten(k, BV::art, BV::typ);
  }
};

TEST_F(Betriebsvergleich, TheSevenGroupsAddUpToTheOperatingExpensesOfBothExamples) {
  for (const char* file : {"Einzelpraxis2.txt", "Einzelpraxis3.txt"}) {
    SCOPED_TRACE(file);
    auto k = Example(file);
    ASSERT_TRUE(k);
    const AppAuswertung::Result res = Auswertung(*k);
    const BV::Ergebnis e = BV::Vergleichen(res, Standard());
    int64_t summe = 0;
    for (const BV::Gruppe& g : e.gruppen) summe += g.betrag;
    // Row 18 holds the operating expenses, and row 19 the operating result.
    ASSERT_NE(res.Find(18), nullptr);
    EXPECT_EQ(summe, res.Find(18)->wert);
    EXPECT_EQ(e.betriebsausgaben, res.betriebsausgaben);
    EXPECT_EQ(e.betriebsergebnis, res.Find(19)->wert);
  }
}

// Einzelpraxis 2, actual revenue 312.012, without investments (the evaluation's rows):
//   Personal       87.732 (row 4: 31.980 + 27.450 + 19.862 + 8.440, the owner left out)
//   Fremdlabor          0 (no row 29)
//   Material       16.749 (row 5)
//   Raum           28.881 (row 6: 19.200 + 6.081 + 3.600)
//   Abschreibungen 24.094 (row 11)
//   Zinsen          2.612 (row 12)
//   Übrige         36.378 (rows 9, 13, 17: 30.763 + 5.310 + 305)
//   = 196.446 (row 18); shares x / 196.446 in tenths, half away from zero:
//   446,6 -> 44,7; 0,0; 85,3 -> 8,5; 147,0 -> 14,7; 122,6 -> 12,3; 13,3 -> 1,3; 185,2 -> 18,5.
TEST_F(Betriebsvergleich, TheSmallExampleByHand) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  const BV::Ergebnis e = BV::Vergleichen(Auswertung(*k), Standard());
  ASSERT_TRUE(e.anteileBekannt);
  // Amounts are in cents: 31201200 is 312.012,00.
  EXPECT_EQ(e.umsatz, 31201200);
  EXPECT_EQ(e.betriebsausgaben, 19644600);
  struct {
    std::u16string_view name;
    int64_t betrag, anteil;
    std::u16string_view differenz;
  } want[] = {
      {u"Personal", 8773200, 447, u"+6,1"},       {u"Fremdlabor", 0, 0, u"\u221224,9"},
      {u"Material", 1674900, 85, u"\u22121,2"},   {u"Raum", 2888100, 147, u"+8,0"},
      {u"Abschreibungen", 2409400, 123, u"+7,3"}, {u"Zinsen", 261200, 13, u"+0,2"},
      {u"Übrige", 3637800, 185, u"+4,5"},
  };
  // Relies on e.gruppen holding the groups in the same order as `want` and the reference shares.
  for (std::size_t i = 0; i < e.gruppen.size(); ++i) {
    const BV::Gruppe& g = e.gruppen[i];
    SCOPED_TRACE(ToUtf8(g.name));
    EXPECT_EQ(g.name, want[i].name);
    EXPECT_EQ(g.betrag, want[i].betrag);
    EXPECT_EQ(g.anteil, want[i].anteil);
    EXPECT_EQ(g.referenz, Standard().anteile[i]);
    // The difference is the own share minus the reference share in tenths. For example, 447 − 386
    // = 61 gives "+6,1", and 0 − 249 gives "−24,9" with a U+2212 minus.
    EXPECT_EQ(BV::Prozentpunkte(g.Differenz()), want[i].differenz);
  }
}

// Lab fees of 50.000 pass through the revenue into row 29: the expenses become 246.446,
// Fremdlabor 50.000 / 246.446 = 20,3 % and Personal 87.732 / 246.446 = 35,6 %.
TEST_F(Betriebsvergleich, LabFeesMoveTheShares) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  k->Fields();
  // The revenue object is looked up by its id, and its lab fee field is set as text.
  auto umsatz = std::dynamic_pointer_cast<RuduzedoObjects::Complex>(om->Get(k->umsatz.id));
  ASSERT_TRUE(umsatz);
  auto fremdlabor =
      std::dynamic_pointer_cast<RuduzedoObjects::Simple>(umsatz->Field(AppTypes::Pfad::fremdlabor));
  ASSERT_TRUE(fremdlabor);
  // 50.000,00 is 5000000 cents.
  fremdlabor->StrSet(u"50000.00");
  const BV::Ergebnis e = BV::Vergleichen(Auswertung(*k), Standard());
  // 19644600 + 5000000 = 24644600 cents.
  EXPECT_EQ(e.betriebsausgaben, 24644600);
  EXPECT_EQ(e.gruppen[1].betrag, 5000000);
  // 50.000 / 246.446 = 0,2029, which gives 203 tenths. The difference is 203 − 249 = −46, shown as
  // "−4,6".
  EXPECT_EQ(e.gruppen[1].anteil, 203);
  EXPECT_EQ(BV::Prozentpunkte(e.gruppen[1].Differenz()), u"\u22124,6");
  // 87.732 / 246.446 = 0,35598, which gives 356 tenths.
  EXPECT_EQ(e.gruppen[0].anteil, 356);
}

TEST(BetriebsvergleichOhneAusgaben, SharesAreNotComputedAndTheChartIsNotDrawn) {
  AppAuswertung::Result res;
  // Only gu is set, to 10000000 cents. The result has no expenses, so the operating result equals
  // gu.
  res.gu = 10000000;
  const BV::Ergebnis e = BV::Vergleichen(res, Standard());
  EXPECT_FALSE(e.anteileBekannt);
  EXPECT_EQ(e.betriebsergebnis, 10000000);
  for (const BV::Gruppe& g : e.gruppen) {
    EXPECT_EQ(g.betrag, 0);
    EXPECT_EQ(g.anteil, 0);
  }
}

TEST_F(Betriebsvergleich, FiguresPerChairAndPerDentistAreWholeUnitsRoundedHalfAway) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  // One owner; the assistants, the administration and the apprentice are no dentists.
  EXPECT_EQ(BV::Zahnaerzte(*k), 1);
  EXPECT_EQ(BV::Stuehle(*k), 0);  // the example names none
  const BV::Ergebnis e = BV::Vergleichen(Auswertung(*k), Standard());
  struct {
    int64_t anzahl, umsatz, ausgaben, ergebnis;
  } cases[] = {
      {1, 312012, 196446, 115566},
      {2, 156006, 98223, 57783},
      // 44.573,14; 28.063,71; 16.509,43
      {7, 44573, 28064, 16509},
  };
  for (const auto& c : cases) {
    // Je gives whole units from cents. For two: 31201200 / 2 = 15600600 cents, which is 156.006.
    // It gives nothing for a count of 0.
    const auto je = BV::Je(e, c.anzahl);
    ASSERT_TRUE(je) << c.anzahl;
    EXPECT_EQ(je->umsatz, c.umsatz) << c.anzahl;
    EXPECT_EQ(je->betriebsausgaben, c.ausgaben) << c.anzahl;
    EXPECT_EQ(je->betriebsergebnis, c.ergebnis) << c.anzahl;
  }
  BV::Ergebnis verlust;
  verlust.betriebsergebnis = -150;  // -1,50 for one: -2; for two -0,75: -1
  EXPECT_EQ(BV::Je(verlust, 1)->betriebsergebnis, -2);
  EXPECT_EQ(BV::Je(verlust, 2)->betriebsergebnis, -1);
  EXPECT_FALSE(BV::Je(e, 0));

  // A chair count set as text is read back as a number by Stuehle.
  k->stuehle.StrSet(u"3");
  EXPECT_EQ(BV::Stuehle(*k), 3);
}

TEST(BetriebsvergleichTexte, PercentAndSignedPoints) {
  struct {
    int64_t tenths;
    std::u16string_view prozent, punkte;
  } cases[] = {
      {386, u"38,6 %", u"+38,6"},    {0, u"0,0 %", u"0,0"},  {-21, u"-2,1 %", u"\u22122,1"},
      {1000, u"100,0 %", u"+100,0"}, {5, u"0,5 %", u"+0,5"}, {-5, u"-0,5 %", u"\u22120,5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BV::Prozent(c.tenths), c.prozent) << c.tenths;
    EXPECT_EQ(BV::Prozentpunkte(c.tenths), c.punkte) << c.tenths;
  }
}

TEST_F(Betriebsvergleich, TheChartPairsTheSharesAndIsValidSvg) {
  auto k = Example("Einzelpraxis3.txt");
  ASSERT_TRUE(k);
  AppReferenz::Satz satz = Standard();
  // A source containing "&" and "<" checks that the chart escapes its text.
  satz.quelle = u"Quelle & <Test>";
  const BV::Ergebnis e = BV::Vergleichen(Auswertung(*k), satz);
  const std::string svg = ToUtf8(BV::Svg(e, satz));
  EXPECT_EQ(XmlProblems(svg), "") << svg;
  EXPECT_NE(svg.find("Quelle: Quelle &amp; &lt;Test&gt;; Jahr 2016"), std::string::npos);
  for (const BV::Gruppe& g : e.gruppen) {
    const std::string name = ToUtf8(AppChart::XmlText(g.name));
    EXPECT_NE(svg.find(">" + name + "</text>"), std::string::npos) << name;
    EXPECT_NE(svg.find(">" + ToUtf8(BV::Prozent(g.anteil)) + "</text>"), std::string::npos);
    EXPECT_NE(svg.find(">" + ToUtf8(BV::Prozent(g.referenz)) + "</text>"), std::string::npos);
  }
  for (std::u16string_view legende : {BV::legendePraxis, BV::legendeReferenz}) {
    EXPECT_NE(svg.find(">" + ToUtf8(legende) + "</text>"), std::string::npos);
  }
  // Two bars per group, the longest share filling the width.
  std::size_t bars = 0;
  // Counts every occurrence of "<rect" in the SVG.
  for (std::size_t at = 0; (at = svg.find("<rect", at)) != std::string::npos; ++at) ++bars;
  // For seven groups: 1 + 2 + 14 = 17 rectangles.
  EXPECT_EQ(bars, 1 + 2 + 2 * e.gruppen.size());  // background, legend, pairs
  // The longest bar spans the full 460 units of the bar area.
  EXPECT_NE(svg.find("width=\"460\""), std::string::npos);
}

}  // namespace
