/*
 * Tests the calculator's stored types: staff, investments and calculations, with the figures they
 * derive, their plausibility checks and what is removed together with a calculation. Later tests
 * use the field descriptions to build and check the stored shapes and the edit forms. Each test
 * gets a fresh object manager. The helpers add staff and calculations to that manager, because a
 * calculation holds only ids and resolves them through the manager when it computes. The form
 * tests go through the `described` table, which pairs each qualident with its field list and its
 * form factory. Submitted, MessageOf and Typed send typed text to a single input and read back its
 * check result and message.
 */
#include "app/AppTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/AppServlet.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebObjS.h"
#include "tests/support/AppModulesInit.h"
#include "tests/support/StoredKinds.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

namespace {

using namespace AppTypes;
using RuduzedoObjects::OmNew;

// Records the order in which a manager removes objects.
class RemovalLog : public RuduzedoObjects::PersistenceManager {
 public:
  // Qualidents in the order Notify reported them. Only objects whose id is negative are recorded,
  // and the bool argument is ignored, so the removal test sees exactly the objects the manager
  // dropped.
  std::vector<std::u16string> removed;
  void Notify(const ComplexPtr& obj, bool) override {
    if (obj->id < 0) removed.push_back(obj->Qualident());
  }
};

class AppTypesTest : public ::testing::Test {
 protected:
  // Registers the application's types once, before any test creates an object by qualident.
  // Without this, New would have nothing to build.
  static void SetUpTestSuite() { AppModulesInitOnce(); }

  // A fresh manager with no persistence manager for every test. A test that needs notifications
  // must replace it before adding anything.
  OmPtr om = OmNew(nullptr);

  // Builds an object by its registered qualident and narrows it to T through Guard. The object is
  // not added to the manager.
  template <class T>
  std::shared_ptr<T> Make(std::u16string_view qualident) {
    return Ruduzedo::Guard<T>(RuduzedoObjects::New(qualident));
  }
  // The fields are set from text as a user would type them, so "115000.00" becomes a currency
  // value. The person is added so that a calculation's staff list can resolve the id returned
  // here.
  int32_t Person(std::u16string_view typ, std::u16string_view kosten, std::u16string_view tage,
                 std::u16string_view woStd) {
    auto p = Make<Personal>(u"AppTypes.Personal");
    p->typ.StrSet(typ);
    p->name.StrSet(u"P");
    p->kosten.StrSet(kosten);
    p->tage.StrSet(tage);
    p->woStd.StrSet(woStd);
    om->Add(p);
    return p->id;
  }
  // Left out of the manager on purpose: the figure tests use it on its own. Callers add it when a
  // calculation has to find it by id.
  std::shared_ptr<Erweiterung> Investment(std::u16string_view summe, std::u16string_view afa,
                                          std::u16string_view fkSumme, std::u16string_view fkZins) {
    auto e = Make<Erweiterung>(u"AppTypes.Erweiterung");
    e->name.StrSet(u"E");
    e->summe.StrSet(summe);
    e->afa.StrSet(afa);
    e->fkSumme.StrSet(fkSumme);
    e->fkZins.StrSet(fkZins);
    return e;
  }
  // A generic object of the given qualident, added so that a calculation's revenue or cost
  // reference has a target.
  int32_t Stored(std::u16string_view qualident) {
    auto o = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(qualident));
    om->Add(o);
    return o->id;
  }
  // Ids are added exactly as given, even ones with no object behind them. The calculation itself
  // is added, since its figures trap without a manager.
  std::shared_ptr<Kalkulation> Calc(const std::vector<int32_t>& staff,
                                    const std::vector<int32_t>& investments = {}) {
    auto k = Make<Kalkulation>(u"AppTypes.Kalkulation");
    k->name.StrSet(u"K");
    for (int32_t id : staff) k->personal.Add(id);
    for (int32_t id : investments) k->erweiterung.Add(id);
    om->Add(k);
    return k;
  }
};

TEST_F(AppTypesTest, TypesAreRegisteredInOrderWithTheirFields) {
  struct Row {
    std::u16string_view qualident;
    std::vector<std::u16string> fields;
  } rows[] = {
      {u"AppTypes.Personal", {u"typ", u"name", u"kosten", u"tage", u"woStd"}},
      {u"AppTypes.Erweiterung", {u"name", u"summe", u"afa", u"fkSumme", u"fkZins"}},
      {u"AppTypes.Kalkulation",
       {u"name", u"umsatz", u"kosten", u"personal", u"erweiterung", u"stuehle"}},
  };
  // Each type's index in the registry must exceed the previous row's, so the three types are
  // registered in the listed order.
  int lastPos = -1;
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.qualident));
    auto o = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(r.qualident));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Qualident(), r.qualident);
    std::vector<std::u16string> names;
    const RuduzedoObjects::Fields table = o->Fields();  // held: a record need not keep it
    for (const auto& e : *table) names.push_back(e.name.Str());
    EXPECT_EQ(names, r.fields);
    int pos = -1;
    // Keeps the last matching index. If no entry matches, pos stays -1 and fails the check against
    // the starting lastPos of -1.
    for (std::size_t i = 0; i < RuduzedoObjects::objects.size(); ++i) {
      if (RuduzedoObjects::objects[i] && RuduzedoObjects::objects[i]->Qualident() == r.qualident) {
        pos = static_cast<int>(i);
      }
    }
    EXPECT_GT(pos, lastPos);
    lastPos = pos;
  }
  // The staff type field is held as a 64-character string field.
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects2::String64>(
      Make<Personal>(u"AppTypes.Personal")->Field(u"typ")));
}

