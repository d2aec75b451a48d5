#pragma once
// The bridge between simple object fields and form elements: which element shows a
// field of a given type, which field type stores an element's value, how object field
// paths ("a.b[1,2]") and element names ("a-b-1-2") translate, and how one value is
// copied either way.
//
// Values are copied typed where the element and the field correspond (numbers convert
// between the integer, real, decimal and currency types); otherwise through the field's
// text form. Copying never traps on the value itself: a text that does not parse
// leaves the target cleared, and a text too long for a bounded string field is cut.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/objects/RuduzedoObjects.h"
#include "base/web/RuduzedoWebElements.h"

namespace RuduzedoWebObjS {

// Selection lists and texts exchanged with fields are cut to this many characters.
constexpr std::size_t csvMaxLen = 8191;

// A new element for the field's type, `SetDefault` done; nil for types that have no
// element (references, long integers, sets, decimals, stamps, blobs).
RuduzedoWebElements::ElementPtr ElemCreate(const RuduzedoObjects::SimplePtr& field);
// A new, cleared field object of the type that stores the element's value; nil for
// elements that hold no value (buttons other than check boxes, containers, ...).
RuduzedoObjects::SimplePtr ObjCreate(const RuduzedoWebElements::ElementPtr& elem);

// "a.b[1,2]" -> "a-b-1-2". Pre: brackets hold only digits and commas (20) and are
// closed (21); no closing bracket outside brackets (22).
std::u16string ElemName(std::u16string_view objName);
// "a-b-1-2" -> "a.b[1,2]": a hyphen followed by digits up to the next hyphen (or the
// end) starts or continues an index, any other hyphen becomes a point.
std::u16string ObjName(std::u16string_view elemName);

// Copies the field's value into the element. Pre: both present (20, 21).
void ObjToElem(const RuduzedoObjects::SimplePtr& field,
               const RuduzedoWebElements::ElementPtr& elem);
// Copies the element's value into the field; an element whose field the submitted form
// lacked (`absent`) leaves the field as it is. Pre: both present (20, 21).
void ElemToObj(const RuduzedoWebElements::ElementPtr& elem,
               const RuduzedoObjects::SimplePtr& field);

// The capacity (characters including the terminator) of a bounded string field; 0 for
// every other field.
std::size_t StringBound(const RuduzedoObjects::Simple& field);

}  // namespace RuduzedoWebObjS
