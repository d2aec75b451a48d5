// What a session finds when another session deleted its selection.
#include "app/AppServlet_Internal.h"

namespace AppServlet::detail {

bool SelectionDeleted(const Servlet& s, const Data& d) {
  // A removed object keeps its negated id.
  return d.ka && (d.ka->id <= 0 || s.om->Get(d.ka->id) != d.ka);
}

void SelectionLost(Rq& r) {
  const std::u16string seg1 = Seg(r, 1), seg2 = Seg(r, 2), seg3 = Seg(r, 3);
  // These work without a selection; a new calculation's form too ("edit/0"), and a
  // submitted calculation form finds out on its own.
  if (seg1 == u"beispiel") return;
  // The list's search shares the upload's form and shows the list, which says so too.
  const std::u16string suchen = std::u16string(contentPrefix) + u"-suchen";
  if (seg1 == u"kalkulation" && seg2 == u"upload" && r.m->query &&
      RuduzedoWebHttp::QueryNodeGet(r.m->query, suchen)) {
    return Status(r, u"warn", msgKalkGone);
  }
  if (seg1 == u"kalkulation" &&
      (seg2 == u"select" || seg2 == u"upload" || (seg2 == u"edit" && !seg3.empty()))) {
    return;
  }
  r.m->ParamSet(1, u"kalkulation");
  r.m->ParamSet(2, u"");
  Status(r, u"warn", msgKalkGone);
}

bool Deleted(const Rq& r, int32_t id) { return id > 0 && !r.s.om->Get(id); }

}  // namespace AppServlet::detail
