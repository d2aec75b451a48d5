/*
 * Holds the program's registry: modules with named entries (typed variables and commands) and
 * record types keyed by their C++ `type_info`. `Lookup` resolves a path such as "M.v.f[2]" by
 * finding the module and entry, then applying selectors through `Item::Field` and
 * `Item::ArrayElem`. A record type may name a base type and a `toBase` conversion; field search,
 * listing and `Upcast` walk that chain. Items hold the record object through `keep` so it stays
 * alive while they are used.
 */
#include "platform/Registry.h"

#include <map>
#include <utility>

namespace Registry {

namespace {

// Which members matter depends on `kind`: a variable uses `addr`, `type` and `vis`, a procedure
// uses `cmd`.
struct Entry {
  std::u16string name;
  Kind kind = Kind::none;
  Visibility vis = Visibility::hidden;
  TypeFn type = nullptr;
  void* addr = nullptr;
  CommandFn cmd;
};

struct Module {
  std::u16string name;
  std::vector<std::unique_ptr<Entry>> entries;  // stable addresses for items
};

// Index digits accepted in a path; longer numbers are out of any array's range anyway.
constexpr std::size_t maxIndexDigits = 9;

// A function-local static is created on first call, so it exists whenever a registration runs,
// whatever the order of static initialization.
std::vector<std::unique_ptr<Module>>& Modules() {
  static std::vector<std::unique_ptr<Module>> m;
  return m;
}

// One `Type` per C++ type, created on demand by `RecordType`.
std::map<std::type_index, std::unique_ptr<Type>>& Records() {
  static std::map<std::type_index, std::unique_ptr<Type>> r;
  return r;
}

Module* FindModule(std::u16string_view name) {
  for (auto& m : Modules())
    if (m->name == name) return m.get();
  return nullptr;
}

// Finds or creates the module; modules stay in the order they were first named.
Module& GetModule(std::u16string_view name) {
  Ruduzedo::Pre(!name.empty(), 20);
  if (Module* m = FindModule(name)) return *m;
  Modules().push_back(std::make_unique<Module>());
  Modules().back()->name = std::u16string(name);
  return *Modules().back();
}

Entry* FindEntry(Module& m, std::u16string_view name) {
  for (auto& e : m.entries)
    if (e->name == name) return e.get();
  return nullptr;
}

// Splits "Module.name"; false when there is no dot or a part is empty.
bool SplitQualident(std::u16string_view q, std::u16string_view& module, std::u16string_view& name) {
  std::size_t dot = q.find(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == q.size()) return false;
  module = q.substr(0, dot);
  name = q.substr(dot + 1);
  return true;
}

// The qualident must split, and the name must be new in its module.
Entry& AddEntry(std::u16string_view qualident, Kind kind) {
  std::u16string_view module, name;
  Ruduzedo::Pre(SplitQualident(qualident, module, name), 20);
  Module& m = GetModule(module);
  Ruduzedo::Pre(FindEntry(m, name) == nullptr, 21);
  m.entries.push_back(std::make_unique<Entry>());
  Entry& e = *m.entries.back();
  e.name = std::u16string(name);
  e.kind = kind;
  return e;
}

// Compares in enum order; `Item::Field` uses it so a field reached through an item gets the lower
// visibility of the two.
Visibility Min(Visibility a, Visibility b) { return a < b ? a : b; }

// Calls `f(field, address)` for every field of the record at `rec`, base fields first.
template <class F>
void ForFields(const Type* rt, void* rec, F&& f) {
  // Recurses into the base first, and only when both the base type and the `toBase` conversion are
  // set.
  if (rt->baseType != nullptr && rt->toBase != nullptr)
    ForFields(RecordType(*rt->baseType), rt->toBase(rec), f);
  for (const Field& fd : rt->fields) f(fd, fd.addr(rec));
}

// The field named `name`, searched from the most derived type towards the bases.
const Field* FindField(const Type* rt, void*& rec, std::u16string_view name) {
  while (rt != nullptr) {
    for (const Field& fd : rt->fields)
      if (fd.name == name) return &fd;
    if (rt->baseType == nullptr || rt->toBase == nullptr) return nullptr;
    rec = rt->toBase(rec);
    rt = RecordType(*rt->baseType);
  }
  return nullptr;
}

// At most 9 decimal digits, so the value cannot overflow `size_t`. "[]" fails and "007" reads as
// 7.
bool ParseIndex(std::u16string_view s, std::size_t& i) {
  if (s.empty() || s.size() > maxIndexDigits) return false;
  i = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    i = i * 10 + static_cast<std::size_t>(c - u'0');
  }
  return true;
}

// Applies the selectors of `rest` ("" or starting with "." or "[") to `item`.
Item Select(Item item, std::u16string_view rest) {
  std::size_t pos = 0;
  while (pos < rest.size() && item.Valid()) {
    char16_t c = rest[pos];
    if (c == u'.') {
      std::size_t end = rest.find_first_of(u".[", pos + 1);
      if (end == std::u16string_view::npos) end = rest.size();
      std::u16string_view name = rest.substr(pos + 1, end - pos - 1);
      if (name.empty()) return Item{};
      item = item.Field(name);
      pos = end;
    } else if (c == u'[') {
      std::size_t close = rest.find(u']', pos);
      std::size_t i = 0;
      if (close == std::u16string_view::npos ||
          !ParseIndex(rest.substr(pos + 1, close - pos - 1), i))
        return Item{};
      item = item.ArrayElem(i);
      pos = close + 1;
    } else {
      return Item{};
    }
  }
  return item;
}

// The array is indexed by the `TypeClass` value, with the empty name at 0.
std::u16string BasicName(TypeClass c) {
  static const char16_t* const names[] = {
      u"",        u"BOOLEAN",   u"SHORTCHAR", u"CHAR", u"BYTE",  u"SHORTINT", u"INTEGER",
      u"LONGINT", u"SHORTREAL", u"REAL",      u"SET",  u"ARRAY", u"RECORD",   u"POINTER"};
  return names[c];
}

// Matches the first three characters of `abbr` against the 3-letter slices: "Mar" is slice 2 and
// gives 3. An unknown month gives 0.
int Month(const char* abbr) {
  static const char* const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (int m = 0; m < 12; ++m)
    if (std::string_view(months + 3 * m, 3) == std::string_view(abbr, 3)) return m + 1;
  return 0;
}

// A blank counts as 0, because `__DATE__` pads a one-digit day with a space: " 5" reads as 5.
int Num(const char* s, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (s[i] == ' ' ? 0 : s[i] - '0');
  return v;
}

}  // namespace

