#include "base/web/RuduzedoWebElements3.h"

#include <algorithm>
#include <limits>

#include "base/core/RuduzedoMath.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebObjS.h"

namespace RuduzedoWebElements3 {

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
using Ruduzedo::Pre;
using RuduzedoTexts::Formatter;

// ---- Messages ----

RuduzedoLocale::Rsrc messages;

namespace {

struct MessageTexts {
  const char16_t* otTruncated;
  const char16_t* osOrder;
  const char16_t* osSubmit;
};

constexpr MessageTexts english{u"table truncated after ^0 rows", u"Order", u"Search"};
constexpr MessageTexts german{u"Tabelle nach ^0 Zeilen abgeschnitten", u"Sortierung", u"Suche"};

std::shared_ptr<Messages> MessagesOf(const MessageTexts& t) {
  auto m = std::make_shared<Messages>();
  m->otTruncated = t.otTruncated;
  m->osOrder = t.osOrder;
  m->osSubmit = t.osSubmit;
  return m;
}

}  // namespace

const Messages& MessagesGet(std::u16string_view languages) {
  if (auto m = Ruduzedo::Guard<Messages>(messages.Any(languages))) return *m;
  static const std::shared_ptr<Messages> fallback = MessagesOf(english);
  return *fallback;
}

void Init() {
  if (messages.list) return;
  messages.AnySet(u"en", MessagesOf(english));
  messages.AnySet(u"de", MessagesOf(german));
}

// ---- Menus ----

namespace {

std::vector<MenuDataPtr> Chain(const MenuDataPtr& first) {
  std::vector<MenuDataPtr> v;
  for (MenuDataPtr e = first; e; e = e->Next()) v.push_back(e);
  return v;
}

MenuDataPtr Relink(const std::vector<MenuDataPtr>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
  return v.empty() ? nullptr : v.front();
}

MenuDataPtr Last(const MenuDataPtr& first) {
  MenuDataPtr e = first;
  while (e && e->Next()) e = e->Next();
  return e;
}

MenuDataPtr Named(const MenuDataPtr& first, std::u16string_view name) {
  for (MenuDataPtr e = first; e; e = e->Next()) {
    if (e->name == name) return e;
  }
  return nullptr;
}

bool HasNamed(const MenuDataPtr& first) {
  for (MenuDataPtr e = first; e; e = e->Next()) {
    if (!e->name.Empty()) return true;
  }
  return false;
}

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
  MenuDataPtr parent;  // nil: this chain
  MenuDataPtr e;
  for (const std::u16string& n : path) {
    Pre(!n.empty(), 21);
    MenuDataPtr list = parent ? parent->sub : SelfOf(*this);
    e = Named(list, n);
    if (!e) {
      e = MenuDataNew(n, u"");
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
    e->next = nullptr;
  }
  return Relink(flat);
}

MenuDataPtr MenuData::Sort() {
  std::vector<MenuDataPtr> entries = Chain(SelfOf(*this));
  for (const MenuDataPtr& e : entries) {
    if (e->sub) e->sub = e->sub->Sort();
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MenuDataPtr& a, const MenuDataPtr& b) { return a->Compare(*b) < 0; });
  return Relink(entries);
}

int MenuData::Compare(const RuduzedoLists::Simple& x) const {
  const auto& o = dynamic_cast<const MenuData&>(x);
  if (name.Empty() != o.name.Empty()) return name.Empty() ? 1 : -1;
  const int c = name.Str().compare(o.name.Str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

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
  if (moved) end = {first, before, last};
  return last;
}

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
      parent->sub = MenuDataNew(name, uri);
      return;
    }
    parent = LevelLast(l, first);
  }
  // `parent` is now the last entry of the entry's own level.
  MenuDataPtr e = MenuDataNew(name, uri);
  parent->AddBehind(e);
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