TEST_F(AppTypesTest, InvestmentFigures) {
  // The repayment is the loan in equal parts over the depreciation period.
  struct Row {
    // Inputs as typed text; an empty field counts as zero.
    std::u16string_view summe, afa, fkSumme, fkZins;
    // Expected results in hundredths. Example: 10000.00 over 3 years gives 1000000 / 3 = 333333. A
    // loan of 5000.00 at 4.5 gives 500000 * 4.5 / 100 = 22500 in interest. Equity is the sum less
    // the loan.
    int64_t abschreibung, fkZinsen, ek, tilgung;
  } rows[] = {
      {u"10000.00", u"3", u"0", u"4.5", 333333, 0, 1000000, 0},
      {u"10000.00", u"0", u"", u"", 0, 0, 1000000, 0},
      {u"10000.00", u"", u"5000.00", u"4.5", 0, 22500, 500000, 0},  // no period, no repayment
      {u"0", u"5", u"", u"", 0, 0, 0, 0},
      {u"-100.00", u"5", u"", u"", 0, 0, -10000, 0},
      {u"0.05", u"2", u"", u"", 3, 0, 5, 0},                        // 2.5 rounds up
      {u"0.07", u"2", u"1.00", u"0.5", 4, 1, -93, 50},              // 3.5 up; 0.5 up
      {u"0.05", u"2", u"0.05", u"1", 3, 0, 0, 3},                   // 5 / 2 = 2.5 up; 0.05 down
      {u"10000.00", u"3", u"1.00", u"4.5", 333333, 5, 999900, 33},  // 100 / 3 = 33.3
      {u"62000.00", u"10", u"50000.00", u"4.5", 620000, 225000, 1200000, 500000},
  };
  // A period of 0 or empty gives no depreciation and no repayment rather than a division by zero.
  // A negative sum still yields its equity but no depreciation.
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.summe) + " / " + U8(r.afa) + " / " + U8(r.fkSumme));
    auto e = Investment(r.summe, r.afa, r.fkSumme, r.fkZins);
    EXPECT_EQ(e->Abschreibung(), r.abschreibung);
    EXPECT_EQ(e->FkZinsen(), r.fkZinsen);
    EXPECT_EQ(e->Ek(), r.ek);
    EXPECT_EQ(e->Tilgung(), r.tilgung);
  }
}

TEST_F(AppTypesTest, StaffFiguresSplitCostsAndCountBillableTime) {
  int32_t owner = Person(u"ZA", u"115000.00", u"217", u"35.08");
  int32_t family = Person(u"Fam", u"12000.00", u"100", u"0");
  int32_t assistant = Person(u"ZFA", u"30000.00", u"110", u"10");
  int32_t admin = Person(u"ZMV", u"20000.50", u"", u"");
  // 999 is never added to the manager. The sums below skip it instead of trapping.
  auto k = Calc({owner, family, 999, assistant, admin});  // 999 resolves to nothing

  // Only employees count here: ZFA 3000000 + ZMV 2000050 = 5000050 hundredths. The owner's pay and
  // the family member's pay have their own sums below.
  EXPECT_EQ(k->PersKosten(), 5000050);
  // The family member's 12000.00 as hundredths.
  EXPECT_EQ(k->PersKLohn(), 1200000);
  // The owner's entrepreneurial pay as hundredths.
  EXPECT_EQ(k->PersULohn(), 11500000);
  // round(217 * 35.08 / 5) = 1522, round(110 * 10 / 5) = 220; no time for the others
  EXPECT_EQ(k->PersStd(), 1742);
  // only the two with days and billable time count
  EXPECT_DOUBLE_EQ(k->PersTageD(), 163.5);
}

