/*
 * Tests the practice evaluation: each fixture test builds a Kalkulation, either from stored
 * revenue, cost, staff and investment objects or from an example file, then calls Auswerten with a
 * revenue kind and a type and checks the Result. The checks cover the rows' numbers, order,
 * labels, texts, shares and styles, and the totals such as gu, gk, std, upm and frei. Objects must
 * be stored before Calc, because Calc only records their ids. Parameterized suites cover the
 * surplus and work rows, lab fees, free cash and prophylaxis time. The free functions Betrag,
 * Minutensatz, WochenText, Ausgleichsminuten, UmsatzArtVonPfad and Erklaerung are tested on their
 * own. Amounts are in hundredths, so a wert of 50000 is 500.00.
 */
#include "app/AppAuswertung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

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
#include "tests/support/U8.h"

namespace {

using namespace AppAuswertung;
using AppTypes::ComplexPtr;
using AppTypes::Kalkulation;
using AppTypes::OmPtr;
using AppTypes::Personal;
using RuduzedoObjects::OmNew;

// The row numbers in table order, 0 for a separator.
std::vector<int> Layout(const Result& r) {
  // Tests compare this whole vector, so they check table order, not just which rows are present;
  // the numbers are not sorted, since rows 30 and 31 follow row 2 and rows 32 to 36 follow row 20.
  std::vector<int> nrs;
  // Every separator becomes 0, whatever its own nr holds, so layouts can be written with
  // separators as plain zeros.
  for (const Row& row : r.rows) nrs.push_back(row.kind == Row::Kind::trenner ? 0 : row.nr);
  return nrs;
}

// Folds a missing row into the placeholder text, so a table of expectations can assert absence as
// a string, as AllNewInputsTogether does with {37, u"(no row)"}.
std::u16string TextOf(const Result& r, int nr) {
  const Row* row = r.Find(nr);
  return row ? row->text : u"(no row)";
}

// Base fixture; the parameterized fixtures below derive from it and reuse its helpers and its om.
class Auswertung : public ::testing::Test {
 protected:
  // Runs once before the tests of each suite, including the derived parameterized suites, which
  // inherit this static function.
  static void SetUpTestSuite() { AppModulesInitOnce(); }

  // gtest builds a new fixture object for each test, so each test gets its own om and sees no
  // objects added by another test.
  OmPtr om = OmNew(nullptr);

  // Creates an object of the given qualident, sets each dotted field path such as
  // "material.praxis" from its text, adds it to om and returns it; an empty map stores the object
  // with no fields set.
  ComplexPtr Stored(std::u16string_view qualident,
                    const std::map<std::u16string, std::u16string>& values) {
    // The qualident comes from the caller as is, e.g. AppTypes::umsatzQualident or
    // u"AppTypes.Erweiterung".
    auto o = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(qualident));
    for (const auto& [path, text] : values) {
      // Values are given as text exactly as typed, e.g. "10.00", "4.5" or "50000.01", and are set
      // through StrSet.
      Ruduzedo::Guard<RuduzedoObjects::Simple>(o->Field(path))->StrSet(text);
    }
    // The object is added to om before Calc takes its id, so the calculation can find it there.
    om->Add(o);
    return o;
  }
  // Builds a Kalkulation that refers to the given objects by id: each staff member into personal,
  // each investment into erweiterung, and revenue and costs only when they are non-null.
  std::shared_ptr<Kalkulation> Calc(const std::vector<ComplexPtr>& staff, const ComplexPtr& umsatz,
                                    const ComplexPtr& kosten,
                                    const std::vector<ComplexPtr>& investments = {}) {
    auto k = Ruduzedo::Guard<Kalkulation>(RuduzedoObjects::New(AppTypes::kalkulationQualident));
    for (const auto& p : staff) k->personal.Add(p->id);
    for (const auto& e : investments) k->erweiterung.Add(e->id);
    // A null revenue or cost object leaves the reference unset; MissingRevenueAndCostsCountZero
    // expects this to evaluate as zero, not fail.
    if (umsatz) k->umsatz.id = umsatz->id;
    if (kosten) k->kosten.id = kosten->id;
    // Being added to om matters: the last check of InvalidChoicesAreProgrammingErrors shows that a
    // Kalkulation left out of om traps.
    om->Add(k);
    return k;
  }
  // Stores one staff member with the fixed name "P". The tests' figures take billable hours as
  // tage × woStd / 5, e.g. 200 × 40 / 5 = 1600 h; an empty tage or woStd gives 0 hours.
  ComplexPtr Person(std::u16string_view typ, std::u16string_view kosten, std::u16string_view tage,
                    std::u16string_view woStd) {
    return Stored(u"AppTypes.Personal", {{u"typ", std::u16string(typ)},
                                         {u"name", u"P"},
                                         {u"kosten", std::u16string(kosten)},
                                         {u"tage", std::u16string(tage)},
                                         {u"woStd", std::u16string(woStd)}});
  }

  // An example file read with the object reader and imported as the servlet does.
  std::shared_ptr<Kalkulation> Example(const std::string& file) {
    // The reader is checked after ReadExample, so its failed and skipped counts cover that read.
    RudorovObjects::ObjReader rd;
    std::size_t size = 0;
    AppTypes::ComplexArr read = ReadExample(file, rd, &size);
    // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions returning void.
    // A bad read is therefore reported but the import still runs, and callers ASSERT_TRUE on the
    // result.
    EXPECT_NE(size, 0u) << file;
    EXPECT_FALSE(rd.failed);
    EXPECT_EQ(rd.skipped, 0);
    // The calculation is imported into this test's om, together with its referenced objects.
    return ImportCalc(om, read);
  }
};

