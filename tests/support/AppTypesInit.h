#pragma once
// The calculator's types registered once per program without its forms: revenue and
// costs get the stored field types their rows' kinds name, the ones their forms store.
// For code that reads object files alone (the fuzz targets); tests of the calculator
// start its modules as the program does (AppModulesInit.h).

#include <memory>
#include <vector>

#include "app/AppTypes.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "tests/support/StoredKinds.h"

inline RuduzedoObjects::Fields AppStoredFields(const std::vector<AppTypes::FieldDef>& defs) {
  auto table = std::make_shared<std::vector<RuduzedoObjects::FieldEntry>>();
  for (const AppTypes::FieldDef& d : defs) {
    table->emplace_back(d.path, RuduzedoObjects::New(StoredQualident(d)));
  }
  return table;
}

inline void AppTypesInitOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  RuduzedoLog::Init();
  RuduzedoFiles::Init();
  RuduzedoObjects::Init();
  RuduzedoObjects2::Init();
  AppTypes::Init();
  RuduzedoObjects2::DynConstruct(AppStoredFields(AppTypes::UmsatzFields()),
                                 AppTypes::umsatzQualident, 0,
                                 AppTypes::OptionalPaths(AppTypes::UmsatzFields()));
  RuduzedoObjects2::DynConstruct(AppStoredFields(AppTypes::KostenFields()),
                                 AppTypes::kostenQualident, 0,
                                 AppTypes::OptionalPaths(AppTypes::KostenFields()));
}