// Prophylaxis staff are employees whose hours are counted apart from the treatment time;
// the average working days still take everyone with billable time.
TEST_F(AppTypesTest, ProphylaxisHoursAreKeptApart) {
  // DH and ZMP are employees, so their pay counts in the staff costs. Their hours go into the
  // prophylaxis sum, not the treatment sum.
  int32_t owner = Person(u"ZA", u"100000.00", u"200", u"40");
  int32_t zmp = Person(u"ZMP", u"38000.00", u"210", u"10");
  int32_t dh = Person(u"DH", u"52000.00", u"190", u"32.5");
  int32_t zmf = Person(u"ZMF", u"36000.00", u"220", u"5");
  auto k = Calc({owner, zmp, dh, zmf});
  // 200 * 40 / 5 = 1600 and 220 * 5 / 5 = 220
  EXPECT_EQ(k->PersStd(), 1820);
  // 210 * 10 / 5 = 420 and 190 * 32.5 / 5 = 1235
  EXPECT_EQ(k->PersStdProphylaxe(), 1655);
  // 38000 + 52000 + 36000 = 126000.00; the owner is left out.
  EXPECT_EQ(k->PersKosten(), 12600000);
  EXPECT_EQ(k->PersULohn(), 10000000);
  EXPECT_DOUBLE_EQ(k->PersTageD(), 205.0);  // (200 + 210 + 190 + 220) / 4
  // Without ZMP or DH staff the prophylaxis hours are zero.
  EXPECT_EQ(Calc({owner, zmf})->PersStdProphylaxe(), 0);
}

// 217 * 35.08 / 5 = 1522.47, rounded to 1522 billable hours.
TEST_F(AppTypesTest, OwnerAloneBills1522Hours) {
  auto k = Calc({Person(u"ZA", u"115000.00", u"217", u"35.08")});
  EXPECT_EQ(k->PersStd(), 1522);
  EXPECT_EQ(k->PersULohn(), 11500000);
  // The owner alone has no employee costs and no family pay.
  EXPECT_EQ(k->PersKosten(), 0);
  EXPECT_EQ(k->PersKLohn(), 0);
  EXPECT_DOUBLE_EQ(k->PersTageD(), 217.0);
}

TEST_F(AppTypesTest, CalculationWithoutStaff) {
  // Revenue and costs are set, yet with no staff the evaluation is still not meaningful. Every sum
  // is zero, and the average days avoid dividing by zero.
  auto k = Calc({});
  k->umsatz.id = Stored(umsatzQualident);
  k->kosten.id = Stored(kostenQualident);
  EXPECT_EQ(k->PersKosten(), 0);
  EXPECT_EQ(k->PersStd(), 0);
  EXPECT_EQ(k->PersTageD(), 0.0);
  EXPECT_EQ(k->ErwAbschreibung(), 0);
  EXPECT_EQ(k->ErwTilgung(), 0);
  EXPECT_FALSE(k->ErwFremdfinanziert());
  EXPECT_FALSE(k->AuswertungSinnvoll());
}

TEST_F(AppTypesTest, InvestmentSums) {
  auto a = Investment(u"10000.00", u"3", u"5000.00", u"4.5");
  auto b = Investment(u"62000.00", u"10", u"50000.00", u"4.5");
  om->Add(a);
  om->Add(b);
  // 4711 has no object and is skipped by every sum.
  auto k = Calc({}, {a->id, 4711, b->id});
  EXPECT_EQ(k->ErwAbschreibung(), 333333 + 620000);
  EXPECT_EQ(k->ErwFkZinsen(), 22500 + 225000);
  EXPECT_EQ(k->ErwEk(), 500000 + 1200000);
  // round(500,000 / 3) = 166,667 and 5,000,000 / 10 = 500,000 hundredths.
  EXPECT_EQ(k->ErwTilgung(), 166667 + 500000);
  // Loans are present, so the investments count as partly financed. The investment with a loan of
  // 0 alone gives false.
  EXPECT_TRUE(k->ErwFremdfinanziert());
  auto eigen = Investment(u"1000.00", u"2", u"0", u"1");
  om->Add(eigen);
  EXPECT_FALSE(Calc({}, {eigen->id})->ErwFremdfinanziert());
}

TEST_F(AppTypesTest, EvaluationIsMeaningfulWithRevenueCostsAndStaff) {
  // Person p2 has no billable time, yet row six shows that their presence alone keeps the
  // evaluation meaningful.
  int32_t u = Stored(umsatzQualident), c = Stored(kostenQualident);
  int32_t p1 = Person(u"ZA", u"1", u"1", u"1"), p2 = Person(u"ZFA", u"1", u"1", u"");
  struct Row {
    int32_t umsatz, kosten;
    std::vector<int32_t> staff;
    bool removeFirst;
    bool sinnvoll;
  } rows[] = {
      {u, c, {p1}, false, true},
      {0, c, {p1}, false, false},
      {u, 0, {p1}, false, false},
      {u, c, {}, false, false},
      {u, c, {p1}, true, false},
      // the first person removed, the second still there
      {u, c, {p1, p2}, true, true},
  };
  for (const Row& r : rows) {
    auto k = Calc(r.staff);
    // An id of 0 stands for a missing revenue or cost reference.
    k->umsatz.id = r.umsatz;
    k->kosten.id = r.kosten;
    // The list is changed after the calculation was added. The check reads the current list
    // without a further Update.
    if (r.removeFirst) k->personal.Remove(r.staff.front());
    EXPECT_EQ(k->AuswertungSinnvoll(), r.sinnvoll)
        << r.umsatz << " " << r.kosten << " " << r.staff.size();
  }
}

