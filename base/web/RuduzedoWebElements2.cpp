/*
 * Writes fieldsets, lists, a reset button and tables with their sections, rows, cells and column
 * groups as XHTML into the page formatter. Containers give each array entry the id prefix idPrefix
 * + "-" + its index through Indexed, so a null entry leaves a gap in the numbering rather than
 * shifting later entries. Tables grow on demand: Table::Td, Th and Tf create a section, Tblock::Tr
 * a row and Tr::Td a cell, so callers can address any position directly. Sections and rows without
 * a cell to show write nothing, a table without a body row writes only its prefix and suffix, and
 * guarded writers cut cycles through their children.
 */
#include "base/web/RuduzedoWebElements2.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace RuduzedoWebElements2 {

using Ruduzedo::Pre;
using RuduzedoTexts::Formatter;
using RuduzedoWebElements::crlfSpace;
using RuduzedoWebElements::idChildSuffix;
using RuduzedoWebElements::idErrorSuffix;
using RuduzedoWebElements::idLabelSuffix;
using RuduzedoWebElements::IdPrefix;
using RuduzedoWebElements::idPrefixSuffix;
using RuduzedoWebElements::idSuffixSuffix;
using RuduzedoWebElements::Made;
using RuduzedoWebElements::WriteAttr;
using RuduzedoWebElements::WriteAttrB;
using RuduzedoWebElements::WriteAttrC;
using RuduzedoWebElements::WriteAttrI;
using RuduzedoWebElements::WriteAttrP;
using RuduzedoWebElements::WriteContent;
using RuduzedoWebElements::WriteEscaped;
using RuduzedoWebElements::WriteGuard;
using RuduzedoWebElements::WriteLine;
using RuduzedoWebElements::WriteSub;

namespace {

// The prefixes of the elements of one array below `idPrefix`: idPrefix + "-" + index,
// each built in the same buffer (valid until the next one).
// Usual prefixes fit a buffer on the stack; only a longer one gets a string.
class Indexed {
 public:
  // base_ counts the prefix and the dash. buf_ holds 128 characters, so a prefix of more than 103
  // would leave room for fewer than 24 digits and goes to long_, sized exactly. Copying is deleted
  // because at_ may point into this object's own buf_.
  explicit Indexed(std::u16string_view idPrefix) : base_(idPrefix.size() + 1) {
    if (base_ + maxDigits > buf_.size()) {
      long_.resize(base_ + maxDigits);
      at_ = long_.data();
    }
    std::copy(idPrefix.begin(), idPrefix.end(), at_);
    at_[idPrefix.size()] = u'-';
  }
  Indexed(const Indexed&) = delete;
  Indexed& operator=(const Indexed&) = delete;

  // Writes the index's decimal digits after the dash, overwriting those of the previous call, so
  // each returned view is valid only until the next At. Example: prefix u"c-c" and index 12 give
  // u"c-c-12".
  std::u16string_view At(std::size_t index) {
    char digits[maxDigits];
    const auto end = std::to_chars(digits, digits + maxDigits, index).ptr;
    std::copy(digits, end, at_ + base_);
    return {at_, base_ + static_cast<std::size_t>(end - digits)};
  }

 private:
  static constexpr std::size_t maxDigits = 24;
  std::array<char16_t, 128> buf_;
  std::u16string long_;
  std::size_t base_;
  char16_t* at_ = buf_.data();
};

// class, id, style, title: the attributes every element of this file starts with.
template <class E>
void WriteCommon(Formatter& f, const E& e) {
  RuduzedoWebElements::WriteCoreAttrs(f, e.class_, e.id.Str(), e.style, e.title);
}

// align, char, charoff, valign: the cell alignment attributes.
template <class E>
void WriteAlign(Formatter& f, const E& e) {
  WriteAttr(f, u"align", e.align);
  WriteAttrC(f, u"char", e.char_);
  WriteAttr(f, u"charoff", e.charoff);
}

template <class T>
void ResizeArray(std::vector<T>& v, int n) {
  // Pre requires n to be non-negative. Growing adds null entries; shrinking drops the elements
  // past n.
  Pre(n >= 0, 20);
  v.resize(static_cast<std::size_t>(n));
}

}  // namespace

// ---- Fieldsets ----

