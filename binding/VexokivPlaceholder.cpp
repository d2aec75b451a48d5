/*
 * Serves a fixed page while no real application is installed. Start brings up the web server
 * through VexokivWebServer and registers PageServlet, which answers each message with Page's text.
 * Init makes Start callable by name.
 */
#include "binding/VexokivPlaceholder.h"

#include <memory>

#include "base/RuduzedoTexts.h"
#include "base/RuduzedoWebHttp.h"
#include "base/RuduzedoWebUtil.h"
#include "binding/VexokivConfig.h"
#include "binding/VexokivWebServer.h"
#include "platform/Registry.h"

namespace VexokivPlaceholder {

namespace {

constexpr int tryOtherPorts = 1;

class PageServlet : public RuduzedoWebUtil::Servlet {
 public:
  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override {
    auto text = RuduzedoTexts::MemTextNew();
    // A fresh text per request, filled with the whole page at position 0.
    text->Insert(0, Page());
    m->Respond(RuduzedoWebHttp::ResponseText(text));
  }
};

}  // namespace

std::u16string Page() {
  return u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
         u"\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
         u"<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"de\">\r\n"
         u"<head><title>Praxoria</title></head>\r\n"
         u"<body><h1>Praxoria</h1><p>Der Praxiskalkulator ist noch nicht installiert.</p>"
         u"</body>\r\n</html>\r\n";
}

void Start() {
  VexokivWebServer::ActionStart(VexokivWebServer::allInterfaces, VexokivWebServer::defaultPort,
                                tryOtherPorts);
  // action stays null when the server could not start; then no servlet is registered and no
  // browser is opened.
  if (VexokivWebServer::action == nullptr) return;
  VexokivWebServer::action->s->ServletRegister(std::make_shared<PageServlet>());
  if (!VexokivConfig::developer) VexokivWebServer::InvokeWebBrowser();
}

void Init() {
  // The command is registered once, however often Init runs.
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Command(u"VexokivPlaceholder.Start", Start);
}

}  // namespace VexokivPlaceholder
