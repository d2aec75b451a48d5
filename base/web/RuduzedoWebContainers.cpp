/*
 * Implements the container operations and the run-time container Dyn. Each Container operation
 * takes a snapshot of the entries through FieldsOf and visits them in order, skipping elements
 * that are not form elements where that matters. Write clears every entry's written flag first, so
 * an Include that places fields through its markers can mark them and the loop skips them
 * afterwards. ObjGet and ObjSet share one copy loop that matches entries to an object's simple
 * fields. ObjCheckMsg routes numbered check messages to error labels. SetLabelDefault and
 * SetReadOnly recurse into nested containers.
 */
#include "base/web/RuduzedoWebContainers.h"

#include <algorithm>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebObjS.h"

namespace RuduzedoWebContainers {

namespace E = RuduzedoWebElements;
using FieldsPtr = Fields;  // inside Container, `Fields` names the operation
using Ruduzedo::Inv;
using Ruduzedo::Pre;

namespace {

constexpr std::u16string_view tagObjSet = u"RuduzedoWebContainers.Container.ObjSet";
constexpr std::u16string_view tagObjGet = u"RuduzedoWebContainers.Container.ObjGet";
// Both class words are removed before one is added, so a label carries either "warn" or "error"
// and never both.
constexpr std::u16string_view outcomeWords = u"warn error";

E::ElemForm* AsForm(const ElementPtr& e) { return dynamic_cast<E::ElemForm*>(e.get()); }

// The entries of a container; an empty array for none.
Fields FieldsOf(Container& c) {
  Fields f = c.Fields();
  // A nil result becomes an empty array, so every loop below can dereference it without a check.
  return f ? f : std::make_shared<FieldArr>();
}

std::u16string Capitalised(std::u16string_view name) {
  std::u16string s(name);
  // Only the first character changes: "city" becomes "City", and an empty name stays empty.
  if (!s.empty()) s[0] = RuduzedoStrings::UpperChar(s[0]);
  return s;
}

// The error label of an element that can show a message, or nil.
E::LabelPtr ErrorLabel(const ElementPtr& e) {
  // The casts are tried in order and the first match wins; a nil pointer matches none and gives
  // nil.
  if (auto* in = dynamic_cast<E::Input*>(e.get())) return in->error;
  if (auto* s = dynamic_cast<E::SelectBase*>(e.get())) return s->error;
  if (auto* t = dynamic_cast<E::TextArea*>(e.get())) return t->error;
  return nullptr;
}

// A form element the user sees: not skipped, and no hidden input.
bool Visible(const ElementPtr& e) {
  // Anything that is not a form element counts as invisible, so buttons and plain elements cannot
  // become the fallback for messages.
  if (!e || e->skipWrite || !AsForm(e)) return false;
  auto* in = dynamic_cast<E::Input*>(e.get());
  return !in || in->type != u"hidden";
}

}  // namespace

// For example, idPrefix "order" and name "city" give "order-city", and an empty idPrefix gives
// just "city".
std::u16string FieldPrefix(std::u16string_view idPrefix, std::u16string_view name) {
  std::u16string s;
  if (!idPrefix.empty()) {
    s.assign(idPrefix);
    s.push_back(u'-');
  }
  s.append(name);
  Ruduzedo::Chars<idPrefixCap> checked(s);  // traps when too long
  return s;
}

// ---- Container ----

void Container::SetDefault() {
  for (FieldsPtr fs = FieldsOf(*this); FieldEntry & fe : *fs) {
    if (fe.elem) fe.elem->SetDefault();
  }
  SetDefaultExt();
}

void Container::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  FieldsPtr fields = FieldsOf(*this);
  // Flags are reset before any entry is written, because an include earlier in the array may place
  // later entries through its markers and set their flags.
  for (FieldEntry& fe : *fields) fe.written = false;
  for (FieldEntry& fe : *fields) {
    if (fe.written || !fe.elem) continue;
    Inv(!fe.name.Empty(), 100);
    const std::u16string prefix = FieldPrefix(idPrefix, fe.name);
    // The include receives the whole array so its markers can write entries. An entry before the
    // include already has written set, so a marker naming it writes nothing.
    if (auto* inc = dynamic_cast<Include*>(fe.elem.get())) {
      inc->WriteComplex(p, prefix, fields);
    } else {
      fe.elem->Write(p, prefix);
    }
    fe.written = true;
  }
}

int Container::Check(std::u16string_view languages) {
  // Taking the maximum keeps the worst result, so one failing field is enough to fail the whole
  // container.
  int res = E::cOk;
  for (FieldsPtr fs = FieldsOf(*this); FieldEntry & fe : *fs) {
    if (auto* form = AsForm(fe.elem)) res = std::max(res, form->Check(languages));
  }
  return std::max(res, CheckExt(languages));
}

void Container::Clear() {
  ClearElems();
  ClearExt();
}

void Container::ClearElems() {
  for (FieldsPtr fs = FieldsOf(*this); FieldEntry & fe : *fs) {
    if (auto* form = AsForm(fe.elem)) form->Clear();
  }
}

