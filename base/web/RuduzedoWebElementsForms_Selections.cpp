/*
 * Keeps a list of entries, each with a text, a value and a selected flag. It writes the list as a
 * select box, as a list of radio buttons or check boxes, or as a table of them. SelectBase holds
 * the list and the operations on it: filling, marking by index range, text or value, and reading
 * the selection back as a set or a delimited string. It also takes the submitted values from the
 * query and checks a mandatory selection. Select, SelectList and SelectTable add their defaults,
 * their checks and the layout their Write gives the entries. Indexes count from 0 in list order,
 * and a nil list is read as empty.
 */
#include "base/web/RuduzedoWebElementsForms.h"

#include <algorithm>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms_Common.h"

// The selections: the entries and their checks, the select box, and the same entries
// as a list or a table of radio buttons or check boxes.

namespace RuduzedoWebElements {

using namespace forms;

// ---- SelectBase ----

namespace {

std::u16string_view StrOf(const RuduzedoTypes::StrPtr& s) { return RuduzedoTypes::SpStr(s); }

// Visits the entries with their index; `f` returns FALSE to stop.
template <class F>
void ForEntries(const RuduzedoLists::ListPtr& list, F f) {
  if (!list) return;
  int i = 0;
  for (auto n = list->head(); n; n = n->next(), ++i) {
    // Each node is cast to SelectNode, so the list must hold only SelectNode entries.
    if (!f(i, *RuduzedoLists::As<SelectNode>(n))) return;
  }
}

// Selects (`on`) or deselects the entries for which `which` (index, entry) holds.
template <class P>
void Mark(const RuduzedoLists::ListPtr& list, P which, bool on) {
  ForEntries(list, [&](int i, SelectNode& e) {
    // Every entry is visited, so all matching entries change, unlike in SelectFirstMatch.
    if (which(i, e)) e.selected = on;
    return true;
  });
}

// The entries with an index from `from` to `to`, with the text `s`, with the value `s`.
auto Between(int from, int to) {
  // Both ends are included. Example: Between(1, 3) matches indexes 1, 2 and 3.
  return [from, to](int i, const SelectNode&) { return i >= from && i <= to; };
}
auto WithString(std::u16string_view s) {
  return [s](int, const SelectNode& e) { return StrOf(e.string) == s; };
}
auto WithValue(std::u16string_view s) {
  return [s](int, const SelectNode& e) { return StrOf(e.value) == s; };
}

// Selects the first entry whose value, else whose text, equals `s`.
void SelectFirstMatch(const RuduzedoLists::ListPtr& list, std::u16string_view s) {
  SelectNode* hit = nullptr;
  // The first pass looks only at values, so a value match anywhere beats a text match. Example:
  // entries (text "1", value "a") and (text "x", value "1") with s = "1" select the second entry.
  ForEntries(list, [&](int, SelectNode& e) {
    if (StrOf(e.value) == s) hit = &e;
    return hit == nullptr;
  });
  if (!hit) {
    ForEntries(list, [&](int, SelectNode& e) {
      if (StrOf(e.string) == s) hit = &e;
      return hit == nullptr;
    });
  }
  // Other entries keep their state, and nothing changes when neither pass hits.
  if (hit) hit->selected = true;
}

}  // namespace

int SelectBase::Check(std::u16string_view languages) { return CheckBase(languages); }

void SelectBase::Clear() {
  ClearBase();
  absent = false;
}

void SelectBase::ClearError() { ClearErrorLabel(error); }

void SelectBase::QuerySet(const RuduzedoTrees::TreePtr& query, std::u16string_view idPrefix,
                          std::u16string_view) {
  auto n = QueryField(query, idPrefix);
  // When the field is missing, the previous selection and queryValues stay untouched.
  absent = !n;
  if (absent) return;
  queryValues.clear();
  // A single value and the values of a list are gathered in order; list items that are not plain
  // values are skipped.
  if (n->val) queryValues.push_back(*n->val);
  if (n->list) {
    for (auto item = n->list->head(); item; item = item->next()) {
      auto v = std::dynamic_pointer_cast<RuduzedoWebHttp::QnVal>(item);
      if (v) queryValues.emplace_back(StrOf(v->val));
    }
  }
  // Each value selects at most one entry, and nothing is deselected. The first empty value ends
  // the loop, so any values after it are ignored.
  for (const std::u16string& v : queryValues) {
    if (v.empty()) break;
    SelectFirstMatch(list, v);
  }
}

void SelectBase::Add(std::u16string_view string, std::u16string_view value) {
  // The list is created on the first Add.
  if (!list) list = RuduzedoLists::NewOf<SelectNode>();
  auto e = std::make_shared<SelectNode>();
  e->string = RuduzedoTypes::SpNew(string);
  e->value = RuduzedoTypes::SpNew(value);
  list->AddTail(e);
}

void SelectBase::Change(int index, std::u16string_view string, std::u16string_view value) {
  SelectNodePtr e = Entry(index);
  Pre(e != nullptr, 20);
  e->string = RuduzedoTypes::SpNew(string);
  e->value = RuduzedoTypes::SpNew(value);
}

int SelectBase::CheckBase(std::u16string_view languages) {
  ClearError();
  // Skipped, read-only and non-mandatory selections always pass.
  if (skipWrite || readonly || !mandatory) return cOk;
  const Messages& m = MessagesGet(languages);
  int first = FirstSelected();
  // When no entry is selected, the message joins the mandatory word with the hint for multiple or
  // single selection.
  if (first < 0) {
    return Message(
        Concat({m.mandatory, u": ", multiple ? m.select.mMultiple.Str() : m.select.mSingle.Str()}));
  }
  // Only a single selection whose first selected entry is entry 0 goes on to the next test.
  if (multiple || first != 0) return cOk;
  int count = 0;
  ForEntries(list, [&count](int, SelectNode& e) {
    count += e.selected ? 1 : 0;
    return true;
  });
  SelectNodePtr e = Entry(0);
  // The check fails only when exactly one entry is selected and entry 0 has both empty text and
  // empty value. Example: entries ("", "") and ("Red", "r") with only entry 0 selected fail.
  if (count != 1 || !StrOf(e->string).empty() || !StrOf(e->value).empty()) return cOk;
  return Message(Concat({m.mandatory, u": ", m.select.mSingleFirst}));
}

void SelectBase::ClearBase() {
  ForEntries(list, [](int, SelectNode& e) {
    e.selected = false;
    return true;
  });
  // queryValues is emptied with the selection, so a cleared control keeps no submitted values.
  queryValues.clear();
}

void SelectBase::Excl(int from, int to) { Mark(list, Between(from, to), false); }

void SelectBase::ExclString(std::u16string_view s) { Mark(list, WithString(s), false); }

void SelectBase::ExclValue(std::u16string_view s) { Mark(list, WithValue(s), false); }

int SelectBase::FirstSelected() const {
  int first = -1;
  ForEntries(list, [&first](int i, SelectNode& e) {
    if (e.selected) first = i;
    // Stops at the first selected entry. The result stays -1 when none is selected or the list is
    // nil.
    return first < 0;
  });
  return first;
}

std::u16string SelectBase::GetString(int index) const {
  SelectNodePtr e = Entry(index);
  Pre(e != nullptr, 20);
  return std::u16string(StrOf(e->string));
}

std::u16string SelectBase::GetValue(int index) const {
  SelectNodePtr e = Entry(index);
  Pre(e != nullptr, 20);
  return std::u16string(StrOf(e->value));
}

bool SelectBase::In(int index) const {
  SelectNodePtr e = Entry(index);
  return e && e->selected;
}

void SelectBase::Incl(int from, int to) { Mark(list, Between(from, to), true); }

void SelectBase::InclString(std::u16string_view s) { Mark(list, WithString(s), true); }

void SelectBase::InclValue(std::u16string_view s) { Mark(list, WithValue(s), true); }

void SelectBase::ListClear() { list = nullptr; }

void SelectBase::ListFill(const RuduzedoObjects::ComplexArr& objects,
                          std::u16string_view fieldName) {
  Pre(!fieldName.empty(), 21);
  ListClear();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Null objects, objects without a Simple field of that name, and empty texts are all skipped.
    if (!objects[i]) continue;
    auto field = std::dynamic_pointer_cast<RuduzedoObjects::Simple>(objects[i]->Field(fieldName));
    if (!field) continue;
    std::u16string text = field->StrGet();
    // The value is the object's index in the array, not the entry's index. Example: objects [A,
    // null, C] give the values "0" and "2".
    if (!text.empty()) Add(text, RuduzedoStrings::IntToStr(static_cast<int64_t>(i)));
  }
}

