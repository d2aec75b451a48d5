// The pages of the calculator servlet.
#include <algorithm>
#include <cmath>

#include "app/AppElem.h"
#include "app/AppServlet_Internal.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebEscape.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebContainers.h"
#include "base/web/RuduzedoWebValueAmount.h"
#include "host/VexohostFiles.h"
#include "std/RudorovObjects.h"

namespace AppServlet::detail {

namespace O = RuduzedoObjects;
namespace E3 = RuduzedoWebElements3;
namespace C = RuduzedoWebContainers;
using Ruduzedo::Inv;
using Ruduzedo::Pre;

namespace {

// The last path segment of a submitted form (".../edit/q", "/umsatz/q"). Any other segment 3 on an
// edit page is read as an id to show, so "/personal/edit/q" stores and "/personal/edit/12" shows
// person 12.
inline constexpr std::u16string_view submitMarker = u"q";

// Plain concatenation with nothing inserted between them: "start.html" becomes includeDir followed
// directly by "start.html".
std::u16string Include(std::u16string_view name) {
  return std::u16string(includeDir) + std::u16string(name);
}

// ---- Edit pages ----

enum class Kind { kalkulation, personal, erweiterung };

// What differs between the three edit pages. `path` builds the form action and list links, and
// `qualident` checks the type of stored objects and creates new ones. ShowConfirm swaps
// "bearbeiten" in `heading` for "löschen", so every heading must contain that word; all three
// below do.
struct EditKind {
  Kind kind;
  std::u16string_view path;  // segment 1
  std::u16string_view qualident;
  std::u16string_view heading;
};

constexpr EditKind kalkKind{Kind::kalkulation, u"kalkulation", AppTypes::kalkulationQualident,
                            u"Kalkulation - bearbeiten"};
constexpr EditKind personalKind{Kind::personal, u"personal", u"AppTypes.Personal",
                                u"Person - bearbeiten"};
constexpr EditKind erweiterungKind{Kind::erweiterung, u"erweiterung", u"AppTypes.Erweiterung",
                                   u"Erweiterungsinvestition - bearbeiten"};

// The staff or investment references of the selected calculation.
O::RefMulti& Refs(Rq& r, Kind kind) {
  // Needs a selected calculation. It is called only with personal or erweiterung, because Owned,
  // Remove and Store handle kalkulation before they reach it.
  return kind == Kind::personal ? r.d.ka->personal : r.d.ka->erweiterung;
}

// The stored object `id` of the kind, or nil.
O::ComplexPtr Stored(Rq& r, const EditKind& k, int32_t id) {
  // IdOf gives 0 for junk and new objects carry id 0, so ids of 0 or below never look anything up.
  if (id <= 0) return nullptr;
  O::ComplexPtr o = r.s.om->Get(id);
  // An object of another type under the same id yields nil, so a person's id cannot open the
  // calculation form.
  return o && o->Qualident() == k.qualident ? o : nullptr;
}

// The stored object `id` of the kind when it is the session's: the selected calculation,
// or a person or investment the selected calculation refers to. Nil otherwise: ids
// arrive from the browser.
O::ComplexPtr Owned(Rq& r, const EditKind& k, int32_t id) {
  O::ComplexPtr o = Stored(r, k, id);
  if (!o) return nullptr;
  // A calculation is owned only when it is the selected one. EditPage turns a different stored
  // calculation into a selection.
  if (k.kind == Kind::kalkulation) return o == r.d.ka ? o : nullptr;
  const std::vector<int32_t>& ids = Refs(r, k.kind).id;
  // A stored person, e.g. id 42, that only another session's calculation refers to still gives nil
  // here.
  return std::find(ids.begin(), ids.end(), id) == ids.end() ? nullptr : o;
}

void ShowList(Rq& r, Kind kind) {
  // Next rewrites segments 1 and 2 and dispatches again; segment 2 "" shows the list rather than
  // an edit page.
  if (kind == Kind::kalkulation) return Next(r, u"kalkulation", u"");
  Next(r, kind == Kind::personal ? u"personal" : u"erweiterung", u"");
}

// The object a page or form names was deleted by another session: its list says so.
void ShowDeleted(Rq& r, Kind kind) {
  // Starts with the investment note; the two checks below replace it for the other kinds.
  std::u16string_view note = msgErweiterungGone;
  if (kind == Kind::kalkulation) note = msgKalkGone;
  if (kind == Kind::personal) note = msgPersonGone;
  Status(r, u"warn", note);
  ShowList(r, kind);
}

template <class Form>
void ShowEdit(Rq& r, const std::shared_ptr<Form>& c, const EditKind& k) {
  // The action ends in the submit marker, so the post comes back to EditPage's submission branch.
  Frame(r, k.heading, u"/" + std::u16string(k.path) + u"/edit/q", u"post");
  Answer(r, c);
}

void SetId(const E::IntegerPtr& id, int32_t v) {
  // Clearing null makes the id get written even when it is 0; EditPage reads a null id as 0 as
  // well.
  id->val = v;
  id->null = false;
}

// The object removed, the selection and the references kept consistent.
void Remove(Rq& r, const EditKind& k, const O::ComplexPtr& stored) {
  const O::OmPtr& om = r.s.om;
  if (k.kind == Kind::kalkulation) {
    // Only a calculation that was selected is dropped from the session, because r.d.ka may also be
    // another calculation.
    om->Remove(stored);  // its trigger removes what it refers to
    if (r.d.ka == stored) r.d.ka = nullptr;
    Flush(om);
    Status(r, u"ok", msgKalkDeleted);
    return;
  }
  // The reference is dropped and the calculation updated before the object goes, so the
  // calculation never names a removed id. ConfirmAnswer runs this inside Kept, so a refusal
  // restores all three.
  Refs(r, k.kind).Remove(stored->id);
  om->Update(r.d.ka);
  om->Remove(stored);
  Flush(om);
  Status(r, u"ok", AppElem::RsrcGet(r.languages).delete_.deleted.Str());
}

// Stores `obj` (new or updated) and shows the page that follows; false (nothing shown)
// when the data file does not take it.
bool Store(Rq& r, const EditKind& k, const O::ComplexPtr& obj) {
  const O::OmPtr& om = r.s.om;
  // A new object has id 0 until om->Add assigns one. The id > 0 check below makes sure the
  // reference is added only once the object has an id.
  const bool added = obj->id == 0;
  const bool kept = Kept(r, [&] {
    if (added) {
      om->Add(obj);
    } else {
      om->Update(obj);
    }
    if (added && obj->id > 0 && k.kind != Kind::kalkulation) {
      // Added in the same Kept group as the object, so the object and the selected calculation's
      // reference are stored together or not at all.
      Refs(r, k.kind).Add(obj->id);
      om->Update(r.d.ka);
    }
  });
  // Kept has already set the error status; the caller shows the form again with the typed values.
  if (!kept) return false;
  Flush(om);
  Status(r, u"ok", AppElem::RsrcGet(r.languages).edit.saved.Str());
  if (k.kind != Kind::kalkulation) {
    ShowList(r, k.kind);
    return true;
  }
  // A saved calculation becomes the selection, and its revenue page follows.
  r.d.ka = Ruduzedo::Guard<AppTypes::Kalkulation>(obj);
  Next(r, u"umsatz", u"");
  return true;
}

// ---- Deleting asks first ----

// The confirmation is a delete element below the content prefix, so that its fields
// are "c-delete-n", "c-delete-y" and "c-delete-v-...". It posts to the edit path.
inline constexpr std::u16string_view confirmName = u"delete";

// Count(1, "Person", "Personen") gives "1 Person"; 0 and 3 take the plural: "0 Personen", "3
// Personen".
std::u16string Count(std::size_t n, std::u16string_view one, std::u16string_view many) {
  return RuduzedoStrings::IntToStr(static_cast<int64_t>(n)) + u" " +
         std::u16string(n == 1 ? one : many);
}

// The question naming what a delete removes.
std::u16string DeleteQuestion(Rq& r, const EditKind& k, const O::ComplexPtr& stored) {
  // A missing name field, or one that is not a simple value, gives „“.
  O::ObjectPtr nameField = stored->Field(u"name");
  auto simple = std::dynamic_pointer_cast<O::Simple>(nameField);
  const std::u16string name = u"„" + (simple ? simple->StrGet() : std::u16string()) + u"“";
  if (k.kind == Kind::personal) return u"Person " + name + u" löschen?";
  if (k.kind == Kind::erweiterung) return u"Erweiterungsinvestition " + name + u" löschen?";
  // Only calculations reach this point. Their question counts the referenced objects found, e.g.
  // "Kalkulation „A“ mit 2 Personen und 1 Erweiterungsinvestition löschen?".
  auto ka = Ruduzedo::Guard<AppTypes::Kalkulation>(stored);
  return u"Kalkulation " + name + u" mit " +
         Count(ka->personal.ObjGetAll(r.s.om).size(), u"Person", u"Personen") + u" und " +
         Count(ka->erweiterung.ObjGetAll(r.s.om).size(), u"Erweiterungsinvestition",
               u"Erweiterungsinvestitionen") +
         u" löschen?";
}

// The edit form of the kind, shown read-only inside a delete element.
template <class Form>
AppElem::DeletePtr ConfirmElement(Rq& r, const EditKind& k, const std::shared_ptr<Form>& c) {
  // The form's own buttons are not written, so the confirmation offers only the delete element's
  // yes and no. The requires check covers forms that have an include element.
  c->save->skipWrite = true;
  c->del->skipWrite = true;
  if constexpr (requires { c->include; }) c->include->skipWrite = true;
  // The view starts on an empty object of the kind; ShowConfirm then sets the stored object, while
  // ConfirmAnswer only reads the posted id.
  auto ov = AppElem::ObjViewNew(r.s.om, Ruduzedo::Guard<O::Complex>(O::New(k.qualident)), c);
  auto del = AppElem::DeleteNew(ov);
  del->yes->class_.Add(dangerClass);
  return del;
}

template <class Form>
void ShowConfirm(Rq& r, const EditKind& k, const std::shared_ptr<Form>& c,
                 const O::ComplexPtr& stored) {
  auto del = ConfirmElement(r, k, c);
  // The id is set after ObjSet, so the posted id names the stored object that ConfirmAnswer checks
  // again.
  del->ov->ObjSet(stored);
  SetId(c->id, stored->id);
  auto page = C::DynNew();
  page->Add(confirmName, del);
  std::u16string heading(k.heading);
  // 10 is the length of "bearbeiten"; "Person - bearbeiten" becomes "Person - löschen".
  heading.replace(heading.find(u"bearbeiten"), 10, u"löschen");
  Frame(r, heading, u"/" + std::u16string(k.path) + u"/edit/q", u"post");
  Status(r, u"warn", DeleteQuestion(r, k, stored));
  Answer(r, page);
}

// The edit form itself has no "c-delete-y" or "c-delete-n" field, so either field in the query
// marks an answer to the delete question rather than a form submission.
bool IsConfirmAnswer(Rq& r) {
  for (std::u16string_view b : {AppElem::idYesSuffix, AppElem::idNoSuffix}) {
    const std::u16string field = E::IdPrefix(C::FieldPrefix(contentPrefix, confirmName), b);
    if (RuduzedoWebHttp::QueryNodeGet(r.m->query, field)) return true;
  }
  return false;
}

// The answer to the question: "Ja" (posted) removes the object and shows the list;
// "Nein", or anything not posted, changes nothing and shows the object's form again.
template <class Form>
void ConfirmAnswer(Rq& r, const EditKind& k, const std::shared_ptr<Form>& c) {
  // Builds the same element tree as ShowConfirm so that QuerySet reads the same field names. Clear
  // first leaves fields that are absent from the query empty.
  auto del = ConfirmElement(r, k, c);
  auto page = C::DynNew();
  page->Add(confirmName, del);
  page->Clear();
  page->QuerySet(r.m->query, contentPrefix, r.languages);
  // The id comes from the browser, so ownership is checked again; an object that is gone or
  // foreign shows the list.
  const O::ComplexPtr stored = Owned(r, k, del->ov->id);
  if (!stored) return ShowList(r, k.kind);
  if (del->yes->pressed && MayStore(r)) {
    // Remove clears r.d.ka when it deletes the selected calculation. On a refusal Kept restores
    // the objects, so the selection is put back as well.
    const std::shared_ptr<AppTypes::Kalkulation> selected = r.d.ka;
    if (Kept(r, [&] { Remove(r, k, stored); })) return ShowList(r, k.kind);
    r.d.ka = selected;  // still there; the status says why it stays
  }
  // On "Nein" or a refusal, segment 3 becomes the id, so the edit page shows the stored values of
  // that object again instead of treating the request as a submission.
  r.m->ParamSet(3, RuduzedoStrings::IntToStr(stored->id));
  Next(r, k.path, u"edit");
}

// What the warnings of the submitted form `c` are about.
template <class Form>
std::u16string FormKey(const EditKind& k, const std::shared_ptr<Form>& c,
                       const O::ComplexPtr& stored) {
  // The values are read into a fresh object, so the stored one is unchanged. The key covers the
  // path, the id (0 for a new object) and the typed values.
  O::ComplexPtr values = Ruduzedo::Guard<O::Complex>(O::New(k.qualident));
  c->ObjGet(values);
  return WarnKey(k.path, stored ? stored->id : 0, values);
}

// The status of a form that shows warnings and stored nothing.
void ShowWarned(Rq& r) {
  Status(r, u"warn", msgCheck);
  Note(r, u"warn", E::Escaped(msgNotYetStored, E::crlfSpace));
}

template <class Form>
void EditPage(Rq& r, const std::shared_ptr<Form>& c, const EditKind& k) {
  // Any segment other than the submit marker shows a form. "/kalkulation/edit/0" gives a new
  // calculation, since IdOf yields 0 and the segment is not empty.
  const std::u16string seg3 = Seg(r, 3);
  if (seg3 != submitMarker) {
    const int32_t id = IdOf(seg3);
    O::ComplexPtr obj = Owned(r, k, id);
    // Deleted tells an id that was once stored apart from junk, which simply opens a new form.
    if (!obj && Deleted(r, id)) return ShowDeleted(r, k.kind);
    // Another calculation is edited once it is selected, as from the list.
    if (!obj && k.kind == Kind::kalkulation && Stored(r, k, id)) {
      // KalkSelectPage selects the calculation, clears segment 3 and comes back here to edit the
      // new selection.
      r.m->ParamSet(2, u"select");
      return KalkSelectPage(r);
    }
    // "/kalkulation/edit" without an id edits the selected calculation.
    if (!obj && k.kind == Kind::kalkulation && seg3.empty()) obj = r.d.ka;
    if (!obj) obj = Ruduzedo::Guard<O::Complex>(O::New(k.qualident));
    c->ObjSet(obj);
    SetId(c->id, obj->id);
    // A form that is shown fresh never carries an accepted warning. Delete is disabled while the
    // object is new.
    FlagSet(c->force, false);
    c->del->disabled = obj->id == 0;
    return ShowEdit(r, c, k);
  }
  if (!r.m->query) return ShowList(r, k.kind);
  if (IsConfirmAnswer(r)) return ConfirmAnswer(r, k, c);
  c->Clear();
  c->ClearError();
  c->QuerySet(r.m->query, contentPrefix, r.languages);
  // A null or missing id means a new object. For persons and investments, an id that is neither
  // owned nor deleted also ends up as 0, so the values are stored as a new object of the selected
  // calculation.
  const int32_t sent = c->id->null ? 0 : c->id->val;
  const O::ComplexPtr stored = Owned(r, k, sent);
  if (!stored && Deleted(r, sent)) return ShowDeleted(r, k.kind);
  // The name form works on the selected calculation only, whatever id it carries.
  if (!stored && sent > 0 && k.kind == Kind::kalkulation) {
    Status(r, u"error", msgNotSelected);
    return ShowList(r, k.kind);
  }
  SetId(c->id, stored ? stored->id : 0);
  c->del->disabled = !stored;
  // The typed values come back, to be saved from the page.
  if (!MayStore(r)) return ShowEdit(r, c, k);
  // The delete button works without valid input. Clear drops the typed values, so the confirmation
  // shows the stored ones.
  if (c->del->pressed) {
    // Deleting needs no valid input, but asks first.
    if (!stored) return ShowList(r, k.kind);
    c->Clear();
    return ShowConfirm(r, k, c, stored);
  }
  // The flow on warnings: on the first submission they are shown, the force flag is set and the
  // key is remembered. A second submission with the same values is then accepted; a changed value
  // gives a new key and shows the warnings again.
  const int res = c->Check(r.languages);
  if (res == E::cError) {
    Status(r, u"error", msgFix);
    return ShowEdit(r, c, k);
  }
  bool confirmed = FlagGet(c->force);
  // In forms that have a confirm button, pressing it counts as the force flag. The button is
  // written only once warnings are shown.
  if constexpr (requires { c->confirm; }) confirmed = confirmed || c->confirm->pressed;
  if (res == E::cWarn && !WarningsAccepted(r, confirmed, FormKey(k, c, stored))) {
    FlagSet(c->force, true);
    if constexpr (requires { c->confirm; }) c->confirm->skipWrite = false;
    ShowWarned(r);
    return ShowEdit(r, c, k);
  }
  O::ComplexPtr obj = stored ? stored : Ruduzedo::Guard<O::Complex>(O::New(k.qualident));
  // For a stored object this changes it in memory before Store. If the file refuses the change,
  // Kept brings it back to what the file holds.
  c->ObjGet(obj);
  if (!Store(r, k, obj)) ShowEdit(r, c, k);
}

// ---- Lists ----

void ObjList(Rq& r, std::u16string_view heading, std::u16string_view path,
             std::u16string_view addText, std::u16string_view fields, Kind kind,
             E::ElementPtr foot = nullptr) {
  // The add link targets "edit/0", which opens an empty form for a new object.
  const std::u16string app = u"/" + std::u16string(servletName) + u"/" + std::u16string(path);
  auto page = C::DynNew();
  page->Add(u"add", C::IncStringNew(u"<a style=\"font-size:larger\" href=\"" + app +
                                    u"/edit/0?session=<!--#session-->\">" +
                                    std::u16string(addText) + u"</a>"));
  auto tab = E3::ObjTableNew();
  tab->arr = Refs(r, kind).ObjGetAll(r.s.om);
  // The link drops the leading "/" of the path.
  tab->link = app.substr(1) + u"/edit";
  tab->fields.Set(fields);
  tab->style.Set(u"margin-top:1em");
  // The foot, e.g. the staff totals, appears only when the list has rows.
  if (tab->Rows() > 0) tab->foot = std::move(foot);
  page->Add(u"tab", tab);
  Frame(r, heading, u"/" + std::u16string(path), u"get");
  Answer(r, page);
}

// ---- The calculation list's pages ----

// The link to page `seite` of the list, for the same search.
std::u16string SeiteLink(Rq& r, int seite, std::u16string_view suche, std::u16string_view text,
                         std::u16string_view rel) {
  // For page 3 and search "Zahn" this gives ".../kalkulation?seite=3&suche=Zahn&session=N". The
  // search is URI-escaped, the whole href HTML-escaped, and a negative session becomes 0.
  std::u16string href = u"/" + std::u16string(servletName) + u"/kalkulation?seite=" +
                        RuduzedoStrings::IntToStr(seite);
  if (!suche.empty()) {
    std::u16string q;
    RuduzedoWebHttp::UriEscape(suche, q);
    href += u"&suche=" + q;
  }
  href += u"&session=" + RuduzedoStrings::IntToStr(std::max(r.m->session, 0));
  return u"<a href=\"" + E::Escaped(href, E::crlfSpace) + u"\" rel=\"" + std::u16string(rel) +
         u"\">" + E::Escaped(text, E::crlfSpace) + u"</a>";
}

// "Seite n von m" between the links to the pages before and after.
std::u16string SeitenLinks(Rq& r, const Seiten& s, std::u16string_view suche) {
  std::u16string nav;
  // Links appear only where a page exists: page 1 of 3 gets only "next", page 3 of 3 only "prev".
  if (s.seite > 1) nav += SeiteLink(r, s.seite - 1, suche, seiteZurueck, u"prev") + u" ";
  nav += u"<span class=\"seite\">" + E::Escaped(SeiteText(s), E::crlfSpace) + u"</span>";
  if (s.seite < s.seiten) nav += u" " + SeiteLink(r, s.seite + 1, suche, seiteVor, u"next");
  return nav;
}

// ---- Evaluation ----

void PreselectFromQuery(const E::SelectPtr& sel, const RuduzedoTrees::TreePtr& query,
                        std::u16string_view name, std::u16string_view languages) {
  const std::u16string field = C::FieldPrefix(contentPrefix, name);
  // Without the field in the query, the preselection from the path stays. ClearBase keeps the
  // earlier choice from remaining selected beside the posted one.
  if (!query || !RuduzedoWebHttp::QueryNodeGet(query, field)) return;
  sel->ClearBase();
  sel->QuerySet(query, field, languages);
}

std::shared_ptr<const RudorovFiles::Config> InfoTexts() {
  // Returns nil without a file factory or when the file cannot be read; KostenNew then gets nil.
  if (!VexohostFiles::factory) return nullptr;
  auto c = std::make_shared<RudorovFiles::Config>();
  if (c->Read(infoFile) != RudorovFiles::ReadResult::ok) return nullptr;
  return c;
}

}  // namespace

// ---- Pages ----

void StartPage(Rq& r) {
  Frame(r, u"Startseite", u"", u"get");
  Answer(r, RudorovWebElements::IncFileNew(Include(u"start.html")));
}

void KalkList(Rq& r) { KalkListe(r, Feld(r, u"suche"), Feld(r, u"seite")); }

void KalkListe(Rq& r, std::u16string_view typed, std::u16string_view seite) {
  auto c = KalkSelectNew();
  const std::u16string suche = Suchtext(typed);
  const O::ComplexArr found = Gefunden(r, suche);
  // With 250 found, pages of seiteLen (100) and "3" typed, Blaettern gives page 3 of 3, so the
  // table holds found[200, 250).
  const Seiten s = Blaettern(found.size(), seite);
  // The table gets one page only: it pages by itself, not by links.
  c->tab->arr.assign(found.begin() + static_cast<std::ptrdiff_t>(s.von),
                     found.begin() + static_cast<std::ptrdiff_t>(s.bis));
  c->suche->value.Set(suche);
  // The hit count is shown only after a search; the same page links go above and below the table.
  if (!suche.empty()) c->treffer->string.Set(E::Escaped(TrefferText(found.size()), E::crlfSpace));
  if (s.seiten > 1) {
    const std::u16string nav = SeitenLinks(r, s, suche);
    c->seitenOben->string.Set(nav);
    c->seitenUnten->string.Set(nav);
  }
  Frame(r, u"Kalkulation Auswahl", u"/kalkulation/upload", u"post");
  // Set after Frame, which builds the form, so that the upload posted to "/kalkulation/upload" can
  // carry a file.
  r.s.h->form->enctype = u"multipart/form-data";
  r.s.h->info->string.Set(
      u"Bitte wählen Sie die entsprechende Kalkulation per Mausklick auf den Namen aus");
  Answer(r, c);
}

void KalkSelectPage(Rq& r) {
  const int32_t id = IdOf(Seg(r, 3));
  O::ComplexPtr o = Stored(r, kalkKind, id);
  if (!o && Deleted(r, id)) return ShowDeleted(r, Kind::kalkulation);
  // An id that was never stored, or junk, falls back to the list.
  if (!o) return Next(r, u"kalkulation", u"");
  r.d.ka = Ruduzedo::Guard<AppTypes::Kalkulation>(o);
  // Segment 3 is cleared so that the edit page, finding it empty, edits the new selection.
  r.m->ParamSet(3, u"");
  Next(r, u"kalkulation", u"edit");
}

// Each request gets a new form container from its New function.
void KalkEditPage(Rq& r) { EditPage(r, KalkEditNew(), kalkKind); }
void PersonalEditPage(Rq& r) { EditPage(r, PersonalNew(), personalKind); }
void ErweiterungEditPage(Rq& r) { EditPage(r, ErweiterungNew(), erweiterungKind); }

void PersonalList(Rq& r) {
  // Needs a selected calculation. The totals are formatted in the fixed page language, hours with
  // no decimals.
  AppTypes::Kalkulation& k = *r.d.ka;
  const std::u16string_view de = language;
  auto hours = [de](int64_t h) { return RuduzedoWebValue::Amount::Fixed(h, 0, de); };
  const RuduzedoWebValue::Amount euro{true};
  const std::u16string totals =
      u"<tr class=\"summe\"><th>Summe</th><td colspan=\"4\">Personalkosten " +
      euro.Format(k.PersKosten(), de) + u" € · Unternehmerlohn " + euro.Format(k.PersULohn(), de) +
      u" € · abrechenbare Behandlungsstunden " + hours(k.PersStd()) +
      u" pro Jahr · Prophylaxestunden " + hours(k.PersStdProphylaxe()) + u" pro Jahr</td></tr>";
  ObjList(r, u"In der Praxis beschäftigte Personen", u"personal", u"weitere Person aufnehmen",
          u"name,typ,kosten,tage,woStd", Kind::personal, C::IncStringNew(totals));
}

void ErweiterungList(Rq& r) {
  ObjList(r, u"Erweiterungsinvestitionen", u"erweiterung", u"neue Erweiterungsinvestition anlegen",
          u"name,summe,afa,fkSumme,fkZins", Kind::erweiterung);
}

// Serves "umsatz" and "kosten". `ref` is the selected calculation's reference to that object, with
// id 0 until its first save.
void DoGeneric(Rq& r) {
  Pre(r.d.ka != nullptr, 20);
  const std::u16string seg1 = Seg(r, 1);
  const bool umsatz = seg1 == u"umsatz";
  Inv(umsatz || seg1 == u"kosten", 100);
  O::Reference& ref = umsatz ? r.d.ka->umsatz : r.d.ka->kosten;
  C::ContainerPtr con;
  if (umsatz) {
    con = UmsatzNew();
  } else {
    con = KostenNew(InfoTexts());
  }
  const std::u16string_view q = umsatz ? AppTypes::umsatzQualident : AppTypes::kostenQualident;
  auto ov = AppElem::ObjViewNew(r.s.om, Ruduzedo::Guard<O::Complex>(O::New(q)), con);
  auto ed = AppElem::EditNew(ov);
  auto page = C::DynNew();
  page->Add(u"edit", ed);
  page->Add(u"include", RudorovWebElements::IncFileNew(Include(seg1 + u".html")));
  const O::ComplexPtr stored = ov->Stored(ref.id);
  Frame(r, umsatz ? u"Betriebseinnahmen" : u"Betriebliche Aufwendungen", u"/" + seg1 + u"/q",
        u"post");

  // Not a submission: show the stored values, or an empty form when nothing is stored yet.
  if (Seg(r, 2) != submitMarker || !r.m->query) {
    if (stored) ov->ObjSet(stored);
    return Answer(r, page);
  }
  page->Clear();
  page->QuerySet(r.m->query, contentPrefix, r.languages);
  // The calculation says which object is edited, not the form.
  ov->id = stored ? stored->id : 0;
  if (!MayStore(r)) return Answer(r, page);
  const std::u16string key = WarnKey(seg1, ov->id, ov->ObjGet(false));
  // The force flag counts only when the previous answer warned about exactly this key.
  ed->force = ed->force && r.warned == key;
  std::u16string msg;
  int res = E::cOk;
  const bool kept = Kept(r, [&] {
    // Do assigns an id when it adds a new object. Setting ref.id and updating the calculation in
    // the same group stores the object and its reference together. An empty msg means nothing was
    // saved.
    res = ed->Do(r.languages, msg);
    if (res != E::cOk || msg.empty() || ref.id != 0 || ov->id <= 0) return;
    ref.id = ov->id;
    r.s.om->Update(r.d.ka);
  });
  if (!kept) return Answer(r, page);
  // The key is remembered so that resubmitting the same values with force is accepted.
  if (res == E::cWarn) r.d.warned = key;
  if (res == E::cError) {
    Status(r, u"error", msgFix);
    return Answer(r, page);
  }
  if (res == E::cWarn) {
    ShowWarned(r);
    return Answer(r, page);
  }
  if (msg.empty()) return Answer(r, page);  // not submitted with the save button
  Flush(r.s.om);
  Status(r, u"ok", msg);
  // Revenue leads on to the staff list, costs to the evaluation.
  Next(r, umsatz ? u"personal" : u"auswertung", u"");
}

void DoAuswertung(Rq& r) {
  Pre(r.d.ka != nullptr, 20);
  if (!AuswertungPruefen(r)) return;
  auto a = AuswertungNew();
  // Segment 2 can preselect the revenue type (negative for none); query fields then override both
  // selects.
  const int pre = AppAuswertung::UmsatzArtVonPfad(Seg(r, 2));
  if (pre >= 0) a->umsatz->Incl(pre, pre);
  PreselectFromQuery(a->umsatz, r.m->query, u"umsatz", r.languages);
  PreselectFromQuery(a->typ, r.m->query, u"typ", r.languages);
  // Only the first selected entry of each select is evaluated.
  const AppAuswertung::Result res =
      AppAuswertung::Auswerten(*r.d.ka, a->umsatz->FirstSelected(), a->typ->FirstSelected());
  TableFill(*a->tab, res.rows);
  a->erklaerung->string.Set(AppAuswertung::Erklaerung(a->umsatz->FirstSelected(), res));
  AuswertungErgaenzen(r, *a, res, a->umsatz->FirstSelected(), a->typ->FirstSelected());
  Frame(r, u"Auswertungen", u"/auswertung/q", u"post");
  Answer(r, a);
}

}  // namespace AppServlet::detail

