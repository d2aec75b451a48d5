#pragma once
// HTTP/1.x messages: the request and response model, the response writer and the
// ready-made text and error responses; the request reader with the query and form
// decoding; media types, content dispositions, the token grammar of header values and
// the multipart/form-data decoder.
//
// Every known header field is a typed member of the message; a header the model does
// not know is neither kept nor written. Network input never traps: the reader cuts
// values to their fields and reports input it refuses through `Reader::fault`, an HTTP
// status the server answers with before it closes the connection.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLists.h"
#include "base/core/RuduzedoScanners.h"
#include "base/core/RuduzedoSets.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/core/RuduzedoTypes.h"

namespace RuduzedoWebHttp {

using Ruduzedo::Chars;
using RuduzedoDates::Stamp;
using RuduzedoTypes::StrPtr;

// ---- Limits on input ----
// Everything a client sends is bounded by these; the reader refuses more with the
// status named beside each limit, or cuts where stated.

constexpr int maxHeaderBlock = 64 * 1024;    // start line to empty line, bytes: 431
constexpr int maxUriLen = 8191;              // request-URI, characters: 414
constexpr int maxBodyLen = 8 * 1024 * 1024;  // Content-Length, bytes: 413
constexpr int maxDynValue = 8191;            // Accept, Accept-Charset, Referer: cut
constexpr int maxNumberLen = 8191;           // date and integer values: ignored beyond
constexpr int maxQueryName = 255;            // query and form field names: cut
constexpr int maxQueryPairs = 4096;          // pairs of one query or form: rest ignored
constexpr int maxAuthority = 1023;           // authority of an absolute URI: Host cut
constexpr int maxCredential = 255;           // user and password of Basic credentials
constexpr int maxBoundary = 127;             // multipart boundary: longer gives no tree
constexpr int copyBlock = 2048;              // body bytes copied at a time

// ---- Status codes ----

constexpr int sContinue = 100, sSwitchingProtocols = 101;
constexpr int sOk = 200, sCreated = 201, sAccepted = 202, sNonAuthorativeInformation = 203,
              sNoContent = 204, sResetContent = 205, sPartialContent = 206;
constexpr int sMultipleChoices = 300, sMovedPermanently = 301, sFound = 302, sSeeOther = 303,
              sNotModified = 304, sUseProxy = 305, sTemporaryRedirect = 307;
constexpr int sBadRequest = 400, sUnauthorized = 401, sPaymentRequired = 402, sForbidden = 403,
              sNotFound = 404, sMethodNotAllowed = 405, sNotAcceptable = 406,
              sProxyAuthenticationRequired = 407, sRequestTimeout = 408, sConflict = 409,
              sGone = 410, sLengthRequired = 411, sPreconditionFailed = 412,
              sRequestEntityTooLong = 413, sRequestUriTooLarge = 414, sUnsupportedMediaType = 415,
              sRequestRangeNotSatisfiable = 416, sExpectationFailed = 417;
// The answer to a header block over `maxHeaderBlock`.
constexpr int sRequestHeaderFieldsTooLarge = 431;
constexpr int sInternalServerError = 500, sNotImplemented = 501, sBadGateway = 502,
              sServiceUnavailable = 503, sGateWayTimeout = 504, sHttpVersionNotSupported = 505;

// The reason phrase of a code; empty for a code not in the table.
std::u16string_view StatusMsg(int status);

// Validity flags: bit numbers in the set `Response::Valid` returns.
constexpr int vMust = 0;  // the response must not be sent as it is
constexpr int vShould = 1;
constexpr int vAuth = 2;
constexpr int vAllow = 3;
constexpr int vProxyAuth = 4;

// ---- Structured header values ----

class Formatter;

// Token characters: 33..126 except the separators ()<>@,;:\"/[]?={}.
bool IsTokenChar(char16_t ch);
// Every character is a token character (the empty string counts as a token).
bool IsToken(std::u16string_view s);
// Encloses `s` in quotation marks, escaping inner ones with a backslash.
void Quote(std::u16string& s);
// Only when `s` starts and ends with a quotation mark: removes both and turns each
// backslash-quote pair into a quote; other backslashes stay.
void UnQuote(std::u16string& s);

struct Parameter {
  Chars<64> attribute;
  Chars<256> value;

  bool Filled() const { return !attribute.Empty() && !value.Empty(); }
  void Clear();
  // Reads attribute "=" (token | quoted-string); values too long are cut.
  void Parse(RuduzedoScanners::Scanner& sc);
  // "; " attribute "=" value, the value quoted unless it is a token; nothing unless filled.
  void Write(Formatter& f) const;
};

constexpr int paramCount = 4;

struct MediaType {
  Chars<64> type;
  Chars<64> subtype;
  std::array<Parameter, paramCount> param;