TEST_F(AppTypesTest, FiguresNeedAManagerAndStaffOfTheRightType) {
  auto loose = Make<Kalkulation>(u"AppTypes.Kalkulation");
  // A calculation outside any manager traps with code 20 for staff figures, investment figures and
  // the evaluation check alike.
  EXPECT_EQ(TrapCode([&] { loose->PersStd(); }), 20);
  EXPECT_EQ(TrapCode([&] { loose->ErwEk(); }), 20);
  EXPECT_EQ(TrapCode([&] { loose->AuswertungSinnvoll(); }), 20);

  auto wrong = Investment(u"1.00", u"1", u"", u"");
  om->Add(wrong);
  auto k = Calc({wrong->id});
  // A staff entry that resolves to an investment fails the type guard when staff costs are summed.
  EXPECT_EQ(TrapCode([&] { k->PersKosten(); }), Ruduzedo::trapTypeGuard);
}

TEST_F(AppTypesTest, RemovingACalculationRemovesWhatItReferences) {
  auto log = std::make_shared<RemovalLog>();
  // Installed before anything is added, so the log sees every removal from this manager.
  om = OmNew(log);
  // A person that no calculation references, used to show the removal stays within what the
  // calculation references.
  int32_t other = Person(u"ZFA", u"1", u"1", u"");
  auto e = Investment(u"1.00", u"1", u"", u"");
  om->Add(e);
  auto k = Calc({Person(u"ZA", u"1", u"1", u"1"), Person(u"ZFA", u"1", u"1", u"")}, {e->id});
  k->umsatz.id = Stored(umsatzQualident);
  k->kosten.id = Stored(kostenQualident);
  // Stores the calculation again after its revenue and cost ids were set. Seven objects follow:
  // other, the investment, two people, the calculation, revenue and costs.
  om->Update(k);
  ASSERT_EQ(om->Count(), 7);

  // Removal goes through the references first: revenue, costs, investments, then staff, and the
  // calculation last. Only the unreferenced person is left.
  om->Remove(k);
  EXPECT_EQ(log->removed,
            (std::vector<std::u16string>{u"AppServlet.Umsatz", u"AppServlet.Kosten",
                                         u"AppTypes.Erweiterung", u"AppTypes.Personal",
                                         u"AppTypes.Personal", u"AppTypes.Kalkulation"}));
  EXPECT_EQ(om->Count(), 1);
  EXPECT_TRUE(om->Get(other));
}

TEST_F(AppTypesTest, OtherStepsRemoveNothing) {
  auto k = Calc({Person(u"ZA", u"1", u"1", u"1")});
  // Steps other than removal must not cascade; both the person and the calculation stay.
  k->Trigger(RuduzedoObjects::stepUpdate);
  k->Trigger(RuduzedoObjects::stepAdd);
  EXPECT_EQ(om->Count(), 2);
}

TEST_F(AppTypesTest, KalkulationGetAllFindsOnlyCalculations) {
  Person(u"ZA", u"1", u"1", u"1");
  int32_t a = Calc({})->id, b = Calc({})->id;
  Stored(kostenQualident);
  std::vector<int32_t> ids;
  // The manager's order is not relied on, hence the sort.
  for (const auto& o : KalkulationGetAll(om)) ids.push_back(o->id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{a, b}));
  // An empty manager yields an empty list; a null manager traps with code 20.
  EXPECT_TRUE(KalkulationGetAll(OmNew(nullptr)).empty());
  EXPECT_EQ(TrapCode([] { KalkulationGetAll(nullptr); }), 20);
}

TEST_F(AppTypesTest, StaffCheck) {
  // A finding with res 1 is a warning and res 2 refuses, as the next two definitions show.
  const Finding billable = {
      1, u"woStd", u"Sind Sie sicher? Normalerweise haben nur Zahnärzte verrechenbare Zeit."};
  const Finding refused = {2, u"woStd",
                           u"Verwaltungskräfte + Azubis dürfen keine Behandlungszeit verrechnen"};
  const Finding costly = {1, u"kosten", u"üblicherweise <= 40.000"};
  struct Row {
    std::u16string_view typ;
    int64_t kosten;
    double woStd;
    std::vector<Finding> found;
  } rows[] = {
      {u"ZMV", 0, 10.0, {refused}},
      {u"Azubi", 0, 0.5, {refused}},
      {u"ZFA", 0, 10.0, {billable}},
      {u"ZMF", 0, 10.0, {billable}},
      {u"Fam", 0, 10.0, {billable}},
      // every finding at once: the billable time first, then the cost
      {u"ZFA", 4800000, 10.0, {billable, costly}},
      {u"ZMV", 4800000, 10.0, {refused, costly}},
      {u"ZFA", 4000001, 0.0, {costly}},
      {u"ZMV", 4500000, 0.0, {costly}},
      {u"Fam", 4500000, 0.0, {costly}},
      {u"ZFA", 4000000, 0.0, {}},
      {u"ZA", 20000000, 40.0, {}},
      {u"AZA", 9000000, 30.0, {}},
      // prophylaxis staff bill their own time; their cost is checked like any assistant's
      {u"ZMP", 3800000, 30.0, {}},
      {u"DH", 4000000, 38.5, {}},
      {u"DH", 5500000, 38.5, {costly}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.typ) + " " + std::to_string(r.kosten) + " " + std::to_string(r.woStd));
    const std::vector<Finding> found = PersonalCheck(r.typ, r.kosten, r.woStd);
    // The size is asserted first, so the element loop never reads past the shorter list.
    ASSERT_EQ(found.size(), r.found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].res, r.found[i].res);
      EXPECT_EQ(found[i].field, r.found[i].field);
      // Compared as UTF-8 so that a failure prints readable text.
      EXPECT_EQ(U8(found[i].msg), U8(r.found[i].msg));
    }
  }
}

