/*
 * Drives VexokivMeta's Set over a table that covers each kind of registered variable: booleans,
 * characters, integers of each width, reals, sets, fixed texts, strings, array elements, record
 * fields, calendar records and pointers. Each row resets all globals, assigns one value by name
 * and compares both the result code and the variable as Show renders it. A failing row must leave
 * the reset value untouched. A second test checks that bad targets raise traps with their codes
 * instead of returning a result.
 */
#include "binding/VexokivMeta.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "binding/VexokivExports.h"
#include "platform/Registry.h"

namespace MetaTest {

// Rec and Other are both registered as creatable records, so a pointer to Rec can be set to a new
// Rec by type name but not to an Other.
struct Rec {
  virtual ~Rec() = default;
  int32_t n = 0;
};
struct Other {
  int32_t m = 0;
};

// Globals registered under MetaTest names; Set reaches them only through the registry.
bool flag;
char16_t ch;
char sch;
int8_t byte;
int16_t shortint;
int32_t integer;
int64_t longint;
float shortreal;
double real;
uint32_t set;
Ruduzedo::Chars<8> text;
std::u16string str;
std::array<int32_t, 5> x;
Rec rec;
std::shared_ptr<Rec> p, q, hiddenPtr;
RuduzedoDates::Date date;
RuduzedoDates::Time timeOfDay;
RuduzedoDates::Stamp stamp;
// Never reset and never assigned successfully: they serve only the precondition traps.
int32_t readOnly, hidden;

// Each field gets a known value so that a failed Set can be recognised by its unchanged value. ch
// and sch start as '-' so that an empty string's '\0' shows. q is a Rec with n = 42, the target of
// assigning a pointer by variable name.
void Reset() {
  flag = false;
  ch = u'-';
  sch = '-';
  byte = shortint = 0;
  integer = 0;
  longint = 0;
  shortreal = 0;
  real = 0;
  set = 0;
  text = u"";
  str.clear();
  x = {};
  rec = Rec{};
  p = nullptr;
  q = std::make_shared<Rec>();
  q->n = 42;
  hiddenPtr = std::make_shared<Rec>();
  date = {};
  timeOfDay = {};
  stamp = {};
}

// Both tests call this; the static flag makes the second call return, so nothing is registered
// twice.
void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  VexokivExports::Init();  // the calendar records
  using Registry::Variable;
  using Registry::Visibility;
  Registry::Record<Rec>(u"MetaTest.Rec").Field(u"n", &Rec::n).Creatable();
  Registry::Record<Other>(u"MetaTest.Other").Field(u"m", &Other::m).Creatable();
  Variable(u"MetaTest.flag", &flag);
  Variable(u"MetaTest.ch", &ch);
  Variable(u"MetaTest.sch", &sch);
  Variable(u"MetaTest.byte", &byte);
  Variable(u"MetaTest.shortint", &shortint);
  Variable(u"MetaTest.integer", &integer);
  Variable(u"MetaTest.longint", &longint);
  Variable(u"MetaTest.shortreal", &shortreal);
  Variable(u"MetaTest.real", &real);
  Variable(u"MetaTest.set", &set);
  Variable(u"MetaTest.text", &text);
  Variable(u"MetaTest.str", &str);
  Variable(u"MetaTest.x", &x);
  Variable(u"MetaTest.rec", &rec);
  Variable(u"MetaTest.p", &p);
  Variable(u"MetaTest.q", &q);
  // Registered hidden, so naming it as a pointer's value fails like an unknown name.
  Variable(u"MetaTest.hiddenPtr", &hiddenPtr, Visibility::hidden);
  Variable(u"MetaTest.date", &date);
  Variable(u"MetaTest.time", &timeOfDay);
  Variable(u"MetaTest.stamp", &stamp);
  Variable(u"MetaTest.readOnly", &readOnly, Visibility::readOnly);
  Variable(u"MetaTest.hidden", &hidden, Visibility::hidden);
  // A command, not a variable: Set on it traps with 21, and it cannot be a pointer's value.
  Registry::Command(u"MetaTest.Cmd", [] {});
}

}  // namespace MetaTest