  void Clear();
  // FALSE with a message when exactly one of type and subtype is empty.
  bool IsValid(std::u16string& msg) const;
  // The value of the first parameter whose attribute equals `attribute` ignoring case;
  // empty when none does.
  std::u16string ParamValue(std::u16string_view attribute) const;
  // Continues on a scanner positioned after the ":" of the header line; the copy
  // shares the caller's reader. Stops at the first unexpected token, keeping what was
  // read; values too long for their fields are cut.
  void Parse(RuduzedoScanners::Scanner sc);
  // type "/" subtype and the filled parameters; an invalid media type writes nothing
  // and logs an error.
  void Write(Formatter& f) const;
};

struct ContentDisposition {
  Chars<64> type;
  std::array<Parameter, paramCount> param;
  // A download's name in full, of any length and script (RFC 8187): written after the
  // parameters as `filename*=UTF-8''` and its UTF-8 bytes, percent-encoded; empty: none.
  // A `filename` parameter beside it names the file for clients that know only ASCII.
  std::u16string fileNameUtf8;

  void Clear();
  std::u16string ParamValue(std::u16string_view attribute) const;
  void Parse(RuduzedoScanners::Scanner sc);
  // Nothing when `type` is empty. Parameter values are always quoted, with `"` and `\`
  // escaped, so that no name can end its value early.
  void Write(Formatter& f) const;
};

// ---- Header value grammar: patterns for the pattern scanner ----

class PaCrlf : public RuduzedoScanners::Pattern {
 public:
  int Match(std::u16string_view s, int pos) override;
};

// Linear white space: [CR LF] followed by spaces and tabs; registered to be skipped.
class PaLws : public RuduzedoScanners::Pattern {
 public:
  int Match(std::u16string_view s, int pos) override;
};

class PaToken : public RuduzedoScanners::Pattern {
 public:
  int Match(std::u16string_view s, int pos) override;
};

// A quoted string including both quotes, within one line.
class PaQuotedString : public RuduzedoScanners::Pattern {
 public:
  int Match(std::u16string_view s, int pos) override;
};

// A multipart delimiter line: [CR LF] "--" value ["--"] {SP | HT} CR LF. Answers 0
// while `value` is empty; `last` tells that the closing delimiter was seen.
class PaBoundary : public RuduzedoScanners::Pattern {
 public:
  int state = 0;
  int vpos = 0;
  int vlen = 0;
  Chars<maxBoundary + 1> value;
  bool last = false;

  int Match(std::u16string_view s, int pos) override;
};

// Pattern names as registered.
inline constexpr std::u16string_view paCrlfName = u"CRLF";
inline constexpr std::u16string_view paLwsName = u"LWS";
inline constexpr std::u16string_view paTokenName = u"token";
inline constexpr std::u16string_view paQuotedStringName = u"quoted-string";
inline constexpr std::u16string_view paBoundaryName = u"boundary";

// Connects `sc` to `rd` and registers the five patterns in the order above.
void ScannerConnect(RuduzedoScanners::Scanner& sc, const RuduzedoScanners::ReaderPtr& rd);
// The same on a private copy of a string (a header line).
void ScannerConnectStr(RuduzedoScanners::Scanner& sc, std::u16string_view s);

// ---- Messages ----

// A window on a file: `len` bytes from byte `pos`. A body exists only when `file` is
// set and `len` > 0.
struct Body {
  RuduzedoFiles::FilePtr file;
  int pos = 0;
  int len = 0;
};

class HttpMsg {
 public:
  virtual ~HttpMsg() = default;

  Chars<16> httpVersion;
  // General header.
  Chars<256> cacheControl;
  Chars<32> connection;
  Stamp date;
  Chars<256> pragma;
  Chars<256> trailer;
  Chars<256> transferEncoding;
  Chars<256> upgrade;
  Chars<256> via;
  Chars<256> warning;
  // Entity header.
  Chars<128> allow;
  Chars<128> contentEncoding;
  Chars<256> contentLanguage;
  std::int32_t contentLength = 0;
  Chars<256> contentLocation;
  Chars<256> contentMD5;
  Chars<128> contentRange;
  MediaType contentType;
  Stamp expires;
  Stamp lastModified;

  Body body;

