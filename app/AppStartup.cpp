#include "app/AppStartup.h"

#include "binding/VexokivConfig.h"
#include "binding/VexokivWebServer.h"
#include "host/VexohostReflect.h"
#include "platform/Registry.h"
#include "std/RudorovObjects.h"
#include "std/RudorovWebElements.h"
#include "std/RudorovWebServlets.h"

namespace AppStartup {

RuduzedoObjects::OmPtr om;
AppServlet::ServletPtr servlet;

namespace {

constexpr int tryOtherPorts = 1;

}  // namespace

void Start() {
  // Private to this computer unless the configuration names another address.
  VexokivWebServer::StartConfigured(VexokivWebServer::defaultPort, tryOtherPorts);
  if (!VexokivWebServer::action || !VexokivWebServer::action->s) return;
  RudorovWebServer::ServerPtr s = VexokivWebServer::action->s;
  s->sessionTimeout = sessionTimeout;

  // The calculator's own header and navigation (AppServlet::Data) replace the default
  // navigation region.
  RudorovWebElements::HeadPtr head = RudorovWebElements::HeadNew();
  head->nav = nullptr;
  if (VexohostReflect::factory) {
    VexohostReflect::factory->CompileDate(u"AppStartup", head->doc->head.comment.version);
  }
  RudorovWebElements::TailPtr tail = RudorovWebElements::TailNew();

  RudorovWebServlets::DefaultPtr def = RudorovWebServlets::DefaultNew(head, tail);
  def->file.rootPath = docsDir;
  def->info->rootPath = includeDir;
  s->ServletRegister(def);

  const bool developer = VexokivConfig::developer;
  om = RuduzedoObjects::OmNew(RudorovObjects::PmFileNew(developer ? dataFileDeveloper : dataFile));
  servlet = AppServlet::ServletNew(head, tail, om);
  s->ServletRegister(servlet);
  def->start.servlet = servlet;

  if (!developer) VexokivWebServer::InvokeWebBrowser();
}

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Command(u"AppStartup.Start", Start);
}

}  // namespace AppStartup
