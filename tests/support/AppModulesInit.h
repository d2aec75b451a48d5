#pragma once
// The calculator's modules started once per test program as the program starts them:
// revenue and costs are stored as their forms are built.

#include "app/AppElem.h"
#include "app/AppServlet.h"
#include "app/AppTypes.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoTexts.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebElements3.h"

inline void AppModulesInitOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  RuduzedoLog::Init();
  RuduzedoFiles::Init();
  RuduzedoTexts::Init();
  RuduzedoObjects::Init();
  RuduzedoObjects2::Init();
  RuduzedoWebElements::Init();
  RuduzedoWebElements3::Init();
  AppTypes::Init();
  AppElem::Init();
  AppServlet::Init();
}
