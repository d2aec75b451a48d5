// The calculator's form containers: their elements, captions, defaults, limits and
// plausibility checks.
#include <algorithm>
#include <limits>

#include "app/AppElem.h"
#include "app/AppServlet.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebObjC.h"
#include "base/web/RuduzedoWebObjS.h"

namespace AppServlet {

namespace E3 = RuduzedoWebElements3;
using AppTypes::FieldDef;

namespace {

inline constexpr std::u16string_view euro = u"€";

// ---- Captions ----

// The text after an input and its info pop-up go after the error label's sign span
// (currency inputs) or in place of it.
void After(const E::InputPtr& in, std::u16string_view markup) {
  if (markup.empty()) return;
  auto g = E::GenericNew();
  g->string.Set(markup);
  if (auto span = std::dynamic_pointer_cast<E::Generic>(in->error->prefix)) {
    span->suffix = g;
    return;
  }
  in->error->prefix = g;
}

// The anchor that shows the info text `html` (markup from the packed resource) while
// the mouse is over it; "" when there is no text.
std::u16string InfoMarkup(const Kosten& k, std::u16string_view key) {
  if (key.empty() || !k.info) return {};
  const std::u16string html = k.info->Val(key);
  if (html.empty()) return {};
  return u" <a href=\"#\" class=\"info\">(Info)<span class=\"pop\">" + html + u"</span></a>";
}

// Text before, text after (unit) and hint of an input; empty texts are left out.
void Caption(const E::InputPtr& in, std::u16string_view before, std::u16string_view after,
             std::u16string_view hint, std::u16string_view infoMarkup = {}) {
  if (!before.empty()) in->label->string.Set(E::Escaped(before, E::crlfSpace));
  if (!hint.empty()) in->title.Set(hint);
  std::u16string markup;
  if (!after.empty())
    markup = u"<span class=\"unit\">" + E::Escaped(after, E::crlfSpace) + u"</span>";
  markup += infoMarkup;
  After(in, markup);
}

// A group heading: a span of class "head" on its own line.
void Heading(E::Generic& g, std::u16string_view text, std::u16string_view infoMarkup = {}) {
  g.tag = u"span";
  g.class_.Set(u"head");
  g.string.Set(E::Escaped(text, E::crlfSpace) + std::u16string(infoMarkup));
  if (!g.suffix) g.suffix = E::BrNew();
}

void Button(const E::SubmitButtonPtr& b, std::u16string_view caption) { b->value.Set(caption); }

// A button that removes something looks apart from the one that stores it.
void DangerButton(const E::SubmitButtonPtr& b, std::u16string_view caption) {
  Button(b, caption);
  b->class_.Add(dangerClass);
}

void Hidden(const E::InputPtr& in) {
  in->type = u"hidden";
  in->label = nullptr;
}

// ---- Limits and defaults ----

double Lo(const std::optional<double>& v, double dflt) { return v ? *v : dflt; }

void Limits(E::Currency& e, const AppTypes::Limits& l) {
  e.min = static_cast<int64_t>(Lo(l.min, static_cast<double>(e.min)));
  e.max = static_cast<int64_t>(Lo(l.max, static_cast<double>(amountMax)));
  e.softMin = static_cast<int64_t>(Lo(l.softMin, static_cast<double>(e.min)));
  e.softMax = static_cast<int64_t>(Lo(l.softMax, static_cast<double>(e.max)));
  e.sign = euro;
}

void Limits(E::Integer& e, const AppTypes::Limits& l) {
  e.min = static_cast<int32_t>(Lo(l.min, e.min));
  e.max = static_cast<int32_t>(Lo(l.max, numberMax));
  e.softMin = static_cast<int32_t>(Lo(l.softMin, e.min));
  e.softMax = static_cast<int32_t>(Lo(l.softMax, e.max));
}

void Limits(E::Real& e, const AppTypes::Limits& l) {
  e.min = Lo(l.min, e.min);
  e.max = Lo(l.max, numberMax);
  e.softMin = Lo(l.softMin, e.min);
  e.softMax = Lo(l.softMax, e.max);
}

// The limits, the mandatory flag and the width of the input of `def`.
void Apply(const E::ElementPtr& elem, const FieldDef& def) {
  if (auto c = std::dynamic_pointer_cast<E::Currency>(elem)) Limits(*c, def.limits);
  if (auto i = std::dynamic_pointer_cast<E::Integer>(elem)) Limits(*i, def.limits);
  if (auto r = std::dynamic_pointer_cast<E::Real>(elem)) Limits(*r, def.limits);
  if (auto in = std::dynamic_pointer_cast<E::Input>(elem)) {
    in->mandatory = def.mandatory;
    if (def.width > 0) in->size = def.width;
  }
  if (auto sel = std::dynamic_pointer_cast<E::SelectBase>(elem)) sel->mandatory = def.mandatory;
}

// Applies the definitions to the container's fields of the same (object) name.
void ApplyAll(RuduzedoWebContainers::Container& c, const std::vector<FieldDef>& defs) {
  for (const FieldDef& d : defs) {
    if (E::ElementPtr e = c.Field(RuduzedoWebObjS::ElemName(d.path))) Apply(e, d);
  }
}

// Sets the inputs that have a default to it (the text form of the stored field).
void Defaults(RuduzedoWebContainers::Container& c, const std::vector<FieldDef>& defs) {
  for (const FieldDef& d : defs) {
    if (d.deflt.empty()) continue;
    E::ElementPtr e = c.Field(RuduzedoWebObjS::ElemName(d.path));
    if (!e) continue;
    RuduzedoObjects::Fields table = AppTypes::FieldTable({d});
    auto field = Ruduzedo::Guard<RuduzedoObjects::Simple>(table->front().obj);
    field->StrSet(d.deflt);
    RuduzedoWebObjS::ObjToElem(field, e);
  }
}

int64_t CurrencyVal(const E::CurrencyPtr& c) { return c && !c->null ? c->val : 0; }

template <class C>
std::shared_ptr<C> Made() {
  auto c = std::make_shared<C>();
  c->Allocate();
  c->SetDefault();
  c->Clear();
  return c;
}

}  // namespace

bool FlagGet(const HiddenFlag& f) { return f && f->value.Str() == u"1"; }
void FlagSet(const HiddenFlag& f, bool on) { f->value.Set(on ? u"1" : u""); }

// ---- KalkSelect ----

void KalkSelect::ListElems(ElemMembers& m) {
  m(u"tab", tab);
  m(u"file", file);
  m(u"ok", ok);
  m(u"menu", menu);
}

void KalkSelect::SetDefaultExt() {
  tab->fields.Set(u"name");
  tab->link = u"app/kalkulation/select";
  tab->style.Set(u"margin-bottom:2em");
  file->label->string.Set(u"Datei");
  file->style.Set(u"margin-top:1em; margin-bottom:1em");
  Button(ok, u"Laden / Upload");
  ok->style.Set(u"margin-left:5%");
  menu->class_.Set(u"menu");
  menu->ClearAll();
  menu->Add(0, u"Beispiele", u"");
  menu->Add(1, u"Einzelpraxis 2 Behandlungsstühle", u"/app/beispiel/Einzelpraxis2");
  menu->Add(1, u"Einzelpraxis 3 Behandlungsstühle", u"/app/beispiel/Einzelpraxis3");
}

std::shared_ptr<KalkSelect> KalkSelectNew() { return Made<KalkSelect>(); }

// ---- KalkEdit ----

void KalkEdit::ListElems(ElemMembers& m) {
  m(u"force", force);
  m(u"id", id);
  m(u"name", name);
  m(u"save", save);
  m(u"delete", del);
}

void KalkEdit::SetDefaultExt() {
  Hidden(force);
  Hidden(id);
  ApplyAll(*this, AppTypes::KalkulationFields());
  Caption(name, u"Name der Kalkulation", u"", u"");
  Button(save, u"Speichern");
  DangerButton(del, u"Löschen");
}

std::shared_ptr<KalkEdit> KalkEditNew() { return Made<KalkEdit>(); }

// ---- Personal ----

void Personal::ListElems(ElemMembers& m) {
  m(u"force", force);
  m(u"id", id);
  m(u"typ", typ);
  m(u"name", name);
  m(u"kosten", kosten);
  m(u"tage", tage);
  m(u"woStd", woStd);
  m(u"save", save);
  m(u"delete", del);
  m(u"include", include);
}

void Personal::SetDefaultExt() {
  Hidden(force);
  Hidden(id);
  ApplyAll(*this, AppTypes::PersonalFields());
  typ->label->string.Set(u"Typ");
  if (typ->Len() == 0) {
    for (const AppTypes::Category& c : AppTypes::categories) typ->Add(c.text, c.code);
  }
  Caption(name, u"Name", u"", u"");
  Caption(kosten, u"AG-Brutto / Unternehmerlohn p.a.", u"",
          u"auch kalkulat. Lohn für mith. Familienangeh.; Faustformel: AG-Brutto = "
          u"Jahres-Brutto-Gehalt * 1,21");
  Caption(tage, u"Arbeitstage", u"pro Jahr", u"250 - Urlaubstage - Krankheitstage");
  Caption(woStd, u"abrechenbare Behandlungszeiten", u"Stunden pro Woche", u"");
  Button(save, u"Speichern");
  DangerButton(del, u"Löschen");
  include->path[0].Set(std::u16string(includeDir) + u"PersoEdit.html");
}

int Personal::CheckExt(std::u16string_view) {
  const int sel = typ->FirstSelected();
  const std::u16string code = sel >= 0 ? typ->GetValue(sel) : std::u16string();
  const double hours = woStd->null ? 0.0 : woStd->val;
  AppTypes::Finding f = AppTypes::PersonalCheck(code, CurrencyVal(kosten), hours);
  return AppElem::Mark(Field(f.field.empty() ? u"name" : f.field), f.res, f.msg);
}

std::shared_ptr<Personal> PersonalNew() { return Made<Personal>(); }

// ---- Erweiterung ----

void Erweiterung::ListElems(ElemMembers& m) {
  m(u"force", force);
  m(u"id", id);
  m(u"name", name);
  m(u"summe", summe);
  m(u"afa", afa);
  m(u"fkSumme", fkSumme);
  m(u"fkZins", fkZins);
  m(u"save", save);
  m(u"delete", del);
  m(u"include", include);
}

void Erweiterung::SetDefaultExt() {
  Hidden(force);
  Hidden(id);
  ApplyAll(*this, AppTypes::ErweiterungFields());
  Caption(name, u"Bezeichnung", u"", u"");
  Caption(summe, u"Investitionssumme", u"", u"");
  Caption(afa, u"Abschreibungsdauer", u"Jahre", u"siehe AFA-Tabelle unten");
  Caption(fkSumme, u"Fremdfinanzierter Betrag", u"", u"");
  Caption(fkZins, u"Zinssatz für Fremdkapital", u"%", u"");
  Button(save, u"Speichern");
  DangerButton(del, u"Löschen");
  include->path[0].Set(std::u16string(includeDir) + u"Erweiterung.html");
}

int Erweiterung::CheckExt(std::u16string_view) {
  AppTypes::Finding f = AppTypes::ErweiterungCheck(CurrencyVal(summe), CurrencyVal(fkSumme));
  return AppElem::Mark(Field(f.field.empty() ? u"name" : f.field), f.res, f.msg);
}

std::shared_ptr<Erweiterung> ErweiterungNew() { return Made<Erweiterung>(); }

// ---- Umsatz ----

void Umsatz::ListElems(ElemMembers& m) {
  m(u"jahr", jahr);
  m(u"min", min);
}

void Umsatz::SetDefaultExt() {
  ApplyAll(*this, AppTypes::UmsatzFields());
  Caption(jahr, u"Summe Betriebseinnahmen", u"", u"Vorjahreswert");
  Caption(min, u"Ziel-Umsatz", u" pro Behandlungsminute", u"Vorgabe: Norvo-Wert");
}

void Umsatz::ClearExt() { Defaults(*this, AppTypes::UmsatzFields()); }

std::shared_ptr<Umsatz> UmsatzNew() { return Made<Umsatz>(); }

// ---- Kosten ----

void Kosten::Material::ListElems(ElemMembers& m) {
  m(u"head", head);
  m(u"praxis", praxis);
  m(u"gesAbrMat", gesAbrMat);
}

void Kosten::Raum::ListElems(ElemMembers& m) {
  m(u"head", head);
  m(u"miete", miete);
  m(u"mNk", mNk);
  m(u"mReinigung", mReinigung);
  m(u"head2", head2);
  m(u"eiQm", eiQm);
  m(u"eiQmPreis", eiQmPreis);
  m(u"eiNk", eiNk);
  m(u"eiReinigung", eiReinigung);
}

void Kosten::Betrieb::ListElems(ElemMembers& m) {
  m(u"head", head);
  m(u"beitraege", beitraege);
  m(u"fahrzeug", fahrzeug);
  m(u"reisen", reisen);
  m(u"allgemein", allgemein);
}

void Kosten::Kapital::ListElems(ElemMembers& m) {
  m(u"head", head);
  m(u"ekWert", ekWert);
  m(u"ekZinsen", ekZinsen);
  m(u"abschreibung", abschreibung);
  m(u"wartung", wartung);
  m(u"zinsen", zinsen);
}

void Kosten::Sonstige::ListElems(ElemMembers& m) {
  m(u"name", name);
  m(u"wert", wert);
}

void Kosten::ListElems(ElemMembers& m) {
  m(u"material", material);
  m(u"raum", raum);
  m(u"betrieb", betrieb);
  m(u"kapital", kapital);
  m(u"sonstigeHead", sonstigeHead);
  m(u"sonstige", sonstige);
}

void Kosten::SetDefaultExt() {
  ApplyAll(*this, AppTypes::KostenFields());
  const Kosten& k = *this;
  Heading(*material.head, u"Materialkosten");
  Caption(material.praxis, u"Praxisbedarf p.a.", u"",
          u"Datev-Konten 40xx; (ohne Laborbedarf, siehe Erläuterungen)",
          InfoMarkup(k, u"praxisbedarf"));
  Caption(material.gesAbrMat, u"Anteil gesondert berechenbare Materialien", u"%",
          u"am Praxisbedarf", InfoMarkup(k, u"gesondert"));
  Heading(*raum.head, u"Praxisräume, angemietet");
  Caption(raum.miete, u"Miete p.a.", u"", u"Datev-Konto 4210", InfoMarkup(k, u"angemietet"));
  Caption(raum.mNk, u"Nebenkosten p.a.", u"", u"Heizung (4230), Strom, Gas, Wasser (4240)");
  Caption(raum.mReinigung, u"Reinigungskosten p.a.", u"", u"Datev-Konto 4250");
  Heading(*raum.head2, u"Praxisräume, Eigenimmobilie");
  Caption(raum.eiQm, u"Fläche", u"qm", u"nur der betrieblich genutzte Teil der Räumlichkeiten",
          InfoMarkup(k, u"eigenimmobilie"));
  Caption(raum.eiQmPreis, u"vergleichbare Quadratmeter-Miete", u" / qm (pro Monat)", u"");
  Caption(raum.eiNk, u"Nebenkosten p.a.", u"", u"");
  Caption(raum.eiReinigung, u"Reinigungskosten p.a.", u"", u"Datev-Konto 4250");
  Heading(*betrieb.head, u"Übrige Betriebskosten", InfoMarkup(k, u"betriebskosten"));
  Caption(betrieb.beitraege, u"Beiträge, Versicherungen p.a.", u"", u"Datev Konten 44xx",
          InfoMarkup(k, u"beitraege"));
  Caption(betrieb.fahrzeug, u"Fahrzeugkosten p.a.", u"", u"Datev Konten 45xx",
          InfoMarkup(k, u"fahrzeug"));
  Caption(betrieb.reisen, u"Reise- + Fortbildungskosten p.a.", u"", u"Datev Konten 46xx",
          InfoMarkup(k, u"reise"));
  Caption(betrieb.allgemein, u"Allgemeine Kosten p.a.", u"",
          u"Datev Konten 49xx, inkl. Büromaterial", InfoMarkup(k, u"allgemein"));
  Heading(*kapital.head, u"Gerätekosten");
  Caption(kapital.ekWert, u"Eigenkapital", u"", u"", InfoMarkup(k, u"eigenkapital"));
  Caption(kapital.ekZinsen, u"Kalkulatorische Zinsen", u"%", u"", InfoMarkup(k, u"kalkZinsen"));
  Caption(kapital.abschreibung, u"Abschreibungen p.a.", u"", u"Datev Konten 48xx",
          InfoMarkup(k, u"abschreibung"));
  Caption(kapital.wartung, u"Wartung + Instandhaltung p.a.", u"", u"Datev Konten 4810, 4820",
          InfoMarkup(k, u"wartung"));
  Caption(kapital.zinsen, u"Finanzierungskosten p.a.", u"", u"", InfoMarkup(k, u"finanzierung"));
  Heading(*sonstigeHead, u"Sonstige Kosten");
  for (std::size_t i = 0; i < sonstige.size(); ++i) {
    Sonstige& s = sonstige[i];
    s.name->title.Set(u"Geben Sie eine beliebige Bezeichnung an");
    s.name->class_.Add(u"label");
    s.name->size = 40;
    // A name and its amount share one line.
    s.name->error->suffix = nullptr;
    After(s.wert, i == 0 ? InfoMarkup(k, u"sonstige") : std::u16string());
  }
}

void Kosten::ClearExt() { Defaults(*this, AppTypes::KostenFields()); }

int Kosten::CheckExt(std::u16string_view) {
  const int64_t qm = raum.eiQm && !raum.eiQm->null ? raum.eiQm->val : 0;
  AppTypes::Finding f = AppTypes::KostenCheck(CurrencyVal(raum.miete), qm);
  return AppElem::Mark(Field(RuduzedoWebObjS::ElemName(f.field.empty() ? u"raum.miete" : f.field)),
                       f.res, f.msg);
}

int64_t Kosten::SumSonstige() const {
  int64_t sum = 0;
  for (const Sonstige& s : sonstige) sum += CurrencyVal(s.wert);
  return sum;
}

std::shared_ptr<Kosten> KostenNew(std::shared_ptr<const RudorovFiles::Config> info) {
  auto k = std::make_shared<Kosten>();
  k->info = std::move(info);
  k->Allocate();
  k->SetDefault();
  k->Clear();
  return k;
}

// ---- Auswertung ----

void Auswertung::ListElems(ElemMembers& m) {
  m(u"hParam", hParam);
  m(u"typ", typ);
  m(u"umsatz", umsatz);
  m(u"ok", ok);
  m(u"hZahlen", hZahlen);
  m(u"tab", tab);
  m(u"hOpt", hOpt);
  m(u"gehaltAnpass", gehaltAnpass);
  m(u"stdAnpass", stdAnpass);
  m(u"erklaerung", erklaerung);
}

void Auswertung::SetDefaultExt() {
  hParam->tag = u"h2";
  hParam->string.Set(u"Auswertungsparameter");
  hZahlen->tag = u"h2";
  hZahlen->string.Set(u"Kennzahlen");
  typ->label->string.Set(u"Typ");
  umsatz->label->string.Set(u"Umsatz-Art");
  if (typ->Len() == 0) {
    for (std::size_t i = 0; i < std::size(AppAuswertung::typOptionen); ++i) {
      typ->Add(AppAuswertung::typOptionen[i], RuduzedoStrings::IntToStr(static_cast<int64_t>(i)));
    }
  }
  if (umsatz->Len() == 0) {
    for (std::size_t i = 0; i < std::size(AppAuswertung::umsatzOptionen); ++i) {
      umsatz->Add(AppAuswertung::umsatzOptionen[i],
                  RuduzedoStrings::IntToStr(static_cast<int64_t>(i)));
    }
  }
  Button(ok, u"neu berechnen");
  tab->class_.Set(u"auswertung");
  erklaerung->tag = u"div";
  erklaerung->class_.Set(u"doku");
}

std::shared_ptr<Auswertung> AuswertungNew() { return Made<Auswertung>(); }

// ---- Module start ----

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  RuduzedoWebObjC::ObjConstruct(UmsatzNew(), AppTypes::umsatzQualident, 0);
  RuduzedoWebObjC::ObjConstruct(KostenNew(nullptr), AppTypes::kostenQualident, 0);
}

}  // namespace AppServlet
