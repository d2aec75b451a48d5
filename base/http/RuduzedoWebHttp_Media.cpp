// Media types, content dispositions and the token grammar of header values.

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/http/RuduzedoWebHttp_Internal.h"

namespace RuduzedoWebHttp {

using RuduzedoScanners::matchComplete;
using RuduzedoScanners::matchMore;
using RuduzedoScanners::matchNo;
using RuduzedoScanners::Scanner;

namespace {

constexpr char16_t cr = u'\r', lf = u'\n', sp = u' ', ht = u'\t', quote = u'"';

bool IsBlank(char16_t ch) { return ch == sp || ch == ht; }

}  // namespace

bool IsTokenChar(char16_t ch) { return internal::TokenChar(ch); }

// An empty string has no character to fail the test, so it counts as a token; Parameter::Write
// then writes an empty value bare, with nothing after the "=".
bool IsToken(std::u16string_view s) {
  for (char16_t ch : s) {
    if (!IsTokenChar(ch)) return false;
  }
  return true;
}

// Wraps the text in double quotes and puts a backslash only before each inner quote, so a"b
// becomes "a\"b"; backslashes already in the text are copied unchanged.
void Quote(std::u16string& s) {
  std::u16string q(1, quote);
  for (char16_t ch : s) {
    if (ch == quote) q += u'\\';
    q += ch;
  }
  q += quote;
  s = std::move(q);
}

// Text that is not wrapped in a pair of quotes is left untouched. Otherwise the outer quotes are
// dropped, and so is each backslash that comes just before an inner quote, so "a\"b" becomes a"b.
void UnQuote(std::u16string& s) {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return;
  std::u16string u;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    // The i + 2 bound keeps a backslash that sits right before the closing quote, because that
    // quote is not copied.
    if (s[i] == u'\\' && i + 2 < s.size() && s[i + 1] == quote) continue;
    u += s[i];
  }
  s = std::move(u);
}

// ---- Patterns ----

int PaCrlf::Match(std::u16string_view s, int pos) {
  // The match is exactly CR at position 0 and LF at position 1; when asked about position 2 it
  // reports complete without looking at that character.
  if (pos == 0) return s[0] == cr ? matchMore : matchNo;
  if (pos == 1) return s[1] == lf ? matchMore : matchNo;
  return matchComplete;
}

// Matches either a folded line break (CR LF followed by at least one space or tab) or a run of
// spaces and tabs. A CR LF with no blank after it fails at position 2, so plain line ends are left
// to PaCrlf.
int PaLws::Match(std::u16string_view s, int pos) {
  char16_t ch = s[pos];
  if (s[0] == cr) {
    if (pos == 0) return matchMore;
    if (pos == 1) return ch == lf ? matchMore : matchNo;
    if (pos == 2) return IsBlank(ch) ? matchMore : matchNo;
    return IsBlank(ch) ? matchMore : matchComplete;
  }
  if (pos == 0) return IsBlank(ch) ? matchMore : matchNo;
  return IsBlank(ch) ? matchMore : matchComplete;
}

// Takes the longest run of token characters and completes at the first character that is not one;
// an empty run is no match.
int PaToken::Match(std::u16string_view s, int pos) {
  if (IsTokenChar(s[pos])) return matchMore;
  return pos == 0 ? matchNo : matchComplete;
}

// A quoted string never spans a line end (CR and LF are not allowed inside), so an
// unterminated quote cannot make a scan read on through the rest of the input.
int PaQuotedString::Match(std::u16string_view s, int pos) {
  if (s[0] != quote) return matchNo;
  if (pos == 0) return matchMore;
  // The pos >= 2 test keeps the opening quote from also counting as the closing one. For "a"x at
  // position 3, s[2] is an unescaped quote, so the match completes; "" completes at position 2.
  if (pos >= 2 && s[pos - 1] == quote && s[pos - 2] != u'\\') return matchComplete;
  return s[pos] == cr || s[pos] == lf ? matchNo : matchMore;
}

// A boundary line is an optional CR LF, then "--", then the value, then an optional "--" that sets
// last, then optional blanks, then CR LF. The states reset at position 0, and an empty value never
// matches.
int PaBoundary::Match(std::u16string_view s, int pos) {
  if (value.Empty()) return matchNo;
  if (pos == 0) {
    state = 0;
    vpos = 0;
    vlen = static_cast<int>(value.Len());
    last = false;
  }
  char16_t ch = s[pos];
  auto to = [this](int next) {
    state = next;
    return matchMore;
  };
  switch (state) {
    case 0:
      // State 0 also accepts a leading "-", so a boundary at the very start of the input matches
      // without the CR LF.
      if (ch == cr) return to(1);
      return ch == u'-' ? to(3) : matchNo;
    case 1:
      return ch == lf ? to(2) : matchNo;
    case 2:
      return ch == u'-' ? to(3) : matchNo;
    case 3:
      return ch == u'-' ? to(4) : matchNo;
    case 4:
      // vpos walks through value one character per call; after its last character (vlen - 1) the
      // match moves on to state 5.
      if (ch != value.Str()[vpos]) return matchNo;
      if (vpos < vlen - 1) {
        ++vpos;
        return matchMore;
      }
      return to(5);
    case 5:
      if (ch == u'-') return to(6);
      if (IsBlank(ch)) return to(7);
      // Trace for value "ab" and input CR LF "--ab--" CR LF: states 0,1,2,3,4,4,5,6 (last =
      // true),7,8,9, and the next call completes.
      return ch == cr ? to(8) : matchNo;
    case 6:
      if (ch != u'-') return matchNo;
      last = true;
      return to(7);
    case 7:
      if (IsBlank(ch)) return matchMore;
      return ch == cr ? to(8) : matchNo;
    case 8:
      return ch == lf ? to(9) : matchNo;
    case 9:
      return matchComplete;
    default:
      return matchNo;
  }
}

