/*
 * Implements field names and layouts, the generic behaviour of simple and complex objects, and the
 * prototype registry. Complex records compare and copy field by field, matching fields by name.
 * Each name search starts at the previous match, so two tables in the same order cost one step per
 * field. Records with a `FieldLayout` build their field tables on demand as views into themselves.
 * `Register` checks a type and keeps a fresh prototype in `objects`; `New` finds it by qualident
 * and asks it for another object.
 */
#include "base/objects/RuduzedoObjects.h"

#include <unordered_set>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoObjects {

using Ruduzedo::Pre;

// Prototypes in registration order; `Registered` and `New` search them one by one, comparing
// qualidents.
std::vector<ObjectPtr> objects;

// ---- Field names ----

const std::u16string FieldName::none_;

void FieldName::Set(std::u16string_view s) {
  constexpr std::size_t maxLen = fieldNameLen - 1;
  // Capacity 64 leaves 63 characters; a longer text traps here, while `SetCut` would cut it
  // silently.
  if (s.size() > maxLen) {
    Ruduzedo::Halt(
        Ruduzedo::trapStringTooLong, "string too long",
        {{"length", std::to_string(s.size())}, {"capacity", std::to_string(fieldNameLen)}});
  }
  SetCut(s);
}

bool FieldName::SetCut(std::u16string_view s) {
  constexpr std::size_t maxLen = fieldNameLen - 1;
  const bool cut = s.size() > maxLen;
  s = s.substr(0, maxLen);
  // An empty name holds no text at all, so `Str` returns the shared empty `none_`.
  if (s.empty()) {
    text_.reset();
  } else if (!text_ || *text_ != s) {
    text_ = std::make_shared<const std::u16string>(s);
  }
  return cut;
}

// ---- Field layouts ----

void FieldLayout::Add(FieldName name, bool optional, std::optional<std::ptrdiff_t> offset) {
  // Offsets for all fields or for none.
  Pre(offset ? offsets_.size() == names_.size() : offsets_.empty(), 20);
  if (offset) offsets_.push_back(*offset);
  names_.push_back(std::move(name));
  optional_.push_back(optional);
  // A name given twice keeps its first position, as a search in field order finds.
  index_.emplace(std::u16string_view(names_.back().Str()), static_cast<int>(names_.size() - 1));
}