// ---- Types ----

Type* RecordType(const std::type_info& t) {
  // `operator[]` inserts an empty pointer the first time a type is seen. The new `Type` starts as
  // a record with no name until `RecordAdd` names it.
  auto& r = Records()[std::type_index(t)];
  if (!r) {
    r = std::make_unique<Type>();
    r->cls = tRecord;
  }
  return r.get();
}

const Type* RecordByName(std::u16string_view qualident) {
  // One trailing "^" is dropped, so "M.T^" finds "M.T". Types without a name never match, because
  // the text is not empty here.
  if (!qualident.empty() && qualident.back() == u'^') qualident.remove_suffix(1);
  if (qualident.empty()) return nullptr;
  for (auto& [idx, t] : Records())
    if (t->name == qualident) return t.get();
  return nullptr;
}

// Walks the base chain from `from`, converting the address at each step. It gives null when a type
// on the way is unregistered or has no base left before `to` is reached.
void* Upcast(void* addr, const std::type_info& from, const std::type_info& to) {
  const std::type_info* t = &from;
  while (addr != nullptr) {
    if (*t == to) return addr;
    auto it = Records().find(std::type_index(*t));
    if (it == Records().end() || it->second->baseType == nullptr) return nullptr;
    addr = it->second->toBase(addr);
    t = it->second->baseType;
  }
  return nullptr;
}

// Requires a splitting qualident, an unused name, and a C++ type not yet named. It also creates
// the module, so `ModuleKnown` then holds.
Type* RecordAdd(std::u16string_view qualident, const std::type_info& t) {
  std::u16string_view module, name;
  Ruduzedo::Pre(SplitQualident(qualident, module, name), 20);
  Ruduzedo::Pre(RecordByName(qualident) == nullptr, 21);
  Type* rt = RecordType(t);
  Ruduzedo::Pre(rt->name.empty(), 22);
  GetModule(module);
  rt->name = std::u16string(qualident);
  return rt;
}

// ---- Registration ----

void ModuleAdd(std::u16string_view module) { GetModule(module); }

bool ModuleKnown(std::u16string_view module) { return FindModule(module) != nullptr; }

// The type function is stored, not its result; `Lookup` calls it each time it resolves the
// variable.
void VariableAdd(std::u16string_view qualident, void* addr, TypeFn type, Visibility vis) {
  Ruduzedo::Pre(addr != nullptr && type != nullptr, 22);
  Entry& e = AddEntry(qualident, Kind::variable);
  e.addr = addr;
  e.type = type;
  e.vis = vis;
}

void Command(std::u16string_view qualident, std::function<void()> f) {
  Ruduzedo::Pre(f != nullptr, 22);
  Entry& e = AddEntry(qualident, Kind::procedure);
  e.vis = Visibility::exported;
  // Any argument at all gives resArgs before `f` runs.
  e.cmd = [f = std::move(f)](const std::vector<std::u16string>& args) {
    if (!args.empty()) return resArgs;
    f();
    return resOk;
  };
}