// Checks the two-chair example against known figures for the actual revenue and no investments.
TEST_F(Auswertung, WorkedExampleActualRevenue) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->name.StrGet(), u"Einzelpraxis 2 Behandlungsstühle");
  EXPECT_TRUE(k->AuswertungSinnvoll());
  EXPECT_EQ(k->personal.Count(), 5);
  EXPECT_EQ(k->erweiterung.Count(), 0);

  // umsatzIst with typOhne: rows 14 to 16 and 26 stay out of the table.
  Result r = Auswerten(*k, umsatzIst, typOhne);
  // 1522 billable hours; every per-minute figure below divides by 1522 × 60 = 91,320 minutes.
  EXPECT_EQ(r.std, 1522);
  struct {
    int nr;
    std::u16string_view text;
  } expected[] = {
      {1, u"312.012"},  {2, u"3,38"},     {4, u"87.732"},   {5, u"16.749"},   {6, u"28.881"},
      {9, u"30.763"},   {10, u"32.016"},  {17, u"305"},     {18, u"196.446"}, {19, u"115.566"},
      {20, u"139.660"}, {21, u"115.565"}, {22, u"115.000"}, {23, u"0"},       {24, u"0"},
      {25, u"565"},     {27, u"0"},
  };
  // Each failure names its row, since the table is checked in a single loop.
  for (const auto& e : expected) EXPECT_EQ(TextOf(r, e.nr), e.text) << "row " << e.nr;
  EXPECT_EQ(r.Find(1)->label, u"Ist-Umsatz / Betriebseinnahmen");
  EXPECT_EQ(r.Find(2)->label, u"Umsatz pro Behandlungsminute (ohne ges. abr. Mat)");
  // The material row has no title under the actual revenue; the target revenues give it one.
  EXPECT_EQ(r.Find(5)->title, u"");
  EXPECT_EQ(r.Find(27)->label, u"Überdeckung (rechnerischer Gewinn)");
  // The surplus is 84 hundredths, which row 27 shows as "0" because Betrag floors to whole euros.
  EXPECT_EQ(r.Find(27)->wert, 84);
  EXPECT_EQ(r.gu - r.gk, 84);
  EXPECT_EQ(r.minuten, 0);
  // A surplus this small brings no work row 28.
  EXPECT_EQ(r.Find(28), nullptr);
  // No lab fees: no lab row. Costs without the separately billable material:
  // 31,201,116 - round(1,674,900 x 20 / 100) = 30,866,136 hundredths over 1522 h:
  // 30,866,136 / 91,320 min = 337.9997 -> 3,38, the revenue per minute (the surplus is
  // 84 hundredths); 30,866,136 / 1522 h = 20,279.98 -> 202,80.
  EXPECT_EQ(r.Find(29), nullptr);
  // Both per-minute rates round to the same 338 hundredths here, as the comment above derives.
  EXPECT_EQ(r.kpm, 338);
  EXPECT_EQ(r.kpm, r.upm);
  EXPECT_EQ(TextOf(r, 30), u"3,38");
  EXPECT_EQ(TextOf(r, 31), u"202,80");
  EXPECT_EQ(r.Find(30)->label, u"Kosten pro Behandlungsminute");
  EXPECT_EQ(r.Find(31)->label, u"Kosten pro Behandlungsstunde");
}

// Same example, evaluated with the two target revenue kinds.
TEST_F(Auswertung, WorkedExampleFeeScheduleAndTargetRevenue) {
  auto k = Example("Einzelpraxis2.txt");
  ASSERT_TRUE(k);
  // The example's target rate is the fee-schedule rate, so both kinds agree.
  for (int art : {umsatzNorvo, umsatzZiel}) {
    // Each failure is tagged with the kind that produced it.
    SCOPED_TRACE(art);
    Result r = Auswerten(*k, art, typOhne);
    // 1522 h × 60 min × 338 hundredths = 30,866,160, which row 1 shows floored as 308.661.
    EXPECT_EQ(r.gu, 1522 * 338 * 60);
    EXPECT_EQ(TextOf(r, 1), u"308.661");
    EXPECT_EQ(TextOf(r, 2), u"3,38");
    EXPECT_EQ(r.Find(2)->label, u"Umsatz pro Behandlungsminute ");
    EXPECT_EQ(TextOf(r, 5), u"13.399");
    // Under a target revenue the material row is reduced by the billable material, and its title
    // states the reduced amount.
    EXPECT_EQ(r.Find(5)->title, u"vermindert um 3.349  für gesondert berechenbare Materialien");
    EXPECT_EQ(TextOf(r, 18), u"193.096");
    EXPECT_EQ(r.Find(27)->label, u"Überdeckung (rechnerischer Gewinn)");
    // gu - gk is only 24 hundredths, so row 27 shows "0" but still takes the surplus label.
    EXPECT_EQ(TextOf(r, 27), u"0");
    EXPECT_EQ(r.gu - r.gk, 24);
    EXPECT_EQ(r.Find(28), nullptr);
    // gk = 30,866,160 - 24 = 30,866,136: the same costs per minute and hour as under
    // the actual revenue.
    EXPECT_EQ(TextOf(r, 30), u"3,38");
    EXPECT_EQ(TextOf(r, 31), u"202,80");
  }
  // Only row 1's label tells the two kinds apart; all other figures here are equal.
  EXPECT_EQ(Auswerten(*k, umsatzNorvo, typOhne).Find(1)->label, u"Norvo-Soll-Umsatz");
  EXPECT_EQ(Auswerten(*k, umsatzZiel, typOhne).Find(1)->label, u"Ziel-Umsatz");
}

// A larger example with two dentists and investments, comparing typOhne with typMit.
TEST_F(Auswertung, LargerExampleWithInvestments) {
  auto k = Example("Einzelpraxis3.txt");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->name.StrGet(), u"Einzelpraxis 3 Behandlungsstühle");
  EXPECT_TRUE(k->AuswertungSinnvoll());
  int dentists = 0;
  // Counts staff whose category index is 0 or 1.
  for (const auto& p : k->PersonalAll()) {
    int i = AppTypes::CategoryIndex(p->typ.StrGet());
    dentists += i == 0 || i == 1;
  }
  EXPECT_EQ(dentists, 2);
  EXPECT_GE(k->ErweiterungAll().size(), 2u);

  Result ohne = Auswerten(*k, umsatzIst, typOhne);
  Result mit = Auswerten(*k, umsatzIst, typMit);
  // Rows 14 to 16 and 26 only appear when typMit is chosen.
  for (int nr : {14, 15, 16, 26}) {
    EXPECT_EQ(ohne.Find(nr), nullptr) << nr;
    ASSERT_NE(mit.Find(nr), nullptr) << nr;
  }
  // The investment rows take their values straight from the Kalkulation's Erw methods; row 14 is
  // the sum of rows 15 and 16.
  EXPECT_EQ(mit.Find(15)->wert, k->ErwAbschreibung());
  EXPECT_EQ(mit.Find(16)->wert, k->ErwFkZinsen());
  EXPECT_EQ(mit.Find(14)->wert, k->ErwAbschreibung() + k->ErwFkZinsen());
  // Row 26 is 4 % of ErwEk, rounded with AppTypes::Round.
  EXPECT_EQ(mit.Find(26)->wert, AppTypes::Round(k->ErwEk() * 4.0 / 100));
  EXPECT_GT(mit.Find(26)->wert, 0);
  // The cash flow adds back the investments' depreciation.
  int64_t afa = mit.Find(11)->wert;
  EXPECT_EQ(ohne.Find(20)->wert - ohne.Find(19)->wert, afa);
  EXPECT_EQ(mit.Find(20)->wert - mit.Find(19)->wert, afa + k->ErwAbschreibung());
  // typMit adds row 26 to the imputed total 21 and rows 14 and 26 to gk, while every other cost is
  // the same.
  EXPECT_EQ(mit.Find(21)->wert, ohne.Find(21)->wert + mit.Find(26)->wert);
  EXPECT_EQ(mit.gk, ohne.gk + mit.Find(14)->wert + mit.Find(26)->wert);

  // Billable: 215 x 34 / 5 + 212 x 30 / 5 = 2734 h = 164,040 min. Costs: staff 226,400,
  // material 29,800, premises 45,550, other 46,550, equipment 46,300, further 8,140,
  // imputed 120,000 + 9,600 + 1,440: 53,378,000 hundredths, less the billable material
  // 745,000 (25 % of 29,800.00): 52,633,000 / 164,040 = 320.85 -> 3,21;
  // / 2734 = 19,251.28 -> 192,51. The target revenues take the material out of the
  // costs, which leaves the same figure.
  for (int art : {umsatzIst, umsatzZiel, umsatzNorvo}) {
    Result r = Auswerten(*k, art, typOhne);
    EXPECT_EQ(TextOf(r, 30), u"3,21") << art;
    EXPECT_EQ(TextOf(r, 31), u"192,51") << art;
  }
  // Unlike the cost rate, row 2 divides the actual revenue less the billable material by the
  // minutes.
  EXPECT_EQ(TextOf(ohne, 2), u"3,52");  // 57,755,000 / 164,040 = 352.08
}

