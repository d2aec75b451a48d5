#pragma once
// Reflection over the platform's module registry: object views are registry items,
// references travel unchanged, build times are the program's.

#include "host/VexohostReflect.h"
#include "platform/Registry.h"

namespace VexokivHostReflect {

VexohostReflect::FactoryPtr New();

// The view of a registry item (for example the result of a designator lookup).
VexohostReflect::ObjectPtr ObjectOf(const Registry::Item& item);

}  // namespace VexokivHostReflect