void CommandArgs(std::u16string_view qualident, CommandFn f) {
  Ruduzedo::Pre(f != nullptr, 22);
  Entry& e = AddEntry(qualident, Kind::procedure);
  e.vis = Visibility::exported;
  e.cmd = std::move(f);
}

// ---- Items ----

std::u16string Item::TypeName() const {
  if (type == nullptr) return {};
  if (type->cls == tRecord) return type->name;
  // A pointer reports the name of the record it points to.
  if (type->cls == tPointer) return RecordType(*type->target)->name;
  return BasicName(type->cls);
}

bool Item::Bool() const {
  Ruduzedo::TypeGuard(Class() == tBoolean);
  return type->intGet(addr) != 0;
}

bool Item::BoolSet(bool b) {
  Ruduzedo::TypeGuard(Class() == tBoolean);
  return !ReadOnly() && type->intSet(addr, b ? 1 : 0);
}

char16_t Item::Char() const {
  Ruduzedo::TypeGuard(Class() == tChar || Class() == tShortchar);
  // Only the low 16 bits of the stored integer are kept.
  return static_cast<char16_t>(type->intGet(addr) & 0xFFFF);
}

bool Item::CharSet(char16_t c) {
  Ruduzedo::TypeGuard(Class() == tChar || Class() == tShortchar);
  // A SHORTCHAR holds only 0..0xFF, so a larger code is refused before the setter is asked.
  if (Class() == tShortchar && c > 0xFF) return false;
  return !ReadOnly() && type->intSet(addr, c);
}

int64_t Item::Int() const {
  // The range covers BYTE, SHORTINT, INTEGER and LONGINT, which lie next to each other in
  // `TypeClass`.
  Ruduzedo::TypeGuard(Class() >= tByte && Class() <= tLongint);
  return type->intGet(addr);
}

bool Item::IntSet(int64_t v) {
  Ruduzedo::TypeGuard(Class() >= tByte && Class() <= tLongint);
  return !ReadOnly() && type->intSet(addr, v);
}

double Item::Real() const {
  Ruduzedo::TypeGuard(Class() == tShortreal || Class() == tReal);
  return type->realGet(addr);
}

bool Item::RealSet(double v) {
  Ruduzedo::TypeGuard(Class() == tShortreal || Class() == tReal);
  return !ReadOnly() && type->realSet(addr, v);
}

uint32_t Item::Set() const {
  Ruduzedo::TypeGuard(Class() == tSet);
  return static_cast<uint32_t>(type->intGet(addr));
}

bool Item::SetSet(uint32_t s) {
  Ruduzedo::TypeGuard(Class() == tSet);
  return !ReadOnly() && type->intSet(addr, s);
}

