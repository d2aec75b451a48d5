#pragma once
// The contract between the web server and the code that answers requests: a request
// handler is a `Servlet`, a request in flight a `ServletMsg`, and a servlet describes
// itself for menus and access control with a `ServletInfo`. Also the program-wide
// table from file extensions to media types.
//
// This module does not know the server: the server extends `ServletMsg` with the
// actual sending (`Respond`) and its own error pages.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/Chars.h"
#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/RuduzedoTypes.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebElements.h"

namespace RuduzedoWebUtil {

// Status codes servlets answer with most.
constexpr int sOk = 200, sBadRequest = 400, sForbidden = 403, sNotFound = 404;

// Elements of `ServletInfo::opts`.
constexpr int oAuthorization = 0;  // the servlet requires authorisation
constexpr int oMenuHide = 1;       // the servlet is not listed in menus

constexpr std::size_t qualidentCap = 32;
constexpr std::size_t infoTextCap = 64;
constexpr int infoKeyCount = 32;
constexpr int paramLimit = 256;    // ParamSet accepts indexes below this
constexpr int errorUriMax = 2047;  // URI stem shown on error pages, characters
constexpr std::size_t fileExtensionCap = 8;
constexpr int contentTypeStep = 32;  // the table starts with this and doubles when full

struct ServletInfo {
  RuduzedoSets::SET opts = 0;
  Ruduzedo::Chars<infoTextCap> menu, submenu, name;               // menu, submenu and entry titles
  std::array<Ruduzedo::Chars<infoTextCap>, infoKeyCount> keys{};  // grantable access keys
  RuduzedoTypes::StrPtr description = RuduzedoTypes::nul;

  // Empties the options, titles and keys; the description becomes an empty string.
  void Clear();
};

class ServletMsg;
using ServletMsgPtr = std::shared_ptr<ServletMsg>;

class Servlet : public RuduzedoTypes::Any {
 public:
  // The servlet's name, matched against the first path element of a request; the
  // empty name marks the default servlet.
  Ruduzedo::Chars<qualidentCap> qualident;

  virtual void Do(const ServletMsgPtr& m) = 0;
  // Describes the servlet in the best of `languages` (an Accept-Language value). Base:
  // clears `info` and names it after `qualident`.
  virtual void Info(std::u16string_view languages, ServletInfo& info);
  // Names the servlet once: later calls leave the first name.
  virtual void QualidentSet(std::u16string_view name);
};
using ServletPtr = std::shared_ptr<Servlet>;

// The outcome of authorisation for the servlet that handles a message.
struct Auth {
  bool ok = false;
  RuduzedoSets::SET keys = 0;  // the access keys granted
  RuduzedoTypes::AnyPtr data;  // the authenticated user's description
};

// A request in flight, from dispatch until it is answered or times out.
class ServletMsg : public RuduzedoTypes::Any {
 public:
  RuduzedoWebHttp::RequestPtr rq;
  RuduzedoTypes::StrArr param;   // path elements of the URI stem
  RuduzedoTrees::TreePtr query;  // decoded query and form fields; nil when none
  bool responded = false;
  int session = 0;
  // The request named, in its "session" field, a live session that the server had
  // handed out; false for a session started by this request.
  bool sessionIssued = false;
  int sequence = 0;            // the session's response counter at dispatch
  RuduzedoTypes::AnyPtr data;  // the servlet's per-session data
  Auth auth;
  RuduzedoTypes::StrPtr logMsg;  // a note for the request log

  // The page made of the head, content and tail roots (each may be nil), written with
  // the id prefixes "h", "c" and "t" into a new text.
  virtual RuduzedoTexts::TextPtr ElemToText(const RuduzedoWebElements::ElementPtr& h,
                                            const RuduzedoWebElements::ElementPtr& c,
                                            const RuduzedoWebElements::ElementPtr& t);
  // Empties every element of `param`.
  virtual void ParamClear();
  // Sets element `index`, enlarging `param` as needed.
  // Pre: 0 <= index (20), index < paramLimit (21).
  virtual void ParamSet(int index, std::u16string_view s);
  // Splits `path` at every "/" into `param`, sized to the element count; empty elements
  // count, so "" gives one empty element and "a//b" gives a, "", b.
  virtual void ParamSetPath(std::u16string_view path);
  // Sends `rs` as the answer. Pre: rs not nil (20), rq not nil (21).
  virtual void Respond(const RuduzedoWebHttp::ResponsePtr& rs) = 0;
  virtual void RespondElem(const RuduzedoWebElements::ElementPtr& h,
                           const RuduzedoWebElements::ElementPtr& c,
                           const RuduzedoWebElements::ElementPtr& t);
  // The page as a 200 text response; a positive `cacheControlMaxAge` sets Cache-Control
  // to "max-age=" and the number of seconds.
  virtual void RespondElemC(const RuduzedoWebElements::ElementPtr& h,
                            const RuduzedoWebElements::ElementPtr& c,
                            const RuduzedoWebElements::ElementPtr& t, int cacheControlMaxAge);
  // The error page of `statusCode` with the URI stem and `msg` and no server name; the
  // server overrides it to pass its own name.
  virtual void RespondError(int statusCode, std::u16string_view msg);
  // A hook for browser identification; the base leaves `ua` unchanged.
  virtual void UserAgent(std::u16string& ua);

 protected:
  // The request's URI stem, at most `maxLen` characters; empty without a request.
  std::u16string UriStem(int maxLen) const;
};

// There is no registry of user agents: traps as not implemented (126).
[[noreturn]] void UserAgentAdd(std::u16string_view userAgent);

// ---- Content types ----

// Adds or replaces the media type of a file extension (stored lower-cased, at most 7
// characters). Pre: extension not empty (20), mt.type not empty (21), mt.subtype not
// empty (22).
void ContentTypeAdd(std::u16string_view fileExtension, const RuduzedoWebHttp::MediaType& mt);
// The same without parameters; type and subtype hold at most 63 characters each.
void ContentTypeAddSimple(std::u16string_view fileExtension, std::u16string_view type,
                          std::u16string_view subtype);
// The media type of an extension, compared without regard to case;
// application/octet-stream when the extension is unknown. Pre: not empty (20).
void ContentTypeGet(std::u16string_view fileExtension, RuduzedoWebHttp::MediaType& mt);

// Fills the content-type table with the standard extensions.
void Init();

}  // namespace RuduzedoWebUtil
