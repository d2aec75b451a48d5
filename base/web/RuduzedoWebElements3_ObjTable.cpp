/*
 * Renders an array of objects as an HTML table, one page at a time. `Write` moves `start` into
 * range and gets the columns from `Columns`: either the explicit `fields` list, or the simple
 * fields of the first non-null object. It then writes the caption, a head with an optional paging
 * row, an optional foot, and one body row per non-null object through `WriteRow`. `WriteRow` asks
 * `CellText` for each cell and lets an optional strategy add row and cell classes, styles and
 * attributes. `QuerySet` reads the paging fields and buttons named after the id prefix, so it
 * needs the prefix `Write` used; a `start` it leaves out of range is corrected by the next
 * `Write`.
 */
#include "base/web/RuduzedoWebElements3.h"

#include <algorithm>
#include <limits>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebObjS.h"
#include "base/web/RuduzedoWebValueAmount.h"

// Tables that show an array of objects page by page.

namespace RuduzedoWebElements3 {

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
using Ruduzedo::Pre;
using RuduzedoTexts::Formatter;

// ---- Object tables ----

void ObjTabStrategy::RowPrep(ObjTable&, int, std::u16string&, std::u16string&) {}
// Both default hooks leave their outputs empty, so `WriteRow` then keeps its own row class and the
// numeric cell style.
void ObjTabStrategy::CellPrep(ObjTable&, int, std::u16string_view, std::u16string_view,
                              std::u16string&, std::u16string&) {}

namespace {

constexpr int32_t intMax = std::numeric_limits<int32_t>::max();

// Cell texts are user data: escaped completely, so that the text shows exactly as typed.
std::u16string CellEscaped(std::u16string_view s) {
  // The text is cut to cellMaxLen source characters before escaping, so the limit never splits an
  // entity.
  return E::Escaped(s.substr(0, std::min(s.size(), cellMaxLen)), E::crlfSpace);
}

// Splits at commas, strips blanks and drops empty items: "a, ,b," gives {"a","b"}.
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
  // Blanks are removed first, so "1 000" reads as 1000; more than 10 characters are refused, so
  // the value stays well inside int64 before `ClampInt`.
  if (text.empty() || text.size() > 10 || !RuduzedoStrings::IntValid(text)) return -1;
  return RuduzedoStrings::IntL(text);
}

bool Pressed(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
             std::u16string_view suffix) {
  // A button counts as pressed when its name idPrefix-b+suffix is present at all; its value is
  // ignored.
  return RuduzedoWebHttp::QueryNodeGet(
             query, std::u16string(idPrefix) + u"-b" + std::u16string(suffix)) != nullptr;
}

int ClampInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), intMax));
}

// The array may hold null holes; the first real object stands for the columns' type.
O::ComplexPtr FirstObject(const O::ComplexArr& arr) {
  for (const O::ComplexPtr& o : arr) {
    if (o) return o;
  }
  return nullptr;
}

// An input of the paging row, of `type`, named idPrefix + `name`; `value` is markup.
void PagingInput(Formatter& f, std::u16string_view type, std::u16string_view idPrefix,
                 std::u16string_view name, std::u16string_view value) {
  f.WriteTab();
  f.WriteTab();
  f.WriteStr(u"<input type=\"");
  f.WriteStr(type);
  f.WriteStr(u"\" name=\"");
  // Only the id prefix is escaped: `name` and `value` are written as they are, so callers pass
  // fixed names and ready markup.
  E::WriteEscaped(f, idPrefix, E::crlfNone);
  f.WriteStr(name);
  f.WriteStr(u"\" value=\"");
  f.WriteStr(value);
  f.WriteStr(u"\" />");
  f.WriteLn();
}

void SubmitButton(Formatter& f, std::u16string_view idPrefix, std::u16string_view suffix,
                  std::u16string_view caption) {
  // The name idPrefix-b+suffix is the one `Pressed` looks for.
  PagingInput(f, u"submit", idPrefix, u"-b" + std::u16string(suffix), caption);
}