void WriteEntries(Param& p, const MenuDataPtr& first, int depth, bool ol) {
  Formatter& f = p.f;
  const std::u16string_view list = ol ? u"ol>" : u"ul>";
  for (MenuDataPtr e = first; e; e = e->Next()) {
    if (e->name.Empty()) continue;
    Tabs(f, depth + 1);
    f.WriteStr(u"<li");
    Class c = e->class_;
    c.Add(u"level" + RuduzedoStrings::IntToStr(depth));
    c.Write(f);
    E::WriteAttrP(f, u"id", e->id);
    E::WriteAttrP(f, u"style", e->style);
    E::WriteAttrP(f, u"title", e->title);
    f.WriteChar(u'>');
    if (!e->uri.Empty()) {
      f.WriteStr(u"<a href=\"");
      E::WriteEscaped(f, e->uri, E::crlfNone);
      f.WriteStr(u"?session=");
      f.WriteInt(std::max(p.session, 0));
      f.WriteStr(u"\">");
    } else {
      f.WriteStr(u"<span>");
    }
    f.WriteStr(e->name);
    f.WriteStr(e->uri.Empty() ? u"</span>" : u"</a>");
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
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  // A list without a shown entry would be an empty ul, which XHTML forbids.
  if (HasNamed(md)) {
    f.WriteStr(ol ? u"<ol" : u"<ul");
    class_.Write(f);
    E::WriteAttrP(f, u"id", id);
    E::WriteAttrP(f, u"style", style);
    E::WriteAttrP(f, u"title", title);
    f.WriteChar(u'>');
    f.WriteLn();
    WriteEntries(p, md, 0, ol);
    f.WriteStr(ol ? u"</ol>" : u"</ul>");
    f.WriteLn();
  }
  E::WriteSub(p, suffix, idPrefix, E::idSuffixSuffix);
}

MenuListPtr MenuListNew() {
  auto m = std::make_shared<MenuList>();
  m->SetDefault();
  return m;
}

// ---- Object tables ----

void ObjTabStrategy::RowPrep(ObjTable&, int, std::u16string&, std::u16string&) {}
void ObjTabStrategy::CellPrep(ObjTable&, int, std::u16string_view, std::u16string_view,
                              std::u16string&, std::u16string&) {}

namespace {

constexpr int32_t intMax = std::numeric_limits<int32_t>::max();

// Cell texts are user data: escaped completely, so that the text shows exactly as typed.
std::u16string CellEscaped(std::u16string_view s) {
  return E::Escaped(s.substr(0, std::min(s.size(), cellMaxLen)), E::crlfSpace);
}

std::vector<std::u16string> Csv(std::u16string_view s) {
  std::vector<std::u16string> items;
  for (std::u16string& item : RuduzedoStrings::Unstring(s, u',')) {
    RuduzedoStrings::StripSpace(item);
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

// The number field idPrefix-name: an integer without blanks, or -1.
int64_t NumberField(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                    std::u16string_view name) {
  auto n =
      RuduzedoWebHttp::QueryNodeGet(query, std::u16string(idPrefix) + u"-" + std::u16string(name));
  if (!n || !n->val) return -1;
  std::u16string text = *n->val;
  RuduzedoStrings::KillChar(text, u' ');
  if (text.empty() || text.size() > 10 || !RuduzedoStrings::IntValid(text)) return -1;
  return RuduzedoStrings::IntL(text);
}

bool Pressed(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
             std::u16string_view suffix) {
  return RuduzedoWebHttp::QueryNodeGet(
             query, std::u16string(idPrefix) + u"-b" + std::u16string(suffix)) != nullptr;
}

int ClampInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), intMax));
}

O::ComplexPtr FirstObject(const O::ComplexArr& arr) {
  for (const O::ComplexPtr& o : arr) {
    if (o) return o;
  }
  return nullptr;
}

void SubmitButton(Formatter& f, std::u16string_view idPrefix, std::u16string_view suffix,
                  std::u16string_view caption) {
  f.WriteTab();
  f.WriteTab();
  f.WriteStr(u"<input type=\"submit\" name=\"");
  E::WriteEscaped(f, idPrefix, E::crlfNone);
  f.WriteStr(u"-b");
  f.WriteStr(suffix);
  f.WriteStr(u"\" value=\"");
  f.WriteStr(caption);
  f.WriteStr(u"\" />");
  f.WriteLn();
}

