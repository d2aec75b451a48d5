/*
 * Tests the reflection service over records registered with Registry: a base Node, a derived Item
 * with a field of each kind, and the global variable current. The suite registers these once. Each
 * test installs the factory as the global service, because Cast goes through it. Tests cover typed
 * field access and type codes, ClearFields, designator lookup through Registry::Lookup, assignment
 * to pointer fields, and compile dates.
 */
#include "binding/VexokivHostReflect.h"

#include <gtest/gtest.h>

namespace {

using VexohostReflect::ObjectPtr;

// The virtual destructor makes Node polymorphic, so dynamic_pointer_cast can find an Item behind a
// Node pointer.
struct Node {
  virtual ~Node() = default;
  int32_t count = 0;
};
// Every default is non-zero, so ClearFields' reset is visible, and fixed is registered read-only.
struct Item : Node {
  bool on = true;
  int64_t big = 9;
  double amount = 2.5;
  uint32_t flags = 5;
  char16_t mark = u'x';
  // StrSet refuses a 16-character string for this field.
  Ruduzedo::Chars<16> label{u"label"};
  std::array<int32_t, 3> values{1, 2, 3};
  std::shared_ptr<Node> link = std::make_shared<Node>();
  int32_t fixed = 7;
};

std::shared_ptr<Item> current;

class ReflectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Extends puts Node's count first in Item's field list, ahead of Item's own fields in
    // registration order.
    Registry::Record<Node>(u"ReflTest.Node").Field(u"count", &Node::count).Creatable();
    Registry::Record<Item>(u"ReflTest.Item")
        .Extends<Node>()
        .Field(u"on", &Item::on)
        .Field(u"big", &Item::big)
        .Field(u"amount", &Item::amount)
        .Field(u"flags", &Item::flags)
        .Field(u"mark", &Item::mark)
        .Field(u"label", &Item::label)
        .Field(u"values", &Item::values)
        .Field(u"link", &Item::link)
        .Field(u"fixed", &Item::fixed, Registry::Visibility::readOnly)
        .Creatable();
    Registry::Variable(u"ReflTest.current", &current);
  }
  void SetUp() override { VexohostReflect::Set(f); }  // `Cast` goes through the global
  void TearDown() override { VexohostReflect::Set(nullptr); }
  VexohostReflect::FactoryPtr f = VexokivHostReflect::New();
};

TEST_F(ReflectTest, ViewsOfCreatedRecordsAndTypedAccess) {
  VexohostReflect::Ref r = f->New(u"ReflTest.Item");
  ASSERT_TRUE(r);
  ObjectPtr o = f->ObjectGet(r);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Type(), VexohostReflect::typRecord);
  std::u16string name;
  o->TypeName(name);
  EXPECT_EQ(name, u"ReflTest.Item");
  EXPECT_EQ(o->Fields(),
            (std::vector<std::u16string>{u"count", u"on", u"big", u"amount", u"flags", u"mark",
                                         u"label", u"values", u"link", u"fixed"}));
  struct Row {
    const char16_t* field;
    int type;
  };
  for (Row row : {Row{u"count", VexohostReflect::typInteger},
                  {u"on", VexohostReflect::typBoolean},
                  {u"big", VexohostReflect::typLongint},
                  {u"amount", VexohostReflect::typReal},
                  {u"flags", VexohostReflect::typSet},
                  {u"mark", VexohostReflect::typChar},
                  {u"label", VexohostReflect::typArray},
                  {u"link", VexohostReflect::typPointer}})
    EXPECT_EQ(o->Field(row.field)->Type(), row.type) << static_cast<int>(row.type);

  EXPECT_TRUE(o->Field(u"count")->IntSet(12));
  EXPECT_EQ(o->Field(u"big")->Long(), 9);
  std::u16string s;
  EXPECT_TRUE(o->Field(u"label")->Str(s));
  EXPECT_EQ(s, u"label");
  EXPECT_FALSE(o->Field(u"count")->Str(s));  // not a character array
  // A 16-character string is refused for the Chars<16> label.
  EXPECT_FALSE(o->Field(u"label")->StrSet(u"sixteen chars!!!"));
  EXPECT_EQ(o->Field(u"values")->ArrayLen(), 3);
  EXPECT_EQ(o->Field(u"values")->ArrayElem(2)->Int(), 3);
  EXPECT_EQ(o->Field(u"values")->ArrayElem(3), nullptr);
  EXPECT_EQ(o->Field(u"values")->ArrayElem(-1), nullptr);
  EXPECT_EQ(o->Field(u"nothing"), nullptr);
  // A LONGINT field traps on Int; it must be read with Long.
  EXPECT_THROW(o->Field(u"big")->Int(), Ruduzedo::Trap);  // LONGINT needs Long

  VexohostReflect::Set(nullptr);
  EXPECT_EQ(VexohostReflect::Cast<Item>(r), nullptr);  // no service, no cast
  VexohostReflect::Set(f);
  auto typed = VexohostReflect::Cast<Item>(r);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->count, 12);
  EXPECT_NE(VexohostReflect::Cast<Node>(r), nullptr);
  // An unknown type name gives an empty Ref, while an empty name throws a Trap.
  EXPECT_FALSE(f->New(u"ReflTest.Missing"));
  EXPECT_THROW(f->New(u""), Ruduzedo::Trap);
}

