/*
 * Builds, searches, reorders and writes nested menus made of `MenuData` chains whose entries may
 * start submenus through `sub`. `Sort` and `Strip` collect a chain into a vector, rearrange it and
 * relink it, returning the new first entry, which `MenuBase` stores back into `md`.
 * `MenuBase::Add` remembers the end of each level's chain so that appending many entries does not
 * walk every chain from its start each time. `MenuList::Write` writes the chain as nested ul or ol
 * lists whose links carry the session number.
 */
#include "base/web/RuduzedoWebElements3.h"

#include <algorithm>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

// Nested navigation menus whose links carry the session.

namespace RuduzedoWebElements3 {

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
using Ruduzedo::Pre;
using RuduzedoTexts::Formatter;

// ---- Menus ----

namespace {

// Entries in chain order; a nil `first` gives an empty vector.
std::vector<MenuDataPtr> Chain(const MenuDataPtr& first) {
  std::vector<MenuDataPtr> v;
  for (MenuDataPtr e = first; e; e = e->Next()) v.push_back(e);
  return v;
}

// Each entry points to the one after it and the last to nil; an empty vector gives nil.
MenuDataPtr Relink(const std::vector<MenuDataPtr>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
  return v.empty() ? nullptr : v.front();
}

MenuDataPtr Last(const MenuDataPtr& first) {
  MenuDataPtr e = first;
  while (e && e->Next()) e = e->Next();
  return e;
}

// The first entry with the name, so `Get` and `Set` never reach later duplicates.
MenuDataPtr Named(const MenuDataPtr& first, std::u16string_view name) {
  for (MenuDataPtr e = first; e; e = e->Next()) {
    if (e->name == name) return e;
  }
  return nullptr;
}

// Tells whether writing the chain would produce any item, since entries with empty names are
// skipped.
bool HasNamed(const MenuDataPtr& first) {
  for (MenuDataPtr e = first; e; e = e->Next()) {
    if (!e->name.Empty()) return true;
  }
  return false;
}

// Needs the entry to be owned by a shared_ptr.
MenuDataPtr SelfOf(MenuData& m) { return std::static_pointer_cast<MenuData>(m.shared_from_this()); }

}  // namespace

MenuDataPtr MenuDataNew(std::u16string_view name, std::u16string_view uri) {
  auto m = std::make_shared<MenuData>();
  m->name = name;
  m->uri = uri;
  return m;
}

bool MenuData::TypeCheck(const RuduzedoLists::Simple& x) const {
  return dynamic_cast<const MenuData*>(&x) != nullptr;
}

void MenuData::Add(int level, std::u16string_view n, std::u16string_view u) {
  Pre(level >= 0, 20);
  Pre(!n.empty(), 21);
  MenuDataPtr e = MenuDataNew(n, u);
  if (level == 0) {
    AddTail(e);
    return;
  }
  // For example `Add(2, ...)` attaches below the last entry of the last top entry's submenu, which
  // must exist (22).
  MenuDataPtr parent = Current(level - 1);
  Pre(parent != nullptr, 22);
  if (parent->sub) {
    parent->sub->AddTail(e);
  } else {
    parent->sub = e;
  }
}

void MenuData::ClearAll() {
  next = nullptr;
  sub = nullptr;
}

int MenuData::Count() const { return Len(); }

// For a chain A, B where B's submenu is C, D: `Current(0)` is B, `Current(1)` is D, and
// `Current(2)` is nil unless D has a submenu.
MenuDataPtr MenuData::Current(int level) {
  MenuDataPtr e = Last(SelfOf(*this));
  for (int l = 0; l < level && e; ++l) e = Last(e->sub);
  return e;
}

MenuDataPtr MenuData::Get(const MenuPath& path) {
  MenuDataPtr list = SelfOf(*this);
  MenuDataPtr e;
  for (const std::u16string& n : path) {
    e = Named(list, n);
    if (!e) return nullptr;
    list = e->sub;
  }
  return e;
}

// Each nesting of submenus adds one level to the deepest one found below.
int MenuData::Levels() const {
  int deepest = 0;
  for (const MenuData* e = this; e; e = e->Next().get()) {
    if (e->sub) deepest = std::max(deepest, e->sub->Levels());
  }
  return deepest + 1;
}

bool MenuData::LinkAvailable() const {
  for (const MenuData* e = this; e; e = e->Next().get()) {
    if (!e->uri.Empty() || (e->sub && e->sub->LinkAvailable())) return true;
  }
  return false;
}

void MenuData::Set(const MenuPath& path, std::u16string_view u) {
  Pre(!path.empty(), 20);
  // Each step searches the chain of the previous step's entry; missing names are appended with an
  // empty uri, so `Set({"A", "B"}, u)` on a chain without A appends A and gives it the submenu B.
  MenuDataPtr parent;  // nil: this chain
  MenuDataPtr e;
  for (const std::u16string& n : path) {
    Pre(!n.empty(), 21);
    MenuDataPtr list = parent ? parent->sub : SelfOf(*this);
    e = Named(list, n);
    if (!e) {
      e = MenuDataNew(n, u"");
      // `list` can be nil only below an entry without a submenu, since this chain itself always
      // exists.
      if (list) {
        list->AddTail(e);
      } else {
        parent->sub = e;
      }
    }
    parent = e;
  }
  e->uri = u;
}

// Submenus are stripped first; if no entry of this chain has a uri, the concatenation of their
// submenus replaces the whole chain: headings X with a, b and Y with c become a, b, c, and entries
// without a submenu are dropped too.
MenuDataPtr MenuData::Strip() {
  std::vector<MenuDataPtr> entries = Chain(SelfOf(*this));
  bool links = false;
  int subEntries = 0;
  for (const MenuDataPtr& e : entries) {
    if (e->sub) e->sub = e->sub->Strip();
    links = links || !e->uri.Empty();
    if (e->sub) subEntries += e->sub->Count();
  }
  if (links || subEntries < 1 || subEntries > stripMaxEntries) return entries.front();
  std::vector<MenuDataPtr> flat;
  for (const MenuDataPtr& e : entries) {
    std::vector<MenuDataPtr> s = Chain(e->sub);
    flat.insert(flat.end(), s.begin(), s.end());
    e->sub = nullptr;
    // The dropped headings are cut off from the entries that now form the new chain.
    e->next = nullptr;
  }
  return Relink(flat);
}

MenuDataPtr MenuData::Sort() {
  std::vector<MenuDataPtr> entries = Chain(SelfOf(*this));
  for (const MenuDataPtr& e : entries) {
    if (e->sub) e->sub = e->sub->Sort();
  }
  // Stable, so entries with equal names keep their order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MenuDataPtr& a, const MenuDataPtr& b) { return a->Compare(*b) < 0; });
  return Relink(entries);
}

int MenuData::Compare(const RuduzedoLists::Simple& x) const {
  const auto& o = dynamic_cast<const MenuData&>(x);
  // Empty names sort after all named entries; named entries compare by code unit.
  if (name.Empty() != o.name.Empty()) return name.Empty() ? 1 : -1;
  const int c = name.Str().compare(o.name.Str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Resumes from the remembered end while the chain still starts with the same entry and the
// remembered `before` still links to it; otherwise walks from `first`.
MenuDataPtr MenuBase::LevelLast(int level, const MenuDataPtr& first) {
  if (ends_.size() <= static_cast<std::size_t>(level)) ends_.resize(level + 1);
  LevelEnd& end = ends_[level];
  MenuDataPtr before;
  MenuDataPtr last = end.last.lock();
  const bool trusted = last && end.first.lock() == first &&
                       (last == first || ((before = end.before.lock()) && before->next == last));
  if (!trusted) {
    before = nullptr;
    last = first;
  }
  bool moved = !trusted;
  // Also steps over entries appended by other means since.
  while (MenuDataPtr next = last->Next()) {
    before = std::move(last);
    last = std::move(next);
    moved = true;
  }
  // The record changes only when the walk moved, so an unchanged chain keeps its remembered end.
  if (moved) end = {first, before, last};
  return last;
}

// The walk follows the last entry of each level down to `level`, each found through `LevelLast`,
// and appends behind the last entry of the target level.
void MenuBase::Add(int level, std::u16string_view name, std::u16string_view uri) {
  if (!md) {
    Pre(level == 0, 20);
    Pre(!name.empty(), 21);
    md = MenuDataNew(name, uri);
    return;
  }
  Pre(level >= 0, 20);
  Pre(!name.empty(), 21);
  MenuDataPtr parent;  // nil: the top chain
  for (int l = 0; l <= level; ++l) {
    const MenuDataPtr first = parent ? parent->sub : md;
    if (!first) {
      // Only the level of the new entry may be missing, as in `MenuData::Add`.
      Pre(l == level, 22);
      // The new submenu's first entry is not remembered; the next `LevelLast` sees a different
      // `first` and walks from it.
      parent->sub = MenuDataNew(name, uri);
      return;
    }
    parent = LevelLast(l, first);
  }
  // `parent` is now the last entry of the entry's own level.
  MenuDataPtr e = MenuDataNew(name, uri);
  parent->AddBehind(e);
  // Remembering the new entry lets the next `Add` at this level start from it.
  LevelEnd& end = ends_[level];
  end.before = parent;
  end.last = e;
}

MenuDataPtr MenuBase::Current(int level) { return md ? md->Current(level) : nullptr; }
MenuDataPtr MenuBase::Get(const MenuPath& path) { return md ? md->Get(path) : nullptr; }
bool MenuBase::LinkAvailable() const { return md && md->LinkAvailable(); }

void MenuBase::Set(const MenuPath& path, std::u16string_view uri) {
  Pre(!path.empty(), 20);
  if (!md) {
    Pre(!path[0].empty(), 21);
    md = MenuDataNew(path[0], u"");
  }
  md->Set(path, uri);
}

void MenuBase::Sort() {
  if (md) md = md->Sort();
}

void MenuBase::Strip() {
  if (md) md = md->Strip();
}

namespace {

void Tabs(Formatter& f, int n) {
  for (int i = 0; i < n; ++i) f.WriteTab();
}

// Nested items get the class "level" plus their depth, 0 at the top; names are written as markup
// while uris are escaped and followed by the session number.
void WriteEntries(Param& p, const MenuDataPtr& first, int depth, bool ol) {
  Formatter& f = p.f;
  const std::u16string_view list = ol ? u"ol>" : u"ul>";
  for (MenuDataPtr e = first; e; e = e->Next()) {
    if (e->name.Empty()) continue;
    Tabs(f, depth + 1);
    Class c = e->class_;
    c.Add(u"level" + RuduzedoStrings::IntToStr(depth));
    E::OpenTag(f, u"li", c, e->id.Str(), e->style, e->title);
    f.WriteChar(u'>');
    if (!e->uri.Empty()) {
      f.WriteStr(u"<a href=\"");
      E::WriteEscaped(f, e->uri, E::crlfNone);
      f.WriteStr(u"?session=");
      // A negative session number is written as 0.
      f.WriteInt(std::max(p.session, 0));
      f.WriteStr(u"\">");
    } else {
      f.WriteStr(u"<span>");
    }
    f.WriteStr(e->name);
    f.WriteStr(e->uri.Empty() ? u"</span>" : u"</a>");
    // A nested list is opened only when it has a named entry, so it is never empty.
    if (HasNamed(e->sub)) {
      f.WriteChar(u'<');
      f.WriteStr(list);
      f.WriteLn();
      WriteEntries(p, e->sub, depth + 1, ol);
      Tabs(f, depth + 1);
      f.WriteStr(u"</");
      f.WriteStr(list);
    }
    f.WriteStr(u"</li>");
    f.WriteLn();
  }
}

}  // namespace

void MenuList::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  Formatter& f = p.f;
  // Prefix and suffix are written even when the menu has no shown entry.
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  // A list without a shown entry would be an empty ul, which XHTML forbids.
  if (HasNamed(md)) {
    E::OpenTag(f, ol ? u"ol" : u"ul", class_, id.Str(), style, title);
    f.WriteChar(u'>');
    f.WriteLn();
    WriteEntries(p, md, 0, ol);
    f.WriteStr(ol ? u"</ol>" : u"</ul>");
    f.WriteLn();
  }
  E::WriteSub(p, suffix, idPrefix, E::idSuffixSuffix);
}

MenuListPtr MenuListNew() { return E::Made<MenuList>(); }

}  // namespace RuduzedoWebElements3
