// Media types, content dispositions, the token grammar of header values and the
// multipart/form-data decoder.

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

bool IsToken(std::u16string_view s) {
  for (char16_t ch : s) {
    if (!IsTokenChar(ch)) return false;
  }
  return true;
}

void Quote(std::u16string& s) {
  std::u16string q(1, quote);
  for (char16_t ch : s) {
    if (ch == quote) q += u'\\';
    q += ch;
  }
  q += quote;
  s = std::move(q);
}

void UnQuote(std::u16string& s) {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return;
  std::u16string u;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == u'\\' && i + 2 < s.size() && s[i + 1] == quote) continue;
    u += s[i];
  }
  s = std::move(u);
}

// ---- Patterns ----

int PaCrlf::Match(std::u16string_view s, int pos) {
  if (pos == 0) return s[0] == cr ? matchMore : matchNo;
  if (pos == 1) return s[1] == lf ? matchMore : matchNo;
  return matchComplete;
}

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

int PaToken::Match(std::u16string_view s, int pos) {
  if (IsTokenChar(s[pos])) return matchMore;
  return pos == 0 ? matchNo : matchComplete;
}

// A quoted string never spans a line end (CR and LF are not allowed inside), so an
// unterminated quote cannot make a scan read on through the rest of the input.
int PaQuotedString::Match(std::u16string_view s, int pos) {
  if (s[0] != quote) return matchNo;
  if (pos == 0) return matchMore;
  if (pos >= 2 && s[pos - 1] == quote && s[pos - 2] != u'\\') return matchComplete;
  return s[pos] == cr || s[pos] == lf ? matchNo : matchMore;
}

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
      if (ch == cr) return to(1);
      return ch == u'-' ? to(3) : matchNo;
    case 1:
      return ch == lf ? to(2) : matchNo;
    case 2:
      return ch == u'-' ? to(3) : matchNo;
    case 3:
      return ch == u'-' ? to(4) : matchNo;
    case 4:
      if (ch != value.Str()[vpos]) return matchNo;
      if (vpos < vlen - 1) {
        ++vpos;
        return matchMore;
      }
      return to(5);
    case 5:
      if (ch == u'-') return to(6);
      if (IsBlank(ch)) return to(7);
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

bool IsTokenMatch(const Scanner& sc) {
  return dynamic_cast<const PaToken*>(sc.match.get()) != nullptr;
}
bool IsCrlfMatch(const Scanner& sc) {
  return dynamic_cast<const PaCrlf*>(sc.match.get()) != nullptr;
}
bool IsQuotedMatch(const Scanner& sc) {
  return dynamic_cast<const PaQuotedString*>(sc.match.get()) != nullptr;
}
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

std::u16string LowerCut(std::u16string_view s) {
  std::u16string l(s.substr(0, 63));
  RuduzedoStrings::Lower(l);
  return l;
}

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
}

std::u16string ContentDisposition::ParamValue(std::u16string_view attribute) const {
  return FindParam(param, attribute);
}

void ContentDisposition::Parse(Scanner sc) { ParseDisposition(*this, sc); }

void ContentDisposition::Write(Formatter& f) const {
  if (type.Empty()) return;
  f.Ascii(type);
  WriteParams(f, param);
}

// ---- Multipart ----

namespace {

// A memory reader cannot be set to the end of its file; reading the last byte gets it
// there.
void Seek(RuduzedoFiles::Reader& rd, int pos) {
  int len = rd.File()->Len();
  if (pos < len) {
    rd.PosSet(pos);
    return;
  }
  rd.PosSet(len - 1);
  rd.Read();
}

RuduzedoScanners::ReFile* FileReader(const Scanner& sc) {
  return dynamic_cast<RuduzedoScanners::ReFile*>(sc.rd.get());
}

int WindowEnd(const RuduzedoScanners::ReFile& rf) {
  return rf.rdMaxPos > 0 ? rf.rdMaxPos : rf.rd->File()->Len();
}

// Consumes an empty line (CR LF) at the reader's position; FALSE leaves it in place.
bool TakeEmptyLine(RuduzedoScanners::ReFile& rf) {
  int p = rf.rd->Pos();
  if (p + 2 > WindowEnd(rf)) return false;
  RuduzedoFiles::Byte a = rf.rd->Read();
  RuduzedoFiles::Byte b = rf.rd->Read();
  if (a == '\r' && b == '\n') return true;
  Seek(*rf.rd, p);
  return false;
}

// Passes over the rest of a header line the part does not use, byte by byte.
void SkipLine(const Scanner& sc, RuduzedoScanners::ReFile& rf) {
  if (IsCrlfMatch(sc) || AtEnd(sc)) return;
  int end = WindowEnd(rf);
  RuduzedoFiles::Byte prev = 0;
  for (int p = rf.rd->Pos(); p < end; ++p) {
    RuduzedoFiles::Byte b = rf.rd->Read();
    if (prev == '\r' && b == '\n') return;
    prev = b;
  }
}

// Feeds the bytes from `p` (a CR) to the boundary pattern. The end of the delimiter
// line (the first byte after it), or -1 when no delimiter starts at `p`; `resume`
// receives where the search for the next CR goes on.
int DelimiterAt(PaBoundary& bp, RuduzedoFiles::Reader& rd, int p, int end, int& resume) {
  std::u16string s;
  Seek(rd, p);
  int q = p;
  while (q < end) {
    s += static_cast<char16_t>(rd.Read());
    int answer = bp.Match(s, static_cast<int>(s.size()) - 1);
    if (answer == matchComplete) return q;
    if (answer == matchNo) {
      resume = q > p ? q : p + 1;
      return -1;
    }
    ++q;
  }
  // The input ends: a complete delimiter line, or a closing one without its line end.
  resume = end;
  if (bp.state == 9 || (bp.last && bp.state == 7)) return end;
  return -1;
}

}  // namespace

