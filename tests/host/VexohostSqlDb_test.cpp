/*
 * Tests the name-keyed driver registry: adding under a taken name replaces the earlier factory, an
 * unknown name gives null, and an empty name or a null factory traps.
 */
#include "host/VexohostSqlDb.h"

#include <gtest/gtest.h>

#include "base/core/Trap.h"

namespace {

class NoDb : public VexohostSqlDb::Factory {
 public:
  // Always reports result 1 and returns no database, since the registry test only compares factory
  // pointers.
  VexohostSqlDb::DatabasePtr Open(std::u16string_view, int& res) override {
    res = 1;
    return nullptr;
  }
};

TEST(VexohostSqlDb, DriversByNameReplaceEachOther) {
  auto a = std::make_shared<NoDb>(), b = std::make_shared<NoDb>();
  VexohostSqlDb::Add(u"Drv.A", a);
  VexohostSqlDb::Add(u"Drv.A", b);
  EXPECT_EQ(VexohostSqlDb::Get(u"Drv.A"), b);
  EXPECT_EQ(VexohostSqlDb::Get(u"Drv.B"), nullptr);
  EXPECT_EQ(VexohostSqlDb::factories.size(), 1u);
  EXPECT_THROW(VexohostSqlDb::Add(u"", a), Ruduzedo::Trap);
  EXPECT_THROW(VexohostSqlDb::Add(u"Drv.C", nullptr), Ruduzedo::Trap);
}

}  // namespace
