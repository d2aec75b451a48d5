#pragma once
// Forms for objects and objects for forms: a container with one element per simple
// field of a complex object, and a run-time object type with one field per form
// element of a container.

#include <memory>
#include <span>
#include <string_view>

#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebContainers.h"

namespace RuduzedoWebObjC {

// A new container holding, under `ElemName` of the field name, an element for every
// simple field that has one (`ElemCreate`); inputs, selections and text areas are
// captioned with the field name, first letter upper-cased.
// Pre: obj (20) with a field table (21) whose entries all have names and objects (22),
// at least one of them simple (23).
RuduzedoWebContainers::DynPtr ConCreate(const RuduzedoObjects::ComplexPtr& obj);

// Defines and registers a run-time object type `qualident` with one simple field per
// form element of `c` that stores a value (`ObjCreate`), named `ObjName` of the entry
// name; returns its prototype. The fields named in `optional` are optional
// (`RuduzedoObjects::FieldLayout::Optional`). Pre: c (20), qualident not empty (21),
// version >= 0 (22), at least one such element (23); registration traps as `Register`
// does.
std::shared_ptr<RuduzedoObjects2::Dyn> ObjConstruct(
    const RuduzedoWebContainers::ContainerPtr& c, std::u16string_view qualident, int version,
    std::span<const std::u16string_view> optional = {});

}  // namespace RuduzedoWebObjC