TEST_F(AppTypesTest, InvestmentAndCostChecks) {
  // A loan above the investment sum is refused. A loan of 0 draws a warning. A loan equal to the
  // sum passes.
  Finding over = ErweiterungCheck(100, 200);
  EXPECT_EQ(over.res, 2);
  EXPECT_EQ(over.field, u"fkSumme");
  EXPECT_EQ(over.msg, u"Fremdfinanzierungsbetrag darf Investitionssumme nicht überschreiten");
  Finding own = ErweiterungCheck(100, 0);
  EXPECT_EQ(own.res, 1);
  EXPECT_EQ(own.field, u"fkSumme");
  EXPECT_EQ(own.msg, u"Wollen Sie wirklich die gesamte Investition selbst finanzieren?");
  EXPECT_EQ(ErweiterungCheck(100, 100).res, 0);

  // Both values nonzero warns about rented and owned rooms together; either one alone passes.
  Finding both = KostenCheck(1, 1);
  EXPECT_EQ(both.res, 1);
  EXPECT_EQ(both.field, u"raum.miete");
  EXPECT_EQ(both.msg, u"Nutzen Sie wirklich angemietete + eigene Räume?");
  EXPECT_EQ(KostenCheck(0, 80).res, 0);
  EXPECT_EQ(KostenCheck(120000, 0).res, 0);

  // A second value above the first is refused; equal values, or both zero, pass.
  Finding labor = UmsatzCheck(100, 101);
  EXPECT_EQ(labor.res, 2);
  EXPECT_EQ(labor.field, u"fremdlabor");
  EXPECT_EQ(labor.msg,
            u"Fremdlaborkosten dürfen die Summe der Betriebseinnahmen nicht überschreiten");
  EXPECT_EQ(UmsatzCheck(100, 100).res, 0);
  EXPECT_EQ(UmsatzCheck(0, 0).res, 0);
}

TEST_F(AppTypesTest, StoredShapeOfRevenueAndCosts) {
  std::vector<std::u16string> paths;
  for (const auto& f : UmsatzFields()) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"jahr", u"fremdlabor", u"min", u"prophylaxe"}));
  // The lab fees and the prophylaxis rate came later: files leave them out while empty.
  EXPECT_EQ(OptionalPaths(UmsatzFields()),
            (std::vector<std::u16string_view>{u"fremdlabor", u"prophylaxe"}));
  // So are the private payments that only reduce the free cash.
  EXPECT_EQ(
      OptionalPaths(KostenFields()),
      (std::vector<std::u16string_view>{u"privat.tilgung", u"privat.steuern", u"privat.vorsorge"}));

  paths.clear();
  for (const auto& f : KostenFields()) paths.push_back(f.path);
  std::vector<std::u16string> expected = {
      u"material.praxis",   u"material.gesAbrMat", u"raum.miete",       u"raum.mNk",
      u"raum.mReinigung",   u"raum.eiQm",          u"raum.eiQmPreis",   u"raum.eiNk",
      u"raum.eiReinigung",  u"betrieb.beitraege",  u"betrieb.fahrzeug", u"betrieb.reisen",
      u"betrieb.allgemein", u"kapital.ekWert",     u"kapital.ekZinsen", u"kapital.abschreibung",
      u"kapital.wartung",   u"kapital.zinsen"};
  // The digit is built from a single character, which holds only for indices 0 to 9, the ten
  // other-cost rows.
  for (int i = 0; i < 10; ++i) {
    std::u16string n = u"sonstige[" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"]";
    expected.push_back(n + u".name");
    expected.push_back(n + u".wert");
  }
  // The optional private payments come last in the stored order.
  expected.insert(expected.end(), {u"privat.tilgung", u"privat.steuern", u"privat.vorsorge"});
  EXPECT_EQ(paths, expected);

  // Objects of the stored shape keep every value through their text form.
  auto kosten = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(kostenQualident));
  // Each kind of row is stored as its own field type: currency, integer, real and string.
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects2::Currency>(kosten->Field(u"raum.miete")));
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects::Integer>(kosten->Field(u"raum.eiQm")));
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects::Real>(kosten->Field(u"kapital.ekZinsen")));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<RuduzedoObjects::String>(kosten->Field(u"sonstige[9].name")));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<RuduzedoObjects2::Currency>(kosten->Field(u"privat.vorsorge")));
}

