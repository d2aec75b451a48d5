/*
 * Holds the installed reflection factory and the default ClearFields. ClearFields walks a record's
 * fields and zeros each one by its type code through the Object setters.
 */
#include "host/VexohostReflect.h"

#include <utility>

namespace VexohostReflect {

FactoryPtr factory;

void Set(FactoryPtr f) { factory = std::move(f); }

namespace {

bool IsCharType(int t) { return t == typChar || t == typShortchar; }

// Nil, invalid and read-only views are skipped. A nested record goes back through the factory's
// virtual ClearFields, so an override there also governs inner records. Setter results are
// ignored, so a value that refuses its zero stays as it was.
void ClearValue(Factory& f, const ObjectPtr& o) {
  if (o == nullptr || !o->Valid() || o->ReadOnly()) return;
  switch (o->Type()) {
    case typBoolean:
      o->BoolSet(false);
      return;
    case typShortchar:
    case typChar:
      o->CharSet(0);
      return;
    case typByte:
    case typShortint:
    case typInteger:
    case typLongint:
      o->LongSet(0);
      return;
    case typShortreal:
    case typReal:
      o->RealSet(0.0);
      return;
    case typSet:
      o->SetSet(0);
      return;
    case typPointer:
      o->PtrSet(Ref{});
      return;
    case typRecord:
      f.ClearFields(o);
      return;
    case typArray:
      break;
    default:
      return;
  }
  // An array that reads as text is cleared as a whole to the empty string. Any other array is
  // cleared element by element, and character elements are left as they are.
  std::u16string text;
  if (o->Str(text)) {
    o->StrSet(u"");
    return;
  }
  for (int i = 0, n = o->ArrayLen(); i < n; ++i) {
    ObjectPtr e = o->ArrayElem(i);
    if (e != nullptr && !IsCharType(e->Type())) ClearValue(f, e);
  }
}

}  // namespace

void Factory::ClearFields(const ObjectPtr& obj) {
  if (obj == nullptr) return;
  for (const std::u16string& name : obj->Fields()) ClearValue(*this, obj->Field(name));
}

}  // namespace VexohostReflect
