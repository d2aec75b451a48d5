// Which requests the server serves at all: the Host they are addressed to, and writes
// sent from another site's page. Both are refused before any servlet or session sees them.

#include "std/RudorovWebServer.h"

#include <string>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/http/RuduzedoWebEscape.h"
#include "std/RudorovWebServer_Internal.h"

namespace RudorovWebServer {

namespace {

constexpr std::u16string_view guardTag = u"RudorovWebServer";

using RuduzedoStrings::Lowered;

std::u16string_view WithoutDot(std::u16string_view name) {
  if (!name.empty() && name.back() == u'.') name.remove_suffix(1);
  return name;
}

bool SafeMethod(std::u16string_view method) {
  const std::u16string m = Lowered(method);
  return m == u"get" || m == u"head" || m == u"options";
}

// A short page with `msg` as its title and text.
RuduzedoWebHttp::ResponsePtr Refusal(std::u16string_view msg) {
  RuduzedoTexts::TextPtr text = RuduzedoTexts::factory->New();
  RuduzedoTexts::Formatter f;
  f.ConnectTo(text);
  const std::u16string m = RuduzedoWebEscape::Escaped(msg, RuduzedoWebEscape::crlfSpace);
  f.WriteStr(
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
      u"\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
      u"<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head><title>" +
      m + u"</title></head>\n<body><p>" + m + u"</p></body>\n</html>");
  f.WriteLn();
  RuduzedoWebHttp::ResponsePtr rs = RuduzedoWebHttp::ResponseText(text);
  rs->statusCode = RuduzedoWebHttp::sForbidden;
  rs->reasonPhrase = RuduzedoWebHttp::StatusMsg(RuduzedoWebHttp::sForbidden);
  return rs;
}

}  // namespace

bool HostAllowed(std::u16string_view host, const std::vector<std::u16string>& hosts, int port) {
  if (hosts.empty()) return true;
  const std::u16string h = Lowered(host);
  std::u16string_view name(h);
  // The port, when given, is the one listened on; an IPv6 address has its colons inside
  // the brackets.
  std::size_t colon = name.rfind(u':');
  if (!name.empty() && name.front() == u'[') {
    std::size_t close = name.find(u']');
    if (close == std::u16string_view::npos) return false;
    colon = close + 1 < name.size() ? close + 1 : std::u16string_view::npos;
    if (colon != std::u16string_view::npos && name[colon] != u':') return false;
  }
  if (colon != std::u16string_view::npos) {
    if (name.substr(colon + 1) != RuduzedoStrings::IntToStr(port)) return false;
    name = name.substr(0, colon);
  }
  name = WithoutDot(name);
  if (name.empty()) return false;
  for (const std::u16string& allowed : hosts) {
    if (WithoutDot(Lowered(allowed)) == name) return true;
  }
  return false;
}

// The rule browsers make possible with Sec-Fetch-Site; Origin counts only without it,
// since a page that sends no referrer makes some browsers send "Origin: null" on their
// own same-origin form posts.
bool CrossOriginWrite(const RuduzedoWebHttp::Request& rq) {
  if (SafeMethod(rq.method)) return false;
  if (!rq.secFetchSite.Empty()) {
    const std::u16string site = Lowered(rq.secFetchSite.Str());
    return site != u"same-origin" && site != u"none";
  }
  if (rq.origin.Empty()) return false;
  return Lowered(rq.origin.Str()) != u"http://" + Lowered(rq.host.Str());
}

// Answers a request addressed to a foreign host or written from a foreign page with 403;
// true when it did. The refusal is one line of the program's log (level info) and, when
// the request log is on, a record there with the reason as its error message.
bool Server::Refused(const ServletMsgPtr& m) {
  const RuduzedoWebHttp::Request& rq = *m->rq;
  std::u16string line;
  std::u16string_view msg;
  if (!rq.host.Empty() && !HostAllowed(rq.host.Str(), hosts, port)) {
    line = u"foreign host refused: " + rq.host.Str();
    msg = foreignHostMsg;
  } else if (CrossOriginWrite(rq)) {
    line = u"cross-origin " + rq.method.Str() + u" refused: Sec-Fetch-Site \"" +
           rq.secFetchSite.Str() + u"\", Origin \"" + rq.origin.Str() + u"\"";
    msg = crossOriginMsg;
  } else {
    return false;
  }
  RuduzedoLog::Info(guardTag, line);
  if (log) log->errorMsg = line;
  m->Respond(Refusal(msg));
  if (log) log->errorMsg.reset();
  return true;
}

}  // namespace RudorovWebServer
