// The object manager: ids, the memory store, the change protocol, filters and orders,
// and the reference operations that resolve ids through a manager.
#include <algorithm>
#include <map>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects.h"

namespace RuduzedoObjects {

using Ruduzedo::Inv;
using Ruduzedo::Post;
using Ruduzedo::Pre;

// ---- Filters and orders ----

Filter& Filter::Append(std::shared_ptr<Filter> f) {
  // Walks to the tail of the chain, so the new filter runs after every filter already there. A
  // filter that carries its own next brings that whole chain along. Returning *this lets appends
  // be chained.
  Filter* last = this;
  while (last->next) last = last->next.get();
  last->next = std::move(f);
  return *this;
}

// Passes objects whose qualident equals the stored text, using Complex's own test.
bool FiQualident::Ok(const ComplexPtr& o) { return o->QualidentIs(qualident.Str()); }

bool FiReference::Ok(const ComplexPtr& o) {
  // An absent field, or one that is not a Reference, casts to null, so such an object never
  // passes.
  auto r = std::dynamic_pointer_cast<Reference>(o->Field(field));
  return r != nullptr && r->id == id;
}

bool FiEqual::Ok(const ComplexPtr& o) {
  // Compares the field's text form, so an Integer holding 7 matches the text "7". An absent or
  // non-simple field fails.
  auto s = std::dynamic_pointer_cast<Simple>(o->Field(field));
  return s != nullptr && TextOf(*s) == text;
}

FilterPtr FiQualidentNew(std::u16string_view qualident) {
  auto f = std::make_shared<FiQualident>();
  f->qualident = qualident;
  return f;
}

FilterPtr FiReferenceNew(std::u16string_view field, int32_t id) {
  auto f = std::make_shared<FiReference>();
  f->field = field;
  f->id = id;
  return f;
}

FilterPtr FiEqualNew(std::u16string_view field, std::u16string_view text) {
  auto f = std::make_shared<FiEqual>();
  f->field = field;
  f->text = text;
  return f;
}

// next is taken as given, so a chain is built from the last key to the first. OrderNew(u"a",
// false, OrderNew(u"b", true, nullptr)) sorts by a ascending, then by b descending.
OrderPtr OrderNew(std::u16string_view field, bool down, OrderPtr next) {
  auto o = std::make_shared<Order>();
  o->field = field;
  o->down = down;
  o->next = std::move(next);
  return o;
}

namespace {

// A null filter accepts every object. Otherwise every filter of the chain must pass, and the walk
// stops at the first refusal.
bool Accepted(const ComplexPtr& o, const FilterPtr& filter) {
  for (Filter* f = filter.get(); f != nullptr; f = f->next.get()) {
    if (!f->Ok(o)) return false;
  }
  return true;
}

// Objects that lack the field sort after those that have it.
int FieldCompare(const ComplexPtr& a, const ComplexPtr& b, std::u16string_view name) {
  ObjectPtr x = a->Field(name);
  ObjectPtr y = b->Field(name);
  // When both have the field, the field's own Compare decides, converting the other value as its
  // type does.
  if (x && y) return x->Compare(y);
  if (x) return -1;
  if (y) return 1;
  return 0;
}

int KeyCompare(const ComplexPtr& a, const ComplexPtr& b, const Order& o) {
  // "Qualident" and "id" are read from the object itself rather than from its fields. Results are
  // clamped to -1, 0 or 1.
  if (o.field == u"Qualident") {
    int c = a->Qualident().compare(b->Qualident());
    return (c > 0) - (c < 0);
  }
  // Taking the difference of two comparisons, rather than a->id - b->id, cannot overflow.
  if (o.field == u"id") return (a->id > b->id) - (a->id < b->id);
  return FieldCompare(a, b, o.field);
}

}  // namespace

// A key decides only when all earlier keys tie. down flips the sign of that key alone. A null
// order returns 0, so every pair is equal.
int OrderCompare(const ComplexPtr& a, const ComplexPtr& b, const OrderPtr& order) {
  for (Order* o = order.get(); o != nullptr; o = o->next.get()) {
    int c = KeyCompare(a, b, *o);
    if (c != 0) return o->down ? -c : c;
  }
  return 0;
}

// ---- Persistence manager: neutral behaviour ----

bool PersistenceManager::Cache(const ComplexPtr& /*obj*/) { return true; }
void PersistenceManager::Close() {}
void PersistenceManager::Flush() {}
// These neutral answers have set meanings here. Get returning null means unknown ids are absent.
// IdNew returning 0 makes ObjectManager::IdNew count on from maxid. nullopt from Search or Stored
// sends callers to memory or to the log.
ComplexPtr PersistenceManager::Get(int32_t /*id*/) { return nullptr; }
int32_t PersistenceManager::IdNew() { return 0; }
void PersistenceManager::Notify(const ComplexPtr& /*obj*/, bool /*update*/) {}
std::optional<ComplexArr> PersistenceManager::Search(const FilterPtr& /*filter*/,
                                                     const OrderPtr& /*order*/, int /*start*/,
                                                     int /*len*/) {
  return std::nullopt;
}
ComplexArr PersistenceManager::Startup() { return {}; }
ComplexArr PersistenceManager::Update() { return {}; }
void PersistenceManager::GroupBegin() {}
void PersistenceManager::GroupEnd() {}
std::optional<ComplexArr> PersistenceManager::Stored() { return std::nullopt; }

// Reason::unavailable falls through to share the last message. So does any value outside the
// enumeration.
const char* NotStored::what() const noexcept {
  switch (reason) {
    case Reason::noSpace:
      return "not stored: no space left on the device";
    case Reason::noPermission:
      return "not stored: writing is not permitted";
    case Reason::io:
      return "not stored: input/output error";
    case Reason::tooLarge:
      return "not stored: the store would grow past its maximum size";
    case Reason::unavailable:
      break;
  }
  return "not stored: the store cannot be opened";
}

// ---- Object manager ----

namespace {

// The word opens CheckLog's log line. A step outside add, update and remove trips the
// precondition.
std::u16string_view StepWord(int step) {
  switch (step) {
    case stepAdd:
      return u"Add ";
    case stepUpdate:
      return u"Update ";
    case stepRemove:
      return u"Remove ";
    default:
      Pre(false, 21);
      return {};
  }
}

// Accepts every step from stepAdd to stepRemove inclusive, so the step values must form one range.
bool ValidStep(int step) { return step >= stepAdd && step <= stepRemove; }

// The number of Flags bits CheckLog scans. Each set bit is one message to fetch from the object.
constexpr int flagCount = 32;

}  // namespace

ObjectManager::ObjectManager() { subject.NameSet(u"om"); }

// weak_from_this is empty unless a shared_ptr owns the manager. The invariant stops an unshared
// manager from giving objects an empty om.
std::weak_ptr<ObjectManager> ObjectManager::Self() {
  std::weak_ptr<ObjectManager> w = weak_from_this();
  Inv(!w.expired(), 100);  // managers are made by OmNew
  return w;
}

// Without a store, every object goes into memory. With one, Cache decides. A refused object is not
// set, and any earlier entry under its id stays.
void ObjectManager::Keep(const ComplexPtr& obj) {
  if (!pm || pm->Cache(obj)) Set(obj);
}

// Persistence, memory, trigger and observers of an add or update whose check passed
// and whose id is assigned. A failing store leaves the object out of memory.
void ObjectManager::Store(const ComplexPtr& obj, bool update) {
  // touched_ lets Revert reset the object if the group is refused. If Notify throws, Keep, the
  // trigger and the observers are skipped.
  if (pm) {
    touched_.push_back(obj);
    pm->Notify(obj, update);
  }
  Keep(obj);
  obj->Trigger(update ? stepUpdate : stepAdd);
  subject.Notify(obj);
}

void ObjectManager::Add(const ComplexPtr& obj) {
  Pre(obj != nullptr, 20);
  Pre(!obj->HasOm(), 21);
  Pre(obj->id == 0, 22);
  // A failed check is already logged by CheckLog. The object keeps id 0 and no om, and no id is
  // drawn.
  if (!CheckLog(obj, stepAdd)) return;
  Change([&] {
    obj->om = Self();
    // The id is assigned before Notify, so the store always receives a numbered object.
    obj->id = IdNew();
    if (pm) {
      touched_.push_back(obj);
      try {
        pm->Notify(obj, false);
      } catch (...) {
        // Not stored: the object stays as it was, so the caller may try again.
        obj->om.reset();
        obj->id = 0;
        throw;
      }
    }
    // These are Store's steps written inline, so the rollback can sit between Notify and Keep.
    Keep(obj);
    obj->Trigger(stepAdd);
    subject.Notify(obj);
  });
}

// Id 0 means never added. Any other id goes to Update, whose preconditions require this manager to
// hold the object.
void ObjectManager::AddOrUpdate(const ComplexPtr& obj) {
  Pre(obj != nullptr, 20);
  if (obj->id == 0) {
    Add(obj);
    return;
  }
  Update(obj);
}

void ObjectManager::Update(const ComplexPtr& obj) {
  Pre(obj != nullptr, 20);
  Pre(obj->Om().get() == this, 21);
  Pre(obj->id != 0, 22);
  if (!CheckLog(obj, stepUpdate)) return;
  // update=true tells both the store and Trigger that this is an update.
  Change([&] { Store(obj, true); });
}

void ObjectManager::Remove(const ComplexPtr& obj) {
  Pre(obj != nullptr, 20);
  Pre(obj->Om().get() == this, 21);
  Pre(obj->id != 0, 22);
  if (!CheckLog(obj, stepRemove)) return;
  Change([&] {
    obj->Trigger(stepRemove);  // dependent objects go first
    // A negated id marks the object as removed. Set then erases it from memory, and Revert
    // recovers the id by its absolute value.
    obj->id = -obj->id;
    Set(obj);
    if (pm) {
      touched_.push_back(obj);
      pm->Notify(obj, true);
    }
    subject.Notify(obj);
  });
}

// Without a store, the change runs directly, with no groups and no revert. Nested calls share
// touched_: only the outermost call clears it and reverts. A refusal at any depth therefore
// reverts everything the outer change touched.
void ObjectManager::Change(const std::function<void()>& change) {
  if (!pm) return change();
  const bool outer = depth_ == 0;
  if (outer) touched_.clear();
  ++depth_;
  pm->GroupBegin();
  try {
    change();
  } catch (const NotStored&) {
    --depth_;
    try {
      // The error is swallowed so that the original NotStored is the one rethrown.
      pm->GroupEnd();  // the store has dropped the group already
    } catch (const NotStored&) {
    }
    // Only the outermost call reverts, once the whole group has been unwound.
    if (outer) Revert();
    throw;
  } catch (...) {
    // A trap inside the change: what it handed to the store is kept, as without groups.
    --depth_;
    try {
      pm->GroupEnd();
    } catch (const NotStored&) {
      if (outer) Revert();
    }
    throw;
  }
  // On a normal end, a NotStored from the closing GroupEnd still reverts the outer group and
  // propagates.
  --depth_;
  try {
    pm->GroupEnd();
  } catch (const NotStored&) {
    if (outer) Revert();
    throw;
  }
}

// After the store refused a group: the objects the group touched take the state the
// store holds; those the store does not hold leave memory.
void ObjectManager::Revert() {
  // Taking the list leaves touched_ empty for the next group.
  std::vector<ComplexPtr> touched;
  touched.swap(touched_);
  std::optional<ComplexArr> stored = pm->Stored();
  // When the store cannot report its contents, nothing is reset, and memory keeps its state.
  if (!stored) {
    RuduzedoLog::Error(u"RuduzedoObjects.ObjectManager.Revert",
                       u"the store cannot tell what it holds; memory may differ from it");
    return;
  }
  std::map<int32_t, ComplexPtr> byId;
  for (const ComplexPtr& o : *stored) {
    // Only positive ids index the stored state. Null, removed and unnumbered entries are ignored.
    if (o && o->id > 0) byId[o->id] = o;
  }
  for (const ComplexPtr& t : touched) {
    // A removed object carries its id negated, so id -12 looks up 12.
    const int32_t id = t->id < 0 ? -t->id : t->id;
    if (id == 0) continue;
    auto it = byId.find(id);
    // The stored state is applied only to an object of the same qualident. Any other object is
    // treated as unknown to the store.
    if (it != byId.end() && it->second->Qualident() == t->Qualident()) {
      t->Set(it->second);
      t->id = id;
      t->om = Self();
      Set(t);  // back in memory, the same object the pages hold
      continue;
    }
    auto mine = store_.find(id);
    // The entry is erased only when memory holds this very object, so a different object under the
    // same id stays.
    if (mine != store_.end() && mine->second == t) store_.erase(mine);
    t->om.reset();
    // The object returns to the never-added state, so Add accepts it again.
    t->id = 0;
  }
}

namespace {

// Rewrites Reference and RefMulti ids through the old-to-new map. An id missing from the map
// becomes 0, which cuts links to objects outside the group. With {5→40, 6→41}, a RefMulti holding
// 5, 6, 9 becomes 40, 41, 0.
void Remap(const ComplexPtr& obj, const IdMap& ids) {
  Fields f = obj->Fields();
  if (!f) return;
  auto newId = [&ids](int32_t old) {
    auto it = ids.find(old);
    return it == ids.end() ? 0 : it->second;
  };
  for (const FieldEntry& e : *f) {
    if (auto* r = dynamic_cast<Reference*>(e.obj.get())) {
      r->id = newId(r->id);
    } else if (auto* m = dynamic_cast<RefMulti*>(e.obj.get())) {
      for (int32_t& i : m->id) {
        if (i != 0) i = newId(i);
      }
    }
  }
}

}  // namespace

ComplexArr ObjectManager::ArrCopyAdd(const ComplexArr& arr) {
  Pre(!arr.empty(), 20);
  ComplexArr copies;
  IdMap ids;
  std::vector<int32_t> oldIds;
  for (const ComplexPtr& o : arr) {
    // Null entries are skipped, so copies and oldIds stay aligned with each other, not with arr.
    if (!o) continue;
    auto c = Ruduzedo::Guard<Complex>(o->Copy());
    Inv(c != nullptr, 100);
    copies.push_back(c);
    oldIds.push_back(o->id);
  }
  Pre(!copies.empty(), 21);
  for (size_t i = 0; i < copies.size(); ++i) {
    // Every id is assigned before any remap, so a reference to a later member of the group also
    // resolves.
    copies[i]->id = IdNew();
    if (oldIds[i] > 0) ids[oldIds[i]] = copies[i]->id;
  }
  for (const ComplexPtr& c : copies) Remap(c, ids);
  // The group goes in whole or not at all: every check runs before anything is stored.
  bool ok = true;
  // The call comes before && ok, so every copy is checked and logged, even after a failure.
  for (const ComplexPtr& c : copies) ok = CheckLog(c, stepAdd) && ok;
  if (!ok) {
    // After any failed check, no copy is stored and an empty array is returned.
    for (const ComplexPtr& c : copies) c->id = 0;
    return {};
  }
  // One Change covers the whole group, so a refusal reverts every copy stored so far.
  Change([&] {
    for (const ComplexPtr& c : copies) {
      c->om = Self();
      Store(c, false);
    }
  });
  return copies;
}

ComplexArr ObjectManager::ArrGetAll() {
  // By qualident, each type in id order as the store is: grouped rather than sorted, so
  // that each object is asked its qualident once (a sort asks twice per comparison).
  std::map<std::u16string, ComplexArr> groups;
  ComplexArr* group = nullptr;
  std::u16string groupQ;
  // store_ is walked in id order. When types interleave, groups[q] reuses a type's earlier group,
  // which keeps id order within each type. Ids 1:A, 2:B, 3:A give A1, A3, B2.
  for (auto& [id, o] : store_) {
    std::u16string q = o->Qualident();
    if (group == nullptr || q != groupQ) {
      group = &groups[q];
      groupQ = std::move(q);
    }
    group->push_back(o);
  }
  ComplexArr all;
  all.reserve(store_.size());
  for (auto& [q, g] : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

// Counts the position within memory's id order by walking the map, so the cost is linear. Returns
// -1 when the id is not in memory.
int ObjectManager::ArrGetPos(int32_t id) {
  auto it = store_.find(id);
  if (it == store_.end()) return -1;
  return static_cast<int>(std::distance(store_.begin(), it));
}

// Adopts an object numbered elsewhere under its own id. Raising maxid keeps IdNew from handing out
// that id again.
void ObjectManager::Associate(const ComplexPtr& obj) {
  Pre(obj != nullptr, 20);
  Pre(!obj->HasOm(), 21);
  Pre(obj->id > 0, 22);
  obj->om = Self();
  Set(obj);
  maxid = std::max(maxid, obj->id);
}

bool ObjectManager::Check(const ComplexPtr& obj, int step, Flags& flags) {
  Pre(obj != nullptr, 20);
  Pre(ValidStep(step), 21);
  // Flags are reset first, so only bits set by the object's own check remain.
  flags = 0;
  return obj->Check(step, flags);
}

// Logs one line per check, as info when it passed and as error when it failed. Then it logs one
// line per set flag bit, with the object's message for that bit.
bool ObjectManager::CheckLog(const ComplexPtr& obj, int step) {
  std::u16string_view word = StepWord(step);
  Flags flags = 0;
  bool ok = Check(obj, step, flags);
  std::u16string line = u"RuduzedoObjects.ObjectManager.CheckLog " + std::u16string(word) +
                        obj->Qualident() + u".id " + RuduzedoStrings::IntToStr(obj->id);
  if (ok) {
    RuduzedoLog::Info(line);
  } else {
    RuduzedoLog::Error(line);
  }
  for (int flag = 0; flag < flagCount; ++flag) {
    if ((flags & (Flags{1} << flag)) == 0) continue;
    std::u16string field, msg;
    bool error = true;
    // error starts true, so a flag whose CheckMsg leaves it untouched is logged as an error.
    obj->CheckMsg(flag, u"", field, msg, error);
    RuduzedoLog::Info((error ? u"CheckMsg Error " : u"CheckMsg Warning ") + field + u" " + msg);
  }
  return ok;
}

// Keeps the input order and drops null entries. Unlike Search, it never consults the store.
ComplexArr ObjectManager::Filter(const ComplexArr& in, const FilterPtr& filter) {
  Pre(filter != nullptr, 21);
  ComplexArr out;
  for (const ComplexPtr& o : in) {
    if (o && Accepted(o, filter)) out.push_back(o);
  }
  return out;
}

ComplexPtr ObjectManager::Get(int32_t id) {
  Pre(id >= 0, 20);
  // Id 0 means no object and is answered without the store.
  if (id == 0) return nullptr;
  // Changes the store reports are taken in first, so a memory hit is current.
  PmUpdate();
  auto it = store_.find(id);
  if (it != store_.end()) return it->second;
  if (!pm) return nullptr;
  ComplexPtr o = pm->Get(id);
  if (!o) return nullptr;
  // An object the store will not let be cached is still returned, but with no om and not in
  // memory, so the next Get asks the store again.
  if (pm->Cache(o)) {
    o->om = Self();
    Set(o);
  }
  return o;
}

// A positive id from the store wins and must exceed every id seen. Otherwise ids count on from
// maxid, up to maxId. With maxid 41 and a store returning 0, the result is 42.
int32_t ObjectManager::IdNew() {
  int32_t id = pm ? pm->IdNew() : 0;
  if (id > 0) {
    Pre(id > maxid, 20);
    maxid = id;
  } else {
    Pre(maxid < maxId, 21);
    id = ++maxid;
  }
  Post(id > 0, 60);
  return id;
}

void ObjectManager::PmUpdate() {
  if (!pm) return;
  for (const ComplexPtr& o : pm->Update()) {
    // A negative id reaches Set, which erases that object from memory. std::max leaves maxid
    // unchanged for it.
    if (!o || o->id == 0) continue;
    o->om = Self();
    Set(o);
    maxid = std::max(maxid, o->id);
  }
}

ComplexArr ObjectManager::Search(const FilterPtr& filter, const OrderPtr& order, int start,
                                 int len) {
  Pre(filter != nullptr, 20);
  Pre(start >= 0, 21);
  Pre(len >= 0, 22);
  if (pm) {
    // The store may answer the whole search. nullopt falls back to filtering memory in id order.
    std::optional<ComplexArr> r = pm->Search(filter, order, start, len);
    if (r) return *r;
  }
  PmUpdate();
  ComplexArr found;
  for (auto& [id, o] : store_) {
    if (Accepted(o, filter)) found.push_back(o);
  }
  if (order) Sort(found, order);
  // A start at or past the end gives an empty result, and len 0 means the rest. With 10 found,
  // start 8 and len 5, the result is items 8 and 9.
  if (static_cast<size_t>(start) >= found.size()) return {};
  size_t end = found.size();
  if (len > 0) end = std::min(end, static_cast<size_t>(start) + static_cast<size_t>(len));
  return ComplexArr(found.begin() + start, found.begin() + static_cast<std::ptrdiff_t>(end));
}

void ObjectManager::Set(const ComplexPtr& obj) {
  Pre(obj != nullptr, 20);
  Inv(obj->id != 0, 23);
  // A negative id removes the memory entry under its absolute value.
  if (obj->id < 0) {
    store_.erase(-obj->id);
    return;
  }
  auto it = store_.find(obj->id);
  if (it == store_.end()) {
    store_.emplace(obj->id, obj);
    return;
  }
  // A replacement must be of the same type as the object it replaces.
  Inv(it->second == obj || it->second->Qualident() == obj->Qualident(), 22);
  it->second = obj;
}

namespace {

// An object with the keys of an order, each found once: asking an object for a field
// in every comparison made a long list's sort cost a lookup per comparison.
struct Keyed {
  ComplexPtr obj;
  std::u16string qualident;  // when the order asks for it
  std::vector<ObjectPtr>
      field;  // per key of the order; none for "Qualident", "id" and absent fields
};

// As KeyCompare, on keys found before.
int KeyedCompare(const Keyed& a, const Keyed& b, const Order& o, std::size_t level) {
  if (o.field == u"Qualident") {
    int c = a.qualident.compare(b.qualident);
    return (c > 0) - (c < 0);
  }
  if (o.field == u"id") return (a.obj->id > b.obj->id) - (a.obj->id < b.obj->id);
  const ObjectPtr& x = a.field[level];
  const ObjectPtr& y = b.field[level];
  if (x && y) return x->Compare(y);
  if (x) return -1;
  if (y) return 1;
  return 0;
}

}  // namespace

// Each object's keys are fetched once. A stable sort then keeps objects that tie on every key in
// their input order. Objects are moved into Keyed and moved back into arr.
void ObjectManager::Sort(ComplexArr& arr, const OrderPtr& order) {
  std::vector<const Order*> keys;
  for (const Order* o = order.get(); o != nullptr; o = o->next.get()) keys.push_back(o);
  std::vector<Keyed> keyed;
  keyed.reserve(arr.size());
  for (ComplexPtr& obj : arr) {
    Keyed& k = keyed.emplace_back();
    k.obj = std::move(obj);
    k.field.reserve(keys.size());
    for (const Order* o : keys) {
      if (o->field == u"Qualident") {
        k.qualident = k.obj->Qualident();
        // The empty slot keeps field aligned with the key positions.
        k.field.emplace_back();
      } else if (o->field == u"id") {
        k.field.emplace_back();
      } else {
        k.field.push_back(k.obj->Field(o->field));
      }
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&keys](const Keyed& a, const Keyed& b) {
    for (std::size_t level = 0; level < keys.size(); ++level) {
      const int c = KeyedCompare(a, b, *keys[level], level);
      // The same sign flip as OrderCompare, turned into the strict less-than that std::stable_sort
      // needs.
      if (c != 0) return (keys[level]->down ? -c : c) < 0;
    }
    return false;
  });
  for (std::size_t i = 0; i < arr.size(); ++i) arr[i] = std::move(keyed[i].obj);
}

OmPtr OmNew(PmPtr pm) {
  auto m = std::make_shared<ObjectManager>();
  // Without a store, the manager starts empty.
  if (!pm) return m;
  m->pm = pm;
  // The store gets a raw back pointer. The shared pointer stays with the caller.
  pm->om = m.get();
  ComplexArr unnumbered;
  for (const ComplexPtr& o : pm->Startup()) {
    // Null and removed entries are not loaded.
    if (!o || o->id < 0) continue;
    o->om = m;
    if (o->id == 0) {
      unnumbered.push_back(o);
      continue;
    }
    m->Set(o);
    m->maxid = std::max(m->maxid, o->id);
  }
  // Objects stored without an id (hand-written files) are kept under fresh ids rather
  // than dropped by the rewrite of the store.
  for (const ComplexPtr& o : unnumbered) {
    // These ids are drawn after every loaded id has raised maxid, so they cannot clash. With
    // loaded ids 3 and 7 and a store returning 0, two unnumbered objects get 8 and 9.
    o->id = m->IdNew();
    m->Set(o);
  }
  pm->Startup();
  return m;
}

// ---- References resolved through a manager ----

bool Reference::Check(const OmPtr& om) const {
  Pre(om != nullptr, 20);
  // Id 0 is a valid empty reference, and a negative id never passes. A positive id must resolve,
  // possibly by loading from the store.
  return id == 0 || (id > 0 && om->Get(id) != nullptr);
}

void Reference::ObjRemove(const OmPtr& om) const {
  Pre(om != nullptr, 20);
  // Nothing happens for no reference or for an id that does not resolve.
  if (id <= 0) return;
  if (ComplexPtr o = om->Get(id)) om->Remove(o);
}

ComplexArr RefMulti::ObjGetAll(const OmPtr& om) const {
  Pre(om != nullptr, 20);
  ComplexArr r;
  for (int32_t i : id) {
    // Gaps (0) and unresolved ids are skipped, so the result may be shorter than id.
    if (i <= 0) continue;
    if (ComplexPtr o = om->Get(i)) r.push_back(o);
  }
  return r;
}

void RefMulti::ObjRemoveAll(const OmPtr& om) const {
  Pre(om != nullptr, 20);
  for (const ComplexPtr& o : ObjGetAll(om)) {
    // An earlier Remove's trigger may already have removed a later object in the list. That
    // object's id is then negative, and it is skipped.
    if (o->id > 0) om->Remove(o);
  }
}

std::vector<int32_t> RefMulti::CheckDangling(const OmPtr& om) const {
  Pre(om != nullptr, 20);
  std::vector<int32_t> r;
  for (int32_t i : id) {
    // Returns the positive ids that no longer resolve.
    if (i > 0 && !om->Get(i)) r.push_back(i);
  }
  return r;
}

std::vector<int32_t> RefMulti::CheckTypes(const OmPtr& om) const {
  Pre(om != nullptr, 20);
  std::vector<int32_t> r;
  std::u16string first;
  for (int32_t i : id) {
    if (i <= 0) continue;
    ComplexPtr o = om->Get(i);
    if (!o) continue;
    // The first object that resolves sets the expected qualident, and later objects of another
    // type are reported. Types A, B, A, C report the ids of B and C.
    if (first.empty()) {
      first = o->Qualident();
    } else if (o->Qualident() != first) {
      r.push_back(i);
    }
  }
  return r;
}

}  // namespace RuduzedoObjects