  void ClearBody();  // no file, position 0, length 0
  void ClearEntityHeader();
  void ClearGeneralHeader();
  // Empties `httpVersion` and clears the three groups.
  void ClearMsg();
};
using HttpMsgPtr = std::shared_ptr<HttpMsg>;

struct Credentials {
  Chars<256> user;
  Chars<256> pw;
};

struct RetryAfter {
  Stamp stamp;
  int seconds = 0;
};

class Request : public HttpMsg {
 public:
  Chars<16> method;
  StrPtr uri = RuduzedoTypes::nul;  // exactly as received; never nil after Clear
  StrPtr accept = RuduzedoTypes::nul;
  StrPtr acceptCharset = RuduzedoTypes::nul;
  Chars<256> acceptEncoding;
  Chars<256> acceptLanguage;
  Credentials authorization;  // Basic credentials, decoded
  Chars<128> expect;
  Chars<256> from;
  Chars<256> host;
  Chars<256> ifMatch;
  Stamp ifModifiedSince;
  Chars<256> ifNoneMatch;
  Chars<256> ifRange;
  Stamp ifUnmodifiedSince;
  int maxForwards = 0;
  Chars<256> proxyAuthorization;
  Chars<256> range;
  StrPtr referer = RuduzedoTypes::nul;
  // What a browser tells of the page that sent the request, for the cross-origin rule.
  Chars<32> secFetchSite;
  Chars<256> origin;
  Chars<256> te;
  Chars<256> userAgent;

  // ClearMsg, then the request fields; the four dynamic strings become empty strings.
  void Clear();
  // Takes `host` from the authority of an absolute request-URI (cut to 255).
  void HostOverride();
  // The query of a GET or HEAD request, or the URL-encoded or multipart form of a
  // POST request; nil when there is none.
  RuduzedoTrees::TreePtr ParseQuery() const;
  // Upper-cases `httpVersion` (emptied unless HTTP/1.0 or HTTP/1.1) and `method`.
  void Purify();
  // The unescaped path without the leading "/" and the query, at most `maxLen`
  // characters; empty for a missing URI or "*".
  void UriStem(std::u16string& absPath, int maxLen = maxUriLen) const;
  RuduzedoSets::SET Valid() const { return 0; }
};
using RequestPtr = std::shared_ptr<Request>;

class Response : public HttpMsg {
 public:
  int statusCode = 0;
  Chars<64> reasonPhrase;
  Chars<16> acceptRanges;
  int age = 0;
  Chars<256> eTag;
  Chars<256> location;
  Chars<256> proxyAuthenticate;
  RetryAfter retryAfter;
  Chars<256> server;
  Chars<256> vary;
  Chars<256> wwwAuthenticate;
  // What a browser may do with the answer: no type guessing, no referrer, no framing or
  // content from elsewhere.
  Chars<16> xContentTypeOptions;
  Chars<32> referrerPolicy;
  Chars<32> xFrameOptions;
  Chars<256> contentSecurityPolicy;
  ContentDisposition contentDisposition;

  // Fits the response to the request: version, conditional GET, HEAD, and the
  // statuses that carry no body. Pre: rq not nil (20).
  void AdaptTo(const Request* rq);
  void AdaptTo(const RequestPtr& rq) { AdaptTo(rq.get()); }
  void Clear();
  void Purify();
  // The validity flags; empty when the response may be sent. `rq` may be nil.
  RuduzedoSets::SET Valid(const Request* rq) const;
  RuduzedoSets::SET Valid(const RequestPtr& rq) const { return Valid(rq.get()); }
};
using ResponsePtr = std::shared_ptr<Response>;

// A 200 response whose body is `text` in UTF-8, with Cache-Control "no-cache" and
// Content-Type text/html; charset=utf-8. The version stays empty (AdaptTo sets it).
ResponsePtr ResponseText(const RuduzedoTexts::TextPtr& text);
// A response with `statusCode` whose body is an XHTML error page; `uri`, `msg` and
// `server` are optional and written as escaped text.
ResponsePtr ResponseError(int statusCode, std::u16string_view uri, std::u16string_view msg,
                          std::u16string_view server);

// ---- Writing ----

// Writes the parts of one message through the ASCII and Latin-1 mappers; made afresh
// for each message.
class Formatter {
 public:
  explicit Formatter(RuduzedoFiles::WriterPtr wr) : wr_(std::move(wr)) {}

  void Ascii(std::u16string_view s);  // characters from 128 up are dropped
  void Crlf();
  void Date(const Stamp& st);  // RFC 1123, e.g. "Tue, 08 Dec 2026 20:26:36 GMT"
  void Int(std::int64_t i);
  void Latin1(std::u16string_view s);  // control characters and those from 256 up dropped
  void MessageHeader(std::u16string_view name, std::u16string_view value);
  void MessageHeaderDate(std::u16string_view name, const Stamp& st);
  void MessageHeaderInt(std::u16string_view name, std::int64_t i);

  const RuduzedoFiles::WriterPtr& wr() const { return wr_; }

 private:
  RuduzedoFiles::WriterPtr wr_;
  RuduzedoFileMappers::CharsetPtr ascii_;
  RuduzedoFileMappers::CharsetPtr latin1_;
};

// Whether a stamp can be written as a header date: a valid stamp after 1582 (the
// weekday is defined from then on). Others are left out.
bool HeaderDateWritable(const Stamp& st);

// Appends messages to a file (a connection's send buffer).
struct Writer {
  RuduzedoFiles::FilePtr file;
  RuduzedoFiles::WriterPtr wr;
  int pos = 0;  // where the next message goes

