// Accept-Language lists on arbitrary text: the list reader, best-fit negotiation, a
// multilingual resource lookup and the date and number conventions chosen from the
// list. Checked besides "no trap": the documented bounds of a list (item count, tags,
// qualities in 0..1, quality order) and that a best fit is one of the available
// languages' prefixes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/Chars.h"
#include "base/core/RuduzedoDates.h"
#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoMath.h"
#include "fuzz/FuzzInput.h"

namespace {

using namespace RuduzedoLocale;

constexpr std::u16string_view available = u"en, de, de-CH, en-GB-x-test";

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// The non-empty tags in order.
std::vector<std::u16string> Tags(const LangNode& n) {
  std::vector<std::u16string> t;
  for (const auto& tag : n.tag) {
    if (!tag.Empty()) t.push_back(tag.Str());
  }
  return t;
}

void List(const std::u16string& s) {
  RuduzedoLists::ListPtr list = LangListNew(s);
  if (!list) return;
  int items = 0;
  double last = 2.0;
  for (RuduzedoLists::NodePtr n = list->head(); n; n = n->next()) {
    auto lang = RuduzedoLists::As<LangNode>(n);
    ++items;
    Require(lang->quality >= 0.0 && lang->quality <= 1.0);
    Require(lang->quality <= last);
    last = lang->quality;
    Require(!lang->tag[0].Empty() && lang->tag[0].Str() != u"*");
    // The text form of an item reads back as one item with the same tags (an empty
    // subtag, as in "de--CH", is not written; the quality has three decimals only).
    RuduzedoLists::ListPtr again = LangListNew(lang->StrGet());
    Require(again && again->head() && !again->head()->next());
    auto back = RuduzedoLists::As<LangNode>(again->head());
    Require(Tags(*back) == Tags(*lang));
    Require(back->quality > lang->quality - 0.0006 && back->quality < lang->quality + 0.0006);
  }
  Require(items >= 1 && items <= maxLangItems);
}

void Fit(const std::u16string& s, const Rsrc& rsrc) {
  Ruduzedo::Chars<fitCapacity> fit;
  LangBestFit(s, available, fit);
  if (!fit.Empty()) Require(available.find(fit.Str()) != std::u16string_view::npos);
  std::u16string text = rsrc.Str(s);
  Require(text == u"englisch" || text == u"deutsch" || text == u"schweiz");
  (void)RuduzedoDates::Date::StrFormat(s);
  char16_t t = 0, d = 0;
  RuduzedoMath::CurSep(s, t, d);
  std::u16string p = ParamStr(s, u"a", u"b", u"c");
  (void)p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rsrc rsrc = [] {
    Rsrc r;
    r.StrSet(u"en", u"englisch");
    r.StrSet(u"de", u"deutsch");
    r.StrSet(u"de-CH", u"schweiz");
    return r;
  }();
  std::u16string s = FuzzInput::Text(data, size);
  List(s);
  Fit(s, rsrc);
  return 0;
}