// Registers five patterns on the scanner. Blanks and folded line breaks are marked skip, so they
// drop out between tokens. CRLF gets priority -1 and the boundary gets priority 1, while the
// others keep their default. The boundary starts with an empty value and matches nothing until a
// caller sets one.
void ScannerConnect(Scanner& sc, const RuduzedoScanners::ReaderPtr& rd) {
  sc.ConnectTo(rd);
  auto crlfPa = std::make_shared<PaCrlf>();
  crlfPa->priority = -1;
  auto lws = std::make_shared<PaLws>();
  lws->skip = true;
  auto boundary = std::make_shared<PaBoundary>();
  boundary->priority = 1;
  sc.PatternAdd(crlfPa, paCrlfName);
  sc.PatternAdd(lws, paLwsName);
  sc.PatternAdd(std::make_shared<PaToken>(), paTokenName);
  sc.PatternAdd(std::make_shared<PaQuotedString>(), paQuotedStringName);
  sc.PatternAdd(boundary, paBoundaryName);
}

void ScannerConnectStr(Scanner& sc, std::u16string_view s) {
  auto rd = std::make_shared<RuduzedoScanners::ReString>();
  rd->Set(s);
  ScannerConnect(sc, rd);
}

namespace internal {

// The kind of the last token is read from the dynamic type of the pattern the scanner matched.
bool IsTokenMatch(const Scanner& sc) {
  return dynamic_cast<const PaToken*>(sc.match.get()) != nullptr;
}
bool IsCrlfMatch(const Scanner& sc) {
  return dynamic_cast<const PaCrlf*>(sc.match.get()) != nullptr;
}
bool IsQuotedMatch(const Scanner& sc) {
  return dynamic_cast<const PaQuotedString*>(sc.match.get()) != nullptr;
}
// With no pattern matched, val holds the single character the scanner stepped over. Here that
// character is compared with ch.
bool IsChar(const Scanner& sc, char16_t ch) {
  return !sc.match && sc.val.size() == 1 && sc.val[0] == ch;
}
bool AtEnd(const Scanner& sc) { return !sc.match && sc.val.empty(); }

}  // namespace internal

using namespace internal;

// ---- Parameters, media types, dispositions ----

void Parameter::Clear() {
  attribute.Clear();
  value.Clear();
}

// Expects the ";" to have been consumed already. On any mismatch it returns right after the
// unexpected token, which may leave attribute set and value empty.
void Parameter::Parse(Scanner& sc) {
  sc.Scan();
  if (!IsTokenMatch(sc)) return;
  attribute.SetCut(sc.val);
  sc.Scan();
  if (!IsChar(sc, u'=')) return;
  sc.Scan();
  if (IsTokenMatch(sc)) {
    value.SetCut(sc.val);
  } else if (IsQuotedMatch(sc)) {
    std::u16string v = sc.val;
    UnQuote(v);
    value.SetCut(v);
  }
}

void Parameter::Write(Formatter& f) const {
  if (!Filled()) return;
  f.Ascii(u"; ");
  f.Ascii(attribute);
  f.Ascii(u"=");
  // Values made only of token characters go out bare; any other value is quoted.
  if (IsToken(value)) {
    f.Latin1(value);
    return;
  }
  // Inner quotes are escaped so that the value cannot end early.
  std::u16string v = value.Str();
  Quote(v);
  f.Latin1(v);
}

namespace {

// Attribute names are compared without regard to case and only up to their first 63 characters.
std::u16string LowerCut(std::u16string_view s) {
  std::u16string l(s.substr(0, 63));
  RuduzedoStrings::Lower(l);
  return l;
}

// Returns the value of the first matching slot. A missing parameter and an empty value both give
// an empty string, and an empty query matches an unused slot.
std::u16string FindParam(const std::array<Parameter, paramCount>& param,
                         std::u16string_view attribute) {
  std::u16string want = LowerCut(attribute);
  for (const Parameter& p : param) {
    if (LowerCut(p.attribute) == want) return p.value.Str();
  }
  return {};
}

// Scans ";" parameter pairs into the free slots; ends after the token that follows the
// last value (normally the line end).
void ParseParams(Scanner& sc, std::array<Parameter, paramCount>& param) {
  sc.Scan();
  int n = 0;
  // Trace for "; a=1; b=2" CR LF: the scan finds ";", Parse reads a, "=" and 1, the next scan
  // finds ";", Parse reads b, and the next scan finds CRLF, which ends the loop. Once every slot
  // is full, the loop stops with the ";" as the current token.
  while (IsChar(sc, u';') && n < paramCount) {
    param[n++].Parse(sc);
    sc.Scan();
  }
}

void WriteParams(Formatter& f, const std::array<Parameter, paramCount>& param) {
  for (const Parameter& p : param) p.Write(f);
}

}  // namespace

