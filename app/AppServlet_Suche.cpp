// Finding calculations by name and showing them page by page: the calculation list and
// the comparison's choice reach every calculation, however many there are.
#include "app/AppServlet_Internal.h"

#include <algorithm>

#include "base/core/RuduzedoStrings.h"
#include "base/http/RuduzedoWebHttp.h"

namespace AppServlet::detail {

namespace O = RuduzedoObjects;

namespace {

// Typed page numbers are read up to this; anything larger is beyond every page.
constexpr int64_t seiteMax = 1'000'000'000;

std::u16string NameVon(const O::ComplexPtr& o) {
  auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o);
  return k ? Name(*k) : std::u16string();
}

}  // namespace

std::u16string Feld(const Rq& r, std::u16string_view name) {
  if (!r.m->query) return {};
  RuduzedoWebHttp::QueryNodePtr n = RuduzedoWebHttp::QueryNodeGet(r.m->query, name);
  return n && n->val ? *n->val : std::u16string();
}

std::u16string Suchtext(std::u16string_view typed) {
  std::u16string s(typed.substr(0, std::min(typed.size(), sucheMax + 1)));
  RuduzedoStrings::StripSpace(s);
  if (s.size() > sucheMax) s.resize(sucheMax);
  if (!s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF) s.pop_back();
  return s;
}

bool Passt(std::u16string_view name, std::u16string_view suche) {
  if (suche.empty()) return true;
  return RuduzedoStrings::Lowered(name).find(RuduzedoStrings::Lowered(suche)) !=
         std::u16string::npos;
}

O::ComplexArr Gefunden(Rq& r, std::u16string_view suche) {
  O::ComplexArr found;
  for (const O::ComplexPtr& o : AppTypes::KalkulationGetAll(r.s.om)) {
    if (o && Passt(NameVon(o), suche)) found.push_back(o);
  }
  r.s.om->Sort(found, O::OrderNew(u"name", false, O::OrderNew(u"id", false)));
  return found;
}

Seiten Blaettern(std::size_t treffer, std::u16string_view seite) {
  Seiten s;
  const std::size_t len = seiteLen;
  s.seiten = static_cast<int>(std::max<std::size_t>(1, (treffer + len - 1) / len));
  // Read with saturation: a number of any length is beyond the last page, never a trap.
  int64_t typed = 0;
  bool digits = false;
  for (char16_t c : seite) {
    if (c == u' ') continue;
    if (c < u'0' || c > u'9') {
      digits = false;
      break;
    }
    digits = true;
    typed = std::min<int64_t>(typed * 10 + (c - u'0'), seiteMax);
  }
  if (digits) s.seite = static_cast<int>(std::clamp<int64_t>(typed, 1, s.seiten));
  s.von = std::min(treffer, static_cast<std::size_t>(s.seite - 1) * len);
  s.bis = std::min(treffer, s.von + len);
  return s;
}

std::u16string SeiteText(const Seiten& s) {
  return u"Seite " + RuduzedoStrings::IntToStr(s.seite) + u" von " +
         RuduzedoStrings::IntToStr(s.seiten);
}

std::u16string TrefferText(std::size_t treffer) {
  if (treffer == 0) return u"Keine Kalkulation gefunden";
  return RuduzedoStrings::IntToStr(static_cast<int64_t>(treffer)) + u" Treffer";
}

}  // namespace AppServlet::detail
