/*
 * Web form elements that show, edit and delete one object of an object manager. ObjView ties the
 * manager, a fresh prototype of the object's type and a field container together, and carries the
 * object's id through a hidden field. Edit and Delete wrap an ObjView with submit buttons. Clear
 * and QuerySet read a submission; Do then acts only on the buttons QuerySet found pressed, checks
 * the object and adds, updates or removes it, then flushes the manager. Button captions and status
 * messages come from per-language resources registered by Init, with English built in as the
 * fallback.
 */
#include "app/AppElem.h"

#include <algorithm>
#include <limits>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebObjS.h"

namespace AppElem {

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
using Ruduzedo::Inv;
using Ruduzedo::Pre;

// Filled by Init under "en" and "de" and read by RsrcGet.
RuduzedoLocale::Rsrc rsrc;

namespace {

// Written as raw markup between the No and Yes buttons.
inline constexpr std::u16string_view spacer = u"&nbsp;&nbsp;&nbsp;&nbsp;";
// Both outcome words are removed before Mark adds one of them back.
inline constexpr std::u16string_view outcomeWords = u"warn error";

std::shared_ptr<Rsrc> MakeRsrc(std::u16string_view no, std::u16string_view yes,
                               std::u16string_view deleted, std::u16string_view save,
                               std::u16string_view confirm, std::u16string_view saved,
                               std::u16string_view order, std::u16string_view submit) {
  auto r = std::make_shared<Rsrc>();
  r->delete_.no = no;
  r->delete_.yes = yes;
  r->delete_.deleted = deleted;
  r->edit.save = save;
  r->edit.confirm = confirm;
  r->edit.saved = saved;
  r->search.order = order;
  r->search.submit = submit;
  return r;
}

// Built once on first use; the same texts Init registers under "en", used when no resource is
// found.
const Rsrc& English() {
  static const std::shared_ptr<Rsrc> en =
      MakeRsrc(u"No, keep Object", u"Yes, delete Object", u"Object deleted", u"Save",
               u"Save anyway", u"Object saved", u"Order", u"Search");
  return *en;
}

// The submitted text of a field, nil when absent.
RuduzedoTypes::StrPtr FieldText(const RuduzedoTrees::TreePtr& query, std::u16string_view name) {
  RuduzedoWebHttp::QueryNodePtr n = RuduzedoWebHttp::QueryNodeGet(query, name);
  return n ? n->val : RuduzedoTypes::StrPtr{};
}

// A decimal id, 0 for empty; false for anything that is not a non-negative 32-bit
// integer.
bool ParseId(std::u16string_view text, int32_t& id) {
  id = 0;
  if (text.empty()) return true;
  if (text.size() > 10) return false;
  int64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  if (v > std::numeric_limits<int32_t>::max()) return false;
  id = static_cast<int32_t>(v);
  return true;
}

// Only inputs, selects and text areas carry an error label; for any other element Mark marks
// nothing.
E::LabelPtr ErrorLabelOf(const ElementPtr& e) {
  if (auto in = std::dynamic_pointer_cast<E::Input>(e)) return in->error;
  if (auto sel = std::dynamic_pointer_cast<E::SelectBase>(e)) return sel->error;
  if (auto ta = std::dynamic_pointer_cast<E::TextArea>(e)) return ta->error;
  return nullptr;
}

E::LabelPtr CaptionOf(const ElementPtr& e) {
  if (auto in = std::dynamic_pointer_cast<E::Input>(e)) return in->label;
  if (auto sel = std::dynamic_pointer_cast<E::SelectBase>(e)) return sel->label;
  if (auto ta = std::dynamic_pointer_cast<E::TextArea>(e)) return ta->label;
  return nullptr;
}

// A missing button counts as not pressed.
bool Pressed(const E::SubmitButtonPtr& b) { return b && b->pressed; }

// Flushes only when the manager and its `pm` are present.
void Flush(const O::OmPtr& om) {
  if (om && om->pm) om->pm->Flush();
}

}  // namespace

// A resource of another type, or none at all (e.g. before Init), falls back to English.
const Rsrc& RsrcGet(std::u16string_view languages) {
  if (auto r = std::dynamic_pointer_cast<Rsrc>(rsrc.Any(languages))) return *r;
  return English();
}

// Always returns `res` unchanged. Messages accumulate in the label, separated by spaces, and the
// label's class ends up as exactly one of "error" or "warn".
int Mark(const ElementPtr& field, int res, std::u16string_view msg) {
  if (res == E::cOk) return res;
  E::LabelPtr label = ErrorLabelOf(field);
  if (!label) return res;
  if (!label->string.IsVoid()) label->string.Append(u" ");
  label->string.Append(E::Escaped(msg, E::crlfSpace));
  // A warning beside an error leaves the field marked as wrong.
  const bool wrong = res == E::cError || label->class_.In(u"error");
  label->class_.Remove(outcomeWords);
  label->class_.Add(wrong ? u"error" : u"warn");
  return res;
}

// ---- ObjView ----

void ObjView::SetDefault() {
  if (con) con->SetDefault();
}

// The id goes out under the same prefixed name that QuerySet reads back. Read-only is set on the
// container before its fields are written.
void ObjView::Write(Param& p, std::u16string_view idPrefix) {
  Pre(!idPrefix.empty(), 20);
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  p.f.WriteStr(u"<input type=\"hidden\" name=\"");
  E::WriteEscaped(p.f, E::IdPrefix(idPrefix, idIdSuffix), E::crlfSpace);
  p.f.WriteStr(u"\" value=\"");
  p.f.WriteInt(id);
  p.f.WriteStr(u"\" />");
  p.f.WriteLn();
  if (readonly) RuduzedoWebContainers::SetReadOnly(con, true);
  E::WriteSub(p, con, idPrefix, E::idChildSuffix);
  E::WriteSub(p, suffix, idPrefix, E::idSuffixSuffix);
}

// Null for an id of 0 or less, for an id the manager lacks, or for an object of a type other than
// the prototype's.
O::ComplexPtr ObjView::Stored(int32_t oid) const {
  if (oid <= 0) return nullptr;
  O::ComplexPtr o = om->Get(oid);
  if (!o || !o->QualidentEqual(obj)) return nullptr;
  return o;
}

int ObjView::Check(std::u16string_view languages) {
  // Without `check.extended`, only the container's own field checks run; Edit::Do and Delete::Do
  // switch it on.
  int res = con->Check(languages);
  if (!check.extended) return res;
  // The checks see the form's values on a copy: a refused form must not change the
  // object the manager holds.
  O::ComplexPtr o = Ruduzedo::Guard<O::Complex>(obj->New());
  if (O::ComplexPtr stored = Stored(id)) o = Ruduzedo::Guard<O::Complex>(stored->Copy());
  o->id = id;
  con->ObjGet(o);
  O::Flags flags = 0;
  // The manager's check sets one flag bit per message; each set bit below `checkMsgCount` raises
  // the outcome to cWarn or cError, whichever is larger.
  om->Check(o, check.step, flags);
  for (int f = 0; f < RuduzedoWebContainers::checkMsgCount; ++f) {
    if ((flags & (O::Flags{1} << f)) == 0) continue;
    std::u16string field, msg;
    bool error = false;
    o->CheckMsg(f, languages, field, msg, error);
    res = std::max(res, error ? E::cError : E::cWarn);
  }
  // The container then shows the messages that the flags select.
  con->ObjCheckMsg(o, flags, languages);
  return res;
}

// Clearing precedes reading a submitted form: a field it lacks must read as no value
// (and is then left as stored), so the container's defaults are not set here.
void ObjView::Clear() {
  id = 0;
  con->ClearElems();
}

void ObjView::ClearError() { con->ClearError(); }

void ObjView::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                       std::u16string_view languages) {
  Pre(query != nullptr, 20);
  Pre(!idPrefix.empty(), 21);
  // The id arrives as text; surrounding spaces are stripped before it is parsed.
  RuduzedoTypes::StrPtr text = FieldText(query, E::IdPrefix(idPrefix, idIdSuffix));
  std::u16string t = text ? *text : std::u16string();
  RuduzedoStrings::StripSpace(t);
  // An id of an object that is gone or of another type is as good as none.
  if (!ParseId(t, id) || (id > 0 && !Stored(id))) {
    // Only the first 64 characters of the submitted text go into the log; the form is then read as
    // a new object.
    RuduzedoLog::Warn(u"AppElem ObjView.QuerySet id " + t.substr(0, 64) + u" invalid");
    id = 0;
  }
  // The container reads its fields under the child prefix, the same one Write uses.
  con->QuerySet(query, E::IdPrefix(idPrefix, E::idChildSuffix), languages);
}

