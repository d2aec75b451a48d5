/*
 * Tests the registry that publishes record types, global variables and commands under dotted
 * module-qualified names. SetUpTestSuite registers everything once for the suite. Each test then
 * turns designator strings into Items with Lookup and reads or writes the C++ globals through
 * them, or creates objects by type name with New and inspects them through View, Field and Cast.
 * The globals are registered by address and keep their values from one test to the next.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace {

using Registry::Item;
using Registry::Kind;
using Registry::Visibility;

struct Inner {
  int32_t n = 0;
  bool flag = false;
  // Lookup classes this fixed-capacity text as tArray, yet StrSet and Str treat it as a string of
  // at most 7 characters.
  Ruduzedo::Chars<8> label;
};

struct Settings {
  int32_t level = 0;
  Inner inner;
  std::vector<Inner> items = std::vector<Inner>(2);
  // Registered hidden: Lookup still resolves it and reports vis hidden, but IntSet refuses it and
  // the value stays 0.
  int32_t secret = 0;
};

// Polymorphic base, registered without Creatable, so New on its name yields an empty Ref.
struct Shape {
  virtual ~Shape() = default;
  int32_t id = 0;
};
// Registered with Extends<Shape>, so its field list starts with the inherited id, and Cast<Shape>
// of a Circle Ref succeeds.
struct Circle : Shape {
  double r = 0;
  std::shared_ptr<Shape> next;
};
struct Unrelated {
  int32_t z = 0;
};

// The registered globals of a test module.
std::shared_ptr<Settings> settings = std::make_shared<Settings>();
// Five elements: indexes 0 to 4 resolve, while 5, -1, an empty index, an overflowing index and an
// unclosed bracket give Kind::none.
std::array<int32_t, 5> x{};
int32_t fixed = 5;
// IntSet range-checks against eight bits: 255 is taken and 256 refused.
uint8_t byte = 0;
char16_t ch = u'a';
std::u16string name;
std::bitset<32> bits;
uint32_t set = 0;  // the house SET
// Registered read-only, and the restriction reaches its fields: RegTest.inner.n reports readOnly
// and refuses IntSet.
Inner inner;
// Null at start, so RegTest.shape.id does not resolve. The pointer test puts null back at its end.
std::shared_ptr<Shape> shape;

class RegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Registry::Record<Inner>(u"RegTest.Inner")
        .Field(u"n", &Inner::n)
        .Field(u"flag", &Inner::flag)
        .Field(u"label", &Inner::label);
    Registry::Record<Settings>(u"RegTest.Settings")
        .Field(u"level", &Settings::level)
        .Field(u"inner", &Settings::inner)
        .Field(u"items", &Settings::items)
        .Field(u"secret", &Settings::secret, Visibility::hidden);
    Registry::Record<Shape>(u"RegTest.Shape").Field(u"id", &Shape::id);
    Registry::Record<Circle>(u"RegTest.Circle")
        .Extends<Shape>()
        .Field(u"r", &Circle::r)
        .Field(u"next", &Circle::next)
        .Creatable();
    Registry::Record<Unrelated>(u"RegTest.Unrelated").Field(u"z", &Unrelated::z).Creatable();
    // Registration by address means a put through an Item writes the global itself, which the
    // tests then read directly.
    Registry::Variable(u"RegTest.settings", &settings);
    Registry::Variable(u"RegTest.x", &x);
    Registry::Variable(u"RegTest.fixed", &fixed, Visibility::readOnly);
    Registry::Variable(u"RegTest.byte", &byte);
    Registry::Variable(u"RegTest.ch", &ch);
    Registry::Variable(u"RegTest.name", &name);
    Registry::Variable(u"RegTest.bits", &bits);
    Registry::Variable(u"RegTest.set", &set);
    Registry::Variable(u"RegTest.inner", &inner, Visibility::readOnly);
    Registry::Variable(u"RegTest.shape", &shape);
    // Lookup reports a command as Kind::procedure with class tUndef, and no path continues past it
    // (RegTest.Go.x is none).
    Registry::Command(u"RegTest.Go", [] {});
  }
};

// For rows of kind none only kind and Valid are compared; their cls and vis are never read.
struct LookupRow {
  std::u16string path;
  Kind kind;
  Registry::TypeClass cls;
  Visibility vis;
};

TEST_F(RegistryTest, DesignatorLookups) {
  const Kind none = Kind::none, var = Kind::variable;
  const Visibility ex = Visibility::exported, ro = Visibility::readOnly, hid = Visibility::hidden;
  const std::vector<LookupRow> rows = {
      {u"RegTest.settings", var, Registry::tPointer, ex},
      {u"RegTest.settings.level", var, Registry::tInteger, ex},  // through the pointer
      {u"RegTest.settings.inner.label", var, Registry::tArray, ex},
      {u"RegTest.settings.items[1].flag", var, Registry::tBoolean, ex},
      {u"RegTest.settings.secret", var, Registry::tInteger, hid},
      {u"RegTest.x[3]", var, Registry::tInteger, ex},
      {u"RegTest.x[4]", var, Registry::tInteger, ex},
      {u"RegTest.inner.n", var, Registry::tInteger, ro},  // read-only all the way down
      {u"RegTest.fixed", var, Registry::tInteger, ro},
      {u"RegTest.bits", var, Registry::tSet, ex},
      {u"RegTest.set", var, Registry::tSet, ex},
      {u"RegTest.Go", Kind::procedure, Registry::tUndef, ex},
      {u"RegTest.Circle", Kind::type, Registry::tRecord, ex},
      // Not valid: unknown names, bad indexes, nil pointers, malformed paths.
      {u"RegTest.x[5]", none, Registry::tUndef, hid},
      {u"RegTest.x[-1]", none, Registry::tUndef, hid},
      {u"RegTest.x[]", none, Registry::tUndef, hid},
      {u"RegTest.x[99999999999999]", none, Registry::tUndef, hid},
      {u"RegTest.x[1", none, Registry::tUndef, hid},
      {u"RegTest.settings.nope", none, Registry::tUndef, hid},
      {u"RegTest.settings..level", none, Registry::tUndef, hid},
      {u"RegTest.fixed.y", none, Registry::tUndef, hid},
      {u"RegTest.shape.id", none, Registry::tUndef, hid},  // nil pointer
      {u"RegTest.Go.x", none, Registry::tUndef, hid},
      {u"RegTest.missing", none, Registry::tUndef, hid},
      {u"Nowhere.x", none, Registry::tUndef, hid},
      {u"RegTest", none, Registry::tUndef, hid},
      {u".x", none, Registry::tUndef, hid},
  };
  for (const auto& r : rows) {
    Item it = Registry::Lookup(r.path);
    std::string label(r.path.begin(), r.path.end());
    EXPECT_EQ(it.kind, r.kind) << label;
    EXPECT_EQ(it.Valid(), r.kind != none) << label;
    if (!it.Valid()) continue;
    EXPECT_EQ(it.Class(), r.cls) << label;
    EXPECT_EQ(it.vis, r.vis) << label;
  }
  // For a pointer variable, TypeName gives the target record's registered name. For an int32_t
  // element it gives the built-in name INTEGER.
  EXPECT_EQ(Registry::Lookup(u"RegTest.settings").TypeName(), u"RegTest.Settings");
  EXPECT_EQ(Registry::Lookup(u"RegTest.x[0]").TypeName(), u"INTEGER");
}

// Each put goes through a fresh Lookup and is checked on the global. x[2] staying 0 shows that an
// index writes one element only.
TEST_F(RegistryTest, TypedPutsReachTheVariables) {
  EXPECT_TRUE(Registry::Lookup(u"RegTest.settings.level").IntSet(3));
  EXPECT_EQ(settings->level, 3);
  EXPECT_TRUE(Registry::Lookup(u"RegTest.x[3]").IntSet(-7));
  EXPECT_EQ(x[3], -7);
  EXPECT_EQ(x[2], 0);
  EXPECT_TRUE(Registry::Lookup(u"RegTest.settings.items[1].flag").BoolSet(true));
  EXPECT_TRUE(settings->items[1].flag);
  EXPECT_TRUE(Registry::Lookup(u"RegTest.settings.inner.label").StrSet(u"seven.."));
  EXPECT_EQ(settings->inner.label.Str(), u"seven..");
  EXPECT_TRUE(Registry::Lookup(u"RegTest.name").StrSet(u"any length at all"));
  EXPECT_EQ(name, u"any length at all");
  EXPECT_TRUE(Registry::Lookup(u"RegTest.ch").CharSet(u'ß'));
  EXPECT_EQ(ch, u'ß');
  // 0x80000005 sets bits 0, 2 and 31, and Set reads the same mask back, so the top bit survives
  // both directions.
  EXPECT_TRUE(Registry::Lookup(u"RegTest.bits").SetSet(0x80000005u));
  EXPECT_EQ(bits, std::bitset<32>(0x80000005u));
  EXPECT_EQ(Registry::Lookup(u"RegTest.bits").Set(), 0x80000005u);
  EXPECT_TRUE(Registry::Lookup(u"RegTest.set").SetSet(6));
  EXPECT_EQ(set, 6u);
  EXPECT_EQ(Registry::Lookup(u"RegTest.x[3]").Int(), -7);
}

TEST_F(RegistryTest, RefusedPutsLeaveTheValue) {
  EXPECT_FALSE(Registry::Lookup(u"RegTest.fixed").IntSet(9));  // read-only
  EXPECT_EQ(fixed, 5);
  EXPECT_FALSE(Registry::Lookup(u"RegTest.inner.n").IntSet(9));  // field of a read-only var
  EXPECT_EQ(inner.n, 0);
  EXPECT_FALSE(Registry::Lookup(u"RegTest.settings.secret").IntSet(9));  // hidden
  EXPECT_EQ(settings->secret, 0);
  EXPECT_FALSE(Registry::Lookup(u"RegTest.byte").IntSet(256));  // does not fit a BYTE
  EXPECT_TRUE(Registry::Lookup(u"RegTest.byte").IntSet(255));
  EXPECT_EQ(byte, 255);
  Item label = Registry::Lookup(u"RegTest.settings.inner.label");
  EXPECT_FALSE(label.StrSet(u"eight ch"));  // capacity 8 holds 7 characters
  // A getter or setter of the wrong type class is a programming error.
  EXPECT_THROW(Registry::Lookup(u"RegTest.x[0]").BoolSet(true), Ruduzedo::Trap);
  EXPECT_THROW((void)Registry::Lookup(u"RegTest.bits").Int(), Ruduzedo::Trap);
}

// View wraps an object as a Kind::field Item, and Field steps to one member by name. Cast gives a
// typed pointer, or null when the dynamic type is not the target and does not derive from it.
TEST_F(RegistryTest, ObjectsViewsPointersAndCreationByName) {
  Registry::Ref c = Registry::New(u"RegTest.Circle");
  ASSERT_TRUE(c);
  Item v = Registry::View(c);
  EXPECT_EQ(v.kind, Kind::field);
  EXPECT_EQ(v.TypeName(), u"RegTest.Circle");
  EXPECT_EQ(v.Fields(), (std::vector<std::u16string>{u"id", u"r", u"next"}));
  EXPECT_TRUE(v.Field(u"id").IntSet(42));  // a base field, reached through the upcast
  auto asShape = Registry::Cast<Shape>(c);
  ASSERT_NE(asShape, nullptr);
  EXPECT_EQ(asShape->id, 42);
  EXPECT_EQ(v.Field(u"next").TypeName(), u"RegTest.Shape");  // the declared target

  // A pointer takes an instance of its target type or an extension, nothing else.
  Registry::Ref other = Registry::New(u"RegTest.Circle^");
  EXPECT_TRUE(v.Field(u"next").PtrSet(other));
  EXPECT_EQ(Registry::Cast<Circle>(c)->next, Registry::Cast<Shape>(other));
  // Refused because Unrelated does not extend Shape; for the same reason Cast<Unrelated> of the
  // Circle is null.
  EXPECT_FALSE(v.Field(u"next").PtrSet(Registry::New(u"RegTest.Unrelated")));
  EXPECT_EQ(Registry::Cast<Unrelated>(c), nullptr);

  // Through a global pointer variable the dynamic type's fields are reachable.
  EXPECT_TRUE(Registry::Lookup(u"RegTest.shape").PtrSet(c));
  EXPECT_EQ(Registry::Lookup(u"RegTest.shape.id").Int(), 42);
  EXPECT_TRUE(Registry::Lookup(u"RegTest.shape.r").RealSet(1.5));
  EXPECT_EQ(Registry::Cast<Circle>(c)->r, 1.5);
  // An empty Ref clears the pointer, restoring the null the global started with.
  EXPECT_TRUE(Registry::Lookup(u"RegTest.shape").PtrSet(Registry::Ref{}));
  EXPECT_EQ(shape, nullptr);

  EXPECT_FALSE(Registry::New(u"RegTest.Shape"));  // not creatable
  EXPECT_FALSE(Registry::New(u"RegTest.Nothing"));
}

// Registering a taken name traps, as does a name with no module part before a dot. CompileTime
// succeeds only for a module with registrations and fills in a calendar date.
TEST_F(RegistryTest, DuplicateRegistrationTrapsAndBuildTimeIsKnownPerModule) {
  EXPECT_THROW(Registry::Variable(u"RegTest.fixed", &fixed), Ruduzedo::Trap);
  EXPECT_THROW(Registry::Command(u"NoDot", [] {}), Ruduzedo::Trap);
  Registry::BuildTime t;
  EXPECT_FALSE(Registry::CompileTime(u"NoSuchModule", t));
  ASSERT_TRUE(Registry::CompileTime(u"RegTest", t));
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
}

}  // namespace