// Checks the full table order, the labels, indents, titles, styles and cell styles of every row,
// using a small calculation that has one financed investment.
TEST_F(Auswertung, RowsSeparatorsAndStyles) {
  // Revenue 100,000.00 with target rate 1.00; material 1,000.00; an investment of 1,000.00 over 2
  // years with a loan of 1,000.00 at 5 %.
  auto umsatz = Stored(AppTypes::umsatzQualident, {{u"jahr", u"100000"}, {u"min", u"1.00"}});
  auto kosten = Stored(AppTypes::kostenQualident, {{u"material.praxis", u"1000"}});
  auto invest = Stored(u"AppTypes.Erweiterung", {{u"name", u"E"},
                                                 {u"summe", u"1000"},
                                                 {u"afa", u"2"},
                                                 {u"fkSumme", u"1000"},
                                                 {u"fkZins", u"5"}});
  // The owner's wage of 98,400.00 against 1600 h × 60 × 1.00 gives a deficit, so rows 27 and 28
  // take the deficit labels.
  auto k = Calc({Person(u"ZA", u"98400.00", u"200", u"40")}, umsatz, kosten, {invest});

  // With typOhne, rows 14 to 16, 26 and 32 to 36 are all absent.
  Result without = Auswerten(*k, umsatzZiel, typOhne);
  EXPECT_EQ(Layout(without),
            (std::vector<int>{1,  2,  30, 31, 0, 3,  4, 5,  6,  7,  8,  9,  10, 11, 12, 13,
                              17, 18, 0,  19, 0, 20, 0, 21, 22, 23, 24, 25, 0,  27, 0,  28}));
  // The investment is financed: its repayment brings the free cash rows after the cash flow.
  Result r = Auswerten(*k, umsatzZiel, typMit);
  ASSERT_EQ(Layout(r), (std::vector<int>{1,  2,  30, 31, 0,  3,  4,  5,  6,  7, 8,  9,  10, 11,
                                         12, 13, 14, 15, 16, 17, 18, 0,  19, 0, 20, 32, 33, 34,
                                         35, 36, 0,  21, 22, 23, 24, 25, 26, 0, 27, 0,  28}));

  const std::u16string bold = u"font-weight:bold;";
  const std::u16string blue = u"background-color:#99CCFF; font-weight:bold;";
  const std::u16string yellow = u"background-color:#FFFF99; font-weight:bold;";
  const std::u16string red = u"background-color:#FF4B4B; font-weight:bold;";
  const std::u16string green = u"background-color:#31FF31; font-weight:bold;";
  // Expected rows in table order; e.g. rows 32 to 36 sit between 20 and 21.
  struct {
    int nr;
    std::u16string_view label;
    bool einzug;
    std::u16string_view title;
    std::u16string stil;
  } expected[] = {
      {1, u"Ziel-Umsatz", false, u"", u"background-color:#FF9900; font-weight:bold;"},
      {2, u"Umsatz pro Behandlungsminute ", false, u"", u"background-color:#FF9900"},
      {3, u"Kostenstruktur der Praxis", false, u"", blue},
      {4, u"Personalkosten", false, u"ohne Unternehmerlohn", bold},
      {5, u"Materialkosten", false, u"vermindert um 0  für gesondert berechenbare Materialien",
       bold},
      {6, u"Raumkosten", false, u"ohne kalkulatorische Miete", bold},
      {7, u"Miete", true, u"", u""},
      {8, u"Nebenkosten", true, u"inkl. Reinigung", u""},
      {9, u"Übrige Betriebskosten", false, u"", bold},
      {10, u"Gerätekosten", false, u"inkl. Einrichtungskosten", bold},
      {11, u"Abschreibungen", true, u"", u""},
      {12, u"Finanzierungskosten", true, u"", u""},
      {13, u"Wartung / Instandhaltung", true, u"", u""},
      {14, u"Erweiterungsinvestitionen", false, u"", bold},
      {15, u"Abschreibungen", true, u"", u""},
      {16, u"Finanzierungskosten", true, u"im ersten Jahr", u""},
      {17, u"Sonstige Kosten", false, u"", bold},
      {18, u"= Betriebsausgaben", false, u"", blue},
      {19, u"Betriebsergebnis", false, u"", blue},
      {20, u"Brutto-Cash-Flow", false,
       u"verfügbare Liquidität für Privatentnahme, soziale Sicherung, Reinvestition, Tilgung, "
       u"Steuern",
       yellow},
      {32, u"− Tilgung", false,
       u"Erweiterungsinvestitionen: Tilgung in gleichen Raten über die Abschreibungsdauer", u""},
      {33, u"− Steuern", false, u"", u""},
      {34, u"− Vorsorge und Versicherungen", false, u"", u""},
      {35, u"= Frei verfügbar p.a.", false, u"", green},
      {36, u"= Frei verfügbar pro Monat", false, u"", green},
      {21, u"Kalkulatorische Größen", false, u"", yellow},
      {22, u"Unternehmerlohn", true, u"", u""},
      {23, u"Kalkulatorische Lohnkosten", true, u"", u""},
      {24, u"Kalkulatorische Mietkosten", true, u"inkl. Nebenkosten + Reinigung", u""},
      {25, u"Verzinsung Eigenkapital", true, u"", u""},
      {26, u"Verzinsung EK Erweiterungsinvestitionen", true, u"im ersten Jahr", u""},
      {27, u"Unterdeckung (rechnerischer Verlust)", false, u"", red},
      {28, u"Mehrarbeit", false,
       u"bezogen auf Behandlungszeit, zum Ausgleich der Über-/Unterdeckung", red},
  };
  // SCOPED_TRACE names the row, so an ASSERT failure inside the loop still shows which row failed.
  for (const auto& e : expected) {
    SCOPED_TRACE(e.nr);
    const Row* row = r.Find(e.nr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label, e.label);
    EXPECT_EQ(row->einzug, e.einzug);
    EXPECT_EQ(row->title, e.title);
    EXPECT_EQ(row->stil, e.stil);
    // Every listed row uses betragStil for its cell except row 3, whose cell holds a heading text.
    EXPECT_EQ(row->zelle, e.nr == 3 ? u"" : betragStil);
  }
  EXPECT_EQ(TextOf(r, 3), u"Beträge in €");
  // Every separator has the same text and style, wherever it sits.
  for (const Row& row : r.rows) {
    if (row.kind != Row::Kind::trenner) continue;
    EXPECT_EQ(row.text, u"&nbsp;");
    EXPECT_EQ(row.stil, u"padding:0; border:0;");
  }
  // 1,000.00 over 2 years fully on loan at 5 %: 500.00 depreciation, 50.00 interest.
  EXPECT_EQ(r.Find(15)->wert, 50000);
  EXPECT_EQ(r.Find(16)->wert, 5000);
  EXPECT_EQ(r.Find(26)->wert, 0);  // no equity, no imputed interest
  // Row 4 leaves out the owner's wage, so the expenses are equipment, the investment and the
  // 1,000.00 material; the other cost rows are zero here.
  EXPECT_EQ(r.Find(18)->wert, r.Find(10)->wert + r.Find(14)->wert + 100000);
}

