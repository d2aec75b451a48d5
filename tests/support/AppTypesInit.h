#pragma once
// The calculator's types registered once per test program, with the revenue and cost
// types as the servlet's containers store them.

#include "app/AppTypes.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"

inline void AppTypesInitOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  RuduzedoLog::Init();
  RuduzedoFiles::Init();
  RuduzedoObjects::Init();
  RuduzedoObjects2::Init();
  AppTypes::Init();
  RuduzedoObjects2::DynConstruct(AppTypes::FieldTable(AppTypes::UmsatzFields()),
                                 AppTypes::umsatzQualident, 0,
                                 AppTypes::OptionalPaths(AppTypes::UmsatzFields()));
  RuduzedoObjects2::DynConstruct(AppTypes::FieldTable(AppTypes::KostenFields()),
                                 AppTypes::kostenQualident, 0,
                                 AppTypes::OptionalPaths(AppTypes::KostenFields()));
}
