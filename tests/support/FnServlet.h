/*
 * A servlet for tests whose Do counts each request and then runs the given function if one is set.
 * Its Info reports what the base servlet reports, with opts put in. PlainResponse builds a
 * complete 200 text/plain response over a memory file holding the body.
 */
#pragma once
// A servlet that runs a function, counts its requests and reports options; and a plain
// text response to answer with.

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoSets.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebUtil.h"

struct FnServlet : RuduzedoWebUtil::Servlet {
  std::function<void(const RuduzedoWebUtil::ServletMsgPtr&)> fn;
  RuduzedoSets::SET opts = 0;
  int calls = 0;

  FnServlet(std::u16string_view name, std::function<void(const RuduzedoWebUtil::ServletMsgPtr&)> f)
      : fn(std::move(f)) {
    QualidentSet(name);
  }
  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override {
    ++calls;
    if (fn) fn(m);
  }
  void Info(std::u16string_view languages, RuduzedoWebUtil::ServletInfo& info) override {
    // The base fills info first, so opts overrides whatever options it set.
    Servlet::Info(languages, info);
    info.opts = opts;
  }
};

// "200 OK" with `body` as text/plain.
inline RuduzedoWebHttp::ResponsePtr PlainResponse(std::string_view body) {
  auto rs = std::make_shared<RuduzedoWebHttp::Response>();
  rs->statusCode = 200;
  rs->reasonPhrase = u"OK";
  rs->contentType.type = u"text";
  rs->contentType.subtype = u"plain";
  auto f = RuduzedoFiles::MemFileNew();
  std::span<const RuduzedoFiles::Byte> bytes(
      reinterpret_cast<const RuduzedoFiles::Byte*>(body.data()), body.size());
  f->WrNew()->WriteBlock(bytes, 0, static_cast<int>(bytes.size()));
  rs->body.file = f;
  // The length is counted in bytes, not characters, and contentLength repeats it for the header.
  rs->body.len = static_cast<int>(body.size());
  rs->contentLength = rs->body.len;
  return rs;
}
