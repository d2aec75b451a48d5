// The calculator's form containers: their elements, the inputs built from the field
// descriptions (captions, bounds, defaults, widths) and the plausibility checks.
#include <algorithm>
#include <limits>
#include <typeinfo>

#include "app/AppElem.h"
#include "app/AppServlet.h"
#include "app/AppServlet_Internal.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebObjC.h"
#include "base/web/RuduzedoWebObjS.h"

namespace AppServlet {

namespace E3 = RuduzedoWebElements3;
using AppTypes::FieldDef;
using detail::FormNew;

namespace {

inline constexpr std::u16string_view euro = u"€";
// Characters of a text input whose stored text has no capacity of its own (the names of
// further cost items): as many as a name may have. Longer text is refused by the
// input's check, so in forms and imports alike.
constexpr int freeTextChars = 127;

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

// The "(Info)" of a group heading: it shows the info texts (markup from the packed
// resource) of `keys` while the mouse is over it or the keyboard on it, in place: an
// anchor with no link, one tab stop per group. "" when there is no text.
std::u16string InfoMarkup(const RudorovFiles::Config* info,
                          const std::vector<std::u16string_view>& keys) {
  if (!info) return {};
  std::u16string html;
  for (std::u16string_view key : keys) {
    const std::u16string text = key.empty() ? std::u16string() : info->Val(key);
    if (text.empty()) continue;
    if (!html.empty()) html += u"<br /><br />";
    html += text;
  }
  if (html.empty()) return {};
  return u" <a class=\"info\" tabindex=\"0\">(Info)<span class=\"pop\">" + html + u"</span></a>";
}

// The info keys of the rows whose paths start with `prefix`, in row order.
std::vector<std::u16string_view> InfoKeys(const std::vector<FieldDef>& defs,
                                          std::u16string_view prefix) {
  std::vector<std::u16string_view> keys;
  for (const FieldDef& d : defs) {
    if (d.path.starts_with(prefix) && !d.caption.info.empty()) keys.push_back(d.caption.info);
  }
  return keys;
}

// Text before, text after (unit) and hint of an input; empty texts are left out.
void Caption(const E::InputPtr& in, std::u16string_view before, std::u16string_view after,
             std::u16string_view hint) {
  if (!before.empty()) in->label->string.Set(E::Escaped(before, E::crlfSpace));
  if (!hint.empty()) in->title.Set(hint);
  if (after.empty()) return;
  After(in, u"<span class=\"unit\">" + E::Escaped(after, E::crlfSpace) + u"</span>");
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

// The button that stores values despite their warnings: hidden until warnings are shown.
void ConfirmButton(const E::SubmitButtonPtr& b) {
  Button(b, confirmCaption);
  b->skipWrite = true;
}

// Marks the finding on the container's input it names, `fallback` when it names none.
int Mark(RuduzedoWebContainers::Container& c, const AppTypes::Finding& f,
         std::u16string_view fallback) {
  return AppElem::Mark(c.Field(f.field.empty() ? fallback : f.field), f.res, f.msg);
}

// Marks every finding so; the worst outcome.
int MarkAll(RuduzedoWebContainers::Container& c, const std::vector<AppTypes::Finding>& findings,
            std::u16string_view fallback) {
  int res = E::cOk;
  for (const AppTypes::Finding& f : findings) res = std::max(res, Mark(c, f, fallback));
  return res;
}

void Hidden(const E::InputPtr& in) {
  in->type = u"hidden";
  in->label = nullptr;
}

// ---- Inputs from the field descriptions ----

using AppTypes::Kind;

double Lo(const std::optional<double>& v, double dflt) { return v ? *v : dflt; }

// The row's bounds on a number input (amount, whole or real); an open minimum stays the
// input's, an open maximum is `max`, open soft bounds are the hard ones.
template <class In>
void Limits(In& e, const AppTypes::Limits& l, double max) {
  using V = decltype(e.min);
  e.min = static_cast<V>(Lo(l.min, static_cast<double>(e.min)));
  e.max = static_cast<V>(Lo(l.max, max));
  e.softMin = static_cast<V>(Lo(l.softMin, static_cast<double>(e.min)));
  e.softMax = static_cast<V>(Lo(l.softMax, static_cast<double>(e.max)));
}

// A percent field takes the number typed with "%".
bool Percent(const FieldDef& d) { return d.caption.after == u"%"; }

bool NoLimits(const AppTypes::Limits& l) { return !l.min && !l.max && !l.softMin && !l.softMax; }

// The input of a row must be exactly the kind's input: a form member of another type
// is a programming error.
template <class In>
In& InputAs(const E::ElementPtr& e) {
  E::Element* raw = e.get();
  Ruduzedo::Inv(raw != nullptr && typeid(*raw) == typeid(In), 100);
  return static_cast<In&>(*raw);
}

// The one place where a field kind meets its form input: the input's type and what the
// row's bounds and options become.
void ApplyKind(const E::ElementPtr& e, const FieldDef& d) {
  switch (d.kind) {
    case Kind::integer:
      InputAs<E::Integer>(e).percent = Percent(d);
      return Limits(InputAs<E::Integer>(e), d.limits, numberMax);
    case Kind::real:
      InputAs<E::Real>(e).percent = Percent(d);
      return Limits(InputAs<E::Real>(e), d.limits, numberMax);
    case Kind::amount:
      InputAs<E::Currency>(e).sign = euro;
      return Limits(InputAs<E::Currency>(e), d.limits, static_cast<double>(amountMax));
    case Kind::text:
      InputAs<E::Input>(e).maxlength = d.chars > 0 ? d.chars - 1 : freeTextChars;
      break;
    case Kind::choice: {
      E::Select& sel = InputAs<E::Select>(e);
      if (sel.Len() == 0) {
        for (const AppTypes::Category& o : d.options) sel.Add(o.text, o.code);
      }
      break;
    }
    case Kind::check:
      InputAs<E::Boolean>(e);
      break;
    case Kind::date:
      InputAs<E::Date>(e);
      break;
    case Kind::reference:
    case Kind::references:
      Ruduzedo::Inv(false, 100);  // no input
  }
  Ruduzedo::Inv(NoLimits(d.limits), 100);
}

// The caption, the mandatory flag and the width of a row's input.
void ApplyCaption(const E::ElementPtr& e, const FieldDef& d) {
  if (auto sel = std::dynamic_pointer_cast<E::SelectBase>(e)) {
    sel->mandatory = d.mandatory;
    if (!d.caption.before.empty())
      sel->label->string.Set(E::Escaped(d.caption.before, E::crlfSpace));
    if (!d.caption.hint.empty()) sel->title.Set(d.caption.hint);
    Ruduzedo::Inv(d.caption.after.empty() && d.caption.info.empty() && d.width == 0, 100);
    return;
  }
  auto in = Ruduzedo::Guard<E::Input>(e);
  in->mandatory = d.mandatory;
  if (d.width > 0) in->size = d.width;
  Caption(in, d.caption.before, d.caption.after, d.caption.hint);
}

// Builds the container's inputs from the description: every row with an input finds
// its element by the row's path and gets its kind's bounds, its caption, mandatory
// flag and width.
void ApplyAll(RuduzedoWebContainers::Container& c, const std::vector<FieldDef>& defs) {
  for (const FieldDef& d : defs) {
    if (!AppTypes::HasInput(d.kind)) continue;
    E::ElementPtr e = c.Field(RuduzedoWebObjS::ElemName(d.path));
    ApplyKind(e, d);
    ApplyCaption(e, d);
  }
}

// Sets the inputs that have a default to it (the text form of the stored field).
void Defaults(RuduzedoWebContainers::Container& c, const std::vector<FieldDef>& defs) {
  for (const FieldDef& d : defs) {
    if (d.deflt.empty()) continue;
    E::ElementPtr e = c.Field(RuduzedoWebObjS::ElemName(d.path));
    RuduzedoObjects::SimplePtr field = RuduzedoWebObjS::ObjCreate(e);
    field->StrSet(d.deflt);
    RuduzedoWebObjS::ObjToElem(field, e);
  }
}

// A form that edits one stored object: its id and the flag of accepted warnings hidden,
// the inputs from the rows, and the buttons that store and remove the object.
template <class Form>
void EditForm(Form& form, const std::vector<FieldDef>& defs) {
  Hidden(form.force);
  Hidden(form.id);
  ApplyAll(form, defs);
  Button(form.save, u"Speichern");
  DangerButton(form.del, u"Löschen");
}

// An edit form whose values are checked: the button that accepts the warnings, and the
// explanation from the include file `page`.
template <class Form>
void CheckedEditForm(Form& form, const std::vector<FieldDef>& defs, std::u16string_view page) {
  EditForm(form, defs);
  ConfirmButton(form.confirm);
  form.include->path[0].Set(std::u16string(includeDir) + std::u16string(page));
}

int64_t CurrencyVal(const E::CurrencyPtr& c) { return c && !c->null ? c->val : 0; }

}  // namespace

bool FlagGet(const HiddenFlag& f) { return f && f->value.Str() == u"1"; }
void FlagSet(const HiddenFlag& f, bool on) { f->value.Set(on ? u"1" : u""); }

// ---- KalkSelect ----

void SuchFeld(const E::InputPtr& in, const E::SubmitButtonPtr& b) {
  in->label->string.Set(E::Escaped(sucheCaption, E::crlfSpace));
  in->class_.Add(u"suche");
  in->maxlength = static_cast<int>(sucheMax);
  in->size = 30;
  in->error->suffix = nullptr;  // the button follows on the same line
  Button(b, sucheButton);
}

void KalkSelect::ListElems(ElemMembers& m) {
  m(u"gespeichert", gespeichert);
  m(u"suche", suche);
  m(u"suchen", suchen);
  m(u"treffer", treffer);
  m(u"seitenOben", seitenOben);
  m(u"tab", tab);
  m(u"seitenUnten", seitenUnten);
  m(u"file", file);
  m(u"ok", ok);
  m(u"menu", menu);
}

void KalkSelect::SetDefaultExt() {
  gespeichert->tag = u"p";
  gespeichert->class_.Set(u"doku gespeichert");
  gespeichert->string.Set(E::Escaped(msgSofortGespeichert, E::crlfSpace));
  SuchFeld(suche, suchen);
  treffer->tag = u"p";
  treffer->class_.Set(u"treffer");
  for (const E::GenericPtr& g : {seitenOben, seitenUnten}) {
    g->tag = u"p";
    g->class_.Set(u"seiten");
  }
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

std::shared_ptr<KalkSelect> KalkSelectNew() { return FormNew<KalkSelect>(); }

// ---- KalkEdit ----

void KalkEdit::ListElems(ElemMembers& m) {
  m(u"force", force);
  m(u"id", id);
  m(u"name", name);
  m(u"stuehle", stuehle);
  m(u"save", save);
  m(u"delete", del);
}

void KalkEdit::SetDefaultExt() { EditForm(*this, AppTypes::KalkulationFields()); }

std::shared_ptr<KalkEdit> KalkEditNew() { return FormNew<KalkEdit>(); }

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
  m(u"confirm", confirm);
  m(u"delete", del);
  m(u"include", include);
}

void Personal::SetDefaultExt() {
  CheckedEditForm(*this, AppTypes::PersonalFields(), u"PersoEdit.html");
}

int Personal::CheckExt(std::u16string_view) {
  const int sel = typ->FirstSelected();
  const std::u16string code = sel >= 0 ? typ->GetValue(sel) : std::u16string();
  const double hours = woStd->null ? 0.0 : woStd->val;
  return MarkAll(*this, AppTypes::PersonalCheck(code, CurrencyVal(kosten), hours), u"name");
}

std::shared_ptr<Personal> PersonalNew() { return FormNew<Personal>(); }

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
  m(u"confirm", confirm);
  m(u"delete", del);
  m(u"include", include);
}

void Erweiterung::SetDefaultExt() {
  CheckedEditForm(*this, AppTypes::ErweiterungFields(), u"Erweiterung.html");
}

int Erweiterung::CheckExt(std::u16string_view) {
  return Mark(*this, AppTypes::ErweiterungCheck(CurrencyVal(summe), CurrencyVal(fkSumme)), u"name");
}

std::shared_ptr<Erweiterung> ErweiterungNew() { return FormNew<Erweiterung>(); }

// ---- Umsatz ----

void Umsatz::ListElems(ElemMembers& m) {
  m(u"jahr", jahr);
  m(u"fremdlabor", fremdlabor);
  m(u"min", min);
  m(u"prophylaxe", prophylaxe);
}

void Umsatz::SetDefaultExt() { ApplyAll(*this, AppTypes::UmsatzFields()); }

void Umsatz::ClearExt() { Defaults(*this, AppTypes::UmsatzFields()); }

int Umsatz::CheckExt(std::u16string_view) {
  return Mark(*this, AppTypes::UmsatzCheck(CurrencyVal(jahr), CurrencyVal(fremdlabor)), u"jahr");
}

std::shared_ptr<Umsatz> UmsatzNew() { return FormNew<Umsatz>(); }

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

void Kosten::Privat::ListElems(ElemMembers& m) {
  m(u"head", head);
  m(u"tilgung", tilgung);
  m(u"steuern", steuern);
  m(u"vorsorge", vorsorge);
}

void Kosten::ListElems(ElemMembers& m) {
  m(u"material", material);
  m(u"raum", raum);
  m(u"betrieb", betrieb);
  m(u"kapital", kapital);
  m(u"sonstigeHead", sonstigeHead);
  m(u"sonstige", sonstige);
  m(u"privat", privat);
}

void Kosten::SetDefaultExt() {
  const std::vector<FieldDef>& defs = AppTypes::KostenFields();
  ApplyAll(*this, defs);
  // Group headings are not fields; each explains its group's fields.
  auto explained = [&](std::u16string_view prefix) {
    return InfoMarkup(info.get(), InfoKeys(defs, prefix));
  };
  Heading(*material.head, u"Materialkosten", explained(u"material."));
  Heading(*raum.head, u"Praxisräume, angemietet", explained(u"raum.m"));
  Heading(*raum.head2, u"Praxisräume, Eigenimmobilie", explained(u"raum.ei"));
  std::vector<std::u16string_view> betriebKeys = InfoKeys(defs, u"betrieb.");
  betriebKeys.insert(betriebKeys.begin(), u"betriebskosten");
  Heading(*betrieb.head, u"Übrige Betriebskosten", InfoMarkup(info.get(), betriebKeys));
  Heading(*kapital.head, u"Gerätekosten", explained(u"kapital."));
  Heading(*sonstigeHead, u"Sonstige Kosten", explained(u"sonstige["));
  Heading(*privat.head, u"Privat und Finanzierung (nur für die Liquidität)");
  for (Sonstige& s : sonstige) {
    s.name->class_.Add(u"label");
    // A name and its amount share one line.
    s.name->error->suffix = nullptr;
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

std::shared_ptr<Auswertung> AuswertungNew() { return FormNew<Auswertung>(); }

// ---- Module start ----

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  const auto optional = AppTypes::OptionalPaths(AppTypes::UmsatzFields());
  RuduzedoWebObjC::ObjConstruct(UmsatzNew(), AppTypes::umsatzQualident, 0, optional);
  const auto optionalKosten = AppTypes::OptionalPaths(AppTypes::KostenFields());
  RuduzedoWebObjC::ObjConstruct(KostenNew(nullptr), AppTypes::kostenQualident, 0, optionalKosten);
}

}  // namespace AppServlet