RuduzedoSets::BigSetPtr SelectBase::SelectionGetBigSet() const {
  // The set is sized to the entry count and holds the index of every selected entry.
  auto set = RuduzedoSets::BigSetNew(Len());
  ForEntries(list, [&set](int i, SelectNode& e) {
    if (e.selected) set->Incl(i);
    return true;
  });
  return set;
}

std::u16string SelectBase::SelectionGetCsv(char16_t delimiter) const {
  std::u16string csv;
  bool first = true;
  ForEntries(list, [&](int, SelectNode& e) {
    if (!e.selected) return true;
    // The value is used, or the text when the value is empty; entries with both empty are left
    // out. Example: (Red, "r") and (Blue, "") selected with ',' give "r,Blue".
    std::u16string_view item = StrOf(e.value).empty() ? StrOf(e.string) : StrOf(e.value);
    if (item.empty()) return true;
    if (!first) csv.push_back(delimiter);
    csv.append(item);
    first = false;
    return true;
  });
  return csv;
}

void SelectBase::SelectionSetCsv(std::u16string_view text, char16_t delimiter) {
  if (!list) {
    // Without a list nothing can be matched, so the text is only logged.
    RuduzedoLog::Info(Concat(
        {u"RuduzedoWebElements.SelectBase.SelectionSetCsv list = NIL, valueOrString: ", text}));
    return;
  }
  // Each item selects one entry the way QuerySet does, and entries already selected stay selected.
  std::size_t beg = 0;
  while (beg <= text.size()) {
    // Past the last delimiter, find returns npos, which min turns into the end of the text.
    // Example: "a,,b" with ',' yields "a", "" and "b", and the empty item is skipped.
    std::size_t end = std::min(text.find(delimiter, beg), text.size());
    std::u16string_view item = text.substr(beg, end - beg);
    if (!item.empty()) SelectFirstMatch(list, item);
    beg = end + 1;
  }
}