// An id that is unknown or of another type shows a fresh object, and `id` then takes that object's
// id.
void ObjView::Fill(int32_t oid) {
  if (O::ComplexPtr o = Stored(oid)) {
    ObjSet(o);
    return;
  }
  ObjSet(Ruduzedo::Guard<O::Complex>(obj->New()));
}

// Only captions still void are filled, so captions set elsewhere are kept. Fields without a
// matching element, caption or label are skipped.
void ObjView::LabelSet(std::u16string_view languages) {
  O::Fields fields = obj->Fields();
  if (!fields) return;
  for (const O::FieldEntry& fe : *fields) {
    ElementPtr e = con->Field(RuduzedoWebObjS::ElemName(fe.name.Str()));
    E::LabelPtr caption = CaptionOf(e);
    if (!caption || !caption->string.IsVoid()) continue;
    RuduzedoObjects2::LabelPtr l = RuduzedoObjects2::LabelLookup(nullptr, obj, fe.name, languages);
    if (l) caption->string.Set(E::Escaped(l->label->val.Str(), E::crlfSpace));
  }
}

// With `useOM` and a positive id, the form's values go onto the manager's object; otherwise, or
// when the manager lacks it, they go onto a fresh one.
O::ComplexPtr ObjView::ObjGet(bool useOM) {
  O::ComplexPtr o;
  if (useOM && id > 0) {
    o = om->Get(id);
    if (o) Inv(o->QualidentEqual(obj), 100);
  }
  if (!o) o = Ruduzedo::Guard<O::Complex>(obj->New());
  con->ObjGet(o);
  return o;
}