// One owner billing 200 days x 40 h = 1600 h, target rate 1.00 per minute: the revenue is
// 96,000.00 and the owner's wage is the only cost, so x = round(|gu - gk| / 4000).
struct Balance {
  // The owner's wage in hundredths; gk equals it, since it is the only cost.
  int64_t lohn;
  // Whether row 27 should show a surplus.
  bool gewinn;
  std::u16string_view work;  // label of row 28, "" when absent
  // Text of row 28 when present.
  std::u16string_view text;
};

// Uses the base fixture's helpers with one Balance per test.
class Ausgleich : public Auswertung, public ::testing::WithParamInterface<Balance> {};

TEST_P(Ausgleich, SurplusDeficitAndWorkRow) {
  const Balance& b = GetParam();
  auto umsatz = Stored(AppTypes::umsatzQualident, {{u"min", u"1.00"}});
  auto kosten = Stored(AppTypes::kostenQualident, {});
  // Turns hundredths into "whole.cents", padding cents below 10: 9840000 gives "98400.00" and 5
  // would give "0.05".
  auto lohn = RuduzedoStrings::IntToStr(b.lohn / 100) + u"." + (b.lohn % 100 < 10 ? u"0" : u"") +
              RuduzedoStrings::IntToStr(b.lohn % 100);
  auto k = Calc({Person(u"ZA", lohn, u"200", u"40")}, umsatz, kosten);

  // Target revenue 1600 h × 60 × 100 = 9,600,000 hundredths, which the next line pins down.
  Result r = Auswerten(*k, umsatzZiel, typOhne);
  ASSERT_EQ(r.gu, 9600000);
  ASSERT_EQ(r.gk, b.lohn);
  const Row* saldo = r.Find(27);
  EXPECT_EQ(saldo->label, b.gewinn ? u"Überdeckung (rechnerischer Gewinn)"
                                   : u"Unterdeckung (rechnerischer Verlust)");
  EXPECT_EQ(saldo->stil, b.gewinn ? u"background-color:#31FF31; font-weight:bold;"
                                  : u"background-color:#FF4B4B; font-weight:bold;");
  // Row 27 holds the signed difference, not its absolute value.
  EXPECT_EQ(saldo->wert, r.gu - r.gk);
  const Row* work = r.Find(28);
  if (b.work.empty()) {
    EXPECT_EQ(work, nullptr);
    // Without row 28, row 27 ends the table; no separator trails it.
    EXPECT_EQ(r.rows.back().nr, 27);
    return;
  }
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->label, b.work);
  EXPECT_EQ(work->text, b.text);
  // Row 28 is red for extra work and green for less work.
  EXPECT_EQ(work->stil, b.work == u"Mehrarbeit" ? u"background-color:#FF4B4B; font-weight:bold;"
                                                : u"background-color:#31FF31; font-weight:bold;");
  // When row 28 is present, a separator comes right before it.
  EXPECT_EQ(r.rows[r.rows.size() - 2].kind, Row::Kind::trenner);
}

// x = |9,600,000 - lohn| / 4000. The cases show row 28 missing for x = 1 and when gu/gk goes past
// 2 or below 0.5; ratios of exactly 2 and 0.5 still give the row.
INSTANTIATE_TEST_SUITE_P(
    Rows, Ausgleich,
    ::testing::Values(Balance{9840000, false, u"Mehrarbeit", u"1:00 Std. pro Woche"},    // x = 60
                      Balance{9836000, false, u"Mehrarbeit", u"59 Min. pro Woche"},      // x = 59
                      Balance{9608000, false, u"Mehrarbeit", u"2 Min. pro Woche"},       // x = 2
                      Balance{9604000, false, u"", u""},                                 // x = 1
                      Balance{9600000, true, u"", u""},                                  // balanced
                      Balance{9100000, true, u"Minderarbeit", u"2:05 Std. pro Woche"},   // x = 125
                      Balance{4800000, true, u"Minderarbeit", u"20:00 Std. pro Woche"},  // ratio 2
                      Balance{3840000, true, u"", u""},                                  // 2.5
                      Balance{19200000, false, u"Mehrarbeit", u"40:00 Std. pro Woche"},  // 0.5
                      Balance{19200100, false, u"", u""}));  // just below 0.5

// Betrag floors hundredths to whole euros, including negatives (-84 gives -1, -101 gives -2), and
// groups thousands with dots. Minutensatz keeps two decimals after a comma.
TEST(AuswertungTexts, AmountsRatesAndWeeklyTime) {
  struct {
    int64_t value;
    std::u16string_view text;
  } amounts[] = {{123456789, u"1.234.567"},
                 {0, u"0"},
                 {99, u"0"},
                 {84, u"0"},
                 {-84, u"-1"},
                 {-100, u"-1"},
                 {-101, u"-2"},
                 {100000, u"1.000"},
                 {-24000000, u"-240.000"}};
  for (const auto& a : amounts) EXPECT_EQ(Betrag(a.value), a.text) << a.value;
  EXPECT_EQ(Minutensatz(338), u"3,38");
  EXPECT_EQ(Minutensatz(5), u"0,05");
  EXPECT_EQ(Minutensatz(123456), u"1.234,56");

  struct {
    int64_t minutes;
    std::u16string_view text;
  } weekly[] = {{2, u"2 Min. pro Woche"},       {59, u"59 Min. pro Woche"},
                {60, u"1:00 Std. pro Woche"},   {125, u"2:05 Std. pro Woche"},
                {600, u"10:00 Std. pro Woche"}, {719, u"11:59 Std. pro Woche"}};
  // Below 60 minutes the weekly text is in minutes; from 60 up it is hours:minutes, e.g. 125 gives
  // 2:05.
  for (const auto& w : weekly) EXPECT_EQ(WochenText(w.minutes), w.text) << w.minutes;
}

TEST(AuswertungTexts, BalancingMinutesNeedPositiveFigures) {
  // The difference is 240,000 hundredths; at rate 100 that is 2400 minutes a year, × 5 / 200 days
  // = 60 minutes a week.
  EXPECT_EQ(Ausgleichsminuten(9600000, 9840000, 100, 200.0), 60);
  // Any zero or negative input gives 0 minutes rather than dividing by it or returning a negative
  // value.
  EXPECT_EQ(Ausgleichsminuten(0, 9840000, 100, 200.0), 0);
  EXPECT_EQ(Ausgleichsminuten(9600000, 0, 100, 200.0), 0);
  EXPECT_EQ(Ausgleichsminuten(9600000, 9840000, 0, 200.0), 0);
  EXPECT_EQ(Ausgleichsminuten(9600000, 9840000, 100, 0.0), 0);
  EXPECT_EQ(Ausgleichsminuten(-9600000, -9840000, 100, 200.0), 0);
  // the average working days scale the weekly share: 163.5 days
  EXPECT_EQ(Ausgleichsminuten(9600000, 9840000, 100, 163.5), 73);  // 12000 / 163.5 = 73.4
}

