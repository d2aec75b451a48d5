/*
 * Runs a search form: a container of input fields, a row of order selects, a submit button and an
 * object table for the result. `SetDefault` creates missing parts, and by default gives the table
 * the simple fields of the template object as columns. `Write` refills each order select with the
 * table's columns and writes every part under its own prefix (-c, -oN, -submit, -t). `QuerySet`
 * hands the query to each part under the same prefixes. `Do` filters the template's type by the
 * non-empty input fields and puts the result into the table on its first page.
 */
#include "base/web/RuduzedoWebElements3.h"

#include <algorithm>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebObjS.h"

// A search form whose result is an object table.

namespace RuduzedoWebElements3 {

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
using Ruduzedo::Pre;
using RuduzedoTexts::Formatter;

// ---- Search ----

void ObjSearch::SetDefault() {
  if (con) con->SetDefault();
  if (order.empty()) order.push_back(RuduzedoWebElements::SelectNew());
  if (!submit) submit = RuduzedoWebElements::SubmitButtonNew();
  if (!table) {
    table = ObjTableNew();
    std::u16string names;
    // The column list is joined with commas, which `Columns` splits back with `Csv`.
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
    // Selects are numbered from 1 in their captions.
    if (s->label) s->label->string.Set(m.osOrder.Str() + u" " + RuduzedoStrings::IntToStr(i + 1));
    // The choice is saved before the list is rebuilt and restored by value, else by text, so it
    // survives the refill; names no longer listed select nothing.
    const std::u16string chosen = s->SelectionGetCsv(u';');
    s->ListClear();
    // Each entry shows the column heading and submits the field name.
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

// Only the container's fields are checked; order selects and table pass.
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
  // Without all four parts the table keeps its earlier rows.
  if (!om || !obj || !con || !table) return;
  O::FilterPtr filter = O::FiQualidentNew(obj->Qualident());
  if (auto fields = con->Fields()) {
    for (const auto& fe : *fields) {
      auto* in = dynamic_cast<RuduzedoWebElements::Input*>(fe.elem.get());
      // Inputs without a value or a name are skipped, as are submit buttons, whose caption is no
      // search text.
      if (!in || in->value.IsVoid() || fe.name.Empty()) continue;
      if (dynamic_cast<RuduzedoWebElements::SubmitButton*>(in)) continue;
      const std::u16string name = RuduzedoWebObjS::ObjName(fe.name);
      // Only fields the type has: the contains-filter requires its field.
      if (!std::dynamic_pointer_cast<O::Simple>(obj->Field(name))) continue;
      std::u16string text(in->value.Str());
      // Each search text is cut to 255 characters.
      if (text.size() > 255) text.resize(255);
      filter->Append(RuduzedoObjects2::FiContainsNew(name, text));
    }
  }
  table->arr = om->Search(filter, nullptr, 0, 0);
  // A new result always opens on its first page.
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
