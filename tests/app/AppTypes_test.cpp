#include "app/AppTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "tests/support/AppTypesInit.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

namespace {

using namespace AppTypes;
using RuduzedoObjects::OmNew;

// Records the order in which a manager removes objects.
class RemovalLog : public RuduzedoObjects::PersistenceManager {
 public:
  std::vector<std::u16string> removed;
  void Notify(const ComplexPtr& obj, bool) override {
    if (obj->id < 0) removed.push_back(obj->Qualident());
  }
};

class AppTypesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AppTypesInitOnce(); }

  OmPtr om = OmNew(nullptr);

  template <class T>
  std::shared_ptr<T> Make(std::u16string_view qualident) {
    return Ruduzedo::Guard<T>(RuduzedoObjects::New(qualident));
  }
  int32_t Person(std::u16string_view typ, std::u16string_view kosten, std::u16string_view tage,
                 std::u16string_view woStd) {
    auto p = Make<Personal>(u"AppTypes.Personal");
    p->typ->StrSet(typ);
    p->name->StrSet(u"P");
    p->kosten->StrSet(kosten);
    p->tage->StrSet(tage);
    p->woStd->StrSet(woStd);
    om->Add(p);
    return p->id;
  }
  std::shared_ptr<Erweiterung> Investment(std::u16string_view summe, std::u16string_view afa,
                                          std::u16string_view fkSumme, std::u16string_view fkZins) {
    auto e = Make<Erweiterung>(u"AppTypes.Erweiterung");
    e->name->StrSet(u"E");
    e->summe->StrSet(summe);
    e->afa->StrSet(afa);
    e->fkSumme->StrSet(fkSumme);
    e->fkZins->StrSet(fkZins);
    return e;
  }
  int32_t Stored(std::u16string_view qualident) {
    auto o = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(qualident));
    om->Add(o);
    return o->id;
  }
  std::shared_ptr<Kalkulation> Calc(const std::vector<int32_t>& staff,
                                    const std::vector<int32_t>& investments = {}) {
    auto k = Make<Kalkulation>(u"AppTypes.Kalkulation");
    k->name->StrSet(u"K");
    for (int32_t id : staff) k->personal->Add(id);
    for (int32_t id : investments) k->erweiterung->Add(id);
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
      {u"AppTypes.Kalkulation", {u"name", u"umsatz", u"kosten", u"personal", u"erweiterung"}},
  };
  int lastPos = -1;
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.qualident));
    auto o = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(r.qualident));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Qualident(), r.qualident);
    std::vector<std::u16string> names;
    for (const auto& e : *o->Fields()) names.push_back(e.name.Str());
    EXPECT_EQ(names, r.fields);
    int pos = -1;
    for (std::size_t i = 0; i < RuduzedoObjects::objects.size(); ++i) {
      if (RuduzedoObjects::objects[i] && RuduzedoObjects::objects[i]->Qualident() == r.qualident) {
        pos = static_cast<int>(i);
      }
    }
    EXPECT_GT(pos, lastPos);
    lastPos = pos;
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects2::String64>(
      Make<Personal>(u"AppTypes.Personal")->Field(u"typ")));
}

TEST_F(AppTypesTest, Captions) {
  Personal p;
  Erweiterung e;
  Kalkulation k;
  struct Row {
    RuduzedoObjects::Complex* obj;
    std::u16string_view field, caption;
  } rows[] = {
      {&p, u"typ", u"Typ"},
      {&p, u"name", u"Name"},
      {&p, u"kosten", u"AG-Brutto / Unt.lohn p.a. (in €)"},
      {&p, u"tage", u"Arbeitstage pro Jahr"},
      {&p, u"woStd", u"abrechenbare B.Zeit pro Woche"},
      {&p, u"summe", u""},
      {&e, u"name", u"Bezeichnung"},
      {&e, u"summe", u"Investitionssumme"},
      {&e, u"afa", u"Abschreibungsdauer"},
      {&e, u"fkSumme", u"Fremdfinanzierter Betrag"},
      {&e, u"fkZins", u"Zinssatz für Fremdkapital"},
      {&e, u"woStd", u""},
      {&k, u"name", u"Name"},
      {&k, u"personal", u"Personal"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.obj->Label(r.field, u"en"), r.caption) << U8(r.field);
    EXPECT_EQ(r.obj->Label(r.field, u"de"), r.caption) << U8(r.field);
  }
}