std::u16string Item::Str() const {
  Ruduzedo::TypeGuard(Class() == tArray && type->elem() != nullptr &&
                      (type->elem()->cls == tChar || type->elem()->cls == tShortchar));
  // A type's own string getter takes precedence over reading the elements one by one.
  if (type->strGet) return type->strGet(addr);
  // A plain character array holds a 0-terminated text.
  std::u16string s;
  for (std::size_t i = 0, n = type->length(addr); i < n; ++i) {
    auto c = static_cast<char16_t>(type->elem()->intGet(type->element(addr, i)));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

bool Item::StrSet(std::u16string_view s) {
  Ruduzedo::TypeGuard(Class() == tArray && type->elem() != nullptr &&
                      (type->elem()->cls == tChar || type->elem()->cls == tShortchar));
  if (ReadOnly()) return false;
  if (type->strSet) return type->strSet(addr, s);
  std::size_t n = type->length(addr);
  // Room is needed for the terminating 0: an array of length 8 takes at most 7 characters. If an
  // element setter refuses, the elements before it stay written.
  if (s.size() + 1 > n) return false;
  const Type* e = type->elem();
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!e->intSet(type->element(addr, i), s[i])) return false;
  e->intSet(type->element(addr, s.size()), 0);
  return true;
}

Ref Item::Ptr() const {
  Ruduzedo::TypeGuard(Class() == tPointer);
  return type->ptrGet(addr);
}

bool Item::PtrSet(const Ref& r) {
  Ruduzedo::TypeGuard(Class() == tPointer);
  return !ReadOnly() && type->ptrSet(addr, r);
}

// For a pointer the record is the object pointed to; its type comes from the `Ref`, and
// `keepAlive` takes that object. A null pointer gives false.
bool Item::RecordPart(void*& rec, const Type*& rt, std::shared_ptr<void>& keepAlive) const {
  if (!Valid() || addr == nullptr) return false;
  keepAlive = keep;
  if (Class() == tRecord) {
    rec = addr;
    rt = type;
    return true;
  }
  if (Class() != tPointer) return false;
  Ref r = type->ptrGet(addr);
  if (!r) return false;
  rec = r.obj.get();
  rt = RecordType(*r.type);
  keepAlive = r.obj;
  return true;
}

Item Item::Field(std::u16string_view fieldName) const {
  void* rec = nullptr;
  const Type* rt = nullptr;
  Item f;
  if (!RecordPart(rec, rt, f.keep)) return Item{};
  // `rec` may move to a base part here before `fd->addr` uses it.
  const Registry::Field* fd = FindField(rt, rec, fieldName);
  if (fd == nullptr) return Item{};
  f.kind = kind;  // a selection from a variable is a variable, from a view a field
  f.vis = Min(vis, fd->vis);
  f.type = fd->type();
  f.addr = fd->addr(rec);
  f.name = fd->name;
  return f;
}

std::vector<std::u16string> Item::Fields() const {
  void* rec = nullptr;
  const Type* rt = nullptr;
  std::shared_ptr<void> k;
  std::vector<std::u16string> names;
  if (!RecordPart(rec, rt, k)) return names;
  ForFields(rt, rec, [&](const Registry::Field& fd, void*) { names.push_back(fd.name); });
  return names;
}

std::size_t Item::ArrayLen() const {
  if (Class() != tArray) return 0;
  return type->length(addr);
}

Item Item::ArrayElem(std::size_t i) const {
  // Needs an element accessor and an index below the current length.
  if (Class() != tArray || !type->element || i >= type->length(addr)) return Item{};
  Item e;
  e.kind = kind;
  e.vis = vis;
  e.type = type->elem();
  e.addr = type->element(addr, i);
  e.keep = keep;
  // The element's name is its decimal index: element 12 is named "12". The digits are ASCII, so
  // they are copied one character at a time.
  std::string digits = std::to_string(i);
  e.name.assign(digits.begin(), digits.end());
  return e;
}

int Item::Call(const std::vector<std::u16string>& args) const {
  if (kind != Kind::procedure || command == nullptr) return resUnknown;
  return (*command)(args);
}

// ---- Lookup ----

Item Lookup(std::u16string_view path) {
  std::u16string_view module, rest;
  if (!SplitQualident(path, module, rest)) return Item{};
  std::size_t end = rest.find_first_of(u".[");
  std::u16string_view name = rest.substr(0, end);
  std::u16string_view selectors = end == std::u16string_view::npos ? u"" : rest.substr(end);
  if (name.empty()) return Item{};
  Module* m = FindModule(module);
  Entry* e = m != nullptr ? FindEntry(*m, name) : nullptr;
  Item item;
  if (e == nullptr) {
    // With no entry of that name, the whole path may name a record type, but only without
    // selectors. Then "M.T" gives an item of kind type.
    const Type* rt = selectors.empty() ? RecordByName(path) : nullptr;
    if (rt == nullptr) return Item{};
    item.kind = Kind::type;
    item.vis = Visibility::exported;
    item.type = rt;
    item.name = std::u16string(name);
    return item;
  }
  item.kind = e->kind;
  item.vis = e->vis;
  item.name = e->name;
  if (e->kind == Kind::procedure) {
    if (!selectors.empty()) return Item{};
    item.command = &e->cmd;
    return item;
  }
  item.type = e->type();
  item.addr = e->addr;
  return Select(item, selectors);
}

// Gives the record object of `r` as an item of kind field; `keep` holds the object.
Item View(const Ref& r) {
  if (!r) return Item{};
  Item v;
  v.kind = Kind::field;
  v.vis = Visibility::exported;
  v.type = RecordType(*r.type);
  v.addr = r.obj.get();
  v.keep = r.obj;
  v.name = v.type->name;
  return v;
}

Ref New(std::u16string_view qualident) {
  Ruduzedo::Pre(!qualident.empty(), 20);
  const Type* rt = RecordByName(qualident);
  // Gives an empty `Ref` when the name is unknown or the type has no create function.
  if (rt == nullptr || !rt->create) return {};
  return rt->create();
}

bool CompileTime(std::u16string_view module, BuildTime& t) {
  if (!ModuleKnown(module)) return false;
  // These values describe the compilation of this file, so every known module gets the same time.
  // The offsets follow the formats "Mmm dd yyyy" and "hh:mm:ss".
  static const char date[] = __DATE__;  // "Mmm dd yyyy"
  static const char time[] = __TIME__;  // "hh:mm:ss"
  t.year = Num(date + 7, 4);
  t.month = Month(date);
  t.day = Num(date + 4, 2);
  t.hour = Num(time, 2);
  t.minute = Num(time + 3, 2);
  t.second = Num(time + 6, 2);
  return true;
}

}  // namespace Registry