void FieldsetBegin::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  Formatter& f = p.f;
  f.WriteStr(u"<fieldset");
  WriteCommon(f, *this);
  f.WriteChar(u'>');
  // The legend is written only when its string is set: as markup, on the same line as the opening
  // tag. A fieldset writes no sub-elements, so it needs no guard.
  if (!legend.string.IsVoid()) {
    f.WriteStr(u"<legend");
    WriteCommon(f, legend);
    WriteAttrC(f, u"accesskey", legend.accesskey);
    f.WriteChar(u'>');
    f.WriteStr(legend.string.Str());
    f.WriteStr(u"</legend>");
  }
  f.WriteLn();
}

FieldsetBeginPtr FieldsetBeginNew() { return Made<FieldsetBegin>(); }

void FieldsetEnd::Write(Param& p, std::u16string_view) {
  if (skipWrite) return;
  // The closing tag is a separate element, so whatever lies between FieldsetBegin and FieldsetEnd
  // is written by other elements.
  WriteLine(p.f, u"</fieldset>");
}

FieldsetEndPtr FieldsetEndNew() { return Made<FieldsetEnd>(); }

// ---- Lists ----

void ListItem::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  f.WriteTab();
  f.WriteStr(u"<li");
  WriteCommon(f, *this);
  f.WriteChar(u'>');
  WriteContent(p, string.Str(), child, idPrefix);
  WriteLine(f, u"</li>");
}

ListItemPtr ListItemNew() { return Made<ListItem>(); }

void List::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  // Only null entries fail this test. An item whose skipWrite is set still opens the list, even
  // though it writes nothing itself.
  bool any = std::any_of(li.begin(), li.end(), [](const ListItemPtr& i) { return i != nullptr; });
  if (any) {
    f.WriteStr(ol ? u"<ol" : u"<ul");
    WriteCommon(f, *this);
    WriteLine(f, u">");
    // Items are numbered by position, nulls included: the item at index 2 gets idPrefix + "-2"
    // even when entries 0 and 1 are null.
    Indexed at(idPrefix);
    for (std::size_t i = 0; i < li.size(); ++i) {
      if (li[i]) li[i]->Write(p, at.At(i));
    }
    WriteLine(f, ol ? u"</ol>" : u"</ul>");
  }
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

ListPtr ListNew() { return Made<List>(); }

// ---- ResetButton ----

void ResetButton::SetDefault() {
  SetDefaultBase(u"reset");
  // The label and the type are set after SetDefaultBase, so these two values replace whatever it
  // set for them.
  label = nullptr;
  type = u"reset";
}

void ResetButton::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteStandIn(p, idPrefix, value, idPrefix);
}

// Check always gives cOk and Clear does nothing: there is no entered value to test or to empty.
int ResetButton::Check(std::u16string_view) { return RuduzedoWebElements::cOk; }

void ResetButton::Clear() {}

ResetButtonPtr ResetButtonNew() { return Made<ResetButton>(); }

// ---- Td ----

void Td::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  // th selects a header cell. The two tabs of indentation and the tag name go out in one run.
  f.WriteRun(th ? u"\t\t<th" : u"\t\t<td");
  WriteCommon(f, *this);
  WriteAttrP(f, u"abbr", abbr);
  WriteAttr(f, u"align", align);
  WriteAttrP(f, u"axis", axis);
  WriteAttrC(f, u"char", char_);
  WriteAttr(f, u"charoff", charoff);
  // colspan and rowspan of 1 or less are left out, 1 being the default.
  if (colspan > 1) WriteAttrI(f, u"colspan", colspan);
  WriteAttrP(f, u"headers", headers);
  if (rowspan > 1) WriteAttrI(f, u"rowspan", rowspan);
  WriteAttr(f, u"scope", scope);
  WriteAttr(f, u"valign", valign);
  f.WriteChar(u'>');
  f.WriteStr(string.Str());
  // A child goes on its own line with prefix idPrefix + "-c", and two tabs then indent the closing
  // tag to match the opening one. The child is not tested for skipWrite, so a skipped child still
  // causes the line break.
  if (child) {
    f.WriteLn();
    WriteSub(p, child, idPrefix, idChildSuffix);
    f.WriteTab();
    f.WriteTab();
  }
  WriteLine(f, th ? u"</th>" : u"</td>");
}

TdPtr TdNew() { return Made<Td>(); }

// ---- Tr ----

