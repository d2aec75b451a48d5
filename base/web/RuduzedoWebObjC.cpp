/*
 * Builds a form container from a complex object's simple fields and, the other way, a run-time
 * object type from a container's form elements. Both functions walk a field table and hand each
 * single field or element to RuduzedoWebObjS. Names cross between the two sides through ElemName
 * and ObjName, so field "a.b[1]" becomes element "a-b-1" and back. ConCreate checks the whole
 * table before it builds anything, and ObjConstruct collects every entry before one call to
 * DynConstruct.
 */
#include "base/web/RuduzedoWebObjC.h"

#include <string>
#include <vector>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebObjS.h"

namespace RuduzedoWebObjC {

namespace E = RuduzedoWebElements;
using Ruduzedo::Pre;

namespace {

// Only inputs, selections and text areas carry a label. For any other element `label` stays nil
// and nothing is set. A field named "price" is captioned "Price".
void Caption(const E::ElementPtr& e, std::u16string_view name) {
  std::u16string caption(name);
  if (!caption.empty()) caption[0] = RuduzedoStrings::UpperChar(caption[0]);
  E::LabelPtr label;
  if (auto* in = dynamic_cast<E::Input*>(e.get())) label = in->label;
  if (auto* s = dynamic_cast<E::SelectBase*>(e.get())) label = s->label;
  if (auto* t = dynamic_cast<E::TextArea*>(e.get())) label = t->label;
  if (label) label->string.Set(E::Escaped(caption, E::crlfSpace));
}

}  // namespace

RuduzedoWebContainers::DynPtr ConCreate(const RuduzedoObjects::ComplexPtr& obj) {
  Pre(obj != nullptr, 20);
  RuduzedoObjects::Fields fields = obj->Fields();
  Pre(fields != nullptr, 21);
  bool simple = false;
  for (const auto& fe : *fields) {
    Pre(!fe.name.Empty() && fe.obj != nullptr, 22);
    // This first pass only checks. A table with no simple field traps at 23 before any element is
    // made.
    simple = simple || std::dynamic_pointer_cast<RuduzedoObjects::Simple>(fe.obj) != nullptr;
  }
  Pre(simple, 23);

  RuduzedoWebContainers::DynPtr con = RuduzedoWebContainers::DynNew();
  for (const auto& fe : *fields) {
    auto field = std::dynamic_pointer_cast<RuduzedoObjects::Simple>(fe.obj);
    if (!field) continue;
    E::ElementPtr elem = RuduzedoWebObjS::ElemCreate(field);
    // Simple fields whose type has no element, such as decimals, are left out without trapping.
    if (!elem) continue;
    con->Add(RuduzedoWebObjS::ElemName(fe.name), elem);
    Caption(elem, fe.name);
  }
  return con;
}

std::shared_ptr<RuduzedoObjects2::Dyn> ObjConstruct(const RuduzedoWebContainers::ContainerPtr& c,
                                                    std::u16string_view qualident, int version,
                                                    std::span<const std::u16string_view> optional) {
  Pre(c != nullptr, 20);
  Pre(!qualident.empty(), 21);
  Pre(version >= 0, 22);
  auto entries = std::make_shared<std::vector<RuduzedoObjects::FieldEntry>>();
  RuduzedoWebContainers::Fields fields = c->Fields();
  if (fields) {
    for (const auto& fe : *fields) {
      // Only named form elements are considered. Those that ObjCreate maps to nil, such as submit
      // buttons, add no entry.
      if (fe.name.Empty() || !dynamic_cast<E::ElemForm*>(fe.elem.get())) continue;
      RuduzedoObjects::SimplePtr field = RuduzedoWebObjS::ObjCreate(fe.elem);
      if (field) entries->emplace_back(RuduzedoWebObjS::ObjName(fe.name), field);
    }
  }
  // This check follows the loop, so a container with no field table, or with no element that
  // yields a field, traps at 23.
  Pre(!entries->empty(), 23);
  return RuduzedoObjects2::DynConstruct(entries, qualident, version, optional);
}

}  // namespace RuduzedoWebObjC
