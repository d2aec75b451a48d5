/*
 * Runs module start-up in layer order, then registers the configuration's start command and two
 * settings with the platform registry under their qualified names.
 */
#include "main/Modules.h"

#include "app/AppElem.h"
#include "app/AppServlet.h"
#include "app/AppStartup.h"
#include "app/AppTypes.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebUtil.h"
#include "binding/VexokivArchive.h"
#include "binding/VexokivConfig.h"
#include "binding/VexokivExports.h"
#include "binding/VexokivStartup.h"
#include "platform/Registry.h"
#include "std/RudorovWebElements.h"
#include "std/RudorovWebServlets.h"

// Each module with start-up work contributes one line, in dependency order.

void InitModules() {
  // The flag makes repeated calls do nothing. It is set before any Init runs, so an Init that
  // calls InitModules again returns at once instead of recursing.
  static bool done = false;
  if (done) return;
  done = true;
  // base
  RuduzedoLog::Init();
  // The base layer comes first and host, std, binding and app follow, so each group is started
  // only after the layers listed before it.
  RuduzedoTrees::Init();
  RuduzedoFiles::Init();
  RuduzedoTexts::Init();
  RuduzedoObjects::Init();
  RuduzedoObjects2::Init();
  RuduzedoWebUtil::Init();
  RuduzedoWebElements::Init();
  RuduzedoWebElements3::Init();

  // host, std
  RudorovWebElements::Init();
  RudorovWebServlets::Init();

  // binding
  VexokivArchive::Init();
  VexokivConfig::Init();
  VexokivExports::Init();
  VexokivStartup::Init();

  // app
  AppTypes::Init();
  AppElem::Init();
  AppServlet::Init();
  // The configuration's start command (the packed "ConfigPost.txt").
  Registry::Command(u"AppStartup.Start", AppStartup::Start);
  Registry::Variable(u"AppStartup.dataFileMax", &AppStartup::dataFileMax);
  Registry::Variable(u"AppStartup.backupsKeep", &AppStartup::backupsKeep);
}
