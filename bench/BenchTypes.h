#pragma once
// Record types shaped like the calculator's stored objects, so that the object-file and
// manager benchmarks read and write lines of realistic width without depending on the
// application layer:
// - `Person`: five fields, like a member of staff;
// - `Costs`: a name and forty amounts, like a cost form;
// - `Wide<N>`: N amounts, to show how the cost of a line grows with its field count.
// bench/gen_objects.py writes files of `Person` and `Costs` lines; keep the two in step.

#include <array>
#include <memory>

#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "std/RudorovObjects.h"

namespace BenchTypes {

constexpr int costItems = 40;

class Person : public RudorovObjects::ComplexOf<Person> {
 public:
  RuduzedoObjects2::String64 typ;
  RuduzedoObjects2::String128 name;
  RuduzedoObjects2::Currency kosten;
  RuduzedoObjects::Integer tage;
  RuduzedoObjects::Real woStd;

  void ListMembers(RudorovObjects::Members& m) override {
    m(u"typ", typ);
    m(u"name", name);
    m(u"kosten", kosten);
    m(u"tage", tage);
    m(u"woStd", woStd);
  }
};

class Costs : public RudorovObjects::ComplexOf<Costs> {
 public:
  RuduzedoObjects2::String128 name;
  std::array<RuduzedoObjects2::Currency, costItems> posten;

  void ListMembers(RudorovObjects::Members& m) override {
    m(u"name", name);
    m(u"posten", posten);
  }
};

template <int N, class Self>
class WideOf : public RudorovObjects::ComplexOf<Self> {
 public:
  std::array<RuduzedoObjects2::Currency, N> wert;

  void ListMembers(RudorovObjects::Members& m) override { m(u"wert", wert); }
};

class Wide8 : public WideOf<8, Wide8> {};
class Wide32 : public WideOf<32, Wide32> {};
class Wide128 : public WideOf<128, Wide128> {};
class Wide512 : public WideOf<512, Wide512> {};

// Registers the types above (once).
void Init();

}  // namespace BenchTypes