void Hidden(Formatter& f, std::u16string_view idPrefix, std::u16string_view name, int64_t v) {
  f.WriteTab();
  f.WriteTab();
  f.WriteStr(u"<input type=\"hidden\" name=\"");
  E::WriteEscaped(f, idPrefix, E::crlfNone);
  f.WriteChar(u'-');
  f.WriteStr(name);
  f.WriteStr(u"\" value=\"");
  f.WriteInt(v);
  f.WriteStr(u"\" />");
  f.WriteLn();
}

// The paging row of the head (`head`) or the foot.
void NavRow(Formatter& f, std::u16string_view idPrefix, bool head, int cols, int64_t start,
            int64_t pageLen, int64_t rows) {
  f.WriteTab();
  f.WriteStr(u"<tr class=\"nav\"><td colspan=\"");
  f.WriteInt(cols);
  f.WriteStr(u"\" style=\"text-align:center\">");
  f.WriteLn();
  if (head) {
    Hidden(f, idPrefix, u"start", start);
    Hidden(f, idPrefix, u"len", pageLen);
  }
  if (start > 0) {
    SubmitButton(f, idPrefix, u"f", u"&lt;&lt;");
    if (start - pageLen > 0) SubmitButton(f, idPrefix, u"p", u"&lt;");
  }
  if (3 * pageLen < rows) {
    f.WriteTab();
    f.WriteTab();
    f.WriteStr(u"<input class=\"integer\" style=\"text-align:right\" name=\"");
    E::WriteEscaped(f, idPrefix, E::crlfNone);
    f.WriteStr(head ? u"-i1" : u"-i2");
    f.WriteStr(u"\" maxlength=\"9\" size=\"9\" value=\"");
    f.WriteInt(start / pageLen + 1);
    f.WriteStr(u"\" />");
    f.WriteLn();
    SubmitButton(f, idPrefix, head ? u"g1" : u"g2", u"Go");
  }
  if (start + pageLen < rows) {
    if (start + pageLen < rows - pageLen) SubmitButton(f, idPrefix, u"n", u"&gt;");
    SubmitButton(f, idPrefix, u"l", u"&gt;&gt;");
  }
  f.WriteTab();
  f.WriteStr(u"</td></tr>");
  f.WriteLn();
}

}  // namespace

std::u16string CellText(const O::ComplexPtr& obj, std::u16string_view field,
                        std::u16string_view languages, bool& numeric) {
  numeric = false;
  if (!obj) return {};
  if (field == idPseudoField) {
    numeric = true;
    return RuduzedoStrings::IntToStr(obj->id);
  }
  auto simple = std::dynamic_pointer_cast<O::Simple>(obj->Field(field));
  if (!simple) return {};  // not a simple field: nothing to show
  char16_t tSep = u',', dSep = u'.';
  RuduzedoMath::CurSep(languages, tSep, dSep);
  if (auto c = std::dynamic_pointer_cast<RuduzedoObjects2::Currency>(simple)) {
    numeric = true;
    return c->null ? std::u16string() : RuduzedoMath::CurToStr(c->val, 2, tSep, dSep);
  }
  if (std::dynamic_pointer_cast<O::Integer>(simple) ||
      std::dynamic_pointer_cast<O::Longint>(simple)) {
    numeric = true;
    return simple->StrGet();
  }
  if (std::dynamic_pointer_cast<O::Real>(simple) || std::dynamic_pointer_cast<O::Decimal>(simple)) {
    numeric = true;
    std::u16string s = simple->StrGet();
    RuduzedoStrings::ExchangeChar(s, u'.', dSep);
    return s;
  }
  return CellEscaped(O::TextOf(*simple));
}

int ObjTable::Rows() const {
  for (std::size_t i = arr.size(); i > 0; --i) {
    if (arr[i - 1]) return static_cast<int>(i);
  }
  return 0;
}