TEST_F(AppTypesTest, InvestmentFigures) {
  struct Row {
    std::u16string_view summe, afa, fkSumme, fkZins;
    int64_t abschreibung, fkZinsen, ek;
  } rows[] = {
      {u"10000.00", u"3", u"0", u"4.5", 333333, 0, 1000000},
      {u"10000.00", u"0", u"", u"", 0, 0, 1000000},
      {u"10000.00", u"", u"5000.00", u"4.5", 0, 22500, 500000},
      {u"0", u"5", u"", u"", 0, 0, 0},
      {u"-100.00", u"5", u"", u"", 0, 0, -10000},
      {u"0.05", u"2", u"", u"", 3, 0, 5},           // 2.5 rounds up
      {u"0.07", u"2", u"1.00", u"0.5", 4, 1, -93},  // 3.5 up; 0.5 up
      {u"62000.00", u"10", u"50000.00", u"4.5", 620000, 225000, 1200000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.summe) + " / " + U8(r.afa));
    auto e = Investment(r.summe, r.afa, r.fkSumme, r.fkZins);
    EXPECT_EQ(e->Abschreibung(), r.abschreibung);
    EXPECT_EQ(e->FkZinsen(), r.fkZinsen);
    EXPECT_EQ(e->Ek(), r.ek);
  }
}

TEST_F(AppTypesTest, StaffFiguresSplitCostsAndCountBillableTime) {
  int32_t owner = Person(u"ZA", u"115000.00", u"217", u"35.08");
  int32_t family = Person(u"Fam", u"12000.00", u"100", u"0");
  int32_t assistant = Person(u"ZFA", u"30000.00", u"110", u"10");
  int32_t admin = Person(u"ZMV", u"20000.50", u"", u"");
  auto k = Calc({owner, family, 999, assistant, admin});  // 999 resolves to nothing

  EXPECT_EQ(k->PersKosten(), 5000050);
  EXPECT_EQ(k->PersKLohn(), 1200000);
  EXPECT_EQ(k->PersULohn(), 11500000);
  // round(217 * 35.08 / 5) = 1522, round(110 * 10 / 5) = 220; no time for the others
  EXPECT_EQ(k->PersStd(), 1742);
  // only the two with days and billable time count
  EXPECT_DOUBLE_EQ(k->PersTageD(), 163.5);
}

TEST_F(AppTypesTest, OwnerAloneBills1522Hours) {
  auto k = Calc({Person(u"ZA", u"115000.00", u"217", u"35.08")});
  EXPECT_EQ(k->PersStd(), 1522);
  EXPECT_EQ(k->PersULohn(), 11500000);
  EXPECT_EQ(k->PersKosten(), 0);
  EXPECT_EQ(k->PersKLohn(), 0);
  EXPECT_DOUBLE_EQ(k->PersTageD(), 217.0);
}

TEST_F(AppTypesTest, CalculationWithoutStaff) {
  auto k = Calc({});
  k->umsatz->id = Stored(umsatzQualident);
  k->kosten->id = Stored(kostenQualident);
  EXPECT_EQ(k->PersKosten(), 0);
  EXPECT_EQ(k->PersStd(), 0);
  EXPECT_EQ(k->PersTageD(), 0.0);
  EXPECT_EQ(k->ErwAbschreibung(), 0);
  EXPECT_FALSE(k->AuswertungSinnvoll());
}

TEST_F(AppTypesTest, InvestmentSums) {
  auto a = Investment(u"10000.00", u"3", u"5000.00", u"4.5");
  auto b = Investment(u"62000.00", u"10", u"50000.00", u"4.5");
  om->Add(a);
  om->Add(b);
  auto k = Calc({}, {a->id, 4711, b->id});
  EXPECT_EQ(k->ErwAbschreibung(), 333333 + 620000);
  EXPECT_EQ(k->ErwFkZinsen(), 22500 + 225000);
  EXPECT_EQ(k->ErwEk(), 500000 + 1200000);
}

TEST_F(AppTypesTest, EvaluationIsMeaningfulWithRevenueCostsAndStaff) {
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
    k->umsatz->id = r.umsatz;
    k->kosten->id = r.kosten;
    if (r.removeFirst) k->personal->Remove(r.staff.front());
    EXPECT_EQ(k->AuswertungSinnvoll(), r.sinnvoll)
        << r.umsatz << " " << r.kosten << " " << r.staff.size();
  }
}

TEST_F(AppTypesTest, FiguresNeedAManagerAndStaffOfTheRightType) {
  auto loose = Make<Kalkulation>(u"AppTypes.Kalkulation");
  EXPECT_EQ(TrapCode([&] { loose->PersStd(); }), 20);
  EXPECT_EQ(TrapCode([&] { loose->ErwEk(); }), 20);
  EXPECT_EQ(TrapCode([&] { loose->AuswertungSinnvoll(); }), 20);

  auto wrong = Investment(u"1.00", u"1", u"", u"");
  om->Add(wrong);
  auto k = Calc({wrong->id});
  EXPECT_EQ(TrapCode([&] { k->PersKosten(); }), Ruduzedo::trapTypeGuard);
}