// `id` follows the object, so the next Write carries it in the hidden field.
void ObjView::ObjSet(const O::ComplexPtr& o) {
  Pre(o != nullptr && o->QualidentEqual(obj), 20);
  con->ObjSet(o);
  id = o->id;
}

// The view keeps a new object made from `obj` as its prototype, not `obj` itself, and requires a
// container with at least one field.
ObjViewPtr ObjViewNew(const O::OmPtr& om, const O::ComplexPtr& obj,
                      const RuduzedoWebContainers::ContainerPtr& con) {
  Pre(om != nullptr, 20);
  Pre(obj != nullptr, 21);
  Pre(obj->Fields() != nullptr, 22);
  Pre(con != nullptr, 23);
  RuduzedoWebContainers::Fields f = con->Fields();
  Pre(f != nullptr && !f->empty(), 24);
  auto v = std::make_shared<ObjView>();
  v->om = om;
  v->obj = Ruduzedo::Guard<O::Complex>(obj->New());
  Pre(v->obj != nullptr && v->obj->Qualident() == obj->Qualident(), 25);
  v->con = con;
  return v;
}

// ---- Edit ----

void Edit::SetDefault() {
  if (!save) save = E::SubmitButtonNew();
  if (!confirm) confirm = E::SubmitButtonNew();
  if (ov) ov->SetDefault();
}

// The hidden force field is written only while a warning is pending, so the next submission
// carries it back. The confirm button appears only in that state; neither button appears when the
// view is read-only.
void Edit::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  if (force) {
    p.f.WriteStr(u"<input type=\"hidden\" name=\"");
    E::WriteEscaped(p.f, E::IdPrefix(idPrefix, idForceSuffix), E::crlfSpace);
    p.f.WriteStr(u"\" value=\"1\" />");
    p.f.WriteLn();
  }
  E::WriteSub(p, ov, idPrefix, idViewSuffix);
  if (!ov->readonly && save) {
    save->value.Set(RsrcGet(p.languages).edit.save.Str());
    E::WriteSub(p, save, idPrefix, idSaveSuffix);
  }
  if (!ov->readonly && force && confirm) {
    confirm->value.Set(RsrcGet(p.languages).edit.confirm.Str());
    E::WriteSub(p, confirm, idPrefix, idConfirmSuffix);
  }
  E::WriteSub(p, suffix, idPrefix, idOuterSuffix);
}

// A positive id means the object exists, so it is checked as an update; otherwise as an addition.
int Edit::Check(std::u16string_view languages) {
  ov->check.step = ov->id > 0 ? O::stepUpdate : O::stepAdd;
  return ov->Check(languages);
}

// The force flag is reset here and restored by QuerySet from the hidden field or the confirm
// button.
void Edit::Clear() {
  force = false;
  if (save) save->Clear();
  if (confirm) confirm->Clear();
  ov->Clear();
}

void Edit::ClearError() { ov->ClearError(); }

void Edit::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                    std::u16string_view languages) {
  Pre(query != nullptr, 20);
  Pre(!idPrefix.empty(), 21);
  RuduzedoTypes::StrPtr f = FieldText(query, E::IdPrefix(idPrefix, idForceSuffix));
  force = f && *f == u"1";
  ov->QuerySet(query, E::IdPrefix(idPrefix, idViewSuffix), languages);
  if (save) save->QuerySet(query, E::IdPrefix(idPrefix, idSaveSuffix), languages);
  if (confirm) confirm->QuerySet(query, E::IdPrefix(idPrefix, idConfirmSuffix), languages);
  if (Pressed(confirm)) force = true;
}