void MultiPartFD::Clear() {
  contentDisposition.Clear();
  contentType.Clear();
  body = Body{nullptr, -1, -1};
}

void MultiPartFD::Parse(Scanner& sc) {
  RuduzedoScanners::ReFile* rf = FileReader(sc);
  Ruduzedo::Pre(rf != nullptr && rf->rd != nullptr, 20);
  auto bp = std::dynamic_pointer_cast<PaBoundary>(sc.Pattern(paBoundaryName));
  Ruduzedo::Pre(bp != nullptr && !bp->value.Empty(), 21);
  Clear();
  body = Body{nullptr, -1, 0};

  // Header lines; the empty line is taken before scanning, since white space after it
  // would otherwise join it as folding.
  bool ended = false;
  for (;;) {
    if (TakeEmptyLine(*rf)) {
      ended = true;
      break;
    }
    sc.Scan();
    if (!IsTokenMatch(sc)) break;
    std::u16string name = sc.val;
    RuduzedoStrings::Lower(name);
    sc.Scan();  // ":"
    if (name == u"content-disposition") {
      ParseDisposition(contentDisposition, sc);
    } else if (name == u"content-type") {
      ParseMediaType(contentType, sc);
    }
    SkipLine(sc, *rf);
  }
  if (!ended) return;

  RuduzedoFiles::Reader& rd = *rf->rd;
  int start = rd.Pos();
  int end = WindowEnd(*rf);
  int p = start;
  while (p < end) {
    Seek(rd, p);
    if (rd.Read() != '\r') {
      ++p;
      continue;
    }
    int resume = p + 1;
    int after = DelimiterAt(*bp, rd, p, end, resume);
    if (after >= 0) {
      Seek(rd, after);
      body = Body{rd.File(), start, p - start};
      return;
    }
    p = resume;
  }
}

namespace {

std::string ReadBytes(const RuduzedoFiles::FilePtr& file, int pos, int len) {
  std::string bytes(static_cast<std::size_t>(len), '\0');
  RuduzedoFiles::ReaderPtr rd = file->RdNew();
  rd->PosSet(pos);
  std::span<RuduzedoFiles::Byte> buf(reinterpret_cast<RuduzedoFiles::Byte*>(bytes.data()),
                                     bytes.size());
  rd->ReadBlock(buf, 0, len);
  return bytes;
}

RuduzedoLists::NodePtr PartItem(const MultiPartFD& part) {
  std::string bytes = ReadBytes(part.body.file, part.body.pos, part.body.len);
  if (part.contentType.type.Empty()) {
    auto v = std::make_shared<QnVal>();
    v->val = RuduzedoStrings::Utf8Decode(bytes);
    return v;
  }
  auto f = std::make_shared<QnFile>();
  f->filename = part.contentDisposition.ParamValue(u"filename");
  f->contentType = part.contentType;
  f->file = RuduzedoFiles::factory->Temp();
  RuduzedoFiles::WriterPtr wr = f->file->WrNew();
  std::span<const RuduzedoFiles::Byte> buf(
      reinterpret_cast<const RuduzedoFiles::Byte*>(bytes.data()), bytes.size());
  wr->WriteBlock(buf, 0, static_cast<int>(bytes.size()));
  return f;
}

}  // namespace

RuduzedoTrees::TreePtr ParseMultipart(const Body& body, std::u16string_view boundary) {
  if (!body.file || body.len <= 0 || body.pos < 0) return nullptr;
  if (boundary.empty() || static_cast<int>(boundary.size()) > maxBoundary) return nullptr;
  if (static_cast<long long>(body.pos) + body.len > body.file->Len()) return nullptr;

  auto rf = std::make_shared<RuduzedoScanners::ReFile>();
  rf->rd = body.file->RdNew();
  rf->rd->PosSet(body.pos);
  rf->rdMaxPos = body.pos + body.len;
  rf->charset = std::make_shared<RuduzedoFileMappers::ChUtf8>();
  Scanner sc;
  ScannerConnect(sc, rf);
  auto bp = std::dynamic_pointer_cast<PaBoundary>(sc.Pattern(paBoundaryName));
  bp->value = boundary;

  sc.Scan();
  if (sc.match != bp) return nullptr;
  if (bp->last) return nullptr;

  RuduzedoTrees::TreePtr tree;
  int items = 0;
  for (;;) {
    MultiPartFD part;
    part.Parse(sc);
    if (part.body.file && part.body.len > 0) {
      RuduzedoLog::Assert(part.contentDisposition.type == u"form-data",
                          u"Content Disposition is not form-data");
      // A part without a name cannot be inserted; it is skipped.
      std::u16string name = part.contentDisposition.ParamValue(u"name");
      if (!name.empty() && items < maxQueryPairs) {
        if (!tree) tree = RuduzedoTrees::New();
        QueryInsert(tree, name, PartItem(part));
        ++items;
      }
    }
    if (!part.body.file || bp->last) break;
  }
  return tree;
}

}  // namespace RuduzedoWebHttp