// ---- The field descriptions and what they build ----

namespace E = RuduzedoWebElements;
using FormPtr = std::shared_ptr<RuduzedoWebContainers::Container>;

// Every calculator type: its description, its stored type and its edit form.
struct Described {
  // The qualident the stored object is created from.
  std::u16string_view qualident;
  // Returns the field descriptions in stored order.
  const std::vector<FieldDef>& (*defs)();
  // Builds a fresh edit form for the type. The cost form is built with a null argument.
  FormPtr (*form)();
};
const Described described[] = {
    {u"AppTypes.Personal", PersonalFields, []() -> FormPtr { return AppServlet::PersonalNew(); }},
    {u"AppTypes.Erweiterung", ErweiterungFields,
     []() -> FormPtr { return AppServlet::ErweiterungNew(); }},
    {u"AppTypes.Kalkulation", KalkulationFields,
     []() -> FormPtr { return AppServlet::KalkEditNew(); }},
    {umsatzQualident, UmsatzFields, []() -> FormPtr { return AppServlet::UmsatzNew(); }},
    {kostenQualident, KostenFields, []() -> FormPtr { return AppServlet::KostenNew(nullptr); }},
};

// Finds the form element named from the row's path. A null result means the row has no input,
// which test 502 relies on.
E::ElementPtr InputOf(const FormPtr& form, const FieldDef& d) {
  return form->Field(RuduzedoWebObjS::ElemName(d.path));
}

// The form's own check of the row's input after `text` was submitted for it alone;
// nothing typed leaves the cleared form as it is.
int Submitted(const FormPtr& form, const FieldDef& d, std::u16string_view text) {
  // Clearing first resets every input to its default, so an earlier submission cannot leak into
  // this check.
  form->Clear();
  if (text.empty()) return Ruduzedo::Guard<E::ElemForm>(InputOf(form, d))->Check(u"de");
  // The key carries the prefix "c", the same prefix QuerySet receives below and that the form is
  // written with.
  const std::u16string query =
      u"c-" + RuduzedoWebObjS::ElemName(d.path) + u"=" + std::u16string(text);
  form->QuerySet(RuduzedoWebHttp::ParseUrlEncoded(query), u"c", u"de");
  // The result is compared with the element codes cError and cWarn by the callers.
  return Ruduzedo::Guard<E::ElemForm>(InputOf(form, d))->Check(u"de");
}

// The message beside the row's input, as text (the label holds markup).
std::u16string MessageOf(const FormPtr& form, const FieldDef& d) {
  std::u16string m(Ruduzedo::Guard<E::Input>(InputOf(form, d))->error->string.Str());
  // The stored message holds < and > as entities. They are turned back so that prefixes such as
  // "üblicherweise <= " match. Every occurrence is replaced.
  for (auto [entity, c] : {std::pair{std::u16string_view(u"&lt;"), u'<'}, {u"&gt;", u'>'}}) {
    for (std::size_t at; (at = m.find(entity)) != std::u16string::npos;) {
      m.replace(at, entity.size(), 1, c);
    }
  }
  return m;
}

// A bound of a row as the user types it (German decimal comma), moved by `steps`
// of the smallest unit the input takes: a whole number, a hundredth of an amount or of
// a real.
std::u16string Typed(const FieldDef& d, double bound, int steps) {
  // Integer bounds are truncated to whole numbers before the step is added.
  if (d.kind == Kind::integer)
    return RuduzedoStrings::IntToStr(static_cast<int64_t>(bound) + steps);
  // amounts are held in hundredths, reals in their unit
  const int64_t hundredths =
      static_cast<int64_t>(d.kind == Kind::amount ? bound : bound * 100) + steps;
  // The sign is written apart so that the whole part and the two decimal digits can be formatted
  // from the absolute value. 5 becomes "0,05" and -5 becomes "-0,05".
  const int64_t abs = hundredths < 0 ? -hundredths : hundredths;
  return (hundredths < 0 ? u"-" : u"") + RuduzedoStrings::IntToStr(abs / 100) + u"," +
         RuduzedoStrings::IntToStr(abs % 100 / 10) + RuduzedoStrings::IntToStr(abs % 10);
}