// Only the exact strings "1" to "3" select a revenue kind; anything else, including "11" and the
// empty string, gives nichtsGewaehlt.
TEST(AuswertungTexts, RevenueKindFromPath) {
  EXPECT_EQ(UmsatzArtVonPfad(u"1"), umsatzIst);
  EXPECT_EQ(UmsatzArtVonPfad(u"2"), umsatzZiel);
  EXPECT_EQ(UmsatzArtVonPfad(u"3"), umsatzNorvo);
  for (std::u16string_view s : {u"", u"0", u"4", u"q", u"11"}) {
    // U8 converts the string so gtest can print it in the failure message.
    EXPECT_EQ(UmsatzArtVonPfad(s), nichtsGewaehlt) << U8(s);
  }
}

// Leaves out revenue and costs, and gives the one person no days or hours.
TEST_F(Auswertung, MissingRevenueAndCostsCountZero) {
  // The wage of 1,000.00 is the only cost: gk is 100000 hundredths.
  auto k = Calc({Person(u"ZA", u"1000.00", u"", u"")}, nullptr, nullptr);
  Result r = Auswerten(*k, umsatzIst, typOhne);
  EXPECT_EQ(r.std, 0);
  EXPECT_EQ(r.gu, 0);
  EXPECT_EQ(r.upm, 0);  // no billable time: no minute rate
  EXPECT_EQ(r.gk, 100000);
  // With no minutes, row 2 shows a zero rate instead of dividing by zero.
  EXPECT_EQ(TextOf(r, 2), u"0,00");
  EXPECT_EQ(r.Find(27)->label, u"Unterdeckung (rechnerischer Verlust)");
  // -100,000 hundredths floors to -1.000.
  EXPECT_EQ(TextOf(r, 27), u"-1.000");
  EXPECT_EQ(r.Find(28), nullptr);
  EXPECT_EQ(r.Find(30), nullptr);  // no billable minutes, no cost per minute
  EXPECT_EQ(r.Find(31), nullptr);
  // ... and no explanation of it, which a practice with billable time gets.
  const std::u16string_view kostensatz = u"<strong>Kosten pro Behandlungsminute</strong>";
  // Erklaerung leaves out the cost-per-minute paragraph when rows 30 and 31 are absent; a person
  // with 200 days × 10 h brings it back.
  EXPECT_EQ(Erklaerung(umsatzIst, r).find(kostensatz), std::u16string::npos);
  auto billing = Calc({Person(u"ZA", u"1000.00", u"200", u"10")}, nullptr, nullptr);
  EXPECT_NE(Erklaerung(umsatzIst, Auswerten(*billing, umsatzIst, typOhne)).find(kostensatz),
            std::u16string::npos);

  // Nothing selected counts as the first option.
  EXPECT_EQ(Layout(Auswerten(*k, nichtsGewaehlt, nichtsGewaehlt)), Layout(r));
  EXPECT_EQ(Auswerten(*k, nichtsGewaehlt, nichtsGewaehlt).Find(1)->label,
            u"Ist-Umsatz / Betriebseinnahmen");
}

// The actual revenue rate subtracts the billable material, while row 5 keeps the full material.
TEST_F(Auswertung, ActualRevenueRateLeavesOutBillableMaterial) {
  auto umsatz = Stored(AppTypes::umsatzQualident, {{u"jahr", u"100000"}});
  auto kosten = Stored(AppTypes::kostenQualident, {{u"material.praxis", u"10000"},
                                                   {u"material.gesAbrMat", u"20"},
                                                   {u"raum.eiQm", u"100"},
                                                   {u"raum.eiQmPreis", u"10.00"},
                                                   {u"raum.eiNk", u"1200.00"},
                                                   {u"raum.eiReinigung", u"600"},
                                                   {u"kapital.ekWert", u"20000"},
                                                   {u"kapital.ekZinsen", u"4.5"}});
  // Fam has an empty woStd, so only the owner's 200 × 20 / 5 = 800 h count.
  auto k = Calc({Person(u"ZA", u"0", u"200", u"20"), Person(u"Fam", u"6000", u"100", u"")}, umsatz,
                kosten);
  Result r = Auswerten(*k, umsatzIst, typOhne);
  // 800 h: (100,000.00 - 2,000.00) / 48,000 min = 2.0416 -> 2.04
  EXPECT_EQ(r.std, 800);
  EXPECT_EQ(r.upm, 204);
  EXPECT_EQ(TextOf(r, 5), u"10.000");  // actual revenue keeps the material in the costs
  // The wage of Fam shows up as imputed wage cost in row 23.
  EXPECT_EQ(TextOf(r, 23), u"6.000");
  EXPECT_EQ(TextOf(r, 24), u"13.800");  // 100 m² x 12 x 10.00 + 1,200.00 + 600.00
  // 20,000.00 equity at 4.5 % is 900.00.
  EXPECT_EQ(TextOf(r, 25), u"900");
  // Row 21 is the sum of rows 22 to 25: the owner's wage 0, 6,000.00, 13,800.00 and 900.00, in
  // hundredths.
  EXPECT_EQ(r.Find(21)->wert, 600000 + 1380000 + 90000);
}

// One owner billing 200 days x 40 h = 1600 h = 96,000 min, wage 100,000.00; revenue
// 300,000.00, target rate 3.00; material 10,000.00 of which 20 % billable (m = 2,000.00).
// Lab fees pass through the actual revenue only: a cost row after the material, left
// out of the minute rate and of the cost per minute. The target revenues contain none.
//   Ist, fl = 60,000: upm = (300,000 - 2,000 - 60,000) / 96,000 = 2.479 -> 2,48;
//     expenses 10,000 + 60,000 = 70,000; gk = 170,000; surplus 130,000.
//   Ist, fl = 0: upm = 298,000 / 96,000 = 3.104 -> 3,10; expenses 10,000; surplus 190,000.
//   Ziel (either): gu = 3.00 x 96,000 = 288,000; material 8,000; surplus 180,000.
//   Norvo (either): gu = 3.38 x 96,000 = 324,480; surplus 216,480.
// Costs per minute in every case: (gk - m - fl) or, for the targets, gk =
// 108,000.00 / 96,000 = 1.125 -> 1,13; per hour 108,000.00 / 1600 = 67,50.
struct Labor {
  // Revenue kind; it also indexes the case-name table in ArtName.
  int art;
  // Lab fees as typed; empty for none.
  std::u16string_view fremdlabor;
  // Expected texts of rows 2, 29 (empty for absent), 18 and 27.
  std::u16string_view upm, laborRow, ausgaben, ueberdeckung;
};

