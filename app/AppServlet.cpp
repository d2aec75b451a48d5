/*
 * Answers each request of the calculator. Do resets the shared head elements, fixes German as the
 * language and restores the session's Data with its selected calculation. It then builds an Rq and
 * hands it to Dispatch, which picks a page function by the first two path segments. The helpers
 * Frame, Status, Note, Answer and Send fill the head and send the page. Warnings are accepted
 * across two requests: a WarnKey stored in Data by one request must be matched by the next request
 * with force set. Data::Write draws the page header and the navigation.
 */
#include "app/AppServlet.h"

#include <limits>

#include "app/AppServlet_Internal.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"

namespace AppServlet {

using Ruduzedo::Pre;
namespace E3 = RuduzedoWebElements3;

namespace {

inline constexpr std::u16string_view viewport = u"width=device-width, initial-scale=1";

// The navigation of a page: what can be reached depends on the selection.
E3::MenuListPtr NavMenu(const Data& d) {
  auto menu = E3::MenuListNew();
  menu->class_.Set(u"menu");
  const std::u16string app = u"/" + std::u16string(servletName);
  menu->Add(0, u"Laden / Speichern", u"");
  menu->Add(1, u"Neue Kalkulation erstellen", app + u"/kalkulation/edit/0");
  menu->Add(1, u"Kalkulation öffnen", app + u"/kalkulation");
  if (d.ka) {
    menu->Add(1, u"Kalkulation speichern / Download", app + u"/export/Kalkulation.txt");
    menu->Add(1, u"Kalkulation kopieren", app + u"/kalkulation/copy");
  }
  menu->Add(1, u"Sicherungen", app + u"/sicherungen");
  if (!d.ka) return menu;
  menu->Add(0, u"Eingabe", u"");
  menu->Add(1, u"Name der Kalkulation", app + u"/kalkulation/edit");
  menu->Add(1, u"Betriebseinnahmen", app + u"/umsatz");
  menu->Add(1, u"beschäftigte Personen", app + u"/personal");
  menu->Add(1, u"Betriebliche Aufwendungen", app + u"/kosten");
  menu->Add(1, u"Erweiterungsinvestitionen", app + u"/erweiterung");
  if (!d.ka->HasOm() || !d.ka->AuswertungSinnvoll()) return menu;
  menu->Add(0, u"Auswertungen", u"");
  menu->Add(1, u"Ist-Umsatz", app + u"/auswertung/1");
  menu->Add(1, u"Ziel-Umsatz", app + u"/auswertung/2");
  menu->Add(1, u"Norvo-Soll-Umsatz", app + u"/auswertung/3");
  menu->Add(1, u"Vergleich", app + u"/vergleich");
  menu->Add(1, u"Durchschnittspraxis", app + u"/betriebsvergleich");
  return menu;
}

void Line(RuduzedoTexts::Formatter& f, std::u16string_view s) {
  f.WriteStr(s);
  f.WriteLn();
}

}  // namespace

// ---- Data ----

void Data::Write(E::Param& p, std::u16string_view idPrefix) {
  // With skipWrite set, the header and navigation are left out completely.
  if (skipWrite) return;
  E::WriteGuard guard(*this);
  RuduzedoTexts::Formatter& f = p.f;
  Line(f, u"<div id=\"head\">");
  Line(f,
       u"<h1 class=\"top\"><img src=\"/docs/Logo.png\" alt=\"Logo\" />"
       u"<span>Kamvo - Online Praxoria</span></h1>");
  f.WriteStr(u"<h1 class=\"heading\">");
  E::WriteEscaped(f, heading, E::crlfSpace);
  if (ka) {
    f.WriteStr(u"<br /><span style=\"font-size:smaller\">");
    // The selected calculation's name appears in smaller type below the heading.
    E::WriteEscaped(f, ka->name.StrGet(), E::crlfSpace);
    f.WriteStr(u"</span>");
  }
  Line(f, u"</h1></div>");
  Line(f, u"<div id=\"nav\">");
  // The generated navigation comes first, followed by a fixed menu whose only entry is the manual.
  E::WriteSub(p, NavMenu(*this), idPrefix, u"-menu");
  Line(f, u"<ul class=\"menu\">");
  Line(f, u"<li class=\"level0\">Handbuch<ul>");
  Line(f,
       u"<li class=\"level1\"><a href=\"/docs/Handbuch.pdf\" target=\"_blank\">im "
       u"PDF-Format</a></li>");
  Line(f, u"</ul></li>");
  Line(f, u"</ul>");
  Line(f, u"</div>");
}

// ---- Servlet ----

void Servlet::Do(const RuduzedoWebUtil::ServletMsgPtr& m) {
  Pre(m != nullptr, 20);
  h->Clear();
  // The head is the servlet's and outlives the request, so elements left over from the previous
  // answer are removed here.
  h->postStatus = nullptr;  // a note beside the status belongs to one answer
  h->postForm = nullptr;
  h->form->enctype.Clear();
  h->form->method.Clear();
  h->doc->head.title.Set(pageTitle);

  // The calculator speaks German only: its texts, the framework's buttons and messages
  // and every number and date follow this, whatever the browser prefers.
  if (m->rq) m->rq->acceptLanguage = language;

  // The session's Data is reused when present; otherwise a new one is created and attached to the
  // message.
  DataPtr d = std::dynamic_pointer_cast<Data>(m->data);
  if (!d) {
    d = std::make_shared<Data>();
    m->data = d;
  }
  d->s = this;
  d->heading.Clear();
  // Whether the selected calculation was deleted is decided before the selection is dropped;
  // SelectionLost runs only once r exists.
  const bool lost = detail::SelectionDeleted(*this, *d);
  if (lost) d->ka = nullptr;
  h->menu = d;

  detail::Rq r{*this, m, *d, m->rq ? m->rq->acceptLanguage.Str() : std::u16string()};
  const bool posted = m->rq && m->rq->method.Str() == u"POST";
  // Storing needs both a POST and an issued session; MayStore reports the cases where this does
  // not hold.
  r.mayStore = posted && m->sessionIssued;
  // Shown warnings are accepted by the next submission only, never later.
  r.warned = std::move(d->warned);
  d->warned.clear();
  if (lost) detail::SelectionLost(r);
  if (posted && !m->sessionIssued) detail::FormKalk(r);
  const std::u16string seg1 = detail::Seg(r, 1);
  // Without a selected calculation, only the list, the example and the backups are reachable; any
  // other path falls back to the start page.
  if (!d->ka && seg1 != u"kalkulation" && seg1 != u"beispiel" && seg1 != u"sicherungen") {
    m->ParamSet(1, u"");
  }
  // NotStored may come from any page. The selection is kept only if the manager still holds that
  // very object, and the request is forwarded to the list with the reason.
  try {
    detail::Dispatch(r);
  } catch (const RuduzedoObjects::NotStored& e) {
    // A change the pages do not guard themselves: the memory is as the file holds it
    // already; say why and show the list of calculations.
    if (d->ka && om->Get(d->ka->id) != d->ka) d->ka = nullptr;
    detail::Status(r, u"error", NotStoredText(e.reason));
    detail::Next(r, u"kalkulation", u"");
  }
}

void Servlet::Info(std::u16string_view, RuduzedoWebUtil::ServletInfo& info) {
  info.Clear();
  info.name = u"Praxiskalkulator";
}

// Sets up the shared head once: the page language, the viewport, a skip link placed before the
// navigation, and the print stylesheet in css slot 1.
ServletPtr ServletNew(const RudorovWebElements::HeadPtr& head,
                      const RudorovWebElements::TailPtr& tail, const RuduzedoObjects::OmPtr& om) {
  Pre(head != nullptr, 20);
  Pre(tail != nullptr, 21);
  Pre(om != nullptr, 22);
  auto s = std::make_shared<Servlet>();
  s->QualidentSet(servletName);
  s->h = head;
  s->t = tail;
  // German pages, as wide as the device, with a way past the menu straight to the form.
  head->doc->html.lang.Set(language);
  head->doc->head.meta.viewport.Set(viewport);
  auto skip = E::GenericNew();
  skip->tag = u"p";
  skip->class_.Set(u"skip");
  skip->string.Set(u"<a href=\"#form\">Zum Inhalt</a>");
  head->preNav = skip;
  // Printed, a page is a clean sheet: no navigation, no form controls.
  RuduzedoWebElements::DocBegin::Css& print = head->doc->head.link.css[1];
  print.href.Set(printCss);
  print.media.Set(u"print");
  s->om = om;
  return s;
}

// ---- Dispatch ----

namespace detail {

// A segment outside the parameter list reads as empty, so Dispatch treats it like a missing one.
std::u16string Seg(const Rq& r, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= r.m->param.size()) return {};
  return r.m->param[static_cast<std::size_t>(i)];
}

// Each forward counts; more than maxForwards within one request traps with 100, which stops pages
// that forward to each other in a loop.
void Next(Rq& r, std::u16string_view seg1, std::u16string_view seg2) {
  Ruduzedo::Inv(++r.forwards <= maxForwards, 100);
  r.m->ParamSet(1, seg1);
  r.m->ParamSet(2, seg2);
  Dispatch(r);
}

// Any second segment not named under "kalkulation" shows the list; an unknown first segment gets a
// 404 answer.
void Dispatch(Rq& r) {
  const std::u16string seg1 = Seg(r, 1), seg2 = Seg(r, 2);
  if (seg1.empty()) return StartPage(r);
  if (seg1 == u"kalkulation") {
    if (seg2 == u"edit") return KalkEditPage(r);
    if (seg2 == u"select") return KalkSelectPage(r);
    if (seg2 == u"upload") return Upload(r);
    if (seg2 == u"copy") return KalkCopy(r);
    return KalkList(r);
  }
  if (seg1 == u"umsatz" || seg1 == u"kosten") return DoGeneric(r);
  if (seg1 == u"personal") return seg2 == u"edit" ? PersonalEditPage(r) : PersonalList(r);
  if (seg1 == u"erweiterung") return seg2 == u"edit" ? ErweiterungEditPage(r) : ErweiterungList(r);
  if (seg1 == u"auswertung") return DoAuswertung(r);
  if (seg1 == u"grafik") return Grafik(r);
  if (seg1 == u"csv") return CsvAuswertung(r);
  if (seg1 == u"vergleich") return Vergleich(r);
  if (seg1 == u"betriebsvergleich") return Betriebsvergleich(r);
  if (seg1 == u"export") return Export(r);
  if (seg1 == u"beispiel") return Beispiel(r);
  if (seg1 == u"sicherungen") return Sicherungen(r);
  r.m->RespondError(RuduzedoWebUtil::sNotFound, msgUnknown);
}

void Frame(Rq& r, std::u16string_view heading, std::u16string_view action,
           std::u16string_view method) {
  r.d.heading.SetCut(heading);
  r.s.h->form->action.Set(u"/" + std::u16string(servletName) + std::u16string(action));
  r.s.h->form->method = method;
}

void Status(Rq& r, std::u16string_view cls, std::u16string_view text) {
  // Removing all status words before adding cls leaves exactly one state class on the status
  // element.
  r.s.h->status->string.Set(E::Escaped(text, E::crlfSpace));
  r.s.h->status->class_.Remove(RudorovWebElements::statusWords);
  r.s.h->status->class_.Add(cls);
}

void Note(Rq& r, std::u16string_view cls, std::u16string_view markup) {
  auto note = E::GenericNew();
  note->tag = u"div";
  note->class_.Set(u"status");
  note->class_.Add(cls);
  // The markup is set as given, unlike Status, which escapes its text.
  note->string.Set(markup);
  r.s.h->postStatus = note;
}

void Answer(Rq& r, const E::ElementPtr& content) {
  // The hidden field carrying the calculation id is added only to POST forms with a selection, so
  // FormKalk can restore the selection on submission.
  if (r.d.ka && r.s.h->form->method == u"post") {
    auto kalk = E::GenericNew();
    kalk->string.Set(u"<input type=\"hidden\" name=\"" + std::u16string(kalkField) +
                     u"\" value=\"" + RuduzedoStrings::IntToStr(r.d.ka->id) + u"\" />");
    r.s.h->postForm = kalk;
  }
  RuduzedoWebHttp::ResponsePtr rs =
      RuduzedoWebHttp::ResponseText(r.m->ElemToText(r.s.h, content, r.s.t));
  // Parsed as XML, a page's xml:lang is its language; parsed as HTML it would be ignored.
  // Browsers that take XHTML say so; others get the same page as HTML.
  const bool xhtml =
      r.m->rq && r.m->rq->accept &&
      r.m->rq->accept->find(RuduzedoWebElements::xhtmlMediaType) != std::u16string::npos;
  if (xhtml) {
    rs->contentType.type = u"application";
    rs->contentType.subtype = u"xhtml+xml";
  }
  // The content type depends on the Accept header, so caches are told to vary on it.
  rs->vary = u"Accept";
  Send(r, rs);
}

void Send(Rq& r, const RuduzedoWebHttp::ResponsePtr& rs) {
  // Every response, pages and exports alike, gets the same cache control and German as its
  // language.
  rs->cacheControl = cacheControl;
  rs->contentLanguage = language;
  r.m->Respond(rs);
}

bool MayStore(Rq& r) {
  if (r.mayStore) return true;
  const bool posted = r.m->rq && r.m->rq->method.Str() == u"POST";
  // A POST without a session reads as an expired form; any other method reads as not posted.
  Status(r, u"warn", posted ? msgExpired : msgNotPosted);
  return false;
}

// Ids of 0 or less are ignored. An id naming no Kalkulation (deleted, or of another type) leads to
// a warning and the list instead of the requested page.
void FormKalk(Rq& r) {
  if (!r.m->query) return;
  RuduzedoWebHttp::QueryNodePtr qn = RuduzedoWebHttp::QueryNodeGet(r.m->query, kalkField);
  const int32_t id = qn && qn->val ? IdOf(*qn->val) : 0;
  if (id <= 0) return;
  if (auto ka = std::dynamic_pointer_cast<AppTypes::Kalkulation>(r.s.om->Get(id))) {
    r.d.ka = ka;
    return;
  }
  // Deleted meanwhile: the list, which says that nothing was stored.
  Status(r, u"warn", msgExpired);
  r.m->ParamSet(1, u"kalkulation");
  r.m->ParamSet(2, u"");
}

// The key is the page, the id and one "name=value" line for each simple field. Changing any such
// value gives a new key, so its warnings are shown again before it can be stored.
std::u16string WarnKey(std::u16string_view page, int32_t id,
                       const RuduzedoObjects::ComplexPtr& values) {
  std::u16string key(page);
  key += u"\n" + RuduzedoStrings::IntToStr(id);
  RuduzedoObjects::Fields fields = values ? values->Fields() : nullptr;
  if (!fields) return key;
  for (const RuduzedoObjects::FieldEntry& fe : *fields) {
    auto simple = std::dynamic_pointer_cast<RuduzedoObjects::Simple>(fe.obj);
    if (!simple) continue;
    key += u"\n";
    key += fe.name.Str();
    key += u"=";
    key += simple->StrGet();
  }
  return key;
}

// Warnings count as accepted only with force and the same key as in the previous request.
// Otherwise the key is remembered for the next request and false is returned.
bool WarningsAccepted(Rq& r, bool force, const std::u16string& key) {
  if (force && r.warned == key) return true;
  r.d.warned = key;
  return false;
}

// Ten digits at most always fit in int64. Values above the int32 range, such as "2147483648", give
// 0, as do empty text, signs and any other non-digit.
int32_t IdOf(std::u16string_view text) {
  if (text.empty() || text.size() > 10) return 0;
  int64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
  }
  return v > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(v);
}

}  // namespace detail

}  // namespace AppServlet
