// Reading messages: recognising complete messages in a receive file, the start line,
// the header lines, header dates and Basic credentials.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/core/RuduzedoCrypt.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/http/RuduzedoWebHttp_Internal.h"

namespace RuduzedoWebHttp {

namespace {

constexpr char16_t sp = u' ', ht = u'\t', cr = u'\r';
constexpr int traceLevel = 10;  // debug tracing of the reader, above every normal level
constexpr int scanChunk = 512;  // bytes taken at a time in the search for the header end
constexpr std::size_t keptBlock = 8 * 1024;  // header block buffers kept for the next one
constexpr std::size_t maxVersion = 15;
constexpr int maxDigits = 9;  // a plain non-negative number below 10^9 fits 32 bits

bool IsBlank(char16_t ch) { return ch == sp || ch == ht; }

// The last bytes read, newest lowest, end an empty line: LF LF, or LF CR LF (which
// CR LF CR LF ends in too).
bool IsHeaderEnd(std::uint32_t window) {
  return (window & 0xFFFF) == 0x0A0A || (window & 0xFFFFFF) == 0x0A0D0A;
}

void Trace(std::u16string_view what) {
  if (!RuduzedoLog::log || RuduzedoLog::log->level <= traceLevel) return;
  RuduzedoLog::log->Debug(u"RuduzedoWebHttp.Reader.Read", what);
}

std::size_t SkipBlanks(std::u16string_view s, std::size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// The characters from `i` up to the first of `stops` (or the end); `i` moves there.
std::u16string_view Word(std::u16string_view s, std::size_t& i, std::u16string_view stops) {
  std::size_t j = s.find_first_of(stops, i);
  if (j == std::u16string_view::npos) j = s.size();
  std::u16string_view w = s.substr(i, j - i);
  i = j;
  return w;
}

// A non-negative decimal of at most nine digits; FALSE for anything else, without
// logging (the text comes from a client).
bool SmallNumber(std::u16string_view s, int& v) {
  if (s.empty() || static_cast<int>(s.size()) > maxDigits) return false;
  int r = 0;
  for (char16_t ch : s) {
    if (ch < u'0' || ch > u'9') return false;
    r = r * 10 + (ch - u'0');
  }
  v = r;
  return true;
}

int NumberOrZero(std::u16string_view s) {
  int v = 0;
  return SmallNumber(s, v) ? v : 0;
}

std::u16string Lower(std::u16string_view s) {
  std::u16string l(s);
  RuduzedoStrings::Lower(l);
  return l;
}

std::u16string_view TrimEnd(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The header block twice: as received, and as characters (Latin-1: one byte, one
// character), at the same positions.
struct Block {
  std::string_view bytes;
  std::u16string_view chars;
  std::size_t size() const { return chars.size(); }
  char16_t operator[](std::size_t i) const { return chars[i]; }
};

// One physical line of `block` from `i` (leading blanks skipped) up to its LF, with or
// without a CR before it; `i` moves past the LF.
std::u16string_view PhysicalLine(const Block& b, std::size_t& i) {
  std::u16string_view block = b.chars;
  i = SkipBlanks(block, i);
  std::size_t j = b.bytes.find('\n', i);
  if (j == std::string_view::npos) j = block.size();
  std::size_t e = j > i && block[j - 1] == cr ? j - 1 : j;
  std::u16string_view line = block.substr(i, e - i);
  i = j < block.size() ? j + 1 : block.size();
  return line;
}

// One logical header line from `block` at `i`, without its trailing blanks. A line
// followed by one that starts with a blank (an obsolete folded continuation) sets
// `folded`: such lines are refused, since a proxy in front of the server may join them
// differently and so see other fields than this reader.
std::u16string_view ReadLine(const Block& block, std::size_t& i, bool& folded) {
  std::u16string_view line = PhysicalLine(block, i);
  if (i < block.size() && IsBlank(block[i])) folded = true;
  return TrimEnd(line);
}

// What a request line or header line may turn out to be.
struct ParseState {
  HttpMsgPtr msg;
  bool isRequest = false;
  bool lengthSeen = false;
  bool codingSeen = false;  // a Transfer-Encoding line, whatever its value
  bool hostSeen = false;
  int fault = 0;
};

// Whether the first word of a start line, compared upper-cased, names the version of a
// status line.
bool IsStatusVersion(std::u16string_view first) {
  constexpr std::u16string_view http1 = u"HTTP/1.";
  if (first.size() != http1.size() + 1) return false;
  for (std::size_t k = 0; k < http1.size(); ++k) {
    char16_t ch = first[k];
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
    if (ch != http1[k]) return false;
  }
  return first.back() == u'0' || first.back() == u'1';
}

HttpMsgPtr ParseStartLine(std::u16string_view line, int& fault) {
  std::size_t i = 0;
  std::u16string_view first = Word(line, i, u" ");
  i = 0;
  if (IsStatusVersion(first)) {
    auto rs = std::make_shared<Response>();
    rs->httpVersion.SetCut(Word(line, i, u" "));
    i = SkipBlanks(line, i);
    rs->statusCode = NumberOrZero(Word(line, i, u" "));
    i = SkipBlanks(line, i);
    rs->reasonPhrase.SetCut(Word(line, i, u" "));
    return rs;
  }
  auto rq = std::make_shared<Request>();
  std::u16string_view method = Word(line, i, u" ");
  if (method.empty() || !IsToken(method)) {
    fault = sBadRequest;
    return nullptr;
  }
  rq->method.SetCut(method);
  i = SkipBlanks(line, i);
  std::u16string_view uri = Word(line, i, u" ");
  if (static_cast<int>(uri.size()) > maxUriLen) {
    fault = sRequestUriTooLarge;
    return nullptr;
  }
  rq->uri = std::u16string(uri);
  i = SkipBlanks(line, i);
  rq->httpVersion.SetCut(Word(line, i, u" ").substr(0, maxVersion));
  return rq;
}

void SetContentLength(ParseState& st, std::u16string_view value) {
  long long n = 0;
  bool ok = !value.empty() && value.size() <= 10;
  for (char16_t ch : value) {
    if (ch < u'0' || ch > u'9') ok = false;
    if (ok) n = n * 10 + (ch - u'0');
  }
  if (!ok || (st.lengthSeen && n != st.msg->contentLength)) {
    st.fault = sBadRequest;  // the body could not be framed
    return;
  }
  if (n > maxBodyLen) {
    st.fault = sRequestEntityTooLong;
    return;
  }
  st.lengthSeen = true;
  st.msg->contentLength = static_cast<std::int32_t>(n);
  st.msg->body.len = static_cast<int>(n);
}

// Stores a header value in the member of its row.
struct LineReader {
  ParseState& st;
  std::u16string_view match;
  std::u16string_view value;
  RuduzedoScanners::Scanner* sc;  // set for the structured values, which go on scanning

  template <std::size_t N>
  void operator()(Chars<N>* v) const {
    v->SetCut(value);
  }
  void operator()(StrPtr* v) const { *v = std::u16string(value.substr(0, maxDynValue)); }
  void operator()(int* v) const {
    if (match == u"content-length") {
      SetContentLength(st, value);
      return;
    }
    *v = NumberOrZero(value);
  }
  void operator()(Stamp* v) const { ParseHeaderDate(value, *v); }
  void operator()(Credentials* v) const { ParseAuthorization(value, *v); }
  void operator()(RetryAfter* v) const {
    if (SmallNumber(value, v->seconds)) return;
    v->seconds = 0;
    ParseHeaderDate(value, v->stamp);
  }
  void operator()(MediaType* v) const {
    v->Clear();
    internal::ParseMediaType(*v, *sc);
  }
  void operator()(ContentDisposition* v) const {
    v->Clear();
    internal::ParseDisposition(*v, *sc);
  }
};

// A line whose value is a media type or a disposition: those are parsed by the pattern
// scanner, which reads on from the colon.
void ParseStructuredLine(ParseState& st, const fields::Row& row, std::u16string_view line) {
  RuduzedoScanners::Scanner sc;
  // The line end lets the last token of the line complete.
  std::u16string text(line);
  text += u"\r\n";
  ScannerConnectStr(sc, text);
  sc.Scan();
  sc.Scan();
  if (!internal::IsChar(sc, u':')) return;
  std::visit(LineReader{st, row.match, {}, &sc}, row.get(*st.msg));
}

bool IsStructured(const fields::Row& row) {
  return row.match == u"content-type" || row.match == u"content-disposition";
}

// The longest name in the field table.
constexpr std::size_t maxFieldName = 23;

// The rows of the field table by the length of their names, in table order: those of
// length n are rows[start[n] .. start[n + 1]).
constexpr std::size_t rowCount = std::size(fields::table);
struct ByLength {
  std::array<std::uint8_t, rowCount> rows{};
  std::array<std::uint8_t, maxFieldName + 2> start{};
};
constexpr ByLength MakeByLength() {
  ByLength b;
  std::size_t k = 0;
  for (std::size_t len = 0; len <= maxFieldName; ++len) {
    b.start[len] = static_cast<std::uint8_t>(k);
    for (std::size_t r = 0; r < rowCount; ++r) {
      if (fields::table[r].match.size() == len) b.rows[k++] = static_cast<std::uint8_t>(r);
    }
  }
  b.start[maxFieldName + 1] = static_cast<std::uint8_t>(k);
  return b;
}
constexpr ByLength byLength = MakeByLength();
static_assert(byLength.start[maxFieldName + 1] == rowCount, "a field name is longer than allowed");

// name ":" value: the name is a token, compared lower-cased; blanks may stand before
// the colon and before the value. Lines of other shapes and unknown names are ignored.
void ParseHeaderLine(ParseState& st, std::u16string_view line) {
  std::size_t n = 0;
  while (n < line.size() && internal::TokenChar(line[n])) ++n;
  if (n == 0 || n > maxFieldName) return;
  std::size_t colon = SkipBlanks(line, n);
  if (colon >= line.size() || line[colon] != u':') return;
  char16_t lower[maxFieldName];
  for (std::size_t k = 0; k < n; ++k) {
    char16_t ch = line[k];
    lower[k] = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
  }
  std::u16string_view name(lower, n);
  for (std::size_t k = byLength.start[n]; k < byLength.start[n + 1]; ++k) {
    const fields::Row& row = fields::table[byLength.rows[k]];
    if (row.match != name || !fields::Applies(row.group, st.isRequest)) continue;
    if (row.match == u"transfer-encoding") st.codingSeen = true;
    if (row.match == u"host") {
      // Two Host fields leave it open which site was meant.
      if (st.isRequest && st.hostSeen) {
        st.fault = sBadRequest;
        return;
      }
      st.hostSeen = true;
    }
    if (IsStructured(row)) {
      ParseStructuredLine(st, row, line);
      return;
    }
    std::u16string_view value = line.substr(SkipBlanks(line, colon + 1));
    std::visit(LineReader{st, row.match, value, nullptr}, row.get(*st.msg));
    return;
  }
}

}  // namespace

// ---- Header values ----

void ParseHeaderDate(std::u16string_view value, Stamp& st) {
  st.Clear();
  if (static_cast<int>(value.size()) > maxNumberLen) return;
  std::size_t comma = value.find(u',');
  std::size_t space = value.find(sp);
  if (comma == std::u16string_view::npos || (space != std::u16string_view::npos && space < comma))
    return;
  std::size_t i = SkipBlanks(value, comma + 1);
  Stamp r;
  r.day = NumberOrZero(Word(value, i, u" -"));
  if (i < value.size() && value[i] == u'-') ++i;
  i = SkipBlanks(value, i);
  r.month = RuduzedoDates::MonthFromAbbr(Word(value, i, u" -"));
  if (i < value.size() && value[i] == u'-') ++i;
  i = SkipBlanks(value, i);
  r.year = NumberOrZero(Word(value, i, u" \t"));
  if (r.year < 100) r.year += 2000;
  i = SkipBlanks(value, i);
  std::u16string_view time = Word(value, i, u" ");
  std::size_t t = 0;
  r.hour = NumberOrZero(Word(time, t, u":"));
  if (t < time.size()) ++t;
  r.minute = NumberOrZero(Word(time, t, u":"));
  if (t < time.size()) ++t;
  r.second = NumberOrZero(Word(time, t, u":"));
  // A date that names no real moment is no date at all.
  if (r.Valid()) st = r;
}

void ParseAuthorization(std::u16string_view value, Credentials& auth) {
  std::size_t i = 0;
  if (Lower(Word(value, i, u" ")) != u"basic") return;
  i = SkipBlanks(value, i);
  std::string bytes = RuduzedoCrypt::Base64Decode(Word(value, i, u" "));
  std::u16string text;
  for (char b : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(b));
  std::size_t colon = text.find(u':');
  std::u16string_view all(text);
  auth.user.SetCut(all.substr(0, colon).substr(0, maxCredential));
  auth.pw.SetCut(colon == std::u16string::npos ? std::u16string_view{}
                                               : all.substr(colon + 1).substr(0, maxCredential));
}

void Request::HostOverride() {
  if (!uri || uri->empty() || (*uri)[0] == u'/') return;
  std::u16string_view s(*uri);
  std::size_t i = s.find(u'/');
  if (i == std::u16string_view::npos) return;
  while (i < s.size() && s[i] == u'/') ++i;
  std::u16string_view authority = Word(s, i, u"/?#");
  host.SetCut(authority.substr(0, maxAuthority).substr(0, host.maxLen));
}

// ---- Reader ----

void Reader::ConnectTo(const RuduzedoFiles::FilePtr& f) {
  file = f;
  rd = f ? f->RdNew() : nullptr;
  msg = nullptr;
  pos = 0;
  fault = 0;
  scanPos_ = -1;
  window_ = 0;
}

void Reader::Fail(int status) {
  fault = status;
  msg = nullptr;
}

// Searches the header end from where the last call stopped, so that a header block
// arriving byte by byte costs linear time. Empty lines before the start line are
// consumed.
bool Reader::FindHeaderEnd(int& headerEnd) {
  int len = file->Len();
  if (scanPos_ < 0) {
    rd->PosSet(pos);
    while (pos < len) {
      RuduzedoFiles::Byte b = rd->Read();
      if (b != '\r' && b != '\n') break;
      ++pos;
    }
    if (pos >= len) return false;
    scanPos_ = pos;
    window_ = 0;
  }
  if (scanPos_ >= len) return false;
  rd->PosSet(scanPos_);
  std::array<RuduzedoFiles::Byte, scanChunk> chunk;
  while (scanPos_ < len) {
    int n = std::min(scanChunk, len - scanPos_);
    rd->ReadBlock(chunk, 0, n);
    // Only a LF can end the block; the window keeps the last four bytes read.
    for (int k = 0; k < n;) {
      const void* lfAt = std::memchr(chunk.data() + k, '\n', static_cast<std::size_t>(n - k));
      int upto =
          lfAt ? static_cast<int>(static_cast<const RuduzedoFiles::Byte*>(lfAt) - chunk.data()) + 1
               : n;
      for (int m = std::max(k, upto - 4); m < upto; ++m) window_ = (window_ << 8) | chunk[m];
      scanPos_ += upto - k;
      k = upto;
      // The block may end on the first byte past the limit, as a byte-wise search would
      // have found it there.
      if (lfAt && IsHeaderEnd(window_) && scanPos_ - pos <= maxHeaderBlock + 1) {
        headerEnd = scanPos_;
        scanPos_ = -1;
        return true;
      }
      if (scanPos_ - pos > maxHeaderBlock) {
        Fail(sRequestHeaderFieldsTooLarge);
        return false;
      }
    }
  }
  return false;
}

void Reader::ParseHeaderBlock(int start, int headerEnd) {
  // A browser's header block fits the kept buffers; a large one does not stay behind
  // on an idle connection.
  struct Shrink {
    std::vector<RuduzedoFiles::Byte>& raw;
    std::u16string& chars;
    ~Shrink() {
      if (raw.capacity() <= keptBlock) return;
      raw = {};
      chars = {};
    }
  } shrink{raw_, chars_};
  std::size_t size = static_cast<std::size_t>(headerEnd - start);
  if (raw_.size() < size) raw_.resize(size);
  rd->PosSet(start);
  rd->ReadBlock(raw_, 0, static_cast<int>(size));
  pos = headerEnd;
  const RuduzedoFiles::Byte* bytes = raw_.data();
  std::string_view raw(reinterpret_cast<const char*>(bytes), size);
  // A CR that does not end a line, or a NUL, could make this reader and another one in
  // front of the server see different lines.
  if (raw.find('\0') != std::string_view::npos) {
    Fail(sBadRequest);
    return;
  }
  for (std::size_t k = raw.find('\r'); k != std::string_view::npos; k = raw.find('\r', k + 1)) {
    if (k + 1 == size || raw[k + 1] != '\n') {
      Fail(sBadRequest);
      return;
    }
  }
  chars_.resize(size);
  char16_t* chars = chars_.data();
  for (std::size_t k = 0; k < size; ++k) chars[k] = bytes[k];
  const Block block{raw, std::u16string_view(chars, size)};

  std::size_t i = 0;
  std::size_t end = block.size();
  std::u16string_view line;
  bool folded = false;
  while (line.empty() && i < end) line = ReadLine(block, i, folded);
  ParseState st;
  st.msg = ParseStartLine(line, st.fault);
  if (!st.msg) {
    Fail(st.fault ? st.fault : sBadRequest);
    return;
  }
  st.isRequest = dynamic_cast<Request*>(st.msg.get()) != nullptr;
  if (!st.msg->httpVersion.Empty()) {
    // The header lines end at the empty line that ends the block.
    while (i < end && st.fault == 0 && !folded) {
      line = ReadLine(block, i, folded);
      if (line.empty()) break;
      ParseHeaderLine(st, line);
    }
    if (folded && st.fault == 0) st.fault = sBadRequest;
    // A body in a transfer coding is not decoded, so its bytes could not be told from
    // the next request: refuse it (with a length beside it, the framing is ambiguous).
    if (st.fault == 0 && st.isRequest && st.codingSeen)
      st.fault = st.lengthSeen ? sBadRequest : sNotImplemented;
    if (st.fault) {
      Fail(st.fault);
      return;
    }
    if (st.isRequest) static_cast<Request&>(*st.msg).HostOverride();
    if (st.msg->body.len > 0) {
      st.msg->body.file = file;
      st.msg->body.pos = headerEnd;
    }
  }
  msg = st.msg;
}

int Reader::Read(HttpMsgPtr& m) {
  Ruduzedo::Pre(rd != nullptr, 20);
  m = nullptr;
  Trace(u"begin");
  if (fault) return fault;
  if (!msg) {
    if (file->Len() <= pos) return 0;
    int headerEnd = 0;
    if (!FindHeaderEnd(headerEnd)) return fault;
    ParseHeaderBlock(pos, headerEnd);
    if (fault) return fault;
  }
  if (file->Len() - pos < msg->body.len) return 0;
  m = msg;
  pos += msg->body.len;
  msg = nullptr;
  Trace(u"end");
  return 0;
}

}  // namespace RuduzedoWebHttp