TEST_F(ReflectTest, ClearFieldsResetsWritableFieldsOnly) {
  auto item = std::make_shared<Item>();
  item->count = 4;
  ObjectPtr o = f->ObjectGet(VexohostReflect::RefOf(item));
  // Every writable field goes to zero, false, empty or null; the read-only fixed keeps 7.
  f->ClearFields(o);
  EXPECT_EQ(item->count, 0);
  EXPECT_FALSE(item->on);
  EXPECT_EQ(item->big, 0);
  EXPECT_EQ(item->amount, 0.0);
  EXPECT_EQ(item->flags, 0u);
  EXPECT_EQ(item->mark, 0);
  EXPECT_EQ(item->label.Str(), u"");
  EXPECT_EQ(item->values, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(item->link, nullptr);
  EXPECT_EQ(item->fixed, 7);  // read-only
}

TEST_F(ReflectTest, DesignatorItemsAndCompileDate) {
  current = std::make_shared<Item>();
  // Designators are resolved through the registered variable, down to an array element.
  ObjectPtr v = VexokivHostReflect::ObjectOf(Registry::Lookup(u"ReflTest.current.values[1]"));
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->IntSet(-5));
  EXPECT_EQ(current->values[1], -5);
  ObjectPtr fixed = VexokivHostReflect::ObjectOf(Registry::Lookup(u"ReflTest.current.fixed"));
  EXPECT_TRUE(fixed->ReadOnly());
  EXPECT_FALSE(fixed->IntSet(1));
  EXPECT_EQ(current->fixed, 7);
  EXPECT_EQ(VexokivHostReflect::ObjectOf(Registry::Lookup(u"ReflTest.current.none")), nullptr);

  // A pointer field takes another record by reference, or a new one by type name.
  ObjectPtr link = VexokivHostReflect::ObjectOf(Registry::Lookup(u"ReflTest.current.link"));
  // PtrSet stores a newly created Item, and later lookups follow the field's dynamic type to reach
  // big.
  EXPECT_TRUE(link->PtrSet(f->New(u"ReflTest.Item")));
  EXPECT_NE(std::dynamic_pointer_cast<Item>(current->link), nullptr);
  EXPECT_EQ(Registry::Lookup(u"ReflTest.current.link.big").Int(), 9);  // dynamic type's field

  RuduzedoDates::Stamp st;
  f->CompileDate(u"ReflTest", st);
  EXPECT_TRUE(st.Valid());
  // An unknown module leaves the stamp invalid.
  f->CompileDate(u"NoSuchModule", st);
  EXPECT_FALSE(st.Valid());
}

}  // namespace