// Uses the base fixture's helpers with one Labor case per test.
class Fremdlabor : public Auswertung, public ::testing::WithParamInterface<Labor> {};

// A case's name: its kind of revenue, and whether it gives the value `given`.
template <class Case, std::u16string_view Case::*given>
std::string ArtName(const ::testing::TestParamInfo<Case>& info) {
  // The name table is read at index art, so each case's art must lie in 0 to 2; the names follow
  // that order.
  static const char* const art[] = {"Ist", "Ziel", "Norvo"};
  // gtest needs every generated name to be unique; kind plus Mit or Ohne gives six different names
  // for the six cases.
  return std::string(art[info.param.art]) + ((info.param.*given).empty() ? "Ohne" : "Mit");
}
// A pointer to this instantiation, passed to INSTANTIATE_TEST_SUITE_P as the name generator.
constexpr auto LaborName = &ArtName<Labor, &Labor::fremdlabor>;

TEST_P(Fremdlabor, OnlyTheActualRevenuePassesLabFeesOn) {
  const Labor& c = GetParam();
  auto umsatz = Stored(
      AppTypes::umsatzQualident,
      {{u"jahr", u"300000"}, {u"fremdlabor", std::u16string(c.fremdlabor)}, {u"min", u"3.00"}});
  auto kosten = Stored(AppTypes::kostenQualident,
                       {{u"material.praxis", u"10000"}, {u"material.gesAbrMat", u"20"}});
  auto k = Calc({Person(u"ZA", u"100000", u"200", u"40")}, umsatz, kosten);
  // Target rate 3.00 over 1600 h gives 288,000.00 for Ziel, as the comment above states.
  Result r = Auswerten(*k, c.art, typOhne);
  EXPECT_EQ(r.std, 1600);
  EXPECT_EQ(TextOf(r, 2), c.upm);
  // Only the actual revenue with lab fees brings row 29.
  if (c.laborRow.empty()) {
    EXPECT_EQ(r.Find(29), nullptr);
  } else {
    ASSERT_NE(r.Find(29), nullptr);
    EXPECT_EQ(r.Find(29)->label, u"Fremdlaborkosten");
    EXPECT_EQ(r.Find(29)->title, u"in den Einnahmen enthalten und an das Labor weitergegeben");
    EXPECT_EQ(r.Find(29)->stil, u"font-weight:bold;");
    EXPECT_EQ(r.Find(29)->text, c.laborRow);
    // 60,000.00 of 300,000.00 actual revenue is 20,0 %.
    EXPECT_EQ(r.Find(29)->anteil, u"20,0 %");
    const std::vector<int> layout = Layout(r);
    auto at = std::find(layout.begin(), layout.end(), 5);
    ASSERT_NE(at, layout.end());
    // Row 29 comes right after the material row, row 5.
    EXPECT_EQ(*(at + 1), 29);  // right after the material
  }
  EXPECT_EQ(TextOf(r, 18), c.ausgaben);
  EXPECT_EQ(TextOf(r, 27), c.ueberdeckung);
  // The cost per minute and per hour match in all six cases, because the lab fees and billable
  // material are always taken out.
  EXPECT_EQ(TextOf(r, 30), u"1,13");
  EXPECT_EQ(TextOf(r, 31), u"67,50");
  EXPECT_EQ(r.Find(30)->title,
            u"Betriebsausgaben und kalkulatorische Größen je abrechenbarer Zeit, ohne gesondert "
            u"berechenbare Materialien und Fremdlabor");
  EXPECT_EQ(r.Find(31)->title, r.Find(30)->title);
}

// Each case's expected texts follow the comment above the Labor struct.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Fremdlabor,
    ::testing::Values(Labor{umsatzIst, u"60000", u"2,48", u"60.000", u"70.000", u"130.000"},
                      Labor{umsatzIst, u"", u"3,10", u"", u"10.000", u"190.000"},
                      Labor{umsatzZiel, u"60000", u"3,00", u"", u"8.000", u"180.000"},
                      Labor{umsatzZiel, u"", u"3,00", u"", u"8.000", u"180.000"},
                      Labor{umsatzNorvo, u"60000", u"3,38", u"", u"8.000", u"216.480"},
                      Labor{umsatzNorvo, u"", u"3,38", u"", u"8.000", u"216.480"}),
    LaborName);

// One owner billing 1600 h, wage 100,000.00; actual revenue 300,000.00; material
// 10,000.00, depreciation 20,000.00. One investment of 30,000.00 over 5 years, 20,000.00
// of it on loan at 5 % (or none): 6,000.00 depreciation, 1,000.00 interest (or 0).
//   without it: expenses 30,000; cash flow 300,000 - 30,000 + 20,000 = 290,000.
//   with it: expenses 37,000 (36,000 without loan); cash flow 300,000 - 37,000 + 20,000
//     + 6,000 = 289,000 (290,000 without loan); repayment 20,000 / 5 = 4,000.
// Free cash = cash flow - repayment - taxes - provisions; per month / 12, rounded.
struct Frei {
  // The type passed to Auswerten: typMit brings in the investment and its repayment.
  int typ;
  // fkSumme is the investment's loan; the other three are the private payment fields, empty for
  // none.
  std::u16string_view fkSumme, tilgung, steuern, vorsorge;
  // Texts of rows 32 to 36, none when the rows are absent.
  std::vector<std::u16string_view> texte;
  // Whether rows 35 and 36 are green; otherwise they are red.
  bool gruen;
};

// Uses the base fixture's helpers with one Frei case per test.
class FreiVerfuegbar : public Auswertung, public ::testing::WithParamInterface<Frei> {};

