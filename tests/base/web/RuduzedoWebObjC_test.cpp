/*
 * Tests the bridge between run-time objects and form containers. ConCreate builds a container with
 * one element per field of an object, ObjSet fills those elements from an object, Clear and
 * QuerySet read a submitted query into them, and ObjGet copies the elements into another object.
 * ObjConstruct works the other way and defines a type from a container's elements. A point in a
 * field path becomes a hyphen in the element name, a reference field gets no element, and broken
 * preconditions end in the trap codes checked at the end.
 */
#include "base/web/RuduzedoWebObjC.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "tests/support/TrapCode.h"
#include "tests/support/U8.h"

namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
namespace O2 = RuduzedoObjects2;

namespace {

// A run-time type with a bounded name, an amount, a count, a reference and a nested path.
std::shared_ptr<O2::Dyn> Person() {
  // The prototype is built on the first call only. Later calls just make new instances from it, so
  // DynConstruct runs once for "Test.Person".
  static std::shared_ptr<O2::Dyn> proto;
  if (proto) return std::static_pointer_cast<O2::Dyn>(proto->New());
  auto fields = std::make_shared<std::vector<O::FieldEntry>>();
  fields->emplace_back(u"name", std::make_shared<O2::String64>());
  fields->emplace_back(u"kosten", std::make_shared<O2::Currency>());
  fields->emplace_back(u"tage", std::make_shared<O::Integer>());
  fields->emplace_back(u"chef", std::make_shared<O::Reference>());
  // A field path with a point: the container names its element "raum-miete" and the query key is
  // "c-raum-miete".
  fields->emplace_back(u"raum.miete", std::make_shared<O2::Currency>());
  proto = O2::DynConstruct(fields, u"Test.Person", 1);
  return std::static_pointer_cast<O2::Dyn>(proto->New());
}

}  // namespace

TEST(RuduzedoWebObjC, ContainerForAnObjectRoundTrips) {
  auto p = Person();
  std::static_pointer_cast<O::Simple>(p->Field(u"name"))->StrSet(u"Müller & Sohn");
  std::static_pointer_cast<O::Simple>(p->Field(u"kosten"))->StrSet(u"1234.50");
  std::static_pointer_cast<O::Simple>(p->Field(u"raum.miete"))->StrSet(u"800.00");

  auto con = RuduzedoWebObjC::ConCreate(p);
  // No element for the reference; hyphenated names for paths.
  EXPECT_EQ(con->Field(u"chef"), nullptr);
  auto name = std::dynamic_pointer_cast<E::Input>(con->Field(u"name"));
  auto miete = std::dynamic_pointer_cast<E::Currency>(con->Field(u"raum-miete"));
  ASSERT_NE(name, nullptr);
  ASSERT_NE(miete, nullptr);
  // The label raises only the first letter of the field name, so the path keeps its point:
  // "raum.miete" is labelled "Raum.miete".
  EXPECT_EQ(U8(name->label->string.Str()), "Name");
  EXPECT_EQ(U8(miete->label->string.Str()), "Raum.miete");

  con->ObjSet(p);
  EXPECT_EQ(U8(name->value.Str()), "Müller & Sohn");
  // A currency element holds hundredths: "800.00" arrives as 80000.
  EXPECT_EQ(miete->val, 80000);

  // The user's answer comes back through the query and into a fresh object.
  auto q = RuduzedoWebHttp::ParseUrlEncoded(u"c-name=Neu&c-kosten=10&c-tage=3&c-raum-miete=5");
  // Clear empties the elements first. QuerySet then reads the keys prefixed "c-", so
  // "c-raum-miete=5" reaches the element "raum-miete".
  con->Clear();
  con->QuerySet(q, u"c", u"en");
  auto fresh = Person();
  con->ObjGet(fresh);
  EXPECT_EQ(U8(std::static_pointer_cast<O::Simple>(fresh->Field(u"name"))->StrGet()), "Neu");
  // A currency field reads back with two decimals: the sent "10" becomes "10.00".
  EXPECT_EQ(U8(std::static_pointer_cast<O::Simple>(fresh->Field(u"kosten"))->StrGet()), "10.00");
  EXPECT_EQ(U8(std::static_pointer_cast<O::Simple>(fresh->Field(u"tage"))->StrGet()), "3");
  EXPECT_EQ(U8(std::static_pointer_cast<O::Simple>(fresh->Field(u"raum.miete"))->StrGet()), "5.00");
}

// ObjGet copies only the elements whose names match a field of the object. "nothere" is passed
// over without a trap, and "name" still arrives.
TEST(RuduzedoWebObjC, ObjGetSkipsFieldsTheObjectLacks) {
  auto con = RuduzedoWebContainers::DynNew();
  auto in = E::InputNew();
  in->value.Set(u"x");
  con->Add(u"nothere", in);
  auto name = E::InputNew();
  name->value.Set(u"kept");
  con->Add(u"name", name);
  auto p = Person();
  con->ObjGet(p);
  EXPECT_EQ(U8(std::static_pointer_cast<O::Simple>(p->Field(u"name"))->StrGet()), "kept");
}

TEST(RuduzedoWebObjC, ConstructDefinesATypeFromAForm) {
  auto con = RuduzedoWebContainers::DynNew();
  con->Add(u"flag", E::BooleanNew());
  con->Add(u"a-b", E::CurrencyNew());
  con->Add(u"text", E::TextAreaNew());
  con->Add(u"go", E::SubmitButtonNew());  // holds no value
  auto proto = RuduzedoWebObjC::ObjConstruct(con, u"Test.FromForm", 2);
  ASSERT_NE(proto, nullptr);
  EXPECT_TRUE(O::Registered(u"Test.FromForm"));
  auto fields = proto->Fields();
  // Three fields, not four, because the submit button yields no field.
  ASSERT_EQ(fields->size(), 3u);
  // The element name "a-b" becomes the field path "a.b".
  EXPECT_EQ(U8((*fields)[1].name.Str()), "a.b");
  EXPECT_EQ(U8((*fields)[1].obj->Qualident()), "RuduzedoObjects2.Currency");
  EXPECT_EQ(proto->Version(), 2);
}

TEST(RuduzedoWebObjC, Preconditions) {
  // ConCreate traps with 20 on a null object. ObjConstruct traps with 23 on a container that has
  // no elements.
  EXPECT_EQ(TrapCode([] { RuduzedoWebObjC::ConCreate(nullptr); }), 20);
  auto empty = RuduzedoWebContainers::DynNew();
  EXPECT_EQ(TrapCode([&] { RuduzedoWebObjC::ObjConstruct(empty, u"Test.None", 0); }), 23);
}
