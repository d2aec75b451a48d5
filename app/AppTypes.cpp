/*
 * This file computes the figures of the calculator's records and runs the form checks. Each
 * Kalkulation figure resolves the staff or investment references through the calculation's object
 * manager on every call (PersonalAll, ErweiterungAll), then folds the records with SumOf, so
 * nothing is cached and each call sees the current data. AmountOf and NumberOf read revenue and
 * cost values by field path. They find the field through the type's layout, or through the
 * object's own lookup, and convert it from its stored type or from its text. The check functions
 * return Finding values built from cOk, cWarn and cError, and Init registers the three record
 * types with the object store.
 */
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
// Integer counterpart of the hundredths that amounts are stored in.
constexpr int64_t cents = 100;  // hundredths per currency unit

// Above this a non-dentist's yearly cost is unusual.
constexpr int64_t usualStaffCost = 40'000 * cents;

}  // namespace

// Ties go toward positive infinity: 2.5 gives 3, -2.5 gives floor(-2.0) = -2.
int64_t Round(double x) { return static_cast<int64_t>(std::floor(x + 0.5)); }

namespace {

// Membership in the comma-separated list, so only "ZMP" and "DH" match.
bool Prophylaxe(Personal& p) { return RuduzedoSets::StrIn(prophylaxis, p.typ.val, u','); }

// Billable hours per year.
int64_t Stunden(Personal& p) { return Round(p.tage.val * p.woStd.val / workDaysPerWeek); }

// The sum of what `value` gives for each record.
template <class R, class F>
int64_t SumOf(const std::vector<std::shared_ptr<R>>& records, F value) {
  // No records give 0.
  int64_t sum = 0;
  for (const auto& r : records) sum += value(*r);
  return sum;
}

}  // namespace

