/*
 * Keeps the driver registry as a vector, searched linearly by exact, case-sensitive name. Add
 * overwrites a matching entry in place, so the order stays that of the first registration.
 */
#include "host/VexohostSqlDb.h"

#include <utility>

#include "base/core/Trap.h"

namespace VexohostSqlDb {

std::vector<Entry> factories;

void Add(std::u16string_view name, FactoryPtr f) {
  Ruduzedo::Pre(!name.empty(), 20);
  Ruduzedo::Pre(f != nullptr, 21);
  for (Entry& e : factories) {
    if (e.name == name) {
      e.factory = std::move(f);
      return;
    }
  }
  factories.push_back(Entry{std::u16string(name), std::move(f)});
}

FactoryPtr Get(std::u16string_view name) {
  for (const Entry& e : factories)
    if (e.name == name) return e.factory;
  return nullptr;
}

}  // namespace VexohostSqlDb
