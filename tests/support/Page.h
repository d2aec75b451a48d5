#pragma once
// A page being written: a text with a formatter set up as the servlet interface does,
// for the request of `session` with the Accept-Language `languages` to `uriStem`.

#include <string>
#include <string_view>

#include "base/core/RuduzedoTexts.h"
#include "base/web/RuduzedoWebElements.h"
#include "tests/support/U8.h"

struct Page {
  RuduzedoTexts::TextPtr text = RuduzedoTexts::MemTextNew();
  RuduzedoWebElements::Param p;
  explicit Page(int session = 0, std::u16string_view languages = u"",
                std::u16string_view uriStem = u"") {
    p.f.ConnectTo(text);
    p.f.ccForm = RuduzedoTexts::ccSpace;
    p.session = session;
    p.languages = languages;
    p.uriStem = uriStem;
  }
  std::string Str() const { return U8(RuduzedoTexts::ToString(text)); }
};