TEST_F(AppTypesTest, RemovingACalculationRemovesWhatItReferences) {
  auto log = std::make_shared<RemovalLog>();
  om = OmNew(log);
  int32_t other = Person(u"ZFA", u"1", u"1", u"");
  auto e = Investment(u"1.00", u"1", u"", u"");
  om->Add(e);
  auto k = Calc({Person(u"ZA", u"1", u"1", u"1"), Person(u"ZFA", u"1", u"1", u"")}, {e->id});
  k->umsatz->id = Stored(umsatzQualident);
  k->kosten->id = Stored(kostenQualident);
  om->Update(k);
  ASSERT_EQ(om->Count(), 7);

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
  k->Trigger(RuduzedoObjects::stepUpdate);
  k->Trigger(RuduzedoObjects::stepAdd);
  EXPECT_EQ(om->Count(), 2);
}

TEST_F(AppTypesTest, KalkulationGetAllFindsOnlyCalculations) {
  Person(u"ZA", u"1", u"1", u"1");
  int32_t a = Calc({})->id, b = Calc({})->id;
  Stored(kostenQualident);
  std::vector<int32_t> ids;
  for (const auto& o : KalkulationGetAll(om)) ids.push_back(o->id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{a, b}));
  EXPECT_TRUE(KalkulationGetAll(OmNew(nullptr)).empty());
  EXPECT_EQ(TrapCode([] { KalkulationGetAll(nullptr); }), 20);
}

TEST_F(AppTypesTest, StaffCheck) {
  const std::u16string billable =
      u"Sind sie sicher? Normalerweise haben nur Zahnärzte verrechenbare Zeit.";
  const std::u16string refused =
      u"Verwaltungskräfte + Azubis dürfen keine Behandlungszeit verrechnen";
  const std::u16string costly = u"üblicherweise <= 40.000";
  struct Row {
    std::u16string_view typ;
    int64_t kosten;
    double woStd;
    int res;
    std::u16string_view field;
    const std::u16string* msg;
  } rows[] = {
      {u"ZMV", 0, 10.0, 2, u"woStd", &refused},
      {u"Azubi", 0, 0.5, 2, u"woStd", &refused},
      {u"ZFA", 0, 10.0, 1, u"woStd", &billable},
      {u"ZMF", 0, 10.0, 1, u"woStd", &billable},
      {u"Fam", 0, 10.0, 1, u"woStd", &billable},
      // billable time is checked first, the cost only without it
      {u"ZFA", 5000000, 10.0, 1, u"woStd", &billable},
      {u"ZFA", 4000001, 0.0, 1, u"kosten", &costly},
      {u"ZMV", 4500000, 0.0, 1, u"kosten", &costly},
      {u"Fam", 4500000, 0.0, 1, u"kosten", &costly},
      {u"ZFA", 4000000, 0.0, 0, u"", nullptr},
      {u"ZA", 20000000, 40.0, 0, u"", nullptr},
      {u"AZA", 9000000, 30.0, 0, u"", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.typ) + " " + std::to_string(r.kosten) + " " + std::to_string(r.woStd));
    Finding f = PersonalCheck(r.typ, r.kosten, r.woStd);
    EXPECT_EQ(f.res, r.res);
    EXPECT_EQ(f.field, r.field);
    EXPECT_EQ(f.msg, r.msg ? *r.msg : u"");
  }
}

TEST_F(AppTypesTest, InvestmentAndCostChecks) {
  Finding over = ErweiterungCheck(100, 200);
  EXPECT_EQ(over.res, 2);
  EXPECT_EQ(over.field, u"fkSumme");
  EXPECT_EQ(over.msg, u"Fremdfinanzierungsbetrag darf Investitionssumme nicht überschreiten");
  Finding own = ErweiterungCheck(100, 0);
  EXPECT_EQ(own.res, 1);
  EXPECT_EQ(own.field, u"fkSumme");
  EXPECT_EQ(own.msg, u"Wollen Sie wirklich die gesamte Investition selbst finanzieren?");
  EXPECT_EQ(ErweiterungCheck(100, 100).res, 0);

  Finding both = KostenCheck(1, 1);
  EXPECT_EQ(both.res, 1);
  EXPECT_EQ(both.field, u"raum.miete");
  EXPECT_EQ(both.msg, u"Nutzen Sie wirklich angemietete + eigene Räume?");
  EXPECT_EQ(KostenCheck(0, 80).res, 0);
  EXPECT_EQ(KostenCheck(120000, 0).res, 0);
}