int SelectBase::Len() const { return list ? list->len() : 0; }

SelectNodePtr SelectBase::Entry(int index) const {
  // Out-of-range indexes, and every index of an empty list, give nil. In turns nil into false,
  // while the getters turn it into a failed precondition.
  if (index < 0 || index >= Len()) return nullptr;
  return RuduzedoLists::As<SelectNode>(list->Goto(index));
}

int SelectBase::Message(std::u16string_view msg) {
  // Always an error, never a warning. The code is returned for the checks to pass on.
  error->string.Set(Escaped(msg, crlfSpace));
  error->class_.Add(u"error");
  return cError;
}

void SelectBase::LabelPrepare(std::u16string_view target, bool disabled) {
  if (!label) return;
  // The label points at `target`, which is empty where there is no control to point at.
  label->for_.Set(target);
  ClassFlagsSet(label->class_, mandatory, disabled, readonly);
}

// ---- Select ----

void Select::SetDefault() {
  mandatory = false;
  multiple = false;
  readonly = false;
  if (!label) label = LabelWithClass(u"select");
  if (!error) error = ErrorLabel(u"selecte", u"select");
}

void Select::Write(Param& p, std::u16string_view idPrefix) {
  // An empty list writes nothing at all, not even the label or error label.
  if (skipWrite || Len() == 0) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  std::u16string fieldId(id.IsVoid() ? idPrefix : id.Str());
  if (readonly) {
    LabelPrepare(u"", disabled);
    if (FirstSelected() < 0) {
      // An empty list is not valid XHTML: caption and message stand alone.
      WriteSub(p, label, idPrefix, idLabelSuffix);
      WriteSub(p, error, idPrefix, idErrorSuffix);
      return;
    }
    Class c = class_;
    c.Add(u"select readonly");
    OpenTag(f, u"ul", c, fieldId, style, title);
    WriteLine(f, u">");
    bool first = true;
    // Only the selected entries become items, and the label and error label are written inside the
    // first of them.
    ForEntries(list, [&](int, SelectNode& e) {
      if (!e.selected) return true;
      f.WriteTab();
      f.WriteStr(u"<li>");
      if (first) {
        WriteSub(p, label, idPrefix, idLabelSuffix);
        f.WriteTab();
      }
      WriteEscaped(f, StrOf(e.string), crlfSpace);
      if (first) {
        WriteSub(p, error, idPrefix, idErrorSuffix);
        f.WriteTab();
      }
      WriteLine(f, u"</li>");
      first = false;
      return true;
    });
    WriteLine(f, u"</ul>");
    return;
  }
  LabelPrepare(fieldId, disabled);
  WriteSub(p, label, idPrefix, idLabelSuffix);
  ClassFlagsSet(class_, mandatory, disabled, readonly);
  OpenTag(f, u"select", class_, fieldId, style, title);
  WriteAttr(f, u"name", idPrefix);
  // Without a size, a multiple select shows every entry and a single one shows one line. Example:
  // 5 entries, multiple, size 0 give size 5.
  WriteAttrI(f, u"size", size > 0 ? size : (multiple ? Len() : 1));
  WriteAttrB(f, u"multiple", multiple);
  WriteAttrB(f, u"disabled", disabled);
  WriteAttrC(f, u"accesskey", accesskey);
  if (tabindex > 0) WriteAttrI(f, u"tabindex", tabindex);
  WriteAttrP(f, u"onchange", onChange);
  WriteLine(f, u">");
  // An option is written for every entry, selected or not, with its value and escaped text.
  ForEntries(list, [&f](int, SelectNode& e) {
    f.WriteStr(u"<option");
    WriteAttrB(f, u"selected", e.selected);
    WriteAttr(f, u"value", StrOf(e.value));
    f.WriteChar(u'>');
    WriteEscaped(f, StrOf(e.string), crlfSpace);
    WriteLine(f, u"</option>");
    return true;
  });
  WriteLine(f, u"</select>");
  WriteSub(p, error, idPrefix, idErrorSuffix);
}