TEST_F(AppTypesTest, EveryRowReachesTheStoredTypeAndTheForm) {
  for (const Described& t : described) {
    SCOPED_TRACE(U8(t.qualident));
    const std::vector<FieldDef>& defs = t.defs();
    // The stored type has exactly the described fields, in order, of the kinds' types.
    auto stored = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(t.qualident));
    // The stored type must match the description exactly in count, names and order, with each
    // field's qualident taken from its kind.
    RuduzedoObjects::Fields fields = stored->Fields();
    ASSERT_EQ(fields->size(), defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
      SCOPED_TRACE(U8(defs[i].path));
      EXPECT_EQ((*fields)[i].name.Str(), defs[i].path);
      EXPECT_EQ((*fields)[i].obj->Qualident(), StoredQualident(defs[i]));
    }
    // Every row with an input is in the form, with its caption and mandatory flag.
    FormPtr form = t.form();
    // The form is written to text in German with the same prefix "c", so the captions can be
    // searched for in the page.
    const std::u16string page = [&] {
      auto text = RuduzedoTexts::MemTextNew();
      E::Param p;
      p.f.ConnectTo(text);
      p.languages = u"de";
      form->Write(p, u"c");
      std::u16string s;
      auto rd = text->RdNew();
      // Reads until the reader reports no more characters.
      for (char16_t ch; rd->Read(ch);) s.push_back(ch);
      return s;
    }();
    for (const FieldDef& d : defs) {
      SCOPED_TRACE(U8(d.path));
      E::ElementPtr in = InputOf(form, d);
      // An element exists exactly for the kinds HasInput accepts.
      ASSERT_EQ(in != nullptr, HasInput(d.kind));
      if (!in) continue;
      // what the input holds is what the stored field of its row holds
      if (d.kind != Kind::text && d.kind != Kind::choice) {
        EXPECT_EQ(RuduzedoWebObjS::ObjCreate(in)->Qualident(), StoredQualident(d));
      }
      for (std::u16string_view text : {d.caption.before, d.caption.after, d.caption.hint}) {
        // Captions are searched in their escaped form, as the page holds them. An empty caption
        // part is always found.
        EXPECT_NE(page.find(E::Escaped(text, E::crlfSpace)), std::u16string::npos) << U8(text);
      }
      // Left empty, only a mandatory input asks for a value.
      const int res = Submitted(form, d, u"");
      // Plain inputs hold their message themselves; anything else is read as a select element.
      const auto* labelled = dynamic_cast<const E::Input*>(in.get());
      const std::u16string msg(labelled ? labelled->error->string.Str()
                                        : Ruduzedo::Guard<E::SelectBase>(in)->error->string.Str());
      // A mandatory row must fail empty with the "Pflichtfeld" message. An optional row must not.
      EXPECT_EQ(d.mandatory, res == E::cError && msg.starts_with(u"Pflichtfeld")) << U8(msg);
    }
  }
}

TEST_F(AppTypesTest, TheFormsHoldTheBoundsOfEveryRow) {
  int bounded = 0;
  for (const Described& t : described) {
    FormPtr form = t.form();
    for (const FieldDef& d : t.defs()) {
      SCOPED_TRACE(U8(t.qualident) + " " + U8(d.path));
      const Limits& l = d.limits;
      // Hard bounds (min, max) refuse with cError; soft bounds warn with cWarn.
      struct Bound {
        std::optional<double> at;
        int outward;  // the step that leaves the range
        int res;
        std::u16string_view msg;
      } bounds[] = {
          {l.min, -1, E::cError, u"Zu klein: bitte mindestens "},
          {l.max, +1, E::cError, u"Zu gro\u00df: bitte h\u00f6chstens "},
          {l.softMin, -1, E::cWarn, u"\u00fcblicherweise >= "},
          {l.softMax, +1, E::cWarn, u"\u00fcblicherweise <= "},
      };
      for (const Bound& b : bounds) {
        if (!b.at) continue;
        ++bounded;
        // On the bound the value passes it; one step beyond, the input refuses or warns.
        EXPECT_LT(Submitted(form, d, Typed(d, *b.at, 0)), b.res) << U8(Typed(d, *b.at, 0));
        const std::u16string beyond = Typed(d, *b.at, b.outward);
        EXPECT_EQ(Submitted(form, d, beyond), b.res) << U8(beyond);
        // rfind at position 0 checks that the message begins with the bound's prefix.
        EXPECT_EQ(MessageOf(form, d).rfind(b.msg, 0), 0u) << U8(MessageOf(form, d));
      }
    }
  }
  // More than 20 bounds must have been checked, so the test cannot pass if the limits drop out of
  // the descriptions.
  EXPECT_GT(bounded, 20);
}

