// The multipart/form-data decoder: a form's parts as a query tree, files among them
// in temporary files.

#include <memory>
#include <span>
#include <string>

#include "base/core/RuduzedoFileMappers.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/http/RuduzedoWebHttp_Internal.h"

namespace RuduzedoWebHttp {

using RuduzedoScanners::matchComplete;
using RuduzedoScanners::matchNo;
using RuduzedoScanners::Scanner;
using namespace internal;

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