int CategoryIndex(std::u16string_view code) {
  for (std::size_t i = 0; i < categories.size(); ++i) {
    // Linear search that returns the first match.
    if (categories[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// ---- Erweiterung ----

int64_t Erweiterung::Abschreibung() {
  // The guard prevents a division by zero and makes zero or negative inputs count 0, e.g. summe
  // 1,000,000 and afa 3 give round(333,333.33) = 333,333.
  if (summe.val <= 0 || afa.val <= 0) return 0;
  return Round(static_cast<double>(summe.val) / afa.val);
}

int64_t Erweiterung::FkZinsen() {
  // No guard: zero or negative inputs simply carry through, e.g. 5,000,000 at 3.5 % gives 175,000.
  return Round(static_cast<double>(fkSumme.val) * fkZins.val / percent);
}

// Negative when the loan part exceeds the investment; ErweiterungCheck reports that case as an
// error.
int64_t Erweiterung::Ek() { return summe.val - fkSumme.val; }

int64_t Erweiterung::Tilgung() {
  if (fkSumme.val <= 0 || afa.val <= 0) return 0;
  return Round(static_cast<double>(fkSumme.val) / afa.val);
}

// ---- Kalkulation ----

OmPtr Kalkulation::Manager() const {
  OmPtr om = Om();
  // Traps with 20 when the calculation belongs to no manager.
  Pre(om != nullptr, 20);
  return om;
}

void Kalkulation::Trigger(int step) {
  // Only removal cascades; the referenced objects go in the order revenue, costs, investments,
  // staff.
  if (step != stepRemove) return;
  OmPtr om = Om();
  if (!om) return;
  umsatz.ObjRemove(om);
  kosten.ObjRemove(om);
  erweiterung.ObjRemoveAll(om);
  personal.ObjRemoveAll(om);
}

std::vector<std::shared_ptr<Personal>> Kalkulation::PersonalAll() {
  OmPtr om = Manager();
  std::vector<std::shared_ptr<Personal>> all;
  // Guard casts each resolved object to Personal.
  for (const ComplexPtr& o : personal.ObjGetAll(om)) all.push_back(Ruduzedo::Guard<Personal>(o));
  return all;
}

std::vector<std::shared_ptr<Erweiterung>> Kalkulation::ErweiterungAll() {
  OmPtr om = Manager();
  std::vector<std::shared_ptr<Erweiterung>> all;
  for (const ComplexPtr& o : erweiterung.ObjGetAll(om)) {
    all.push_back(Ruduzedo::Guard<Erweiterung>(o));
  }
  return all;
}

int64_t Kalkulation::PersKosten() {
  return SumOf(PersonalAll(), [](Personal& p) {
    // E.g. ZA 80,000 plus ZFA 35,000 gives 35,000, because the owner's imputed wage is left out.
    return RuduzedoSets::StrIn(notEmployed, p.typ.val, u',') ? 0 : p.kosten.val;
  });
}

int64_t Kalkulation::PersKLohn() {
  // Exact code match, unlike the list lookups above.
  return SumOf(PersonalAll(), [](Personal& p) { return p.typ.val == u"Fam" ? p.kosten.val : 0; });
}

int64_t Kalkulation::PersULohn() {
  return SumOf(PersonalAll(), [](Personal& p) { return p.typ.val == u"ZA" ? p.kosten.val : 0; });
}

int64_t Kalkulation::PersStd() {
  // This and PersStdProphylaxe split everyone's hours by the prophylaxis list, so together they
  // cover all staff.
  return SumOf(PersonalAll(), [](Personal& p) { return Prophylaxe(p) ? 0 : Stunden(p); });
}

int64_t Kalkulation::PersStdProphylaxe() {
  return SumOf(PersonalAll(), [](Personal& p) { return Prophylaxe(p) ? Stunden(p) : 0; });
}

double Kalkulation::PersTageD() {
  int64_t days = 0;
  int n = 0;
  for (const auto& p : PersonalAll()) {
    // People without days or without billable time are left out of the average, e.g. days 220 and
    // 200 give 210 even with a third person at woStd 0.
    if (p->tage.val <= 0 || p->woStd.val <= 0.0) continue;
    days += p->tage.val;
    ++n;
  }
  return n == 0 ? 0.0 : static_cast<double>(days) / n;
}

int64_t Kalkulation::ErwAbschreibung() {
  return SumOf(ErweiterungAll(), [](Erweiterung& e) { return e.Abschreibung(); });
}

int64_t Kalkulation::ErwFkZinsen() {
  return SumOf(ErweiterungAll(), [](Erweiterung& e) { return e.FkZinsen(); });
}

int64_t Kalkulation::ErwTilgung() {
  return SumOf(ErweiterungAll(), [](Erweiterung& e) { return e.Tilgung(); });
}

int64_t Kalkulation::ErwEk() {
  return SumOf(ErweiterungAll(), [](Erweiterung& e) { return e.Ek(); });
}

bool Kalkulation::ErwFremdfinanziert() {
  for (const auto& e : ErweiterungAll()) {
    if (e->fkSumme.val > 0) return true;
  }
  return false;
}

// Any referenced person counts, not only one in the first slot: removing the first
// person frees its slot, and the evaluation stays meaningful while others remain.
bool Kalkulation::AuswertungSinnvoll() {
  // Called only for its precondition trap; the ids and count need no manager.
  Manager();
  // An id of 0 means no revenue or cost object is referenced.
  return umsatz.id > 0 && kosten.id > 0 && personal.Count() > 0;
}

ComplexArr KalkulationGetAll(const OmPtr& om) {
  Pre(om != nullptr, 20);
  // Filters the whole store by the calculation type's qualident.
  return om->Search(RuduzedoObjects::FiQualidentNew(kalkulationQualident), nullptr, 0, 0);
}

// ---- Values by field path ----

namespace {

// The simple field of that path: found by the type's layout, which every stored object
// has; by the object's own lookup otherwise (`hold` keeps what that made).
const RuduzedoObjects::Simple* SimpleField(const ComplexPtr& obj, std::u16string_view path,
                                           RuduzedoObjects::ObjectPtr& hold) {
  // A null object yields no field, which the callers count as 0.
  if (!obj) return nullptr;
  if (const RuduzedoObjects::FieldLayout* layout = obj->Layout()) {
    const int i = layout->Find(path);
    if (i < 0) return nullptr;
    // The cast gives null for a field that is not simple.
    return dynamic_cast<const RuduzedoObjects::Simple*>(&obj->FieldAt(static_cast<std::size_t>(i)));
  }
  // `hold` keeps the looked-up object alive, because the returned pointer points into it.
  hold = obj->Field(path);
  return dynamic_cast<const RuduzedoObjects::Simple*>(hold.get());
}

template <class T>
const T* As(const RuduzedoObjects::Simple* s) {
  // Exact type match only, so a subclass of T falls through to the text path.
  return typeid(*s) == typeid(T) ? static_cast<const T*>(s) : nullptr;
}

}  // namespace

int64_t AmountOf(const ComplexPtr& obj, std::u16string_view path) {
  RuduzedoObjects::ObjectPtr hold;
  const RuduzedoObjects::Simple* s = SimpleField(obj, path, hold);
  if (s == nullptr) return 0;
  if (const auto* c = As<RuduzedoObjects2::Currency>(s)) return c->val;
  RuduzedoObjects2::Currency c;
  // Any other simple field is read through its text with Currency's own parsing.
  c.StrSet(RuduzedoObjects::TextOf(*s));
  return c.val;
}

double NumberOf(const ComplexPtr& obj, std::u16string_view path) {
  RuduzedoObjects::ObjectPtr hold;
  const RuduzedoObjects::Simple* s = SimpleField(obj, path, hold);
  if (s == nullptr) return 0.0;
  if (const auto* i = As<RuduzedoObjects::Integer>(s)) return i->val;
  if (const auto* r = As<RuduzedoObjects::Real>(s)) return r->val;
  // Hundredths become currency units, e.g. 338 becomes 3.38.
  if (const auto* c = As<RuduzedoObjects2::Currency>(s)) return static_cast<double>(c->val) / cents;
  RuduzedoObjects::Real r;
  r.StrSet(RuduzedoObjects::TextOf(*s));
  return r.val;
}

int64_t SumSonstige(const ComplexPtr& kosten) {
  int64_t sum = 0;
  // Adds the ten `wert` fields, indices 0 through 9; missing ones count 0.
  for (int i = 0; i < Pfad::sonstigeCount; ++i) sum += AmountOf(kosten, Pfad::SonstigeWert(i));
  return sum;
}

// ---- Plausibility checks ----

std::vector<Finding> PersonalCheck(std::u16string_view typ, int64_t kosten, double woStd) {
  int cat = CategoryIndex(typ);
  // Indices 0 and 1 are ZA and AZA; an unknown code gives -1 and so gets neither the billable-time
  // nor the cost finding.
  bool dentist = cat == 0 || cat == 1;
  std::vector<Finding> found;
  // ZMP and DH are in neither list below, so their billable time draws no finding.
  if (woStd > 0.0 && !dentist) {
    if (typ == u"ZMV" || typ == u"Azubi") {
      found.push_back({cError, u"woStd",
                       u"Verwaltungskräfte + Azubis dürfen keine Behandlungszeit verrechnen"});
    }
    if (typ == u"ZFA" || typ == u"ZMF" || typ == u"Fam") {
      found.push_back({cWarn, u"woStd",
                       u"Sind Sie sicher? Normalerweise haben nur Zahnärzte verrechenbare Zeit."});
    }
  }
  // E.g. a ZFA at 4,500,000 hundredths exceeds 4,000,000 and gets the warning.
  if (cat >= 2 && kosten > usualStaffCost) {
    found.push_back({cWarn, u"kosten", u"üblicherweise <= 40.000"});
  }
  return found;
}

Finding ErweiterungCheck(int64_t summe, int64_t fkSumme) {
  // The error takes precedence, so at most one finding is returned.
  if (summe < fkSumme) {
    return {cError, u"fkSumme",
            u"Fremdfinanzierungsbetrag darf Investitionssumme nicht überschreiten"};
  }
  if (fkSumme == 0) {
    return {cWarn, u"fkSumme", u"Wollen Sie wirklich die gesamte Investition selbst finanzieren?"};
  }
  return {cOk, u"", u""};
}

Finding UmsatzCheck(int64_t jahr, int64_t fremdlabor) {
  // Lab fees equal to the revenue are accepted.
  if (fremdlabor > jahr) {
    return {cError, std::u16string(Pfad::fremdlabor),
            u"Fremdlaborkosten dürfen die Summe der Betriebseinnahmen nicht überschreiten"};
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
  // Registers one prototype instance of each type.
  RuduzedoObjects::Register(std::make_shared<Personal>());
  RuduzedoObjects::Register(std::make_shared<Erweiterung>());
  RuduzedoObjects::Register(std::make_shared<Kalkulation>());
}

}  // namespace AppTypes