  void ConnectTo(const RuduzedoFiles::FilePtr& f);
  // Appends one complete message at `pos`; a message with an empty version writes
  // nothing. Pre: connected (20), msg not nil (21).
  void Write(const HttpMsg* msg);
  void Write(const HttpMsgPtr& msg) { Write(msg.get()); }
};

// ---- Reading ----

// Recognises complete messages in a receive file that grows at its end.
struct Reader {
  RuduzedoFiles::FilePtr file;
  RuduzedoFiles::ReaderPtr rd;
  HttpMsgPtr msg;  // parsed header block whose body is still incomplete
  int pos = 0;     // start of the next unconsumed message (after its header while `msg`)
  // 0, or the status to answer before closing: 400 malformed (also a folded header
  // line, a NUL in the header block or a second Host field), 413 body too large,
  // 414 URI too long, 431 header block too large. Once set, the reader returns no
  // more messages until it is connected anew.
  int fault = 0;

  void ConnectTo(const RuduzedoFiles::FilePtr& f);
  // The next complete message in `m`, or nil. Returns `fault`. Pre: connected (20).
  int Read(HttpMsgPtr& m);

 private:
  int scanPos_ = -1;  // where the search for the header end goes on; -1: at `pos`
  std::uint32_t window_ = 0;
  // The header block being parsed, as bytes and as characters; reused, only grows.
  std::vector<RuduzedoFiles::Byte> raw_;
  std::u16string chars_;
  void Fail(int status);
  bool FindHeaderEnd(int& headerEnd);
  void ParseHeaderBlock(int start, int headerEnd);
};

// Parses an HTTP date in either comma form into `st`; the comma-less asctime form and
// anything unparsable leave it cleared. Two-digit years get 2000 added.
void ParseHeaderDate(std::u16string_view value, Stamp& st);
// Parses an Authorization value; only the Basic scheme changes `auth`.
void ParseAuthorization(std::u16string_view value, Credentials& auth);

// ---- Query and form data ----

// One item of a query node's list.
class QnVal : public RuduzedoLists::Node {
 public:
  StrPtr val;
};
class QnFile : public RuduzedoLists::Node {
 public:
  Chars<256> filename;
  MediaType contentType;
  RuduzedoFiles::FilePtr file;  // the uploaded bytes
};

// A name of the query tree: its first text value and the further items in arrival
// order. Names compare ordinally (case-sensitive).
class QueryNode : public RuduzedoTrees::Node {
 public:
  Chars<256> field;
  StrPtr val;                   // nil when the name only carries files
  RuduzedoLists::ListPtr list;  // of QnVal and QnFile; nil until needed

  int Compare(const RuduzedoTrees::Node& x) const override;
};
using QueryNodePtr = std::shared_ptr<QueryNode>;

// The node of that name, or nil. Pre: query not nil (20), field not empty (21).
QueryNodePtr QueryNodeGet(const RuduzedoTrees::TreePtr& query, std::u16string_view field);
// Inserts an item under `field`: a new name keeps a text value in `val`; later text
// values and every file go to the node's list. Pre: tree (20), field not empty and
// not longer than the field (21), item a QnVal or QnFile (22).
void QueryInsert(const RuduzedoTrees::TreePtr& tree, std::u16string_view field,
                 const RuduzedoLists::NodePtr& item);
// Decodes URL-encoded pairs separated by "&" or ";"; pairs with an empty name or
// without "=" are dropped, a field sent empty ("name=") is kept with an empty value.
// Nil when no pair remains.
RuduzedoTrees::TreePtr ParseUrlEncoded(std::u16string_view data);

// Percent-encoding with UTF-8; the output holds at most `maxLen` characters.
void UriEscape(std::u16string_view in, std::u16string& out, int maxLen = maxUriLen);
void UriUnEscape(std::u16string_view in, std::u16string& out, int maxLen = maxUriLen);

// ---- Multipart form data ----

// One part of a multipart/form-data body.
struct MultiPartFD {
  ContentDisposition contentDisposition;
  MediaType contentType;
  Body body;

  void Clear();  // no file, position -1, length -1
  // Reads the part headers and finds the delimiter that ends the body. Pre: the
  // scanner reads a file (20) and has a boundary value (21).
  void Parse(RuduzedoScanners::Scanner& sc);
};

// Decodes the window `body` of a multipart/form-data body with `boundary` into a
// query tree; nil when no part with a name and a body was found.
RuduzedoTrees::TreePtr ParseMultipart(const Body& body, std::u16string_view boundary);

}  // namespace RuduzedoWebHttp