void ObjTable::Columns(std::u16string_view languages, std::vector<std::u16string>& names,
                       std::vector<std::u16string>& headings) const {
  names.clear();
  headings.clear();
  O::ComplexPtr first = FirstObject(arr);
  if (!fields.IsVoid()) {
    names = Csv(fields.Str());
  } else if (first) {
    if (link.Empty()) names.emplace_back(idPseudoField);
    if (O::Fields fs = first->Fields()) {
      for (const O::FieldEntry& fe : *fs) {
        if (std::dynamic_pointer_cast<O::Simple>(fe.obj)) names.push_back(fe.name.Str());
      }
    }
  }
  std::vector<std::u16string> given =
      labels.IsVoid() ? std::vector<std::u16string>() : Csv(labels.Str());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i < given.size()) {
      headings.push_back(given[i]);
    } else if (first && names[i] != idPseudoField) {
      RuduzedoObjects2::LabelPtr l =
          RuduzedoObjects2::LabelLookup(nullptr, first, names[i], languages);
      headings.push_back(l && !l->label->val.Empty() ? E::Escaped(l->label->val.Str(), E::crlfSpace)
                                                     : names[i]);
    } else {
      headings.push_back(names[i]);
    }
  }
}

void ObjTable::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                        std::u16string_view) {
  Pre(query != nullptr, 20);
  Pre(!idPrefix.empty(), 21);
  if (int64_t s = NumberField(query, idPrefix, u"start"); s >= 0) start = ClampInt(s);
  if (int64_t l = NumberField(query, idPrefix, u"len"); l > 0) len = ClampInt(l);
  const int64_t l = len;
  if (Pressed(query, idPrefix, u"f")) {
    start = 0;
  } else if (Pressed(query, idPrefix, u"p")) {
    start = ClampInt(int64_t{start} - l);
  } else if (Pressed(query, idPrefix, u"g1")) {
    start = ClampInt(NumberField(query, idPrefix, u"i1") * l - l);
  } else if (Pressed(query, idPrefix, u"g2")) {
    start = ClampInt(NumberField(query, idPrefix, u"i2") * l - l);
  } else if (Pressed(query, idPrefix, u"n")) {
    start = ClampInt(int64_t{start} + l);
  } else if (Pressed(query, idPrefix, u"l")) {
    start = intMax;
  }
}

void ObjTable::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  Formatter& f = p.f;
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  const int64_t rows = Rows();
  if (rows > 0) {
    const int64_t pageLen = std::min<int64_t>(len > 0 ? len : pageLenDefault, rows);
    int64_t first = start;
    if (first >= rows) first = (rows - 1) / pageLen * pageLen;
    if (first < 0) first = 0;
    start = static_cast<int>(first);
    const int64_t end = std::min(rows, first + pageLen);
    const bool paged = pageLen < rows;

    std::vector<std::u16string> names, headings;
    Columns(p.languages, names, headings);
    const int cols = std::max<int>(1, static_cast<int>(names.size()));

    f.WriteStr(u"<table");
    class_.Write(f);
    E::WriteAttrP(f, u"id", id);
    E::WriteAttrP(f, u"style", style);
    E::WriteAttrP(f, u"title", title);
    f.WriteChar(u'>');
    f.WriteLn();

    // The truncation note is added for this page only, so it never accumulates.
    std::u16string cap(caption.string.Str());
    if (paged && !controls) {
      const std::u16string note = RuduzedoLocale::ParamStr(MessagesGet(p.languages).otTruncated,
                                                           RuduzedoStrings::IntToStr(pageLen));
      cap = cap.empty() ? note : cap + u", " + note;
    }
    if (!cap.empty() || (caption.child && !caption.child->skipWrite)) {
      f.WriteTab();
      f.WriteStr(u"<caption");
      caption.class_.Write(f);
      E::WriteAttrP(f, u"style", caption.style);
      E::WriteAttrP(f, u"title", caption.title);
      f.WriteChar(u'>');
      f.WriteStr(cap);
      E::WriteSub(p, caption.child, idPrefix, u"-cap");
      f.WriteStr(u"</caption>");
      f.WriteLn();
    }

    f.WriteStr(u"<thead>");
    f.WriteLn();
    if (controls && paged) NavRow(f, idPrefix, true, cols, first, pageLen, rows);
    f.WriteTab();
    f.WriteStr(u"<tr>");
    for (const std::u16string& h : headings) f.WriteStr(u"<th>" + h + u"</th>");
    if (headings.empty()) f.WriteStr(u"<th></th>");
    f.WriteStr(u"</tr>");
    f.WriteLn();
    f.WriteStr(u"</thead>");
    f.WriteLn();
    if (controls && paged) {
      f.WriteStr(u"<tfoot>");
      f.WriteLn();
      NavRow(f, idPrefix, false, cols, first, pageLen, rows);
      f.WriteStr(u"</tfoot>");
      f.WriteLn();
    }

    if (trMod > 0) {
      f.WriteStr(u"<tbody class=\"mod");
      f.WriteInt(trMod);
      f.WriteStr(u"\">");
    } else {
      f.WriteStr(u"<tbody>");
    }
    f.WriteLn();
    bool written = false;
    for (int64_t r = first; r < end; ++r) {
      if (!arr[static_cast<std::size_t>(r)]) continue;
      WriteRow(p, static_cast<int>(r), names);
      written = true;
    }
    // A body needs a row; the page may hold only holes of the array.
    if (!written) {
      f.WriteTab();
      f.WriteStr(u"<tr><td colspan=\"");
      f.WriteInt(cols);
      f.WriteStr(u"\"></td></tr>");
      f.WriteLn();
    }
    f.WriteStr(u"</tbody>");
    f.WriteLn();
    f.WriteStr(u"</table>");
    f.WriteLn();
  }
  E::WriteSub(p, suffix, idPrefix, E::idSuffixSuffix);
}