namespace AppServlet {

void TableFill(RuduzedoWebElements2::Table& tab, const std::vector<AppAuswertung::Row>& rows) {
  // A new tbody replaces the rows of any earlier fill.
  tab.tbody = RuduzedoWebElements2::TbodyNew();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AppAuswertung::Row& row = rows[i];
    const int n = static_cast<int>(i);
    // A separator row is a single cell spanning both columns, holding a non-breaking space.
    if (row.kind == AppAuswertung::Row::Kind::trenner) {
      RuduzedoWebElements2::TdPtr td = tab.Td(n, 0);
      td->string.Set(u"&nbsp;");
      td->colspan = 2;
      td->style.Set(AppAuswertung::trennStil);
      continue;
    }
    if (!row.stil.empty()) tab.tbody->Tr(n)->style.Set(row.stil);
    // The cells' texts are escaped straight into their strings, without temporaries.
    RuduzedoWebElements2::TdPtr label = tab.Td(n, 0);
    std::u16string& labelText = label->string.val.emplace();
    labelText.reserve((row.einzug ? AppAuswertung::einzugMarkup.size() : 0) + row.label.size());
    // The indent markup goes in unescaped; only the label after it is escaped.
    if (row.einzug) labelText.assign(AppAuswertung::einzugMarkup);
    RuduzedoWebEscape::AppendEscaped(labelText, row.label, E::crlfSpace);
    if (!row.title.empty()) label->title.Set(row.title);
    RuduzedoWebElements2::TdPtr amount = tab.Td(n, 1);
    E::SetEscaped(amount->string, row.text, E::crlfSpace);
    if (!row.zelle.empty()) amount->style.Set(row.zelle);
  }
}

}  // namespace AppServlet
