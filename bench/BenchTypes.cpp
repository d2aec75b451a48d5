/*
 * Registers each benchmark record type once, keyed by the qualident of a fresh prototype, so a
 * second Init adds nothing.
 */
#include "bench/BenchTypes.h"

namespace BenchTypes {

namespace {

template <class T>
void RegisterOnce() {
  auto proto = std::make_shared<T>();
  if (RuduzedoObjects::Registered(proto->Qualident())) return;
  RuduzedoObjects::Register(proto);
}

}  // namespace

void Init() {
  RegisterOnce<Person>();
  RegisterOnce<Costs>();
  RegisterOnce<Wide8>();
  RegisterOnce<Wide32>();
  RegisterOnce<Wide128>();
  RegisterOnce<Wide512>();
}

}  // namespace BenchTypes
