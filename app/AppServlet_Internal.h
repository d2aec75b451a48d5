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
// A second line below the status, styled like a status of class `cls`; markup.
void Note(Rq& r, std::u16string_view cls, std::u16string_view markup);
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

// Reads the objects of `file` and adds copies to the manager when the file passes
// `ImportRead`; the last calculation added becomes the selection. False (nothing
// stored, the selection cleared, the reason as a note beside the status) otherwise.
bool Import(Rq& r, const RuduzedoFiles::FilePtr& file);

}  // namespace AppServlet::detail
