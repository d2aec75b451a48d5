// The typed form inputs on arbitrary submitted values: one exchange as a servlet drives
// it (Clear, QuerySet, Check, then Write showing the user's text and the message) for
// every typed field, with bounds set, in the language the first byte picks. Any trap or
// sanitizer report is a finding; a result code outside ok/warn/error is one too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoTexts.h"
#include "base/core/RuduzedoTrees.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "fuzz/FuzzInput.h"

namespace {

using namespace RuduzedoWebElements;

constexpr std::u16string_view idPrefix = u"c-f";

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<ElemFormPtr> Fields() {
  std::vector<ElemFormPtr> all;
  auto in = InputNew();
  in->SetDefault();
  in->mandatory = true;
  all.push_back(in);
  auto b = BooleanNew();
  b->SetDefault();
  all.push_back(b);
  auto i = IntegerNew();
  i->SetDefault();
  i->min = -1000, i->max = 100000, i->softMin = 0, i->softMax = 5000;
  all.push_back(i);
  auto r = RealNew();
  r->SetDefault();
  r->min = -1e6, r->max = 1e6, r->softMin = 0, r->softMax = 100;
  all.push_back(r);
  auto d = DateNew();
  d->SetDefault();
  d->min.Set(1900, 1, 1), d->max.Set(2100, 12, 31);
  all.push_back(d);
  auto t = TimeNew();
  t->SetDefault();
  t->precise = true;
  t->max = RuduzedoDates::Time{20, 0, 0};
  all.push_back(t);
  auto c = CurrencyNew();
  c->SetDefault();
  c->sign = u"€";
  c->min = -100000000, c->max = 100000000000, c->softMax = 1000000;
  all.push_back(c);
  auto a = TextAreaNew();
  a->SetDefault();
  a->maxlength = 40;
  a->mandatory = true;
  all.push_back(a);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<ElemFormPtr> fields = [] {
    RuduzedoLog::Init();
    RuduzedoFiles::Init();
    RuduzedoTexts::Init();
    RuduzedoTrees::Init();
    Init();
    return Fields();
  }();
  std::u16string_view lang =
      FuzzInput::languages[FuzzInput::Choice(data, size, FuzzInput::languages.size())];
  // As a browser submits it: the field's name, "=", the value, percent-escapes and all.
  std::u16string body = std::u16string(idPrefix) + u"=" + FuzzInput::Text(data, size);
  RuduzedoTrees::TreePtr query = RuduzedoWebHttp::ParseUrlEncoded(body);
  if (!query) query = RuduzedoTrees::New();
  for (const ElemFormPtr& f : fields) {
    f->Clear();
    f->QuerySet(query, idPrefix, lang);
    int code = f->Check(lang);
    Require(code == cOk || code == cWarn || code == cError);
    auto text = RuduzedoTexts::MemTextNew();
    Param p;
    p.f.ConnectTo(text);
    p.f.ccForm = RuduzedoTexts::ccSpace;
    p.languages = lang;
    f->Write(p, idPrefix);
  }
  return 0;
}