TEST_P(FreiVerfuegbar, WhatIsLeftAfterRepaymentTaxesAndProvisions) {
  const Frei& c = GetParam();
  auto umsatz = Stored(AppTypes::umsatzQualident, {{u"jahr", u"300000"}});
  // Operating inputs that both calculations in this test share.
  std::map<std::u16string, std::u16string> betrieb = {{u"material.praxis", u"10000"},
                                                      {u"kapital.abschreibung", u"20000"}};
  // The same inputs plus the three private payment fields; even an empty text is set, and counts
  // as nothing to pay.
  std::map<std::u16string, std::u16string> privat = betrieb;
  privat[u"privat.tilgung"] = c.tilgung;
  privat[u"privat.steuern"] = c.steuern;
  privat[u"privat.vorsorge"] = c.vorsorge;
  auto invest = Stored(u"AppTypes.Erweiterung", {{u"name", u"Scanner"},
                                                 {u"summe", u"30000"},
                                                 {u"afa", u"5"},
                                                 {u"fkSumme", std::u16string(c.fkSumme)},
                                                 {u"fkZins", u"5"}});
  // The same stored owner is referenced by both calculations.
  auto owner = Person(u"ZA", u"100000", u"200", u"40");
  auto k = Calc({owner}, umsatz, Stored(AppTypes::kostenQualident, privat), {invest});
  Result r = Auswerten(*k, umsatzIst, c.typ);

  const int nrs[] = {32, 33, 34, 35, 36};
  if (c.texte.empty()) {
    for (int nr : nrs) EXPECT_EQ(r.Find(nr), nullptr) << nr;
    // Without the rows, frei stays 0.
    EXPECT_EQ(r.frei, 0);
  } else {
    const std::vector<int> layout = Layout(r);
    auto at = std::find(layout.begin(), layout.end(), 20);
    ASSERT_GT(layout.end() - at, 6);
    // Right after the cash flow, then the separator before the imputed quantities.
    EXPECT_EQ(std::vector<int>(at + 1, at + 8), (std::vector<int>{32, 33, 34, 35, 36, 0, 21}));
    const std::u16string farbe = c.gruen ? u"background-color:#31FF31; font-weight:bold;"
                                         : u"background-color:#FF4B4B; font-weight:bold;";
    const std::u16string_view labels[] = {u"− Tilgung", u"− Steuern",
                                          u"− Vorsorge und Versicherungen",
                                          u"= Frei verfügbar p.a.", u"= Frei verfügbar pro Monat"};
    for (std::size_t i = 0; i < std::size(nrs); ++i) {
      SCOPED_TRACE(nrs[i]);
      const Row* row = r.Find(nrs[i]);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->label, labels[i]);
      EXPECT_EQ(row->text, c.texte[i]);
      // These rows show liquidity, so they have no share of the revenue.
      EXPECT_EQ(row->anteil, u"") << "liquidity, no share of the revenue";
      EXPECT_EQ(row->zelle, betragStil);
      // The three deductions have no style; only the two results are coloured.
      EXPECT_EQ(row->stil, i < 3 ? u"" : farbe);
    }
    // Only typMit explains the investment's repayment in row 32's title.
    EXPECT_EQ(r.Find(32)->title, c.typ == typMit
                                     ? u"Erweiterungsinvestitionen: Tilgung in gleichen Raten über "
                                       u"die Abschreibungsdauer"
                                     : u"");
    EXPECT_EQ(r.frei, r.Find(35)->wert);
  }

  // Not operating costs: every other row is the one of the same calculation without them.
  auto ohne = Calc({owner}, umsatz, Stored(AppTypes::kostenQualident, betrieb), {invest});
  Result base = Auswerten(*ohne, umsatzIst, c.typ);
  auto rest = [](const Result& res) {
    std::vector<std::pair<int, std::u16string>> v;
    for (const Row& row : res.rows) {
      // Text and share are joined so that one comparison covers both; separators are kept by their
      // nr.
      if (row.nr < 32 || row.nr > 36) v.emplace_back(row.nr, row.text + u"|" + row.anteil);
    }
    return v;
  };
  EXPECT_EQ(rest(r), rest(base));
  EXPECT_EQ(r.gk, base.gk);
  EXPECT_EQ(r.betriebsausgaben, base.betriebsausgaben);
}

// An explicit "0" for taxes, or an investment with no loan, still counts as nothing to pay and
// brings no rows.
INSTANTIATE_TEST_SUITE_P(
    Faelle, FreiVerfuegbar,
    ::testing::Values(
        // Nothing to pay: no rows, with or without an investment paid from own funds.
        Frei{typOhne, u"20000", u"", u"", u"", {}, true},
        Frei{typMit, u"0", u"", u"", u"", {}, true},
        // A financed investment alone brings the rows, but only when it is chosen:
        // 289,000 - 4,000 = 285,000; / 12 = 23,750.
        Frei{typOhne, u"20000", u"", u"0", u"", {}, true},
        Frei{typMit, u"20000", u"", u"", u"", {u"4.000", u"0", u"0", u"285.000", u"23.750"}, true},
        // Repayment of existing loans: 290,000 - 12,000 = 278,000; / 12 = 23,166.67.
        Frei{typOhne,
             u"20000",
             u"12000",
             u"",
             u"",
             {u"12.000", u"0", u"0", u"278.000", u"23.166"},
             true},
        // ... plus the investment's: 12,000 + 4,000 = 16,000; 289,000 - 16,000 = 273,000;
        // / 12 = 22,750.
        Frei{typMit,
             u"20000",
             u"12000",
             u"",
             u"",
             {u"16.000", u"0", u"0", u"273.000", u"22.750"},
             true},
        // Taxes and provisions: 290,000 - 90,000 - 30,000 = 170,000; / 12 = 14,166.67.
        Frei{typOhne,
             u"20000",
             u"",
             u"90000",
             u"30000",
             {u"0", u"90.000", u"30.000", u"170.000", u"14.166"},
             true},
        // Exactly nothing left is still green: 290,000 - 290,000 = 0.
        Frei{typOhne, u"20000", u"", u"290000", u"", {u"0", u"290.000", u"0", u"0", u"0"}, true},
        // More paid out than comes in: 290,000 - 100,000 - 150,000 - 50,000.01 = -10,000.01
        // (shown -10.001, the floor); / 12 = -83,333.4167 hundredths -> -83,333 -> -834.
        Frei{typOhne,
             u"20000",
             u"100000",
             u"150000",
             u"50000.01",
             {u"100.000", u"150.000", u"50.000", u"-10.001", u"-834"},
             false}));

// One owner billing 1600 h (96,000 min), wage 100,000.00; a DH (60,000.00, 200 days x
// 30 h = 1200 h) and a ZMP (40,000.00, 200 days x 10 h = 400 h): 1600 prophylaxis hours,
// 96,000 min. Revenue 400,000.00, target rate 3.00, prophylaxis rate 1.50 (or none);
// material 10,000.00, 20 % billable (m = 2,000.00). Staff costs 100,000.00.
//   Ist: upm = (400,000 - 2,000) / 192,000 = 2.0729 -> 2,07; expenses 110,000;
//     gk 210,000; surplus 190,000. The prophylaxis rate changes nothing.
//   Ziel: gu = 3.00 x 96,000 (+ 1.50 x 96,000 = 144,000) = 288,000 (432,000); material
//     8,000, expenses 108,000, gk 208,000; surplus 80,000 (224,000).
//   Norvo: gu = 3.38 x 96,000 = 324,480 (468,480); surplus 116,480 (260,480).
// Costs per minute always over both times: 208,000 / 192,000 = 1.083 -> 1,08; per hour
// 208,000 / 3200 = 65,00.
struct Prophylaxe {
  // Revenue kind; it also indexes the case-name table in ArtName.
  int art;
  // The prophylaxis rate as typed; empty for none.
  std::u16string_view satz;
  // Expected texts of rows 1, 2, 37 (empty for absent) and 27, and the share shown in row 37.
  std::u16string_view umsatz, upm, prophylaxeRow, anteil, ueberdeckung;
};

// Uses the base fixture's helpers with one Prophylaxe case per test.
class ProphylaxeZeit : public Auswertung, public ::testing::WithParamInterface<Prophylaxe> {};
// Case names come from the kind and whether a prophylaxis rate is given.
constexpr auto ProphylaxeName = &ArtName<Prophylaxe, &Prophylaxe::satz>;

