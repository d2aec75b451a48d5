/*
 * Tests the mapping between object fields and form elements, for both names and values. ElemName
 * turns an object path into an element name, writing points and index brackets as hyphens, and
 * ObjName turns it back. ElemCreate picks an element for a field type, and ObjCreate picks a field
 * type for an element. ObjToElem and ElemToObj copy values between them. They round between
 * numeric types and go through the text form where types do not correspond. They also respect the
 * absent flag that an element gets when a query did not send it.
 */
#include "base/web/RuduzedoWebObjS.h"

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

using namespace RuduzedoWebObjS;
namespace E = RuduzedoWebElements;
namespace O = RuduzedoObjects;
namespace O2 = RuduzedoObjects2;

namespace {

// Makes a field of type T and sets it from its text form with StrSet.
template <class T>
std::shared_ptr<T> Field(std::u16string_view text) {
  auto f = std::make_shared<T>();
  f->StrSet(text);
  return f;
}

}  // namespace

// ---- Names ----

TEST(RuduzedoWebObjSNames, BothDirections) {
  struct Row {
    const char16_t* obj;
    const char16_t* elem;
  };
  // Each row is checked in both directions, so these shapes must map back unchanged: "a[1,2]"
  // gives "a-1-2", and "a-1-2" gives "a[1,2]".
  const Row rows[] = {
      {u"a[1,2]", u"a-1-2"},       {u"a.b", u"a-b"},           {u"a.b[1,2]", u"a-b-1-2"},
      {u"x[3]", u"x-3"},           {u"name", u"name"},         {u"raum.miete", u"raum-miete"},
      {u"s[3].wert", u"s-3-wert"}, {u"a[1].b[2]", u"a-1-b-2"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(U8(ElemName(r.obj)), U8(r.elem)) << U8(r.obj);
    EXPECT_EQ(U8(ObjName(r.elem)), U8(r.obj)) << U8(r.elem);
  }
  // A hyphen before something that is not all digits is a point.
  EXPECT_EQ(U8(ObjName(u"a-1x")), "a.1x");
}

TEST(RuduzedoWebObjSNames, BadObjectPathsTrap) {
  // A non-digit index traps with 20, an unclosed bracket with 21, and a closing bracket with no
  // opening one with 22.
  EXPECT_EQ(TrapCode([] { ElemName(u"a[x]"); }), 20);
  EXPECT_EQ(TrapCode([] { ElemName(u"a[1"); }), 21);
  EXPECT_EQ(TrapCode([] { ElemName(u"a]"); }), 22);
}

// ---- Element and field types ----

TEST(RuduzedoWebObjSTypes, ElementForEachFieldType) {
  EXPECT_NE(std::dynamic_pointer_cast<E::Boolean>(ElemCreate(std::make_shared<O::Boolean>())),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<E::Integer>(ElemCreate(std::make_shared<O::Integer>())),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<E::Real>(ElemCreate(std::make_shared<O::Real>())), nullptr);
  // An unbounded String gets a multi-line text area. A bounded String64 gets a single-line input
  // instead.
  EXPECT_NE(std::dynamic_pointer_cast<E::TextArea>(ElemCreate(std::make_shared<O::String>())),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<E::Date>(ElemCreate(std::make_shared<O::Date>())), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<E::Time>(ElemCreate(std::make_shared<O::Time>())), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<E::Currency>(ElemCreate(std::make_shared<O2::Currency>())),
            nullptr);
  auto in = std::dynamic_pointer_cast<E::Input>(ElemCreate(std::make_shared<O2::String64>()));
  ASSERT_NE(in, nullptr);
  // The limit is one less than the bound: String64 allows 63 characters, and String16 further down
  // allows 15.
  EXPECT_EQ(in->maxlength, 63);
  EXPECT_EQ(in->size, E::inputSizeDefault);  // SetDefault done
  // For each of these field types ElemCreate returns nullptr, so no element is made.
  for (O::SimplePtr none : std::initializer_list<O::SimplePtr>{
           std::make_shared<O::Reference>(), std::make_shared<O::RefMulti>(),
           std::make_shared<O::Longint>(), std::make_shared<O::SetObj>(),
           std::make_shared<O::Decimal>(), std::make_shared<O::Stamp>(),
           std::make_shared<O::Blob>()}) {
    EXPECT_EQ(ElemCreate(none), nullptr) << U8(none->Qualident());
  }
}

TEST(RuduzedoWebObjSTypes, FieldForEachElement) {
  // q gives the qualified name of the field type that ObjCreate picks for an element.
  auto q = [](const E::ElementPtr& e) { return U8(ObjCreate(e)->Qualident()); };
  EXPECT_EQ(q(E::BooleanNew()), "RuduzedoObjects.Boolean");
  EXPECT_EQ(q(E::CurrencyNew()), "RuduzedoObjects2.Currency");
  EXPECT_EQ(q(E::FileNew()), "RuduzedoObjects.Blob");
  EXPECT_EQ(q(E::SelectNew()), "RuduzedoObjects.String");
  EXPECT_EQ(q(E::TextAreaNew()), "RuduzedoObjects.String");
  auto box = E::InputNew();
  // An input whose type is "checkbox" maps to Boolean, while a plain input maps to String.
  box->type = u"checkbox";
  EXPECT_EQ(q(box), "RuduzedoObjects.Boolean");
  EXPECT_EQ(q(E::InputNew()), "RuduzedoObjects.String");
}

// ---- Copying ----

TEST(RuduzedoWebObjSCopy, NumbersConvertBetweenTypes) {
  // A currency field shown in an integer element is rounded to whole units.
  auto i = E::IntegerNew();
  // The currency value 12.50 is rounded to 13 whole units.
  ObjToElem(Field<O2::Currency>(u"12.50"), i);
  EXPECT_FALSE(i->null);
  EXPECT_EQ(i->val, 13);
  // An integer element into a currency field: hundredths.
  auto cur = std::make_shared<O2::Currency>();
  ElemToObj(i, cur);
  // 13 whole units become 1300 hundredths.
  EXPECT_EQ(cur->val, 1300);
  // A real element into an integer field is rounded; a currency element from a real.
  auto r = E::RealNew();
  r->val = 2.6;
  r->null = false;
  auto in = std::make_shared<O::Integer>();
  ElemToObj(r, in);
  // 2.6 is rounded to 3.
  EXPECT_EQ(in->val, 3);
  auto c = E::CurrencyNew();
  ObjToElem(Field<O::Real>(u"1.006"), c);
  // The real 1.006 becomes 101 hundredths, that is 1.01.
  EXPECT_EQ(c->val, 101);
  // An empty element clears the field.
  auto empty = E::IntegerNew();
  // A fresh element is null, so the field becomes null too.
  ElemToObj(empty, in);
  EXPECT_TRUE(in->null);
  // Out of range for the element: no value rather than a wrong one.
  ObjToElem(Field<O::Longint>(u"99999999999"), i);
  // 99999999999 does not fit the integer element, so the element is set to null rather than to a
  // truncated number.
  EXPECT_TRUE(i->null);
}

TEST(RuduzedoWebObjSCopy, TextFormWhereTypesDoNotCorrespond) {
  auto i = E::IntegerNew();
  // A String field is parsed into the integer element through its text. "x" does not parse and
  // leaves the element null.
  ObjToElem(Field<O::String>(u"42"), i);
  EXPECT_EQ(i->val, 42);
  ObjToElem(Field<O::String>(u"x"), i);
  EXPECT_TRUE(i->null);
  auto s = std::make_shared<O::String>();
  auto b = E::BooleanNew();
  b->val = true;
  ElemToObj(b, s);
  // A Boolean true is written into a text field as "1".
  EXPECT_EQ(U8(s->val), "1");
  auto d = E::DateNew();
  // The date text "2024-03-05" is parsed into year, month and day.
  ObjToElem(Field<O::String>(u"2024-03-05"), d);
  EXPECT_EQ(d->val.year, 2024);
  EXPECT_EQ(d->val.day, 5);
}

// A field the submitted form lacks leaves the object's field as stored; one sent empty
// empties it. A real is held as its text form reads back.
TEST(RuduzedoWebObjSCopy, OnlyFieldsTheFormSentAreCopied) {
  using RuduzedoWebHttp::ParseUrlEncoded;
  auto in = E::InputNew();
  auto text = Field<O::String>(u"stored");
  in->Clear();
  // The query carries only "c-other", so the element "c-f" is marked absent, and ElemToObj leaves
  // "stored" in place.
  in->QuerySet(ParseUrlEncoded(u"c-other=1"), u"c-f", u"de");
  EXPECT_TRUE(in->absent);
  ElemToObj(in, text);
  EXPECT_EQ(U8(text->val), "stored");
  // "c-f=" sends the field empty. The element is no longer absent, and the field is emptied.
  in->QuerySet(ParseUrlEncoded(u"c-f="), u"c-f", u"de");
  EXPECT_FALSE(in->absent);
  ElemToObj(in, text);
  EXPECT_EQ(U8(text->val), "");

  auto r = E::RealNew();
  auto real = Field<O::Real>(u"35.08");
  r->Clear();
  r->QuerySet(ParseUrlEncoded(u"c-other=1"), u"c-f", u"de");
  ElemToObj(r, real);
  // An absent element leaves the real at 35.08.
  EXPECT_DOUBLE_EQ(real->val, 35.08);
  // With language "de" the comma is the decimal separator, and 35.0849 arrives rounded to 35.085.
  r->QuerySet(ParseUrlEncoded(u"c-f=35,0849"), u"c-f", u"de");
  ElemToObj(r, real);
  EXPECT_DOUBLE_EQ(real->val, 35.085);
  // Copying a value into the element makes it one to copy back.
  ObjToElem(Field<O::Real>(u"1.5"), r);
  // ObjToElem clears the absent flag, so a later ElemToObj copies the value.
  EXPECT_FALSE(r->absent);
  auto sel = E::SelectNew();
  sel->Add(u"A", u"a");
  auto code = Field<O::String>(u"a");
  sel->QuerySet(ParseUrlEncoded(u"c-other=1"), u"c-f", u"de");
  // The selection was never sent, so the code field keeps "a".
  ElemToObj(sel, code);
  EXPECT_EQ(U8(code->val), "a");
}

TEST(RuduzedoWebObjSCopy, StampGivesAndTakesTheDatePart) {
  auto st = Field<O::Stamp>(u"");
  // The initializer fills year, month, day and hour in that order, followed by the remaining
  // fields.
  st->val = {2023, 7, 1, 10, 30, 0, 0};
  auto d = E::DateNew();
  ObjToElem(st, d);
  EXPECT_EQ(d->val.month, 7);
  d->val.Set(2024, 2, 29);
  ElemToObj(d, st);
  EXPECT_EQ(st->val.year, 2024);
  EXPECT_EQ(st->val.day, 29);
  // Only the date part is replaced, and the hour 10 survives.
  EXPECT_EQ(st->val.hour, 10);
}

TEST(RuduzedoWebObjSCopy, TextsAndBoundedStrings) {
  auto in = E::InputNew();
  auto f = std::make_shared<O2::String16>();
  in->value.Set(u"a text longer than fifteen characters");
  ElemToObj(in, f);
  // A String16 keeps the first 15 characters and drops the rest.
  EXPECT_EQ(U8(f->val.Str()), "a text longer t");
  ObjToElem(f, in);
  // ObjToElem sets maxlength from the field's bound.
  EXPECT_EQ(in->maxlength, 15);
  EXPECT_EQ(U8(in->value.Str()), "a text longer t");
  auto ta = E::TextAreaNew();
  // The ampersand and umlaut are stored as typed. Escaping belongs to writing the page, not to the
  // copy.
  ObjToElem(Field<O::String>(u"Müller & Sohn"), ta);
  EXPECT_EQ(U8(ta->string.Str()), "Müller & Sohn");
}

TEST(RuduzedoWebObjSCopy, SelectionsAsDelimitedLists) {
  auto sel = E::SelectNew();
  sel->multiple = true;
  sel->Add(u"One", u"1");
  sel->Add(u"Two", u"2");
  sel->Add(u"Three", u"3");
  // The RefMulti text "1,3" selects entries by value: entries 0 and 2.
  auto refs = Field<O::RefMulti>(u"1,3");
  ObjToElem(refs, sel);
  EXPECT_TRUE(sel->In(0));
  EXPECT_FALSE(sel->In(1));
  EXPECT_TRUE(sel->In(2));
  auto text = std::make_shared<O::String>();
  ElemToObj(sel, text);
  // Written into a String field, the selected values are joined with semicolons.
  EXPECT_EQ(U8(text->val), "1;3");
  // Loading another object replaces the selection.
  ObjToElem(Field<O::String>(u"2"), sel);
  // The previous selection is dropped before "2" is applied, so only "2" remains.
  EXPECT_EQ(U8(sel->SelectionGetCsv(u',')), "2");
}

TEST(RuduzedoWebObjSCopy, FileIntoBlobOrDescription) {
  auto file = E::FileNew();
  file->filename = u"a.txt";
  file->contentType.type = u"text";
  file->contentType.subtype = u"plain";
  // An in-memory file gets the three bytes "abc" through its writer.
  file->file = RuduzedoFiles::MemFileNew();
  auto wr = file->file->WrNew();
  for (char ch : std::string("abc")) wr->Write(static_cast<RuduzedoFiles::Byte>(ch));
  auto blob = std::make_shared<O::Blob>();
  // A Blob field receives the file's bytes.
  ElemToObj(file, blob);
  EXPECT_EQ(blob->len, 3);
  EXPECT_EQ(blob->val[2], 'c');
  auto s = std::make_shared<O::String>();
  ElemToObj(file, s);
  // A String field receives a description made of the file name and the content type instead of
  // the content.
  EXPECT_EQ(U8(s->val), "File-Name: a.txt Content-Type: text/plain");
}
