#pragma once
// A registry of SQL database drivers by qualident. This program installs no driver;
// the interface stays so that persistence and administration modules can be added.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VexohostSqlDb {

// An open database connection.
class Database {
 public:
  virtual ~Database() = default;
  virtual void Close() = 0;
};
using DatabasePtr = std::shared_ptr<Database>;

// Opens connections of one driver; `params` is driver-specific. Nil when res != 0.
class Factory {
 public:
  virtual ~Factory() = default;
  virtual DatabasePtr Open(std::u16string_view params, int& res) = 0;
};
using FactoryPtr = std::shared_ptr<Factory>;

struct Entry {
  std::u16string name;  // the driver's qualident
  FactoryPtr factory;
};

// The registered drivers, in registration order.
extern std::vector<Entry> factories;

// Registers a driver under its qualident, replacing one of the same name.
// Pre: name not empty (20), f not nil (21).
void Add(std::u16string_view name, FactoryPtr f);
// The driver registered under the name, or nil.
FactoryPtr Get(std::u16string_view name);

}  // namespace VexohostSqlDb