namespace {

using namespace VexokivMeta;
using MetaTest::Reset;

// Widens byte for byte, which suits only the ASCII that to_string gives.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The variable's value as text, so that one table covers every type.
std::u16string Show(std::u16string_view var) {
  using namespace MetaTest;
  if (var == u"MetaTest.flag") return flag ? u"TRUE" : u"FALSE";
  if (var == u"MetaTest.ch") return std::u16string(1, ch);
  // The cast keeps a byte above 127 from becoming a negative value and then a wrong code unit.
  if (var == u"MetaTest.sch") return std::u16string(1, static_cast<unsigned char>(sch));
  if (var == u"MetaTest.byte") return U(std::to_string(byte));
  if (var == u"MetaTest.shortint") return U(std::to_string(shortint));
  if (var == u"MetaTest.integer") return U(std::to_string(integer));
  if (var == u"MetaTest.longint") return U(std::to_string(longint));
  if (var == u"MetaTest.shortreal") return U(std::to_string(shortreal));
  if (var == u"MetaTest.real") return U(std::to_string(real));
  if (var == u"MetaTest.set") return RuduzedoSets::SetToStr(set);
  if (var == u"MetaTest.text") return text.Str();
  if (var == u"MetaTest.str") return str;
  // Both names show x[3], so the refused assignment to the whole array can be seen to leave it 0.
  if (var == u"MetaTest.x[3]" || var == u"MetaTest.x") return U(std::to_string(x[3]));
  if (var == u"MetaTest.rec.n" || var == u"MetaTest.rec") return U(std::to_string(rec.n));
  // Separates three outcomes: nil, the very object of q, or a fresh Rec with its n.
  if (var == u"MetaTest.p")
    return p == nullptr ? u"nil" : p == q ? u"q" : u"new " + U(std::to_string(p->n));
  // An invalid date shows as "cleared", which the reset {} value is, so failed dates are seen
  // unchanged.
  if (var == u"MetaTest.date") return date.Valid() ? date.StrGet(u"") : u"cleared";
  if (var == u"MetaTest.time") return timeOfDay.StrGet();
  if (var == u"MetaTest.stamp") return stamp.StrGet();
  return u"?";
}

TEST(VexokivMeta, PutValConvertsByTypeOrFailsWithItsCode) {
  MetaTest::Register();
  struct Row {
    std::u16string var, val;
    int res;
    std::u16string shown;  // after the assignment; failures leave the reset value
  };
  // For example, byte takes -128 but not 128; integer takes +2147483647 but not one more; "1,25"
  // reads as 1.25; "1E39" is beyond float; a set of 32 bits refuses {32}; the 8-unit text takes 7
  // characters but not 8; 2023-02-29 is no date.
  const Row rows[] = {
      {u"MetaTest.flag", u"TRUE", resOk, u"TRUE"},
      {u"MetaTest.flag", u"yes", resOk, u"TRUE"},
      {u"MetaTest.flag", u"maybe", failBoolean, u"FALSE"},
      {u"MetaTest.flag", u"", failBoolean, u"FALSE"},
      {u"MetaTest.ch", u"xyz", resOk, u"x"},
      {u"MetaTest.ch", u"", resOk, std::u16string(1, u'\0')},
      {u"MetaTest.sch", u"zz", resOk, u"z"},
      {u"MetaTest.byte", u"-128", resOk, u"-128"},
      {u"MetaTest.byte", u"128", failInteger, u"0"},
      {u"MetaTest.shortint", u"40000", failInteger, u"0"},
      {u"MetaTest.integer", u"+2147483647", resOk, u"2147483647"},
      {u"MetaTest.integer", u"2147483648", failInteger, u"0"},
      {u"MetaTest.integer", u"12a", failInteger, u"0"},
      {u"MetaTest.integer", u"", failInteger, u"0"},
      {u"MetaTest.longint", u"-9223372036854775808", resOk, u"-9223372036854775808"},
      {u"MetaTest.longint", u"9223372036854775808", failLongint, u"0"},
      {u"MetaTest.real", u"1,25", resOk, u"1.250000"},
      {u"MetaTest.real", u"-1E3", resOk, u"-1000.000000"},
      {u"MetaTest.real", u"1E400", failReal, u"0.000000"},
      {u"MetaTest.real", u"one", failReal, u"0.000000"},
      {u"MetaTest.shortreal", u"2.5", resOk, u"2.500000"},
      {u"MetaTest.shortreal", u"1E39", failReal, u"0.000000"},
      {u"MetaTest.set", u"{0, 2..5}", resOk, u"{0,2..5}"},
      {u"MetaTest.set", u"{32}", failSet, u"{}"},
      {u"MetaTest.text", u"1234567", resOk, u"1234567"},
      {u"MetaTest.text", u"12345678", failString, u""},
      {u"MetaTest.str", u"a # b", resOk, u"a # b"},
      {u"MetaTest.x[3]", u"7", resOk, u"7"},
      {u"MetaTest.x", u"7", failType, u"0"},
      {u"MetaTest.rec.n", u"5", resOk, u"5"},
      {u"MetaTest.rec", u"5", failRecord, u"0"},
      {u"MetaTest.date", u"2024-02-29", resOk, u"2024-02-29"},
      {u"MetaTest.date", u"2023-02-29", failRecord, u"cleared"},
      {u"MetaTest.date", u"29.02.2024", failRecord, u"cleared"},
      {u"MetaTest.time", u"14:05", resOk, u"14:05:00"},
      {u"MetaTest.time", u"25:00", failRecord, u"00:00:00"},
      {u"MetaTest.stamp", u"2008-03-07 14:05:09.042", resOk, u"2008-03-07 14:05:09.042"},
      {u"MetaTest.stamp", u"2008-03-07", failRecord, u""},
      {u"MetaTest.p", u"", resOk, u"nil"},
      {u"MetaTest.p", u"MetaTest.Rec", resOk, u"new 0"},
      {u"MetaTest.p", u"MetaTest.q", resOk, u"q"},
      {u"MetaTest.p", u"MetaTest.Other", failPointer, u"nil"},
      {u"MetaTest.p", u"MetaTest.integer", failPointer, u"nil"},
      {u"MetaTest.p", u"MetaTest.hiddenPtr", failPointer, u"nil"},
      {u"MetaTest.p", u"MetaTest.Nothing", failPointer, u"nil"},
      {u"MetaTest.p", u"MetaTest.Cmd", failPointer, u"nil"},
  };
  for (const Row& r : rows) {
    Reset();
    // For the empty value, p starts equal to q, so "nil" proves that Set cleared it instead of
    // leaving it alone.
    if (r.var == u"MetaTest.p" && r.val.empty()) MetaTest::p = MetaTest::q;
    EXPECT_EQ(Set(r.var, r.val), r.res) << RuduzedoStrings::ToUtf8(r.var + u" " + r.val);
    EXPECT_EQ(Show(r.var), r.shown) << RuduzedoStrings::ToUtf8(r.var + u" " + r.val);
  }
}

// Codes: 20 for an empty or unknown name, 21 for an item that is not a variable (a command or a
// record type), 22 for a read-only or hidden variable.
TEST(VexokivMeta, PreconditionsGuardTheItem) {
  MetaTest::Register();
  // The trap's code, or 0 when f returns normally.
  auto code = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Ruduzedo::Trap& t) {
      return t.Code();
    }
    return 0;
  };
  EXPECT_EQ(code([] { Set(u"", u"1"); }), 20);
  EXPECT_EQ(code([] { Set(u"MetaTest.nothing", u"1"); }), 20);
  EXPECT_EQ(code([] { Set(u"MetaTest.Cmd", u"1"); }), 21);
  EXPECT_EQ(code([] { Set(u"MetaTest.Rec", u"1"); }), 21);
  EXPECT_EQ(code([] { Set(u"MetaTest.readOnly", u"1"); }), 22);
  EXPECT_EQ(code([] { Set(u"MetaTest.hidden", u"1"); }), 22);
}

}  // namespace
