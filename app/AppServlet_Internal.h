#pragma once
// Shared by the source files of AppServlet: one request in flight and the pages.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/AppServlet.h"
#include "base/RuduzedoFiles.h"

namespace AppServlet::detail {

// Dispatching forwards a request at most this often within one request.
constexpr int maxForwards = 8;

// One request: the servlet, the message and the session's data.
struct Rq {
  Servlet& s;
  const RuduzedoWebUtil::ServletMsgPtr& m;
  Data& d;
  std::u16string languages;
  int forwards = 0;
};

// Path segment i, "" when absent.
std::u16string Seg(const Rq& r, int i);
// Rewrites segments 1 and 2 and dispatches again.
void Next(Rq& r, std::u16string_view seg1, std::u16string_view seg2);
void Dispatch(Rq& r);

// Page frame: heading, form action below "/app" and method; status line.
void Frame(Rq& r, std::u16string_view heading, std::u16string_view action,
           std::u16string_view method);
void Status(Rq& r, std::u16string_view cls, std::u16string_view text);
void Answer(Rq& r, const E::ElementPtr& content);

// A decimal id of a path segment or form field; 0 for anything else.
int32_t IdOf(std::u16string_view text);

// ---- Pages ----
void StartPage(Rq& r);
void KalkList(Rq& r);
void KalkSelectPage(Rq& r);
void KalkEditPage(Rq& r);
void PersonalEditPage(Rq& r);
void ErweiterungEditPage(Rq& r);
void PersonalList(Rq& r);
void ErweiterungList(Rq& r);
void DoGeneric(Rq& r);
void DoAuswertung(Rq& r);
void Upload(Rq& r);
void Export(Rq& r);
void Beispiel(Rq& r);
// The evaluation's chart, its CSV download and the comparison of calculations.
void Grafik(Rq& r);
void CsvAuswertung(Rq& r);
void Vergleich(Rq& r);
// False, with a page that says why, when the path names no evaluation or the selected
// calculation has nothing to evaluate yet.
bool AuswertungPruefen(Rq& r);
// Adds to the evaluation page `a` what goes beyond the figures table: the share
// column, the print header, the chart and the download link.
void AuswertungErgaenzen(Rq& r, Auswertung& a, const AppAuswertung::Result& res, int art,
                         int typ);

// Reads the objects of `file` and adds copies to the manager when they form at least
// one consistent calculation; the last calculation added becomes the selection. False
// (and nothing stored, the selection cleared) otherwise.
bool Import(Rq& r, const RuduzedoFiles::FilePtr& file);

}  // namespace AppServlet::detail