namespace internal {

// Fields are not cleared first. A value that stops early keeps the earlier contents of the fields
// it did not reach.
void ParseMediaType(MediaType& mt, Scanner& sc) {
  sc.Scan();
  if (!IsTokenMatch(sc)) return;
  mt.type.SetCut(sc.val);
  sc.Scan();
  if (!IsChar(sc, u'/')) return;
  sc.Scan();
  if (!IsTokenMatch(sc)) return;
  mt.subtype.SetCut(sc.val);
  ParseParams(sc, mt.param);
}

void ParseDisposition(ContentDisposition& cd, Scanner& sc) {
  sc.Scan();
  if (!IsTokenMatch(sc)) return;
  cd.type.SetCut(sc.val);
  ParseParams(sc, cd.param);
}

}  // namespace internal

void MediaType::Clear() {
  type.Clear();
  subtype.Clear();
  for (Parameter& p : param) p.Clear();
}

// The media type is valid when type and subtype are both set or both empty.
bool MediaType::IsValid(std::u16string& msg) const {
  msg.clear();
  if (!type.Empty() && subtype.Empty()) {
    msg = u"type = " + type.Str() + u" subtype is empty.";
    return false;
  }
  if (type.Empty() && !subtype.Empty()) {
    msg = u"type is empty subtype = " + subtype.Str();
    return false;
  }
  return true;
}

std::u16string MediaType::ParamValue(std::u16string_view attribute) const {
  return FindParam(param, attribute);
}

void MediaType::Parse(Scanner sc) { ParseMediaType(*this, sc); }

// An invalid media type is logged and nothing is written. An empty one writes nothing without a
// log entry.
void MediaType::Write(Formatter& f) const {
  std::u16string msg;
  if (!IsValid(msg)) {
    RuduzedoLog::Error(u"RuduzedoWebHttp.MediaType.Write " + msg);
    return;
  }
  if (type.Empty()) return;
  f.Ascii(type);
  f.Ascii(u"/");
  f.Ascii(subtype);
  WriteParams(f, param);
}

void ContentDisposition::Clear() {
  type.Clear();
  for (Parameter& p : param) p.Clear();
  fileNameUtf8.clear();
}

std::u16string ContentDisposition::ParamValue(std::u16string_view attribute) const {
  return FindParam(param, attribute);
}

void ContentDisposition::Parse(Scanner sc) { ParseDisposition(*this, sc); }

// Unlike Parameter::Write, every parameter value here is quoted, and both quotes and backslashes
// get a backslash before them.
void ContentDisposition::Write(Formatter& f) const {
  if (type.Empty()) return;
  f.Ascii(type);
  for (const Parameter& p : param) {
    if (!p.Filled()) continue;
    f.Ascii(u"; ");
    f.Ascii(p.attribute);
    f.Ascii(u"=\"");
    std::u16string v;
    for (char16_t ch : p.value.Str()) {
      if (ch == quote || ch == u'\\') v += u'\\';
      v += ch;
    }
    f.Latin1(v);
    f.Ascii(u"\"");
  }
  if (fileNameUtf8.empty()) return;
  // attr-char of RFC 8187 stays as it is; every other byte is percent-encoded.
  static constexpr std::string_view attrChars = "!#$&+-.^_`|~";
  static constexpr char hex[] = "0123456789ABCDEF";
  // A lone surrogate has no UTF-8 form: it is written as U+FFFD.
  std::u16string n = fileNameUtf8;
  // A valid high/low pair is skipped as a whole. Only unpaired surrogates are replaced.
  for (std::size_t i = 0; i < n.size(); ++i) {
    const bool high = n[i] >= 0xD800 && n[i] <= 0xDBFF;
    const bool low = n[i] >= 0xDC00 && n[i] <= 0xDFFF;
    if (high && i + 1 < n.size() && n[i + 1] >= 0xDC00 && n[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      n[i] = 0xFFFD;
    }
  }
  const std::string utf8 = RuduzedoStrings::ToUtf8(n);
  std::u16string enc(u"; filename*=UTF-8''");
  // Each UTF-8 byte outside the kept set becomes "%" plus two upper-case hex digits, from b >> 4
  // and b & 15. For example, é (bytes C3 A9) becomes %C3%A9, and a space becomes %20.
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
        attrChars.find(static_cast<char>(b)) != std::string_view::npos) {
      enc += static_cast<char16_t>(b);
      continue;
    }
    enc += u'%';
    enc += static_cast<char16_t>(hex[b >> 4]);
    enc += static_cast<char16_t>(hex[b & 15]);
  }
  f.Ascii(enc);
}

}  // namespace RuduzedoWebHttp