TEST_P(ProphylaxeZeit, HoursOfZmpAndDhCountAtTheirOwnRate) {
  const Prophylaxe& c = GetParam();
  auto umsatz =
      Stored(AppTypes::umsatzQualident,
             {{u"jahr", u"400000"}, {u"min", u"3.00"}, {u"prophylaxe", std::u16string(c.satz)}});
  auto kosten = Stored(AppTypes::kostenQualident,
                       {{u"material.praxis", u"10000"}, {u"material.gesAbrMat", u"20"}});
  auto k = Calc({Person(u"ZA", u"100000", u"200", u"40"), Person(u"DH", u"60000", u"200", u"30"),
                 Person(u"ZMP", u"40000", u"200", u"10")},
                umsatz, kosten);
  Result r = Auswerten(*k, c.art, typOhne);
  EXPECT_EQ(r.std, 1600);
  // The owner's 1600 h go to std and the DH's 1200 h plus the ZMP's 400 h go to stdProphylaxe.
  EXPECT_EQ(r.stdProphylaxe, 1600);
  EXPECT_EQ(TextOf(r, 1), c.umsatz);
  EXPECT_EQ(TextOf(r, 2), c.upm);
  // Row 37 appears only for a target revenue with a prophylaxis rate.
  if (c.prophylaxeRow.empty()) {
    EXPECT_EQ(r.Find(37), nullptr);
  } else {
    ASSERT_NE(r.Find(37), nullptr);
    EXPECT_EQ(r.Find(37)->label, u"davon Prophylaxe");
    EXPECT_TRUE(r.Find(37)->einzug);
    EXPECT_EQ(r.Find(37)->text, c.prophylaxeRow);
    EXPECT_EQ(r.Find(37)->anteil, c.anteil);
    // Index 1 is the row right after row 1.
    EXPECT_EQ(Layout(r)[1], 37) << "right under the revenue";
  }
  // Row 4 holds the DH's and the ZMP's wages; the owner's wage is left out.
  EXPECT_EQ(TextOf(r, 4), u"100.000");  // both are employees
  EXPECT_EQ(TextOf(r, 27), c.ueberdeckung);
  EXPECT_EQ(TextOf(r, 30), u"1,08");
  EXPECT_EQ(TextOf(r, 31), u"65,00");
}

// The cases pair each kind with and without the prophylaxis rate.
INSTANTIATE_TEST_SUITE_P(
    Faelle, ProphylaxeZeit,
    // The prophylaxis share: 144,000 / 432,000 = 33,3 %; 144,000 / 468,480 = 30,7 %.
    ::testing::Values(
        Prophylaxe{umsatzIst, u"1.50", u"400.000", u"2,07", u"", u"", u"190.000"},
        Prophylaxe{umsatzIst, u"", u"400.000", u"2,07", u"", u"", u"190.000"},
        Prophylaxe{umsatzZiel, u"1.50", u"432.000", u"3,00", u"144.000", u"33,3 %", u"224.000"},
        Prophylaxe{umsatzZiel, u"", u"288.000", u"3,00", u"", u"", u"80.000"},
        Prophylaxe{umsatzNorvo, u"1.50", u"468.480", u"3,38", u"144.000", u"30,7 %", u"260.480"},
        Prophylaxe{umsatzNorvo, u"", u"324.480", u"3,38", u"", u"", u"116.480"}),
    ProphylaxeName);

// The practice above with lab fees 48,000.00 and private payments: repayment 12,000.00,
// taxes 30,000.00, provisions 18,000.00.
//   Ist: upm = (400,000 - 2,000 - 48,000) / 192,000 = 1.8229 -> 1,82; expenses 158,000;
//     gk 258,000; surplus 142,000; cash flow 242,000; free 182,000, a month 15,166.67.
//   Ziel with the prophylaxis rate: no lab fees; expenses 108,000; surplus 224,000; cash
//     flow 324,000; free 264,000, a month 22,000.
// The cost per minute leaves the lab fees out: 1,08 and 65,00 in both.
TEST_F(Auswertung, AllNewInputsTogether) {
  // Sets lab fees, the prophylaxis rate and the private payments together, to check that they
  // combine as in the comment above.
  auto umsatz = Stored(AppTypes::umsatzQualident, {{u"jahr", u"400000"},
                                                   {u"fremdlabor", u"48000"},
                                                   {u"min", u"3.00"},
                                                   {u"prophylaxe", u"1.50"}});
  auto kosten = Stored(AppTypes::kostenQualident, {{u"material.praxis", u"10000"},
                                                   {u"material.gesAbrMat", u"20"},
                                                   {u"privat.tilgung", u"12000"},
                                                   {u"privat.steuern", u"30000"},
                                                   {u"privat.vorsorge", u"18000"}});
  auto k = Calc({Person(u"ZA", u"100000", u"200", u"40"), Person(u"DH", u"60000", u"200", u"30"),
                 Person(u"ZMP", u"40000", u"200", u"10")},
                umsatz, kosten);
  // Each case lists row texts, with "(no row)" for rows expected to be absent.
  struct {
    int art;
    std::vector<std::pair<int, std::u16string_view>> texte;
  } faelle[] = {
      {umsatzIst,
       {{1, u"400.000"},
        {37, u"(no row)"},
        {2, u"1,82"},
        {29, u"48.000"},
        {18, u"158.000"},
        {27, u"142.000"},
        {20, u"242.000"},
        {32, u"12.000"},
        {35, u"182.000"},
        {36, u"15.166"},
        {30, u"1,08"},
        {31, u"65,00"}}},
      {umsatzZiel,
       {{1, u"432.000"},
        {37, u"144.000"},
        {2, u"3,00"},
        {29, u"(no row)"},
        {18, u"108.000"},
        {27, u"224.000"},
        {20, u"324.000"},
        {35, u"264.000"},
        {36, u"22.000"},
        {30, u"1,08"},
        {31, u"65,00"}}},
  };
  for (const auto& f : faelle) {
    Result r = Auswerten(*k, f.art, typOhne);
    // Failures name the kind and the row.
    for (const auto& [nr, text] : f.texte) EXPECT_EQ(TextOf(r, nr), text) << f.art << " " << nr;
  }
}

// Checks that invalid arguments trap with a code instead of producing a table.
TEST_F(Auswertung, InvalidChoicesAreProgrammingErrors) {
  // An empty calculation is enough, since the arguments are rejected on their own.
  auto k = Calc({}, nullptr, nullptr);
  // A kind of 3 or -2 traps with the same code as each other.
  EXPECT_EQ(TrapCode([&] { Auswerten(*k, 3, typOhne); }), 20);
  EXPECT_EQ(TrapCode([&] { Auswerten(*k, -2, typOhne); }), 20);
  // An invalid type traps with a different code from an invalid kind.
  EXPECT_EQ(TrapCode([&] { Auswerten(*k, umsatzIst, 2); }), 21);
  // Created but never added to om, unlike the ones Calc builds.
  auto loose = Ruduzedo::Guard<Kalkulation>(RuduzedoObjects::New(AppTypes::kalkulationQualident));
  EXPECT_EQ(TrapCode([&] { Auswerten(*loose, umsatzIst, typOhne); }), 20);
}

}  // namespace
