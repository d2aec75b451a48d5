#pragma once
// What a calculator field is stored as, by the kind of its description row.

#include <string_view>

#include "app/AppTypes.h"

// The stored field type of a row: what files hold for its kind (and capacity).
inline std::u16string_view StoredQualident(const AppTypes::FieldDef& d) {
  using AppTypes::Kind;
  switch (d.kind) {
    case Kind::integer:
      return u"RuduzedoObjects.Integer";
    case Kind::real:
      return u"RuduzedoObjects.Real";
    case Kind::amount:
      return u"RuduzedoObjects2.Currency";
    case Kind::text:
    case Kind::choice:
      return d.chars == 64    ? u"RuduzedoObjects2.String64"
             : d.chars == 128 ? u"RuduzedoObjects2.String128"
                              : u"RuduzedoObjects.String";
    case Kind::check:
      return u"RuduzedoObjects.Boolean";
    case Kind::date:
      return u"RuduzedoObjects.Date";
    case Kind::reference:
      return u"RuduzedoObjects.Reference";
    case Kind::references:
      return u"RuduzedoObjects.RefMulti";
  }
  return u"";
}