void ObjTable::WriteRow(Param& p, int r, const std::vector<std::u16string>& names) {
  Formatter& f = p.f;
  const O::ComplexPtr& obj = arr[static_cast<std::size_t>(r)];
  std::u16string rowClass, rowAttr;
  if (strategy) strategy->RowPrep(*this, r, rowClass, rowAttr);
  f.WriteTab();
  f.WriteStr(u"<tr");
  if (trMod > 0 || !rowClass.empty()) {
    std::u16string c;
    if (trMod > 0) c = u"mod" + RuduzedoStrings::IntToStr(r % trMod);
    if (!c.empty() && !rowClass.empty()) c += u' ';
    c += rowClass;
    E::WriteAttr(f, u"class", c);
  }
  if (!rowAttr.empty()) {
    f.WriteChar(u' ');
    f.WriteStr(rowAttr);
  }
  f.WriteChar(u'>');
  f.WriteLn();
  for (std::size_t c = 0; c < names.size(); ++c) {
    bool numeric = false;
    const std::u16string text = CellText(obj, names[c], p.languages, numeric);
    std::u16string cellStyle(numeric ? numberStyle : u""), cellAttr;
    if (strategy) {
      std::u16string s;
      strategy->CellPrep(*this, r, names[c], text, s, cellAttr);
      if (!s.empty()) cellStyle = s;
    }
    f.WriteTab();
    f.WriteTab();
    f.WriteStr(u"<td");
    E::WriteAttr(f, u"style", cellStyle);
    if (!cellAttr.empty()) {
      f.WriteChar(u' ');
      f.WriteStr(cellAttr);
    }
    f.WriteChar(u'>');
    if (c == 0 && !link.Empty()) {
      f.WriteStr(u"<a href=\"/");
      E::WriteEscaped(f, link, E::crlfNone);
      f.WriteChar(u'/');
      f.WriteInt(obj->id);
      f.WriteStr(u"?session=");
      f.WriteInt(std::max(p.session, 0));
      f.WriteStr(u"\">");
      f.WriteStr(text.empty() ? u"&lt;empty&gt;" : text);
      f.WriteStr(u"</a>");
    } else {
      f.WriteStr(text);
    }
    f.WriteStr(u"</td>");
    f.WriteLn();
  }
  if (names.empty()) {
    f.WriteTab();
    f.WriteTab();
    f.WriteStr(u"<td></td>");
    f.WriteLn();
  }
  f.WriteTab();
  f.WriteStr(u"</tr>");
  f.WriteLn();
}

ObjTablePtr ObjTableNew() {
  auto t = std::make_shared<ObjTable>();
  t->SetDefault();
  return t;
}

// ---- Search ----