void Tr::Write(Param& p, std::u16string_view idPrefix) {
  // TdCount counts only non-null, non-skipped cells, so a row without such a cell writes nothing,
  // not even an empty tr.
  if (skipWrite || TdCount() == 0) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  f.WriteRun(u"\t<tr");
  WriteCommon(f, *this);
  WriteAlign(f, *this);
  WriteAttr(f, u"valign", valign);
  WriteLine(f, u">");
  Indexed at(idPrefix);
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (cols[i]) cols[i]->Write(p, at.At(i));
  }
  f.WriteTab();
  WriteLine(f, u"</tr>");
}

void Tr::ClearString() {
  for (const TdPtr& c : cols) {
    if (c) c->string.Set(u"");
  }
}

void Tr::Resize(int n) { ResizeArray(cols, n); }

TdPtr Tr::Td(int col) {
  // Grows cols to col + 1 and creates the cell when missing; entries in between stay null.
  // Example: on an empty row, Td(3) gives four entries with only the last one set.
  Pre(col >= 0, 20);
  auto i = static_cast<std::size_t>(col);
  if (cols.size() < i + 1) cols.resize(i + 1);
  if (!cols[i]) cols[i] = TdNew();
  return cols[i];
}

int Tr::TdCount() const {
  return static_cast<int>(std::count_if(
      cols.begin(), cols.end(), [](const TdPtr& c) { return c != nullptr && !c->skipWrite; }));
}

TrPtr TrNew() { return Made<Tr>(); }

// ---- Tblock ----

void Tblock::ClearString() {
  for (const TrPtr& r : rows) {
    if (r) r->ClearString();
  }
}

void Tblock::Resize(int n) { ResizeArray(rows, n); }

void Tblock::StSet(const RuduzedoTypes::StrTab& st) {
  // Rows and cells are resized to the table's shape, and anything beyond it is dropped. Elements
  // at kept positions are reused with their attributes. Each string goes into the cell's value as
  // it is, so it is later written as markup, unescaped.
  Resize(static_cast<int>(st.size()));
  for (std::size_t r = 0; r < st.size(); ++r) {
    TrPtr row = Tr(static_cast<int>(r));
    row->Resize(static_cast<int>(st[r].size()));
    for (std::size_t c = 0; c < st[r].size(); ++c) {
      row->Td(static_cast<int>(c))->string.val = st[r][c];
    }
  }
}

TdPtr Tblock::Td(int row, int col) { return Tr(row)->Td(col); }

TrPtr Tblock::Tr(int row) {
  Pre(row >= 0, 20);
  auto i = static_cast<std::size_t>(row);
  if (rows.size() < i + 1) rows.resize(i + 1);
  if (!rows[i]) rows[i] = TrNew();
  return rows[i];
}

int Tblock::TrCount() const {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const TrPtr& r) {
    // These are the same tests Tr::Write makes, so a block with a nonzero count always writes at
    // least one row.
    return r != nullptr && !r->skipWrite && r->TdCount() > 0;
  }));
}

void Tblock::WriteTag(Param& p, std::u16string_view idPrefix, std::u16string_view kind) {
  // Pre admits only the three section names; prefixing "t" gives the tag, so u"head" gives thead.
  // A section without a row to write produces nothing.
  Pre(kind == u"head" || kind == u"foot" || kind == u"body", 20);
  if (skipWrite || TrCount() == 0) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  f.WriteStr(u"<t");
  f.WriteStr(kind);
  WriteCommon(f, *this);
  WriteAlign(f, *this);
  WriteAttr(f, u"valign", valign);
  WriteLine(f, u">");
  Indexed at(idPrefix);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]) rows[i]->Write(p, at.At(i));
  }
  f.WriteStr(u"</t");
  f.WriteStr(kind);
  WriteLine(f, u">");
}

void Thead::Write(Param& p, std::u16string_view idPrefix) { WriteTag(p, idPrefix, u"head"); }

TheadPtr TheadNew() { return Made<Thead>(); }

void Tfoot::Write(Param& p, std::u16string_view idPrefix) { WriteTag(p, idPrefix, u"foot"); }

TfootPtr TfootNew() { return Made<Tfoot>(); }

void Tbody::Write(Param& p, std::u16string_view idPrefix) { WriteTag(p, idPrefix, u"body"); }

TbodyPtr TbodyNew() { return Made<Tbody>(); }