void Container::ClearError() {
  for (FieldsPtr fs = FieldsOf(*this); FieldEntry & fe : *fs) {
    if (auto* form = AsForm(fe.elem)) form->ClearError();
  }
}

void Container::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                         std::u16string_view languages) {
  Pre(query != nullptr, 20);
  for (FieldsPtr fs = FieldsOf(*this); FieldEntry & fe : *fs) {
    auto* form = AsForm(fe.elem);
    if (!form) continue;
    Inv(!fe.name.Empty(), 100);
    // The same FieldPrefix as Write, so each element reads the query names it wrote.
    form->QuerySet(query, FieldPrefix(idPrefix, fe.name), languages);
  }
}

int Container::CheckExt(std::u16string_view) { return E::cOk; }

ElementPtr Container::Field(std::u16string_view name) {
  Pre(!name.empty(), 20);
  for (FieldsPtr fs = FieldsOf(*this); FieldEntry & fe : *fs) {
    // Only the first entry with a given name is found; later duplicates are never returned.
    if (fe.name == name) return fe.elem;
  }
  return nullptr;
}

namespace {

// Copies between the form elements and the object's simple fields of the same name.
template <class Copy>
void ObjCopy(Container& c, const RuduzedoObjects::ComplexPtr& obj, std::u16string_view tag,
             Copy copy) {
  Pre(obj != nullptr, 20);
  for (FieldsPtr fs = FieldsOf(c); FieldEntry & fe : *fs) {
    // Unnamed and non-form entries are skipped. A missing or non-simple object field is logged at
    // debug level and skipped, so one mismatch does not stop the rest.
    if (!AsForm(fe.elem) || fe.name.Empty()) continue;
    // The object field is looked up by ObjName of the entry name, not by the entry name itself.
    const std::u16string name = RuduzedoWebObjS::ObjName(fe.name);
    RuduzedoObjects::ObjectPtr field = obj->Field(name);
    if (!field) {
      RuduzedoLog::Debug(tag, u"no obj.Field for " + name);
      continue;
    }
    auto simple = std::dynamic_pointer_cast<RuduzedoObjects::Simple>(field);
    if (!simple) {
      RuduzedoLog::Debug(tag, u"obj.Field for " + name + u" is not Objects.Simple");
      continue;
    }
    copy(simple, fe.elem);
  }
}

}  // namespace

void Container::ObjGet(const RuduzedoObjects::ComplexPtr& obj) {
  ObjCopy(*this, obj, tagObjGet,
          [](const auto& field, const ElementPtr& e) { RuduzedoWebObjS::ElemToObj(e, field); });
}

void Container::ObjSet(const RuduzedoObjects::ComplexPtr& obj) {
  ObjCopy(*this, obj, tagObjSet,
          [](const auto& field, const ElementPtr& e) { RuduzedoWebObjS::ObjToElem(field, e); });
}

void Container::ObjCheckMsg(const RuduzedoObjects::ComplexPtr& obj, RuduzedoObjects::Flags set,
                            std::u16string_view languages) {
  Pre(obj != nullptr, 20);
  if (set == 0) return;
  FieldsPtr fields = FieldsOf(*this);
  // The first visible field that can show a message takes those that name no such
  // field: a message must not get lost because it names a button or nothing at all.
  ElementPtr fallback;
  // The fallback is chosen once, before any message, so every unplaced message lands on the same
  // label.
  for (const FieldEntry& fe : *fields) {
    if (Visible(fe.elem) && ErrorLabel(fe.elem)) {
      fallback = fe.elem;
      break;
    }
  }
  for (int i = 0; i < checkMsgCount; ++i) {
    // Bit i of set selects message i: set 5 (binary 101) places messages 0 and 2.
    if ((set & (RuduzedoObjects::Flags{1} << i)) == 0) continue;
    std::u16string field, msg;
    bool error = false;
    obj->CheckMsg(i, languages, field, msg, error);
    if (msg.size() > checkMsgLen) msg.resize(checkMsgLen);
    // A message with no text still appears, for example "Warning 3" for message 3 when it is not
    // an error.
    if (msg.empty()) msg = (error ? u"Error " : u"Warning ") + RuduzedoStrings::IntToStr(i);

    ElementPtr target;
    for (const FieldEntry& fe : *fields) {
      // A message that names no field finds no target and goes straight to the fallback.
      if (field.empty() || !fe.elem) continue;
      // A field may be named either by its entry name or by its object name.
      if (fe.name == field || RuduzedoWebObjS::ObjName(fe.name) == field) {
        target = fe.elem;
        break;
      }
    }
    // A target without an error label, such as a button, also falls back.
    E::LabelPtr label = ErrorLabel(target);
    if (!label) label = ErrorLabel(fallback);
    if (!label) {
      RuduzedoLog::Debug(u"RuduzedoWebContainers.Container.ObjCheckMsg",
                         u"no field shows message " + RuduzedoStrings::IntToStr(i));
      continue;
    }
    // Messages accumulate; user data may appear in them, so they are escaped.
    if (!label->string.IsVoid()) label->string.Append(u" ");
    label->string.Append(E::Escaped(msg, E::crlfSpace));
    label->class_.Remove(outcomeWords);
    label->class_.Add(error ? u"error" : u"warn");
  }
}

