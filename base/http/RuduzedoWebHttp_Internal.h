#pragma once
// Shared by the source files of RuduzedoWebHttp, not part of the module's interface:
// the header field table that drives both the writer and the reader (the order of the
// rows is the order in which the writer emits the lines), and scanner helpers.

#include <array>
#include <string_view>
#include <variant>

#include "base/http/RuduzedoWebHttp.h"

namespace RuduzedoWebHttp::internal {

// Token characters by code below 128 (33..126 without the separators); every header
// name passes here, so it is a table that inlines.
inline constexpr std::u16string_view separators = u"()<>@,;:\\\"/[]?={}";
constexpr std::array<bool, 128> TokenTable() {
  std::array<bool, 128> t{};
  for (char16_t ch = 33; ch <= 126; ++ch) t[ch] = separators.find(ch) == std::u16string_view::npos;
  return t;
}
inline constexpr std::array<bool, 128> tokenTable = TokenTable();
inline bool TokenChar(char16_t ch) { return ch < tokenTable.size() && tokenTable[ch]; }

// The kind of the scanner's last token.
bool IsTokenMatch(const RuduzedoScanners::Scanner& sc);
bool IsCrlfMatch(const RuduzedoScanners::Scanner& sc);
bool IsQuotedMatch(const RuduzedoScanners::Scanner& sc);
// A single character that no pattern matched.
bool IsChar(const RuduzedoScanners::Scanner& sc, char16_t ch);
// No character was left.
bool AtEnd(const RuduzedoScanners::Scanner& sc);

// The parsers of the structured values on the caller's scanner (the public Parse
// methods work on a copy); they end after the token that follows the value.
void ParseMediaType(MediaType& mt, RuduzedoScanners::Scanner& sc);
void ParseDisposition(ContentDisposition& cd, RuduzedoScanners::Scanner& sc);

}  // namespace RuduzedoWebHttp::internal