TEST_F(AppTypesTest, ANewObjectShowsTheDefaults) {
  for (const Described& t : described) {
    FormPtr form = t.form();
    for (const FieldDef& d : t.defs()) {
      if (!HasInput(d.kind)) continue;
      SCOPED_TRACE(U8(t.qualident) + " " + U8(d.path));
      // What a new object holds when its new form is saved untouched ...
      auto stored = [&] {
        auto o = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(t.qualident));
        return Ruduzedo::Guard<RuduzedoObjects::Simple>(o->Field(d.path));
      };
      auto held = stored();
      // Copies the untouched input of a new form into a fresh stored field.
      RuduzedoWebObjS::ElemToObj(InputOf(form, d), held);
      // ... is the default of its row, in the stored field's own text form.
      auto deflt = stored();
      // The expected value goes through the same field type's text form, so both sides compare in
      // one representation.
      deflt->StrSet(d.deflt);
      EXPECT_EQ(held->StrGet(), deflt->StrGet());
    }
  }
  // A cleared form shows them again.
  auto u = AppServlet::UmsatzNew();
  // 338 is the default the revenue form shows for min. Clearing replaces the 1 set just above.
  u->min->val = 1;
  u->Clear();
  EXPECT_EQ(u->min->val, 338);
}

// The staff and investment lists head their columns with these captions.
TEST_F(AppTypesTest, StaffAndInvestmentsAreLabelledByTheirRows) {
  Personal p;
  Erweiterung e;
  const std::pair<std::u16string_view, std::u16string_view> staff[] = {
      {u"typ", u"Typ"},
      {u"name", u"Name"},
      {u"kosten", u"AG-Brutto / Unt.lohn p.a. (in \u20ac)"},
      {u"tage", u"Arbeitstage pro Jahr"},
      {u"woStd", u"abrechenbare B.Zeit pro Woche"},
  };
  const std::pair<std::u16string_view, std::u16string_view> investments[] = {
      {u"name", u"Bezeichnung"},
      {u"summe", u"Investitionssumme"},
      {u"afa", u"Abschreibungsdauer"},
      {u"fkSumme", u"Fremdfinanzierter Betrag"},
      {u"fkZins", u"Zinssatz f\u00fcr Fremdkapital"},
  };
  // Staff labels are asked for in English, yet return these same captions.
  for (auto [field, caption] : staff) EXPECT_EQ(p.Label(field, u"en"), caption);
  for (auto [field, caption] : investments) EXPECT_EQ(e.Label(field, u"de"), caption);
  // Other names have no caption; a calculation keeps the generic ones.
  EXPECT_EQ(p.Label(u"summe", u"de"), u"");
  EXPECT_EQ(e.Label(u"woStd", u"de"), u"");
  Kalkulation k;
  // A calculation's labels are the generic ones.
  EXPECT_EQ(k.Label(u"name", u"de"), u"Name");
  EXPECT_EQ(k.Label(u"personal", u"de"), u"Personal");
  // An unknown path has no description.
  EXPECT_EQ(FieldDefOf(KostenFields(), u"raum.nix"), nullptr);
}

TEST_F(AppTypesTest, ValuesByFieldPath) {
  auto kosten = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(kostenQualident));
  Ruduzedo::Guard<RuduzedoObjects::Simple>(kosten->Field(u"raum.miete"))->StrSet(u"19200.5");
  Ruduzedo::Guard<RuduzedoObjects::Simple>(kosten->Field(u"raum.eiQm"))->StrSet(u"120");
  Ruduzedo::Guard<RuduzedoObjects::Simple>(kosten->Field(u"kapital.ekZinsen"))->StrSet(u"4.25");
  Ruduzedo::Guard<RuduzedoObjects::Simple>(kosten->Field(u"sonstige[0].wert"))->StrSet(u"305");
  Ruduzedo::Guard<RuduzedoObjects::Simple>(kosten->Field(u"sonstige[9].wert"))->StrSet(u"0.01");
  Ruduzedo::Guard<RuduzedoObjects::Simple>(kosten->Field(u"sonstige[3].name"))->StrSet(u"12.5");

  // Amounts come back in hundredths: 19200.5 becomes 1920050. A text field holding "12.5" reads as
  // 1250. An unknown path or a null object gives 0.
  EXPECT_EQ(AmountOf(kosten, u"raum.miete"), 1920050);
  EXPECT_EQ(AmountOf(kosten, u"raum.mNk"), 0);             // empty
  EXPECT_EQ(AmountOf(kosten, u"sonstige[3].name"), 1250);  // a text read as an amount
  EXPECT_EQ(AmountOf(kosten, u"gibt.esNicht"), 0);
  EXPECT_EQ(AmountOf(nullptr, u"raum.miete"), 0);
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"raum.eiQm"), 120.0);
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"kapital.ekZinsen"), 4.25);
  // NumberOf reads a currency field in its unit, not in hundredths.
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"raum.miete"), 19200.5);
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"material.gesAbrMat"), 0.0);
  EXPECT_DOUBLE_EQ(NumberOf(nullptr, u"raum.eiQm"), 0.0);
  // Only the value fields are summed: 305 + 0.01 = 30501 hundredths. The "12.5" typed into a name
  // field is left out.
  EXPECT_EQ(SumSonstige(kosten), 30501);
  EXPECT_EQ(SumSonstige(nullptr), 0);
}

}  // namespace