// Example: the first save with only warnings sets `force` and returns cWarn, so Write shows "Save
// anyway". The next submission carries force and saves despite the warning. Errors always stop
// saving.
int Edit::Do(std::u16string_view languages, std::u16string& statusMsg) {
  if (!Pressed(save) && !Pressed(confirm)) return E::cOk;
  ov->check.extended = true;
  int res = Check(languages);
  if (res == E::cError) return res;
  if (res == E::cWarn && !force) {
    force = true;
    return res;
  }
  O::ComplexPtr o = ov->ObjGet(true);
  if (o->id == 0) {
    ov->om->Add(o);
    // The view takes the added object's id, so later writes and saves refer to it.
    ov->id = o->id;
  } else {
    ov->om->Update(o);
  }
  // The status message is set only after the object is stored and the manager flushed.
  Flush(ov->om);
  statusMsg = RsrcGet(languages).edit.saved.Str();
  return E::cOk;
}

EditPtr EditNew(const ObjViewPtr& ov) {
  Pre(ov != nullptr, 20);
  auto e = std::make_shared<Edit>();
  e->ov = ov;
  e->save = E::SubmitButtonNew();
  e->confirm = E::SubmitButtonNew();
  return e;
}

// ---- Delete ----

void Delete::SetDefault() {
  if (!no) no = E::SubmitButtonNew();
  if (!yes) yes = E::SubmitButtonNew();
  if (ov) ov->SetDefault();
}

// Captions are set on each write from the request's languages. The view is made read-only, so the
// object is shown but cannot be edited here.
void Delete::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  const Rsrc& r = RsrcGet(p.languages);
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  no->value.Set(r.delete_.no.Str());
  yes->value.Set(r.delete_.yes.Str());
  E::WriteSub(p, no, idPrefix, idNoSuffix);
  p.f.WriteStr(spacer);
  E::WriteSub(p, yes, idPrefix, idYesSuffix);
  ov->readonly = true;
  E::WriteSub(p, ov, idPrefix, idViewSuffix);
  E::WriteSub(p, suffix, idPrefix, idOuterSuffix);
}

int Delete::Check(std::u16string_view languages) {
  // The manager's check runs in its remove step, so it can refuse the removal.
  ov->check.step = O::stepRemove;
  return ov->Check(languages);
}

void Delete::Clear() {
  no->Clear();
  yes->Clear();
  ov->Clear();
}

void Delete::ClearError() { ov->ClearError(); }

void Delete::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                      std::u16string_view languages) {
  Pre(query != nullptr, 20);
  Pre(!idPrefix.empty(), 21);
  no->QuerySet(query, E::IdPrefix(idPrefix, idNoSuffix), languages);
  yes->QuerySet(query, E::IdPrefix(idPrefix, idYesSuffix), languages);
  ov->QuerySet(query, E::IdPrefix(idPrefix, idViewSuffix), languages);
}

// Only the Yes button acts. Warnings do not stop the removal; errors do.
int Delete::Do(std::u16string_view languages, std::u16string& statusMsg) {
  if (!Pressed(yes)) return E::cOk;
  ov->check.extended = true;
  if (Check(languages) == E::cError) return E::cError;
  O::ComplexPtr o = ov->Stored(ov->id);
  Inv(o != nullptr, 101);
  ov->om->Remove(o);
  Flush(ov->om);
  statusMsg = RsrcGet(languages).delete_.deleted.Str();
  return E::cOk;
}

DeletePtr DeleteNew(const ObjViewPtr& ov) {
  Pre(ov != nullptr, 20);
  auto d = std::make_shared<Delete>();
  d->ov = ov;
  d->no = E::SubmitButtonNew();
  d->yes = E::SubmitButtonNew();
  return d;
}

// Later calls return at once, so the resources are registered only once.
void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  rsrc.AnySet(u"en", MakeRsrc(u"No, keep Object", u"Yes, delete Object", u"Object deleted", u"Save",
                              u"Save anyway", u"Object saved", u"Order", u"Search"));
  rsrc.AnySet(u"de", MakeRsrc(u"Nein, Objekt behalten", u"Ja, Objekt löschen", u"Objekt gelöscht",
                              u"Speichern", u"Trotzdem speichern", u"Objekt gespeichert",
                              u"Sortierung", u"Suche"));
}

}  // namespace AppElem