void Hidden(Formatter& f, std::u16string_view idPrefix, std::u16string_view name, int64_t v) {
  PagingInput(f, u"hidden", idPrefix, u"-" + std::u16string(name), RuduzedoStrings::IntToStr(v));
}

// The paging row of the head (`head`) or the foot.
void NavRow(Formatter& f, std::u16string_view idPrefix, bool head, int cols, int64_t start,
            int64_t pageLen, int64_t rows) {
  f.WriteTab();
  f.WriteStr(u"<tr class=\"nav\"><td colspan=\"");
  f.WriteInt(cols);
  f.WriteStr(u"\" style=\"text-align:center\">");
  f.WriteLn();
  // Only the head carries the hidden start and length, so each is submitted once per form.
  if (head) {
    Hidden(f, idPrefix, u"start", start);
    Hidden(f, idPrefix, u"len", pageLen);
  }
  if (start > 0) {
    SubmitButton(f, idPrefix, u"f", u"&lt;&lt;");
    // "<" appears only when the previous page is not the first one, where "<<" already leads:
    // pageLen 10, start 10 gives 0, so only "<<".
    if (start - pageLen > 0) SubmitButton(f, idPrefix, u"p", u"&lt;");
  }
  // The page-number box appears only with more than three pages: rows 31, pageLen 10 shows it,
  // rows 30 does not.
  if (3 * pageLen < rows) {
    f.WriteTab();
    f.WriteTab();
    f.WriteStr(u"<input class=\"integer\" style=\"text-align:right\" name=\"");
    E::WriteEscaped(f, idPrefix, E::crlfNone);
    // Head and foot boxes get distinct names, each paired with its own Go button (g1, g2), so
    // `QuerySet` reads the box beside the pressed button.
    f.WriteStr(head ? u"-i1" : u"-i2");
    f.WriteStr(u"\" maxlength=\"9\" size=\"9\" value=\"");
    // The box shows the 1-based page number: start 20, pageLen 10 gives 3.
    f.WriteInt(start / pageLen + 1);
    f.WriteStr(u"\" />");
    f.WriteLn();
    SubmitButton(f, idPrefix, head ? u"g1" : u"g2", u"Go");
  }
  if (start + pageLen < rows) {
    // ">" appears only when the next page is not the last one: rows 25, pageLen 10, start 0 gives
    // 10 < 15 and shows it; start 10 gives 20 < 15, so only ">>".
    if (start + pageLen < rows - pageLen) SubmitButton(f, idPrefix, u"n", u"&gt;");
    SubmitButton(f, idPrefix, u"l", u"&gt;&gt;");
  }
  f.WriteTab();
  f.WriteStr(u"</td></tr>");
  f.WriteLn();
}

}  // namespace

// Returns markup, and sets `numeric` for right-aligned kinds. A null object, or a field that is
// absent or not simple, gives an empty text. Numbers are not escaped; every other simple field
// goes through `CellEscaped`.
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
  if (auto c = std::dynamic_pointer_cast<RuduzedoObjects2::Currency>(simple)) {
    numeric = true;
    // A null currency shows an empty cell but still counts as numeric.
    return c->null ? std::u16string() : RuduzedoWebValue::Amount{true}.Format(c->val, languages);
  }
  if (std::dynamic_pointer_cast<O::Integer>(simple) ||
      std::dynamic_pointer_cast<O::Longint>(simple)) {
    numeric = true;
    return simple->StrGet();
  }
  if (std::dynamic_pointer_cast<O::Real>(simple) || std::dynamic_pointer_cast<O::Decimal>(simple)) {
    numeric = true;
    return RuduzedoWebValue::Amount::Localized(simple->StrGet(), languages);
  }
  return CellEscaped(O::TextOf(*simple));
}

