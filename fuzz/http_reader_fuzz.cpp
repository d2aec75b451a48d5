// Feeds arbitrary bytes through the HTTP request reader, the path and query decoding and
// the multipart decoder. The first byte chooses where the input is split into two
// receipts, since a server receives bytes in arbitrary pieces. Any trap, hang or
// sanitizer report is a finding: no input may cause one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/http/RuduzedoWebHttp.h"

namespace {

using namespace RuduzedoWebHttp;

void Append(RuduzedoFiles::Writer& wr, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) wr.Write(data[i]);
}

// Touches every node of a query tree so that its contents are read.
void Walk(const RuduzedoTrees::TreePtr& tree) {
  if (!tree) return;
  RuduzedoTrees::FuncVisitor v([&tree](const RuduzedoTrees::NodePtr& n) {
    auto q = std::static_pointer_cast<QueryNode>(n);
    if (QueryNodeGet(tree, q->field) != q) __builtin_trap();
  });
  tree->Do(v);
}

void Use(const HttpMsgPtr& m) {
  if (auto rq = std::dynamic_pointer_cast<Request>(m)) {
    std::u16string stem;
    rq->UriStem(stem);
    Walk(rq->ParseQuery());
    auto rs = ResponseError(404, stem, u"fuzz", rq->host);
    rs->AdaptTo(rq);
    (void)rs->Valid(rq);
  }
  auto out = RuduzedoFiles::MemFileNew();
  Writer w;
  w.ConnectTo(out);
  w.Write(m);
}

void Drain(Reader& reader) {
  HttpMsgPtr m;
  for (int i = 0; i < 1000; ++i) {
    reader.Read(m);
    if (!m) return;
    Use(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    RuduzedoFiles::Init();
    RuduzedoTexts::Init();
    RuduzedoTrees::Init();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  std::size_t split = static_cast<std::size_t>(data[0]) * (size - 1) / 255 + 1;
  ++data;
  --size;
  split = split > size ? size : split;

  auto file = RuduzedoFiles::MemFileNew();
  auto wr = file->WrNew();
  Reader reader;
  reader.ConnectTo(file);
  Append(*wr, data, split);
  Drain(reader);
  Append(*wr, data + split, size - split);
  Drain(reader);

  // The decoders on the raw bytes as well, reaching states the reader filters out.
  std::u16string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i]);
  Walk(ParseUrlEncoded(text));
  std::u16string out;
  UriUnEscape(text, out);
  UriEscape(out, text);
  Stamp st;
  ParseHeaderDate(out, st);
  Credentials c;
  ParseAuthorization(out, c);
  if (size > 0) Walk(ParseMultipart(Body{file, 0, static_cast<int>(size)}, u"xyz"));
  return 0;
}