int FieldLayout::Find(std::u16string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

// ---- Object ----

ObjectPtr Object::Copy() const {
  ObjectPtr n = New();
  // A non-owning reference to this object: Set only reads its argument.
  n->Set(ObjectPtr(ObjectPtr(), const_cast<Object*>(this)));
  return n;
}

bool Object::QualidentEqual(const ObjectPtr& x) const {
  Pre(x != nullptr, 20);
  return Qualident() == x->Qualident();
}

// ---- Simple ----

std::u16string TextOf(const Simple& s) {
  std::u16string t = s.StrGet();
  // A text of 9000 characters is compared as its first 8191.
  if (t.size() >= static_cast<size_t>(textBufLen)) t.resize(textBufLen - 1);
  return t;
}

int Simple::Compare(const ObjectPtr& x) const {
  Pre(x != nullptr, 20);
  auto* y = dynamic_cast<const Simple*>(x.get());
  Pre(y != nullptr, 21);
  int c = TextOf(*this).compare(TextOf(*y));
  // Maps any comparison result to -1, 0 or 1, as `Compare` promises.
  return (c > 0) - (c < 0);
}

int Simple::StrLen() const { return static_cast<int>(StrGet().size()); }

// ---- Complex ----

namespace {

// Index of the entry named `name`, searching from `from` to the end and then once more
// from the start; -1 when absent.
int FindField(const std::vector<FieldEntry>& f, std::u16string_view name, int from) {
  int n = static_cast<int>(f.size());
  // A start outside the table, such as -1 or the size, restarts the search at 0.
  if (from < 0 || from >= n) from = 0;
  for (int i = from; i < n; ++i) {
    if (f[i].name == name) return i;
  }
  for (int i = 0; i < from; ++i) {
    if (f[i].name == name) return i;
  }
  return -1;
}

struct FieldPair {
  Fields own;
  Fields other;
  std::u16string otherQualident;
};

FieldPair Pair(Complex& self, const ObjectPtr& x) {
  Pre(x != nullptr, 20);
  auto* y = dynamic_cast<Complex*>(x.get());
  Pre(y != nullptr, 21);
  RuduzedoObjects::Fields own = self.Fields();
  Pre(own != nullptr, 22);
  RuduzedoObjects::Fields other = y->Fields();
  Pre(other != nullptr, 23);
  return {own, other, y->Qualident()};
}

}  // namespace

int Complex::Compare(const ObjectPtr& x) const {
  auto& self = const_cast<Complex&>(*this);
  FieldPair p = Pair(self, x);
  int k = 0;
  // Fields missing from `x` are skipped, and the first unequal field decides. With own fields a,b
  // and other fields b,a: a is found at 1 (k=1), then b is searched from 1, wraps and is found at
  // 0.
  for (const FieldEntry& e : *p.own) {
    int j = FindField(*p.other, e.name, k);
    if (j < 0) continue;
    k = j;
    int c = e.obj->Compare((*p.other)[j].obj);
    if (c != 0) return c;
  }
  return 0;
}

void Complex::Clear() {
  RuduzedoObjects::Fields f = Fields();
  if (!f) return;
  for (const FieldEntry& e : *f) {
    if (e.obj) e.obj->Clear();
  }
}

void Complex::Set(const ObjectPtr& x) {
  FieldPair p = Pair(*this, x);
  int k = 0;
  for (const FieldEntry& e : *p.own) {
    int j = FindField(*p.other, e.name, k);
    // A field that `x` lacks keeps its own value; the miss is only logged.
    if (j < 0) {
      RuduzedoLog::Debug(u"RuduzedoObjects.Complex.Set",
                         p.otherQualident + u"." + e.name.Str() + u" not found");
      continue;
    }
    k = j;
    e.obj->Set((*p.other)[j].obj);
  }
}

// The base check accepts every object and reports no flags.
bool Complex::Check(int /*step*/, Flags& flags) {
  flags = 0;
  return true;
}

void Complex::CheckMsg(int flag, std::u16string_view /*languages*/, std::u16string& field,
                       std::u16string& msg, bool& error) {
  field.clear();
  // The message is only the flag's number, e.g. flag 3 gives "3", always reported as an error.
  msg = RuduzedoStrings::IntToStr(flag);
  error = true;
}

RuduzedoObjects::Fields Complex::Fields() {
  const FieldLayout* layout = Layout();
  if (layout == nullptr) return nullptr;
  // A new table on each call, one entry per layout field, each referring into this record via
  // `FieldRef`.
  auto table = std::make_shared<std::vector<FieldEntry>>();
  table->reserve(layout->Size());
  for (std::size_t i = 0; i < layout->Size(); ++i) {
    table->emplace_back(layout->Name(i), FieldRef(i));
  }
  return table;
}

Object& Complex::FieldAt(std::size_t /*i*/) {
  // Only a type with a layout holds its fields in itself.
  Ruduzedo::Halt(20, "precondition violated");
}

ObjectPtr Complex::FieldRef(std::size_t i) {
  Object& field = FieldAt(i);
  // Shares the record's count: the field lives inside the record.
  return ObjectPtr(weak_from_this().lock(), &field);
}

ObjectPtr Complex::Field(std::u16string_view name) {
  Pre(!name.empty(), 20);
  if (const FieldLayout* layout = Layout()) {
    Pre(layout->Size() > 0, 21);
    // A layout finds the name through its hash index; the listed-fields path below scans the table
    // in order.
    if (const int i = layout->Find(name); i >= 0) return FieldRef(static_cast<std::size_t>(i));
    RuduzedoLog::Debug(u"RuduzedoObjects.Complex.Field",
                       Qualident() + u"." + std::u16string(name) + u" not found");
    return nullptr;
  }
  RuduzedoObjects::Fields f = Fields();
  Pre(f != nullptr && !f->empty(), 21);
  for (const FieldEntry& e : *f) {
    if (e.name == name) return e.obj;
  }
  RuduzedoLog::Debug(u"RuduzedoObjects.Complex.Field",
                     Qualident() + u"." + std::u16string(name) + u" not found");
  return nullptr;
}

void Complex::IdSet(int32_t i) {
  Pre(!HasOm(), 20);
  id = i;
}

std::u16string Complex::Label(std::u16string_view field, std::u16string_view /*languages*/) {
  Pre(!field.empty(), 20);
  std::u16string s(field);
  // The caption is the field name with its first character in upper case, e.g. "price" gives
  // "Price".
  s[0] = RuduzedoStrings::UpperChar(s[0]);
  return s;
}

std::u16string Complex::LabelLang() { return {}; }

void Complex::Trigger(int /*step*/) {}

int Complex::Version() { return 0; }

// ---- Registry ----

namespace {

void CheckFields(Complex& c) {
  RuduzedoObjects::Fields f = c.Fields();
  Pre(f != nullptr && !f->empty(), 24);
  // A second insert of the same name returns false and traps 28.
  std::unordered_set<std::u16string> seen;
  for (const FieldEntry& e : *f) {
    Pre(!e.name.Empty(), 25);
    Pre(e.name != u"id", 26);
    Pre(e.name != u"Qualident", 27);
    Pre(seen.insert(e.name.Str()).second, 28);
    Pre(e.obj != nullptr, 29);
  }
}

}  // namespace

void Register(const ObjectPtr& o) {
  Pre(o != nullptr, 20);
  std::u16string q = o->Qualident();
  Pre(!q.empty(), 21);
  Pre(q.size() < static_cast<size_t>(qualidentLen), 22);
  // The registry keeps this fresh object, not `o`, as the prototype.
  ObjectPtr proto = o->New();
  Pre(proto != nullptr && proto->Qualident() == q, 23);
  if (auto* c = dynamic_cast<Complex*>(o.get())) CheckFields(*c);
  // The duplicate test comes after all the others, so a repeated qualident traps with 30 only once
  // the type itself is valid.
  Pre(!Registered(q), 30);
  objects.push_back(proto);
}

bool Registered(std::u16string_view qualident) {
  for (const ObjectPtr& p : objects) {
    if (p->Qualident() == qualident) return true;
  }
  return false;
}

ObjectPtr New(std::u16string_view qualident) {
  Pre(!qualident.empty(), 20);
  for (const ObjectPtr& p : objects) {
    // Each call asks the prototype for a new object; the prototype itself is never handed out.
    if (p->Qualident() == qualident) return p->New();
  }
  return nullptr;
}

void Init() {
  // Later calls return at once; registering the same types again would trap with 30.
  static bool done = false;
  if (done) return;
  done = true;
  Register(std::make_shared<Reference>());
  Register(std::make_shared<RefMulti>());
  Register(std::make_shared<Boolean>());
  Register(std::make_shared<Integer>());
  Register(std::make_shared<Longint>());
  Register(std::make_shared<Real>());
  Register(std::make_shared<SetObj>());
  Register(std::make_shared<String>());
  Register(std::make_shared<Decimal>());
  Register(std::make_shared<Date>());
  Register(std::make_shared<Time>());
  Register(std::make_shared<Stamp>());
  Register(std::make_shared<Blob>());
}

}  // namespace RuduzedoObjects