// ---- Colgroup ----

namespace {

// The attributes of a column group and of each of its columns.
template <class E>
void WriteColAttrs(Formatter& f, const E& e) {
  WriteCommon(f, e);
  WriteAlign(f, e);
  // A span of 1 or less is left out.
  if (e.span > 1) WriteAttrI(f, u"span", e.span);
  WriteAttr(f, u"valign", e.valign);
  WriteAttr(f, u"width", e.width);
}

}  // namespace

void Colgroup::Write(Param& p, std::u16string_view) {
  // Columns are held by value and take no id prefix, so a column group writes no sub-elements and
  // needs no guard; every col in the array is written.
  if (skipWrite) return;
  Formatter& f = p.f;
  f.WriteStr(u"<colgroup");
  WriteColAttrs(f, *this);
  WriteLine(f, u">");
  for (const Col& c : col) {
    f.WriteTab();
    f.WriteStr(u"<col");
    WriteColAttrs(f, c);
    WriteLine(f, u" />");
  }
  WriteLine(f, u"</colgroup>");
}

ColgroupPtr ColgroupNew() { return Made<Colgroup>(); }

// ---- Table ----

void Table::SetDefault() { border = -1; }

void Table::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  WriteSub(p, prefix, idPrefix, idPrefixSuffix);
  // The table is written only when its first body has a row to show. Otherwise only prefix and
  // suffix appear, whatever thead, tfoot or the caption hold.
  if (tbody && !tbody->skipWrite && tbody->TrCount() > 0) {
    f.WriteStr(u"<table");
    WriteCommon(f, *this);
    // SetDefault sets border to -1, so the attribute appears only once a caller sets 0 or more; 0
    // itself is written.
    if (border >= 0) WriteAttrI(f, u"border", border);
    WriteAttr(f, u"cellpadding", cellpadding);
    WriteAttr(f, u"cellspacing", cellspacing);
    WriteAttr(f, u"frame", frame);
    WriteAttr(f, u"rules", rules);
    WriteAttrP(f, u"summary", summary);
    WriteAttr(f, u"width", width);
    WriteLine(f, u">");
    if (caption.Shown(caption.string.Str())) {
      caption.Open(f);
      f.WriteStr(caption.string.Str());
      if (caption.child) {
        f.WriteLn();
        WriteSub(p, caption.child, idPrefix, idCaptionSuffix);
      }
      WriteLine(f, u"</caption>");
    }
    // Column groups are numbered directly below the table's prefix: idPrefix + "-0" and on.
    Indexed atColgroup(idPrefix);
    for (std::size_t i = 0; i < colgroup.size(); ++i) {
      if (colgroup[i]) colgroup[i]->Write(p, atColgroup.At(i));
    }
    // Head and foot are written before the bodies.
    WriteSub(p, thead, idPrefix, idTheadSuffix);
    WriteSub(p, tfoot, idPrefix, idTfootSuffix);
    // A chain that leads back to one of its bodies ends there.
    std::vector<const Tbody*> seen;
    std::size_t n = 0;
    // Bodies follow the next chain and are numbered idPrefix + idTbodySuffix + "-n". seen ends the
    // walk when a body comes round again, so each body is written once. Example: tbody -> b2 ->
    // tbody writes two bodies, with indexes 0 and 1.
    Indexed atBody(IdPrefix(idPrefix, idTbodySuffix));
    for (TbodyPtr b = tbody; b && std::find(seen.begin(), seen.end(), b.get()) == seen.end();
         b = b->next, ++n) {
      seen.push_back(b.get());
      b->Write(p, atBody.At(n));
    }
    WriteLine(f, u"</table>");
  }
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

void Table::ClearTbodyString() {
  if (tbody) tbody->ClearString();
}

TdPtr Table::Td(int row, int col) {
  // Td, Tf and Th create the body, foot or head on first use; the section then creates the row and
  // cell.
  if (!tbody) tbody = TbodyNew();
  return tbody->Td(row, col);
}

TdPtr Table::Tf(int row, int col) {
  if (!tfoot) tfoot = TfootNew();
  return tfoot->Td(row, col);
}

TdPtr Table::Th(int row, int col) {
  if (!thead) thead = TheadNew();
  return thead->Td(row, col);
}

TablePtr TableNew() { return Made<Table>(); }

}  // namespace RuduzedoWebElements2