// Counts up to the last non-null entry: trailing holes are not rows, inner holes are. {a, null, b,
// null} gives 3.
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
  // An explicit field list is used as given, whatever the objects hold. Otherwise the id
  // pseudo-column comes first unless the first column carries the link, followed by the simple
  // fields of the first object.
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
    // Given labels match columns by position and are taken as markup. Columns past them use the
    // label looked up on the first object, escaped, or else the bare name.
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
  // Invalid or missing hidden values keep the current start and length; a length must be positive.
  if (int64_t s = NumberField(query, idPrefix, u"start"); s >= 0) start = ClampInt(s);
  if (int64_t l = NumberField(query, idPrefix, u"len"); l > 0) len = ClampInt(l);
  const int64_t l = len;
  // Only the first pressed button in this order applies.
  if (Pressed(query, idPrefix, u"f")) {
    start = 0;
  } else if (Pressed(query, idPrefix, u"p")) {
    // "<" may leave start negative; `Write` then moves it to 0.
    start = ClampInt(int64_t{start} - l);
  } else if (Pressed(query, idPrefix, u"g1")) {
    // Page n gives start (n-1)*len: page 3, len 10 gives 20. An unreadable number gives -1 and so
    // a negative start, which `Write` moves to 0.
    start = ClampInt(NumberField(query, idPrefix, u"i1") * l - l);
  } else if (Pressed(query, idPrefix, u"g2")) {
    start = ClampInt(NumberField(query, idPrefix, u"i2") * l - l);
  } else if (Pressed(query, idPrefix, u"n")) {
    start = ClampInt(int64_t{start} + l);
  } else if (Pressed(query, idPrefix, u"l")) {
    // "Last" parks start past the end; `Write` moves it to the start of the last page.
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
    // The page is never longer than the table, so a short table counts as not paged.
    const int64_t pageLen = std::min<int64_t>(len > 0 ? len : pageLenDefault, rows);
    int64_t first = start;
    // Start past the end goes to the last page's start: rows 25, pageLen 10 gives 24/10*10 = 20.
    if (first >= rows) first = (rows - 1) / pageLen * pageLen;
    if (first < 0) first = 0;
    // `start` is written back so the next `QuerySet` steps from the page actually shown.
    start = static_cast<int>(first);
    const int64_t end = std::min(rows, first + pageLen);
    const bool paged = pageLen < rows;

    std::vector<std::u16string> names, headings;
    Columns(p.languages, names, headings);
    // At least 1, so colspan stays valid when there are no columns.
    const int cols = std::max<int>(1, static_cast<int>(names.size()));

    E::OpenTag(f, u"table", class_, id.Str(), style, title);
    f.WriteChar(u'>');
    f.WriteLn();

    // The truncation note is added for this page only, so it never accumulates.
    std::u16string cap(caption.string.Str());
    if (paged && !controls) {
      const std::u16string note = RuduzedoLocale::ParamStr(MessagesGet(p.languages).otTruncated,
                                                           RuduzedoStrings::IntToStr(pageLen));
      cap = cap.empty() ? note : cap + u", " + note;
    }
    if (caption.Shown(cap)) {
      f.WriteTab();
      caption.Open(f);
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
    const bool navFoot = controls && paged;
    // A skipped foot alone does not open an empty tfoot.
    const bool hasFoot = foot && !foot->skipWrite;
    if (navFoot || hasFoot) {
      f.WriteStr(u"<tfoot>");
      f.WriteLn();
      if (navFoot) NavRow(f, idPrefix, false, cols, first, pageLen, rows);
      E::WriteSub(p, foot, idPrefix, u"-foot");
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
    // Rows come from array indexes first..end-1; holes are skipped but still take a place on the
    // page.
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
  // Never null here: `Write` skips holes before calling.
  const O::ComplexPtr& obj = arr[static_cast<std::size_t>(r)];
  std::u16string rowClass, rowAttr;
  if (strategy) strategy->RowPrep(*this, r, rowClass, rowAttr);
  f.WriteTab();
  f.WriteStr(u"<tr");
  if (trMod > 0 || !rowClass.empty()) {
    std::u16string c;
    // The row class follows the array index, not the written position: with trMod 2, rows 0, 2, 4
    // get mod0, and holes shift nothing.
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
      // A non-empty style from the strategy replaces the numeric style rather than adding to it.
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
    // The first column links to /link/id with the session, never negative; an empty text shows
    // "<empty>" so the link stays clickable.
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

ObjTablePtr ObjTableNew() { return E::Made<ObjTable>(); }

}  // namespace RuduzedoWebElements3