namespace RuduzedoWebHttp::fields {

// Which messages carry a field, and the block it belongs to.
enum class Group { general, request, response, entity, entityResponse };

// A typed reference to the member a row stands for.
using FieldRef = std::variant<Chars<16>*, Chars<32>*, Chars<128>*, Chars<256>*, StrPtr*, int*,
                              Stamp*, Credentials*, RetryAfter*, MediaType*, ContentDisposition*>;

struct Row {
  std::u16string_view match;  // the received name, lower-cased
  std::u16string_view name;   // as written
  Group group;
  // The member in `m`; only called for a message the group applies to.
  FieldRef (*get)(HttpMsg& m);
};

// Whether a row's group applies to a message of that kind.
inline bool Applies(Group g, bool isRequest) {
  switch (g) {
    case Group::general:
    case Group::entity:
      return true;
    case Group::request:
      return isRequest;
    case Group::response:
    case Group::entityResponse:
      return !isRequest;
  }
  return false;
}

#define PRX_MSG(member) [](HttpMsg& m) -> FieldRef { return &m.member; }
#define PRX_RQ(member) [](HttpMsg& m) -> FieldRef { return &static_cast<Request&>(m).member; }
#define PRX_RS(member) [](HttpMsg& m) -> FieldRef { return &static_cast<Response&>(m).member; }

inline constexpr Row table[] = {
    {u"cache-control", u"Cache-Control", Group::general, PRX_MSG(cacheControl)},
    {u"connection", u"Connection", Group::general, PRX_MSG(connection)},
    {u"date", u"Date", Group::general, PRX_MSG(date)},
    {u"pragma", u"Pragma", Group::general, PRX_MSG(pragma)},
    {u"trailer", u"Trailer", Group::general, PRX_MSG(trailer)},
    {u"transfer-encoding", u"Transfer-Encoding", Group::general, PRX_MSG(transferEncoding)},
    {u"upgrade", u"Upgrade", Group::general, PRX_MSG(upgrade)},
    {u"via", u"Via", Group::general, PRX_MSG(via)},
    {u"warning", u"Warning", Group::general, PRX_MSG(warning)},
    {u"accept", u"Accept", Group::request, PRX_RQ(accept)},
    {u"accept-charset", u"Accept-Charset", Group::request, PRX_RQ(acceptCharset)},
    {u"accept-encoding", u"Accept-Encoding", Group::request, PRX_RQ(acceptEncoding)},
    {u"accept-language", u"Accept-Language", Group::request, PRX_RQ(acceptLanguage)},
    {u"authorization", u"Authorization", Group::request, PRX_RQ(authorization)},
    {u"expect", u"Expect", Group::request, PRX_RQ(expect)},
    {u"from", u"From", Group::request, PRX_RQ(from)},
    {u"host", u"Host", Group::request, PRX_RQ(host)},
    {u"if-match", u"If-Match", Group::request, PRX_RQ(ifMatch)},
    {u"if-modified-since", u"If-Modified-Since", Group::request, PRX_RQ(ifModifiedSince)},
    {u"if-none-match", u"If-None-Match", Group::request, PRX_RQ(ifNoneMatch)},
    {u"if-range", u"If-Range", Group::request, PRX_RQ(ifRange)},
    {u"if-unmodified-since", u"If-Unmodified-Since", Group::request, PRX_RQ(ifUnmodifiedSince)},
    {u"max-forwards", u"Max-Forwards", Group::request, PRX_RQ(maxForwards)},
    {u"proxy-authorization", u"Proxy-Authorization", Group::request, PRX_RQ(proxyAuthorization)},
    {u"range", u"Range", Group::request, PRX_RQ(range)},
    {u"referer", u"Referer", Group::request, PRX_RQ(referer)},
    {u"sec-fetch-site", u"Sec-Fetch-Site", Group::request, PRX_RQ(secFetchSite)},
    {u"origin", u"Origin", Group::request, PRX_RQ(origin)},
    {u"te", u"TE", Group::request, PRX_RQ(te)},
    {u"user-agent", u"User-Agent", Group::request, PRX_RQ(userAgent)},
    {u"accept-ranges", u"Accept-Ranges", Group::response, PRX_RS(acceptRanges)},
    {u"age", u"Age", Group::response, PRX_RS(age)},
    {u"etag", u"ETag", Group::response, PRX_RS(eTag)},
    {u"location", u"Location", Group::response, PRX_RS(location)},
    {u"proxy-authenticate", u"Proxy-Authenticate", Group::response, PRX_RS(proxyAuthenticate)},
    {u"retry-after", u"Retry-After", Group::response, PRX_RS(retryAfter)},
    {u"server", u"Server", Group::response, PRX_RS(server)},
    {u"vary", u"Vary", Group::response, PRX_RS(vary)},
    {u"www-authenticate", u"WWW-Authenticate", Group::response, PRX_RS(wwwAuthenticate)},
    {u"x-content-type-options", u"X-Content-Type-Options", Group::response,
     PRX_RS(xContentTypeOptions)},
    {u"referrer-policy", u"Referrer-Policy", Group::response, PRX_RS(referrerPolicy)},
    {u"x-frame-options", u"X-Frame-Options", Group::response, PRX_RS(xFrameOptions)},
    {u"content-security-policy", u"Content-Security-Policy", Group::response,
     PRX_RS(contentSecurityPolicy)},
    {u"allow", u"Allow", Group::entity, PRX_MSG(allow)},
    {u"content-encoding", u"Content-Encoding", Group::entity, PRX_MSG(contentEncoding)},
    {u"content-language", u"Content-Language", Group::entity, PRX_MSG(contentLanguage)},
    {u"content-length", u"Content-Length", Group::entity, PRX_MSG(contentLength)},
    {u"content-location", u"Content-Location", Group::entity, PRX_MSG(contentLocation)},
    {u"content-md5", u"Content-MD5", Group::entity, PRX_MSG(contentMD5)},
    {u"content-range", u"Content-Range", Group::entity, PRX_MSG(contentRange)},
    {u"content-type", u"Content-Type", Group::entity, PRX_MSG(contentType)},
    {u"content-disposition", u"Content-Disposition", Group::entityResponse,
     PRX_RS(contentDisposition)},
    {u"expires", u"Expires", Group::entity, PRX_MSG(expires)},
    {u"last-modified", u"Last-Modified", Group::entity, PRX_MSG(lastModified)},
};

#undef PRX_MSG
#undef PRX_RQ
#undef PRX_RS

}  // namespace RuduzedoWebHttp::fields