TEST_F(AppTypesTest, StoredShapeOfRevenueAndCosts) {
  std::vector<std::u16string> paths;
  for (const auto& f : UmsatzFields()) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"jahr", u"min"}));

  paths.clear();
  for (const auto& f : KostenFields()) paths.push_back(f.path);
  std::vector<std::u16string> expected = {
      u"material.praxis",   u"material.gesAbrMat", u"raum.miete",       u"raum.mNk",
      u"raum.mReinigung",   u"raum.eiQm",          u"raum.eiQmPreis",   u"raum.eiNk",
      u"raum.eiReinigung",  u"betrieb.beitraege",  u"betrieb.fahrzeug", u"betrieb.reisen",
      u"betrieb.allgemein", u"kapital.ekWert",     u"kapital.ekZinsen", u"kapital.abschreibung",
      u"kapital.wartung",   u"kapital.zinsen"};
  for (int i = 0; i < 10; ++i) {
    std::u16string n = u"sonstige[" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"]";
    expected.push_back(n + u".name");
    expected.push_back(n + u".wert");
  }
  EXPECT_EQ(paths, expected);

  // Objects of the stored shape keep every value through their text form.
  auto kosten = Ruduzedo::Guard<RuduzedoObjects::Complex>(RuduzedoObjects::New(kostenQualident));
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects2::Currency>(kosten->Field(u"raum.miete")));
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects::Integer>(kosten->Field(u"raum.eiQm")));
  EXPECT_TRUE(std::dynamic_pointer_cast<RuduzedoObjects::Real>(kosten->Field(u"kapital.ekZinsen")));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<RuduzedoObjects::String>(kosten->Field(u"sonstige[9].name")));
}

TEST_F(AppTypesTest, DefaultsAndLimits) {
  struct Row {
    const std::vector<FieldDef>& defs;
    std::u16string_view path, deflt;
    std::optional<double> min, max, softMin, softMax;
    bool mandatory;
  } rows[] = {
      {UmsatzFields(), u"jahr", u"", 0, {}, 10000000, 200000000, false},
      {UmsatzFields(), u"min", u"3.38", 0, {}, 100, 1000, false},
      {KostenFields(), u"material.praxis", u"", 0, {}, {}, {}, false},
      {KostenFields(), u"material.gesAbrMat", u"20", 0, 100, {}, {}, false},
      {KostenFields(), u"raum.eiQm", u"", 0, {}, {}, {}, false},
      {KostenFields(), u"kapital.ekZinsen", u"4.0", 0.0, {}, {}, {}, false},
      {KostenFields(), u"sonstige[4].name", u"", {}, {}, {}, {}, false},
      {KostenFields(), u"sonstige[4].wert", u"", 0, {}, {}, {}, false},
      {PersonalFields(), u"kosten", u"", 0, {}, {}, 12000000, false},
      {PersonalFields(), u"tage", u"", 0, 365, {}, 230, false},
      {PersonalFields(), u"woStd", u"", 0.0, 168.0, {}, 40.0, false},
      {PersonalFields(), u"name", u"", {}, {}, {}, {}, true},
      {ErweiterungFields(), u"name", u"", {}, {}, {}, {}, true},
      {ErweiterungFields(), u"summe", u"", 100, {}, {}, 10000000, false},
      {ErweiterungFields(), u"afa", u"", 1, 20, {}, {}, false},
      {ErweiterungFields(), u"fkSumme", u"", 0, {}, {}, {}, false},
      {ErweiterungFields(), u"fkZins", u"", 1.0, 20.0, {}, {}, false},
      {KalkulationFields(), u"name", u"", {}, {}, {}, {}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.path));
    const FieldDef* f = FieldDefOf(r.defs, r.path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->deflt, r.deflt);
    EXPECT_EQ(f->limits.min, r.min);
    EXPECT_EQ(f->limits.max, r.max);
    EXPECT_EQ(f->limits.softMin, r.softMin);
    EXPECT_EQ(f->limits.softMax, r.softMax);
    EXPECT_EQ(f->mandatory, r.mandatory);
  }
  EXPECT_EQ(FieldDefOf(KalkulationFields(), u"name")->width, 60);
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

  EXPECT_EQ(AmountOf(kosten, u"raum.miete"), 1920050);
  EXPECT_EQ(AmountOf(kosten, u"raum.mNk"), 0);             // empty
  EXPECT_EQ(AmountOf(kosten, u"sonstige[3].name"), 1250);  // a text read as an amount
  EXPECT_EQ(AmountOf(kosten, u"gibt.esNicht"), 0);
  EXPECT_EQ(AmountOf(nullptr, u"raum.miete"), 0);
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"raum.eiQm"), 120.0);
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"kapital.ekZinsen"), 4.25);
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"raum.miete"), 19200.5);
  EXPECT_DOUBLE_EQ(NumberOf(kosten, u"material.gesAbrMat"), 0.0);
  EXPECT_DOUBLE_EQ(NumberOf(nullptr, u"raum.eiQm"), 0.0);
  EXPECT_EQ(SumSonstige(kosten), 30501);
  EXPECT_EQ(SumSonstige(nullptr), 0);
}

}  // namespace
