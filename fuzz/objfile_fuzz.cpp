// The object-file reader on arbitrary bytes, with the calculator's record types and its
// stored revenue and cost types registered, in both modes the program uses (strict for
// uploads, lenient for the data file). Checked besides "no trap": the objects read and
// written back read again as the same objects, and writing is then a fixed point.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/AppTypes.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "std/RudorovObjects.h"
#include "tests/support/AppTypesInit.h"

namespace {

using RuduzedoObjects::ComplexArr;
using RuduzedoObjects::ComplexPtr;

// No file of the fuzzer's size limit holds more; a reader returning more would loop.
constexpr int maxObjects = 100000;

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

RuduzedoFiles::FilePtr FileOf(const std::uint8_t* data, std::size_t size) {
  auto f = RuduzedoFiles::MemFileNew();
  auto wr = f->WrNew();
  for (std::size_t i = 0; i < size; ++i) wr->Write(data[i]);
  return f;
}

ComplexArr ReadEach(const RuduzedoFiles::FilePtr& f, bool strict, int& skipped) {
  RudorovObjects::ObjReader rd;
  rd.strict = strict;
  rd.ConnectTo(f);
  ComplexArr objs;
  while (ComplexPtr obj = rd.Read()) {
    objs.push_back(obj);
    Require(static_cast<int>(objs.size()) <= maxObjects);
  }
  skipped = rd.skipped;
  return objs;
}

std::string Bytes(const RuduzedoFiles::FilePtr& f) {
  std::string b(static_cast<std::size_t>(f->Len()), '\0');
  auto rd = f->RdNew();
  for (char& c : b) c = static_cast<char>(rd->Read());
  return b;
}

RuduzedoFiles::FilePtr Written(const ComplexArr& objs) {
  auto f = RuduzedoFiles::MemFileNew();
  RudorovObjects::ObjWriter wr;
  wr.ConnectTo(f);
  wr.WriteArr(objs);
  return f;
}

// Writing drops what a cell cannot hold (control characters), so the first write may
// change a value; from then on, reading and writing again must not change a byte, or
// every compaction of the data file would alter it further.
void RoundTrip(const ComplexArr& objs) {
  RuduzedoFiles::FilePtr once = Written(objs);
  int skipped = 0;
  ComplexArr again = ReadEach(once, true, skipped);
  Require(skipped == 0);
  Require(again.size() == objs.size());
  for (std::size_t i = 0; i < objs.size(); ++i) {
    Require(again[i]->id == objs[i]->id);
    Require(again[i]->Qualident() == objs[i]->Qualident());
  }
  Require(Bytes(Written(again)) == Bytes(once));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    AppTypesInitOnce();
    RuduzedoLog::log->level = RuduzedoLog::debug;
    return true;
  }();
  (void)ready;
  RuduzedoFiles::FilePtr f = FileOf(data, size);
  int skipped = 0;
  ComplexArr strict = ReadEach(f, true, skipped);
  RoundTrip(strict);
  ComplexArr lenient = ReadEach(f, false, skipped);
  RoundTrip(lenient);
  Require(lenient.size() >= strict.size());

  RudorovObjects::ObjReader all;
  all.strict = false;
  all.ConnectTo(f);
  ComplexArr log = all.ReadAll();
  for (const ComplexPtr& obj : log) Require(obj && obj->id >= 0);
  return 0;
}