int Select::Check(std::u16string_view languages) {
  // A disabled select is not checked, and any old message is cleared.
  if (!disabled) return CheckBase(languages);
  ClearError();
  return cOk;
}

SelectPtr SelectNew() { return Made<Select>(); }

}  // namespace RuduzedoWebElements

namespace RuduzedoWebElements2 {

// The list and table forms speak the words of the forms.
using namespace RuduzedoWebElements;
using namespace RuduzedoWebElements::forms;

namespace {

// The prefix of the element at `index` below `idPrefix`: idPrefix + "-" + index.
std::u16string Indexed(std::u16string_view idPrefix, std::size_t index) {
  // Example: idPrefix "color" and index 2 give "color-2".
  std::u16string s(idPrefix);
  s.push_back(u'-');
  s.append(RuduzedoStrings::IntToStr(static_cast<int64_t>(index)));
  return s;
}

// The selection's own id, or its id prefix.
std::u16string FieldId(const RuduzedoWebElements::SelectBase& s, std::u16string_view idPrefix) {
  return std::u16string(s.id.IsVoid() ? idPrefix : s.id.Str());
}

// One control of a selection list or table: a radio button or check box with the
// entry's value, and a label holding the entry's text.
void WriteChoice(Formatter& f, const RuduzedoWebElements::SelectNode& e, bool multiple,
                 bool readonly, std::u16string_view idPrefix, std::u16string_view controlId) {
  std::u16string_view text = RuduzedoTypes::SpStr(e.string);
  std::u16string_view value = RuduzedoTypes::SpStr(e.value);
  f.WriteStr(u"<input");
  WriteAttr(f, u"type", multiple ? u"checkbox" : u"radio");
  WriteAttr(f, u"name", idPrefix);
  WriteAttr(f, u"id", controlId);
  WriteAttrB(f, u"readonly", readonly);
  WriteAttrB(f, u"checked", e.selected);
  // An entry without a value submits its text instead.
  WriteAttr(f, u"value", value.empty() ? text : value);
  f.WriteStr(u" />");
  // An entry without text gets no label.
  if (text.empty()) return;
  f.WriteStr(u"<label");
  WriteAttr(f, u"for", controlId);
  f.WriteChar(u'>');
  WriteEscaped(f, text, crlfSpace);
  f.WriteStr(u"</label>");
}

// The defaults of a selection written as a list or table of choices, which carries the
// class word "select".
void ChoicesDefault(SelectBase& s) {
  s.mandatory = false;
  s.multiple = false;
  s.readonly = false;
  s.class_.Add(u"select");
}

}  // namespace

// ---- SelectList ----

void SelectList::SetDefault() {
  ChoicesDefault(*this);
  if (!label) label = LabelWithClass(u"select list");
  // This error label is a plain label, without the Br suffix that Select and SelectTable give
  // theirs.
  if (!error) error = LabelWithClass(u"select liste");
}

void SelectList::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite || Len() == 0) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  // Read-only there are no controls for the label to point at.
  LabelPrepare(readonly ? u"" : Indexed(idPrefix, 0), false);
  // With labelOutside, the label and error label come before the list; otherwise they go inside
  // its first item.
  if (labelOutside) {
    WriteSub(p, label, idPrefix, idLabelSuffix);
    WriteSub(p, error, idPrefix, idErrorSuffix);
  }
  // Disabled is always passed as false here; mandatory and readonly still set their class words.
  RuduzedoWebElements::ClassFlagsSet(class_, mandatory, false, readonly);
  OpenTag(f, ol ? u"ol" : u"ul", class_, FieldId(*this, idPrefix), style, title);
  WriteLine(f, u">");
  int i = 0;
  for (auto n = list->head(); n; n = n->next(), ++i) {
    const auto& e = *RuduzedoLists::As<RuduzedoWebElements::SelectNode>(n);
    bool inner = i == 0 && !labelOutside;
    f.WriteTab();
    f.WriteStr(u"<li>");
    if (inner) {
      WriteSub(p, label, idPrefix, idLabelSuffix);
      f.WriteTab();
    }
    if (readonly) {
      WriteEscaped(f, RuduzedoTypes::SpStr(e.string), crlfSpace);
    } else {
      // Each control's id is idPrefix, a dash and the entry index. All controls share idPrefix as
      // their name, so the browser treats them as one group.
      WriteChoice(f, e, multiple, false, idPrefix, Indexed(idPrefix, i));
    }
    if (inner) {
      WriteSub(p, error, idPrefix, idErrorSuffix);
      f.WriteTab();
    }
    WriteLine(f, u"</li>");
  }
  WriteLine(f, ol ? u"</ol>" : u"</ul>");
}