// ---- Dyn ----

ElementPtr Dyn::Field(std::u16string_view name) {
  Pre(!name.empty(), 20);
  const int i = Index(name);
  // A negative index from Index means the name is absent, so the result is nil.
  return i < 0 ? nullptr : (*f)[i].elem;
}

Fields Dyn::Fields() {
  auto used = std::make_shared<FieldArr>();
  if (!f) return used;
  for (const FieldEntry& fe : *f) {
    // Free slots are left out. Because the result is a new array, written flags that Write sets on
    // it do not reach f.
    if (!fe.name.Empty()) used->push_back(fe);
  }
  return used;
}

void Dyn::Add(std::u16string_view name, const ElementPtr& elem) {
  Pre(!name.empty(), 20);
  Pre(elem != nullptr, 21);
  Pre(Index(name) < 0, 22);
  // The slot array is created on the first Add when f is nil.
  if (!f) f = std::make_shared<FieldArr>(dynGrowth);
  auto free =
      std::find_if(f->begin(), f->end(), [](const FieldEntry& fe) { return fe.name.Empty(); });
  if (free == f->end()) {
    const std::size_t used = f->size();
    // When every slot is used, the array grows by 16. With 16 used, it is resized to 32 and the
    // new entry takes slot 16, the first new one.
    Resize(static_cast<int>(used) + dynGrowth);
    free = f->begin() + static_cast<std::ptrdiff_t>(used);
  }
  // Assigning to the fixed-size name traps when the name is too long for a field name.
  free->name = name;
  free->elem = elem;
  free->written = false;
}

int Dyn::Index(std::u16string_view name) const {
  if (!f || name.empty()) return -1;
  for (std::size_t i = 0; i < f->size(); ++i) {
    if ((*f)[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void Dyn::Resize(int len) {
  Pre(len > 0, 20);
  auto n = std::make_shared<FieldArr>(static_cast<std::size_t>(len));
  // Only as many entries as fit are copied, so shrinking drops those at the end.
  if (f) std::copy_n(f->begin(), std::min(f->size(), n->size()), n->begin());
  f = n;
}

DynPtr DynNew() {
  auto d = std::make_shared<Dyn>();
  // The slots are allocated before SetDefault; since all of them are free, SetDefault visits no
  // element.
  d->f = std::make_shared<FieldArr>(dynGrowth);
  d->SetDefault();
  return d;
}

// ---- Module operations ----

void SetLabelDefault(const ContainerPtr& c) {
  Pre(c != nullptr, 20);
  for (FieldsPtr fs = FieldsOf(*c); FieldEntry & fe : *fs) {
    if (!fe.elem || fe.name.Empty()) continue;
    const std::u16string caption = Capitalised(fe.name);
    E::Element* e = fe.elem.get();
    // Nested containers are checked first, so their captions are set inside them rather than on
    // the container itself.
    if (dynamic_cast<Container*>(e)) {
      SetLabelDefault(std::static_pointer_cast<Container>(fe.elem));
    } else if (auto* b = dynamic_cast<E::Button*>(e)) {
      // Only void captions are filled, so a caption set earlier is kept.
      if (b->string.IsVoid()) b->string.Set(caption);
    } else if (auto* sb = dynamic_cast<E::SubmitButton*>(e)) {
      if (sb->value.IsVoid()) sb->value.Set(caption);
    } else {
      E::LabelPtr label;
      if (auto* in = dynamic_cast<E::Input*>(e)) label = in->label;
      if (auto* s = dynamic_cast<E::SelectBase*>(e)) label = s->label;
      if (auto* t = dynamic_cast<E::TextArea*>(e)) label = t->label;
      // Only the label caption is escaped; button captions are stored as they are.
      if (label && label->string.IsVoid()) label->string.Set(E::Escaped(caption, E::crlfSpace));
    }
  }
}

void SetReadOnly(const ContainerPtr& c, bool readonly) {
  Pre(c != nullptr, 20);
  for (FieldsPtr fs = FieldsOf(*c); FieldEntry & fe : *fs) {
    E::Element* e = fe.elem.get();
    // The same readonly value is passed to nested containers, whatever their depth.
    if (dynamic_cast<Container*>(e)) {
      SetReadOnly(std::static_pointer_cast<Container>(fe.elem), readonly);
    } else if (auto* in = dynamic_cast<E::Input*>(e)) {
      in->readonly = readonly;
    } else if (auto* s = dynamic_cast<E::SelectBase*>(e)) {
      s->readonly = readonly;
    } else if (auto* t = dynamic_cast<E::TextArea*>(e)) {
      t->readonly = readonly;
    }
  }
}

}  // namespace RuduzedoWebContainers
