/*
 * Implements the status phrase lookup, the clearing and normalising of messages, the validity
 * check and the ready-made text and error responses. A response comes from ResponseText or
 * ResponseError, or is filled field by field. AdaptTo then fits it to its request: it sets the
 * version, turns a conditional GET into 304, and strips the body and entity headers where the
 * status or HEAD forbids them.
 */
#include "base/http/RuduzedoWebHttp.h"

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebEscape.h"

namespace RuduzedoWebHttp {

namespace {

struct StatusRow {
  int code;
  std::u16string_view phrase;
};

// StatusMsg searches this table linearly. A code not listed, such as 308, gets an empty phrase, so
// an error page for it shows the number alone.
constexpr StatusRow statusTable[] = {
    {100, u"Continue"},
    {101, u"Switching Protocols"},
    {200, u"OK"},
    {201, u"Created"},
    {202, u"Accepted"},
    {203, u"Non-Authoritative Information"},
    {204, u"No Content"},
    {205, u"Reset Content"},
    {206, u"Partial Content"},
    {300, u"Multiple Choices"},
    {301, u"Moved Permanently"},
    {302, u"Found"},
    {303, u"See Other"},
    {304, u"Not Modified"},
    {305, u"Use Proxy"},
    {307, u"Temporary Redirect"},
    {400, u"Bad Request"},
    {401, u"Unauthorized"},
    {402, u"Payment Required"},
    {403, u"Forbidden"},
    {404, u"Not Found"},
    {405, u"Method Not Allowed"},
    {406, u"Not Acceptable"},
    {407, u"Proxy Authentication Required"},
    {408, u"Request Time-out"},
    {409, u"Conflict"},
    {410, u"Gone"},
    {411, u"Length Required"},
    {412, u"Precondition Failed"},
    {413, u"Request Entity Too Large"},
    {414, u"Request-URI Too Large"},
    {415, u"Unsupported Media Type"},
    {416, u"Request range not satisfiable"},
    {417, u"Expectation Failed"},
    {431, u"Request Header Fields Too Large"},
    {500, u"Internal Server Error"},
    {501, u"Not Implemented"},
    {502, u"Bad Gateway"},
    {503, u"Service Unavailable"},
    {504, u"Gateway Time-out"},
    {505, u"HTTP Version not supported"},
};

constexpr std::u16string_view http10 = u"HTTP/1.0";
constexpr std::u16string_view http11 = u"HTTP/1.1";
constexpr std::u16string_view http09 = u"HTTP/0.9";

// Upper-cases the version, so "http/1.1" passes as "HTTP/1.1". Any other value, "HTTP/0.9"
// included, is stored empty.
void PurifyVersion(Chars<16>& v) {
  std::u16string s = v.Str();
  RuduzedoStrings::Upper(s);
  if (s != http10 && s != http11) s.clear();
  v = s;
}

// The set bit of flag n: vMust (0) gives 1 and vAuth (2) gives 4, so a 401 without a challenge
// yields 5.
RuduzedoSets::SET Bit(int n) { return RuduzedoSets::SET{1} << n; }

// Text inserted into the error page, escaped completely so that the page stays
// well-formed whatever a client put into its request.
std::u16string XmlText(std::u16string_view s) {
  // In mode crlfSpace a CR LF becomes one blank, so a value never breaks the line it is written
  // on. Markup characters are escaped, and control units XML forbids are dropped.
  return RuduzedoWebEscape::Escaped(s, RuduzedoWebEscape::crlfSpace);
}

}  // namespace

std::u16string_view StatusMsg(int status) {
  for (const StatusRow& row : statusTable) {
    if (row.code == status) return row.phrase;
  }
  return {};
}

// ---- Clearing ----

void HttpMsg::ClearBody() { body = Body{}; }

void HttpMsg::ClearEntityHeader() {
  allow.Clear();
  contentEncoding.Clear();
  contentLanguage.Clear();
  contentLength = 0;
  contentLocation.Clear();
  contentMD5.Clear();
  contentRange.Clear();
  contentType.Clear();
  expires.Clear();
  lastModified.Clear();
}

void HttpMsg::ClearGeneralHeader() {
  cacheControl.Clear();
  connection.Clear();
  date.Clear();
  pragma.Clear();
  trailer.Clear();
  transferEncoding.Clear();
  upgrade.Clear();
  via.Clear();
  warning.Clear();
}

void HttpMsg::ClearMsg() {
  httpVersion.Clear();
  ClearGeneralHeader();
  ClearEntityHeader();
  ClearBody();
}

void Request::Clear() {
  ClearMsg();
  method.Clear();
  // These four get nul, not nil, so code running after Clear may read them without a nil check.
  uri = RuduzedoTypes::nul;
  accept = RuduzedoTypes::nul;
  acceptCharset = RuduzedoTypes::nul;
  acceptEncoding.Clear();
  acceptLanguage.Clear();
  authorization = Credentials{};
  expect.Clear();
  from.Clear();
  host.Clear();
  ifMatch.Clear();
  ifModifiedSince.Clear();
  ifNoneMatch.Clear();
  ifRange.Clear();
  ifUnmodifiedSince.Clear();
  maxForwards = 0;
  proxyAuthorization.Clear();
  range.Clear();
  referer = RuduzedoTypes::nul;
  secFetchSite.Clear();
  origin.Clear();
  te.Clear();
  userAgent.Clear();
}

void Response::Clear() {
  ClearMsg();
  statusCode = 0;
  reasonPhrase.Clear();
  acceptRanges.Clear();
  age = 0;
  eTag.Clear();
  location.Clear();
  proxyAuthenticate.Clear();
  retryAfter = RetryAfter{};
  server.Clear();
  vary.Clear();
  wwwAuthenticate.Clear();
  xContentTypeOptions.Clear();
  referrerPolicy.Clear();
  xFrameOptions.Clear();
  contentSecurityPolicy.Clear();
  contentDisposition.Clear();
}

// ---- Normalising and checking ----

void Request::Purify() {
  PurifyVersion(httpVersion);
  std::u16string m = method.Str();
  RuduzedoStrings::Upper(m);
  method = m;
}

void Response::Purify() { PurifyVersion(httpVersion); }

RuduzedoSets::SET Response::Valid(const Request* rq) const {
  RuduzedoSets::SET set = 0;
  // An HTTP/1.0 client cannot take an interim 1xx answer, so such a status makes the response
  // unsendable. The exact comparison matches only an upper-cased version, as Purify leaves it.
  if (rq != nullptr && rq->httpVersion == http10 && statusCode < 200) set |= Bit(vMust);
  if (statusCode < 100 || statusCode > 505) set |= Bit(vMust);
  if (statusCode == sUnauthorized && wwwAuthenticate.Empty()) set |= Bit(vMust) | Bit(vAuth);
  if (statusCode == sMethodNotAllowed && allow.Empty()) set |= Bit(vMust) | Bit(vAllow);
  if (statusCode == sProxyAuthenticationRequired && proxyAuthenticate.Empty()) {
    set |= Bit(vMust) | Bit(vProxyAuth);
  }
  return set;
}

void Response::AdaptTo(const Request* rq) {
  Ruduzedo::Pre(rq != nullptr, 20);
  const std::u16string& v = rq->httpVersion.Str();
  // Either 1.x request is answered as HTTP/1.1.
  if (v == http11 || v == http10) {
    httpVersion = http11;
  } else if (v.empty() || v == http09) {
    httpVersion = http09;
  } else {
    // The response becomes a 505 error page. Status, phrase, version, content type and body are
    // reset here; the other headers the caller set stay.
    ResponsePtr page =
        ResponseError(sHttpVersionNotSupported, u"", u"Unknown HTTP-Request-Version", server);
    statusCode = sHttpVersionNotSupported;
    reasonPhrase = StatusMsg(sHttpVersionNotSupported);
    httpVersion = http11;
    contentType.Clear();
    contentType.type = u"text";
    contentType.subtype = u"html";
    body.file = page->body.file;
    body.pos = 0;
    body.len = page->body.file->Len();
    // The announced length must describe the body that replaced the old one.
    contentLength = body.len;
  }

  // An answer the client must not keep is never confirmed as kept.
  const bool store =
      RuduzedoStrings::Lowered(cacheControl.Str()).find(u"no-store") == std::u16string::npos;
  // A stamp with year 0 counts as unset. Example: lastModified 10:00 and If-Modified-Since 10:00
  // compare to 0, so the 200 becomes a 304 without entity.
  if (rq->method == u"GET" && statusCode == sOk && store && rq->ifModifiedSince.year > 0 &&
      lastModified.year > 0 && lastModified.Compare(rq->ifModifiedSince) <= 0) {
    ClearEntityHeader();
    ClearBody();
    statusCode = sNotModified;
    reasonPhrase = StatusMsg(sNotModified);
  }

  // HEAD drops only the body; the entity headers, contentLength included, stay as they would for
  // GET.
  if (rq->method == u"HEAD") ClearBody();

  // 1xx and 204 keep their entity headers but lose the body; 205 and 304 lose both.
  switch (statusCode) {
    case sContinue:
    case sSwitchingProtocols:
    case sNoContent:
      ClearBody();
      break;
    case sResetContent:
    case sNotModified:
      ClearEntityHeader();
      ClearBody();
      break;
    default:
      break;
  }
}

// ---- Ready-made responses ----

ResponsePtr ResponseText(const RuduzedoTexts::TextPtr& text) {
  // The text goes to a fresh temporary file through a UTF-8 mapper. The body spans the whole file,
  // and contentLength is its byte count, which can exceed text->Len() for non-ASCII text.
  Ruduzedo::Pre(text != nullptr, 20);
  auto rs = std::make_shared<Response>();
  rs->cacheControl = u"no-cache";
  rs->contentType.type = u"text";
  rs->contentType.subtype = u"html";
  rs->contentType.param[0].attribute = u"charset";
  rs->contentType.param[0].value = u"utf-8";
  RuduzedoFiles::FilePtr f = RuduzedoFiles::factory->Temp();
  text->FileWrite(f->WrNew(), 0, text->Len(), std::make_shared<RuduzedoFileMappers::ChUtf8>());
  rs->body.file = f;
  rs->body.pos = 0;
  rs->body.len = f->Len();
  rs->contentLength = f->Len();
  rs->statusCode = sOk;
  rs->reasonPhrase = StatusMsg(sOk);
  return rs;
}

ResponsePtr ResponseError(int statusCode, std::u16string_view uri, std::u16string_view msg,
                          std::u16string_view server) {
  // Builds the page line by line through a text formatter. ResponseText then turns it into a UTF-8
  // body, and its 200 status is overridden below.
  RuduzedoTexts::TextPtr text = RuduzedoTexts::factory->New();
  RuduzedoTexts::Formatter f;
  f.ConnectTo(text);
  auto line = [&f](std::u16string_view s) {
    f.WriteStr(s);
    f.WriteLn();
  };
  // For 404 the head reads "404 Not Found". It goes unescaped into title and h1, as both parts
  // come from the program.
  std::u16string head = RuduzedoStrings::IntToStr(statusCode);
  head += u' ';
  head += StatusMsg(statusCode);

  line(u"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");
  line(
      u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
      u"\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
  line(u"<html xmlns=\"http://www.w3.org/1999/xhtml\">");
  line(u"<head>");
  line(u"<title>" + head + u"</title>");
  line(u"<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\" />");
  line(u"</head>");
  line(u"<body>");
  line(u"<h1>" + head + u"</h1>");
  // The parts a client can supply are escaped, and an empty value leaves its element out.
  if (!uri.empty()) line(u"<p>URI: " + XmlText(uri) + u"</p>");
  if (!msg.empty()) line(u"<p>Msg: " + XmlText(msg) + u"</p>");
  if (!server.empty()) line(u"<hr /><address>" + XmlText(server) + u"</address>");
  line(u"</body>");
  line(u"</html>");

  ResponsePtr rs = ResponseText(text);
  rs->statusCode = statusCode;
  rs->reasonPhrase = StatusMsg(statusCode);
  return rs;
}

}  // namespace RuduzedoWebHttp