void ObjSearch::SetDefault() {
  if (con) con->SetDefault();
  if (order.empty()) order.push_back(RuduzedoWebElements::SelectNew());
  if (!submit) submit = RuduzedoWebElements::SubmitButtonNew();
  if (!table) {
    table = ObjTableNew();
    std::u16string names;
    if (O::Fields fs = obj ? obj->Fields() : nullptr) {
      for (const O::FieldEntry& fe : *fs) {
        if (!std::dynamic_pointer_cast<O::Simple>(fe.obj)) continue;
        if (!names.empty()) names += u',';
        names += fe.name.Str();
      }
    }
    table->fields.Set(names);
  }
}

void ObjSearch::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  const Messages& m = MessagesGet(p.languages);
  E::WriteSub(p, prefix, idPrefix, E::idPrefixSuffix);
  std::vector<std::u16string> names, headings;
  if (table) table->Columns(p.languages, names, headings);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const RuduzedoWebElements::SelectPtr& s = order[i];
    if (!s) continue;
    if (s->label) s->label->string.Set(m.osOrder.Str() + u" " + RuduzedoStrings::IntToStr(i + 1));
    const std::u16string chosen = s->SelectionGetCsv(u';');
    s->ListClear();
    for (std::size_t c = 0; c < names.size(); ++c) s->Add(headings[c], names[c]);
    s->SelectionSetCsv(chosen, u';');
  }
  E::WriteSub(p, con, idPrefix, u"-c");
  for (std::size_t i = 0; i < order.size(); ++i) {
    E::WriteSub(p, order[i], idPrefix, u"-o" + RuduzedoStrings::IntToStr(i));
  }
  if (submit) submit->value.Set(m.osSubmit.Str());
  E::WriteSub(p, submit, idPrefix, u"-submit");
  E::WriteSub(p, table, idPrefix, u"-t");
  E::WriteSub(p, suffix, idPrefix, E::idSuffixSuffix);
}

int ObjSearch::Check(std::u16string_view languages) { return con ? con->Check(languages) : E::cOk; }

void ObjSearch::Clear() {
  if (con) con->Clear();
}

void ObjSearch::ClearError() {
  if (con) con->ClearError();
}

void ObjSearch::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                         std::u16string_view languages) {
  Pre(query != nullptr, 20);
  Pre(!idPrefix.empty(), 21);
  const std::u16string prefix(idPrefix);
  if (con) con->QuerySet(query, prefix + u"-c", languages);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i])
      order[i]->QuerySet(query, prefix + u"-o" + RuduzedoStrings::IntToStr(i), languages);
  }
  if (submit) submit->QuerySet(query, prefix + u"-submit", languages);
  // The result table pages through its own hidden fields.
  if (table) table->QuerySet(query, prefix + u"-t", languages);
}

void ObjSearch::Do() {
  if (!om || !obj || !con || !table) return;
  O::FilterPtr filter = O::FiQualidentNew(obj->Qualident());
  if (auto fields = con->Fields()) {
    for (const auto& fe : *fields) {
      auto* in = dynamic_cast<RuduzedoWebElements::Input*>(fe.elem.get());
      if (!in || in->value.IsVoid() || fe.name.Empty()) continue;
      if (dynamic_cast<RuduzedoWebElements::SubmitButton*>(in)) continue;
      const std::u16string name = RuduzedoWebObjS::ObjName(fe.name);
      // Only fields the type has: the contains-filter requires its field.
      if (!std::dynamic_pointer_cast<O::Simple>(obj->Field(name))) continue;
      std::u16string text(in->value.Str());
      if (text.size() > 255) text.resize(255);
      filter->Append(RuduzedoObjects2::FiContainsNew(name, text));
    }
  }
  table->arr = om->Search(filter, nullptr, 0, 0);
  table->start = 0;
}

ObjSearchPtr ObjSearchNew(const O::OmPtr& om, const O::ComplexPtr& obj,
                          const RuduzedoWebContainers::ContainerPtr& con) {
  Pre(om != nullptr, 20);
  Pre(obj != nullptr, 21);
  Pre(con != nullptr, 22);
  Pre(obj->Fields() != nullptr, 23);
  Pre(con->Fields() != nullptr, 24);
  auto s = std::make_shared<ObjSearch>();
  s->om = om;
  s->obj = obj;
  s->con = con;
  s->SetDefault();
  return s;
}

}  // namespace RuduzedoWebElements3