SelectListPtr SelectListNew() { return Made<SelectList>(); }

// ---- SelectTable ----

void SelectTable::SetDefault() {
  ChoicesDefault(*this);
  if (!label) label = LabelWithClass(u"select table");
  if (!error) error = ErrorLabel(u"select tablee", u"select table");
}

void SelectTable::Write(Param& p, std::u16string_view idPrefix) {
  if (skipWrite || Len() == 0) return;
  WriteGuard guard(*this);
  Formatter& f = p.f;
  // A cols value below 1 counts as 1, giving one entry per row.
  const int perRow = std::max(cols, 1);
  const int len = Len();
  LabelPrepare(Indexed(idPrefix, 0), false);
  WriteSub(p, label, idPrefix, idLabelSuffix);
  // With errorBeforeData, the error label goes between the label and the table; otherwise it
  // follows the table.
  if (errorBeforeData) WriteSub(p, error, idPrefix, idErrorSuffix);
  RuduzedoWebElements::ClassFlagsSet(class_, mandatory, false, readonly);
  OpenTag(f, u"table", class_, FieldId(*this, idPrefix), style, title);
  WriteLine(f, u">");
  int i = 0;
  for (auto n = list->head(); n; n = n->next(), ++i) {
    const auto& e = *RuduzedoLists::As<RuduzedoWebElements::SelectNode>(n);
    // Example: 5 entries and cols 2 open rows at indexes 0, 2 and 4 and close them at 1, 3 and 4.
    // The last index closes the short final row.
    if (i % perRow == 0) {
      f.WriteTab();
      WriteLine(f, u"<tr>");
    }
    f.WriteTab();
    f.WriteTab();
    f.WriteStr(u"<td>");
    // Read-only here keeps the controls and only marks them readonly.
    WriteChoice(f, e, multiple, readonly, idPrefix, Indexed(idPrefix, i));
    WriteLine(f, u"</td>");
    if (i % perRow == perRow - 1 || i == len - 1) {
      f.WriteTab();
      WriteLine(f, u"</tr>");
    }
  }
  WriteLine(f, u"</table>");
  if (!errorBeforeData) WriteSub(p, error, idPrefix, idErrorSuffix);
  // The suffix comes last, after the error label when that follows the table.
  WriteSub(p, suffix, idPrefix, idSuffixSuffix);
}

SelectTablePtr SelectTableNew() { return Made<SelectTable>(); }

}  // namespace RuduzedoWebElements2
