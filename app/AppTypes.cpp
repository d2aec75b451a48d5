#include "app/AppTypes.h"

#include <cmath>

#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElements.h"

namespace AppTypes {

using Ruduzedo::Pre;
using RuduzedoObjects::stepRemove;
using RuduzedoWebElements::cError;
using RuduzedoWebElements::cOk;
using RuduzedoWebElements::cWarn;

namespace {

constexpr double workDaysPerWeek = 5.0;
constexpr double percent = 100.0;
constexpr int64_t cents = 100;  // hundredths per currency unit

// Above this a non-dentist's yearly cost is unusual.
constexpr int64_t usualStaffCost = 40'000 * cents;

}  // namespace

int64_t Round(double x) { return static_cast<int64_t>(std::floor(x + 0.5)); }

int CategoryIndex(std::u16string_view code) {
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (categories[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// ---- Personal ----

void Personal::ListMembers(RudorovObjects::Members& m) {
  m(u"typ", typ);
  m(u"name", name);
  m(u"kosten", kosten);
  m(u"tage", tage);
  m(u"woStd", woStd);
}

std::u16string Personal::Label(std::u16string_view field, std::u16string_view) {
  Pre(!field.empty(), 20);
  if (field == u"typ") return u"Typ";
  if (field == u"name") return u"Name";
  if (field == u"kosten") return u"AG-Brutto / Unt.lohn p.a. (in €)";
  if (field == u"tage") return u"Arbeitstage pro Jahr";
  if (field == u"woStd") return u"abrechenbare B.Zeit pro Woche";
  return {};
}

// ---- Erweiterung ----

void Erweiterung::ListMembers(RudorovObjects::Members& m) {
  m(u"name", name);
  m(u"summe", summe);
  m(u"afa", afa);
  m(u"fkSumme", fkSumme);
  m(u"fkZins", fkZins);
}

std::u16string Erweiterung::Label(std::u16string_view field, std::u16string_view) {
  Pre(!field.empty(), 20);
  if (field == u"name") return u"Bezeichnung";
  if (field == u"summe") return u"Investitionssumme";
  if (field == u"afa") return u"Abschreibungsdauer";
  if (field == u"fkSumme") return u"Fremdfinanzierter Betrag";
  if (field == u"fkZins") return u"Zinssatz für Fremdkapital";
  return {};
}

int64_t Erweiterung::Abschreibung() {
  Fields();
  if (summe->val <= 0 || afa->val <= 0) return 0;
  return Round(static_cast<double>(summe->val) / afa->val);
}

int64_t Erweiterung::FkZinsen() {
  Fields();
  return Round(static_cast<double>(fkSumme->val) * fkZins->val / percent);
}

int64_t Erweiterung::Ek() {
  Fields();
  return summe->val - fkSumme->val;
}

// ---- Kalkulation ----

void Kalkulation::ListMembers(RudorovObjects::Members& m) {
  m(u"name", name);
  m(u"umsatz", umsatz);
  m(u"kosten", kosten);
  m(u"personal", personal);
  m(u"erweiterung", erweiterung);
}

OmPtr Kalkulation::Manager() const {
  OmPtr om = Om();
  Pre(om != nullptr, 20);
  return om;
}

void Kalkulation::Trigger(int step) {
  if (step != stepRemove) return;
  OmPtr om = Om();
  if (!om) return;
  Fields();
  umsatz->ObjRemove(om);
  kosten->ObjRemove(om);
  erweiterung->ObjRemoveAll(om);
  personal->ObjRemoveAll(om);
}

std::vector<std::shared_ptr<Personal>> Kalkulation::PersonalAll() {
  OmPtr om = Manager();
  Fields();
  std::vector<std::shared_ptr<Personal>> all;
  for (const ComplexPtr& o : personal->ObjGetAll(om)) all.push_back(Ruduzedo::Guard<Personal>(o));
  return all;
}

std::vector<std::shared_ptr<Erweiterung>> Kalkulation::ErweiterungAll() {
  OmPtr om = Manager();
  Fields();
  std::vector<std::shared_ptr<Erweiterung>> all;
  for (const ComplexPtr& o : erweiterung->ObjGetAll(om)) {
    all.push_back(Ruduzedo::Guard<Erweiterung>(o));
  }
  return all;
}

int64_t Kalkulation::PersKosten() {
  int64_t sum = 0;
  for (const auto& p : PersonalAll()) {
    if (!RuduzedoSets::StrIn(notEmployed, p->typ->StrGet(), u',')) sum += p->kosten->val;
  }
  return sum;
}

int64_t Kalkulation::PersKLohn() {
  int64_t sum = 0;
  for (const auto& p : PersonalAll()) {
    if (p->typ->StrGet() == u"Fam") sum += p->kosten->val;
  }
  return sum;
}

int64_t Kalkulation::PersULohn() {
  int64_t sum = 0;
  for (const auto& p : PersonalAll()) {
    if (p->typ->StrGet() == u"ZA") sum += p->kosten->val;
  }
  return sum;
}

int64_t Kalkulation::PersStd() {
  int64_t sum = 0;
  for (const auto& p : PersonalAll()) sum += Round(p->tage->val * p->woStd->val / workDaysPerWeek);
  return sum;
}

double Kalkulation::PersTageD() {
  int64_t days = 0;
  int n = 0;
  for (const auto& p : PersonalAll()) {
    if (p->tage->val <= 0 || p->woStd->val <= 0.0) continue;
    days += p->tage->val;
    ++n;
  }
  return n == 0 ? 0.0 : static_cast<double>(days) / n;
}

int64_t Kalkulation::ErwAbschreibung() {
  int64_t sum = 0;
  for (const auto& e : ErweiterungAll()) sum += e->Abschreibung();
  return sum;
}

int64_t Kalkulation::ErwFkZinsen() {
  int64_t sum = 0;
  for (const auto& e : ErweiterungAll()) sum += e->FkZinsen();
  return sum;
}

int64_t Kalkulation::ErwEk() {
  int64_t sum = 0;
  for (const auto& e : ErweiterungAll()) sum += e->Ek();
  return sum;
}

// Any referenced person counts, not only one in the first slot: removing the first
// person frees its slot, and the evaluation stays meaningful while others remain.
bool Kalkulation::AuswertungSinnvoll() {
  Manager();
  Fields();
  return umsatz->id > 0 && kosten->id > 0 && personal->Count() > 0;
}

ComplexArr KalkulationGetAll(const OmPtr& om) {
  Pre(om != nullptr, 20);
  return om->Search(RuduzedoObjects::FiQualidentNew(kalkulationQualident), nullptr, 0, 0);
}

// ---- Stored shape of the revenue and cost data ----

namespace {

constexpr double Amount(double units) { return units * cents; }

FieldDef Cur(std::u16string_view path, Limits l = {.min = 0}) {
  return {std::u16string(path), FieldKind::currency, u"", l};
}

std::vector<FieldDef> MakeKostenFields() {
  std::vector<FieldDef> f = {
      Cur(Pfad::praxis),
      {std::u16string(Pfad::gesAbrMat), FieldKind::integer, u"20", {.min = 0, .max = 100}},
      Cur(Pfad::miete),
      Cur(Pfad::mNk),
      Cur(Pfad::mReinigung),
      {std::u16string(Pfad::eiQm), FieldKind::integer, u"", {.min = 0}},
      Cur(Pfad::eiQmPreis),
      Cur(Pfad::eiNk),
      Cur(Pfad::eiReinigung),
      Cur(Pfad::beitraege),
      Cur(Pfad::fahrzeug),
      Cur(Pfad::reisen),
      Cur(Pfad::allgemein),
      Cur(Pfad::ekWert),
      {std::u16string(Pfad::ekZinsen), FieldKind::real, u"4.0", {.min = 0.0}},
      Cur(Pfad::abschreibung),
      Cur(Pfad::wartung),
      Cur(Pfad::zinsen),
  };
  for (int i = 0; i < Pfad::sonstigeCount; ++i) {
    f.push_back({Pfad::SonstigeName(i), FieldKind::text, u"", {}});
    f.push_back(Cur(Pfad::SonstigeWert(i)));
  }
  return f;
}

}  // namespace

std::u16string Pfad::SonstigeName(int i) {
  return u"sonstige[" + RuduzedoStrings::IntToStr(i) + u"].name";
}

std::u16string Pfad::SonstigeWert(int i) {
  return u"sonstige[" + RuduzedoStrings::IntToStr(i) + u"].wert";
}

const std::vector<FieldDef>& UmsatzFields() {
  static const std::vector<FieldDef> f = {
      Cur(Pfad::jahr, {.min = 0, .softMin = Amount(100'000), .softMax = Amount(2'000'000)}),
      {std::u16string(Pfad::min),
       FieldKind::currency,
       u"3.38",
       {.min = 0, .softMin = Amount(1), .softMax = Amount(10)}},
  };
  return f;
}

const std::vector<FieldDef>& KostenFields() {
  static const std::vector<FieldDef> f = MakeKostenFields();
  return f;
}

const std::vector<FieldDef>& PersonalFields() {
  static const std::vector<FieldDef> f = {
      {u"typ", FieldKind::text, u"", {}, true},  // one of the categories
      {u"name", FieldKind::text, u"", {}, true},
      Cur(u"kosten", {.min = 0, .softMax = Amount(120'000)}),
      {u"tage", FieldKind::integer, u"", {.min = 0, .max = 365, .softMax = 230}},
      {u"woStd", FieldKind::real, u"", {.min = 0.0, .max = 168.0, .softMax = 40.0}},
  };
  return f;
}

const std::vector<FieldDef>& ErweiterungFields() {
  static const std::vector<FieldDef> f = {
      {u"name", FieldKind::text, u"", {}, true},
      Cur(u"summe", {.min = Amount(1), .softMax = Amount(100'000)}),
      {u"afa", FieldKind::integer, u"", {.min = 1, .max = 20}},
      Cur(u"fkSumme"),
      {u"fkZins", FieldKind::real, u"", {.min = 1.0, .max = 20.0}},
  };
  return f;
}

const std::vector<FieldDef>& KalkulationFields() {
  static const std::vector<FieldDef> f = {
      {u"name", FieldKind::text, u"", {}, true, 60},
  };
  return f;
}

const FieldDef* FieldDefOf(const std::vector<FieldDef>& defs, std::u16string_view path) {
  for (const FieldDef& s : defs) {
    if (s.path == path) return &s;
  }
  return nullptr;
}

RuduzedoObjects::Fields FieldTable(const std::vector<FieldDef>& defs) {
  auto table = std::make_shared<std::vector<RuduzedoObjects::FieldEntry>>();
  for (const FieldDef& s : defs) {
    RuduzedoObjects::ObjectPtr proto;
    switch (s.kind) {
      case FieldKind::currency:
        proto = std::make_shared<RuduzedoObjects2::Currency>();
        break;
      case FieldKind::integer:
        proto = std::make_shared<RuduzedoObjects::Integer>();
        break;
      case FieldKind::real:
        proto = std::make_shared<RuduzedoObjects::Real>();
        break;
      case FieldKind::text:
        proto = std::make_shared<RuduzedoObjects::String>();
        break;
    }
    proto->Clear();
    table->emplace_back(s.path, proto);
  }
  return table;
}

// ---- Values by field path ----

namespace {

RuduzedoObjects::SimplePtr SimpleField(const ComplexPtr& obj, std::u16string_view path) {
  if (!obj) return nullptr;
  RuduzedoObjects::Fields f = obj->Fields();
  if (!f || f->empty()) return nullptr;
  return std::dynamic_pointer_cast<RuduzedoObjects::Simple>(obj->Field(path));
}

}  // namespace

int64_t AmountOf(const ComplexPtr& obj, std::u16string_view path) {
  RuduzedoObjects::SimplePtr s = SimpleField(obj, path);
  if (!s) return 0;
  if (auto* c = dynamic_cast<RuduzedoObjects2::Currency*>(s.get())) return c->val;
  RuduzedoObjects2::Currency c;
  c.StrSet(RuduzedoObjects::TextOf(*s));
  return c.val;
}

double NumberOf(const ComplexPtr& obj, std::u16string_view path) {
  RuduzedoObjects::SimplePtr s = SimpleField(obj, path);
  if (!s) return 0.0;
  if (auto* i = dynamic_cast<RuduzedoObjects::Integer*>(s.get())) return i->val;
  if (auto* r = dynamic_cast<RuduzedoObjects::Real*>(s.get())) return r->val;
  if (auto* c = dynamic_cast<RuduzedoObjects2::Currency*>(s.get())) {
    return static_cast<double>(c->val) / cents;
  }
  RuduzedoObjects::Real r;
  r.StrSet(RuduzedoObjects::TextOf(*s));
  return r.val;
}

int64_t SumSonstige(const ComplexPtr& kosten) {
  int64_t sum = 0;
  for (int i = 0; i < Pfad::sonstigeCount; ++i) sum += AmountOf(kosten, Pfad::SonstigeWert(i));
  return sum;
}

// ---- Plausibility checks ----

Finding PersonalCheck(std::u16string_view typ, int64_t kosten, double woStd) {
  int cat = CategoryIndex(typ);
  bool dentist = cat == 0 || cat == 1;
  if (woStd > 0.0 && !dentist) {
    if (typ == u"ZMV" || typ == u"Azubi") {
      return {cError, u"woStd",
              u"Verwaltungskräfte + Azubis dürfen keine Behandlungszeit verrechnen"};
    }
    if (typ == u"ZFA" || typ == u"ZMF" || typ == u"Fam") {
      return {cWarn, u"woStd",
              u"Sind sie sicher? Normalerweise haben nur Zahnärzte verrechenbare Zeit."};
    }
  }
  if (cat >= 2 && kosten > usualStaffCost) return {cWarn, u"kosten", u"üblicherweise <= 40.000"};
  return {cOk, u"", u""};
}

Finding ErweiterungCheck(int64_t summe, int64_t fkSumme) {
  if (summe < fkSumme) {
    return {cError, u"fkSumme",
            u"Fremdfinanzierungsbetrag darf Investitionssumme nicht überschreiten"};
  }
  if (fkSumme == 0) {
    return {cWarn, u"fkSumme", u"Wollen Sie wirklich die gesamte Investition selbst finanzieren?"};
  }
  return {cOk, u"", u""};
}

Finding KostenCheck(int64_t miete, int64_t eiQm) {
  if (miete > 0 && eiQm > 0) {
    return {cWarn, std::u16string(Pfad::miete), u"Nutzen Sie wirklich angemietete + eigene Räume?"};
  }
  return {cOk, u"", u""};
}

void Init() {
  RuduzedoObjects::Register(std::make_shared<Personal>());
  RuduzedoObjects::Register(std::make_shared<Erweiterung>());
  RuduzedoObjects::Register(std::make_shared<Kalkulation>());
}

}  // namespace AppTypes
