#pragma once
// Shared by the source files of AppServlet: one request in flight and the pages.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppServlet.h"
#include "base/core/RuduzedoFiles.h"
#include "base/http/RuduzedoWebHttp.h"

namespace AppServlet::detail {

// A new form container with every element allocated, its defaults set and its values
// cleared: what the New functions of the forms return.
template <class C>
std::shared_ptr<C> FormNew() {
  auto c = std::make_shared<C>();
  c->Allocate();
  c->SetDefault();
  c->Clear();
  return c;
}

// The name prefix of the fields of a page's form content.
inline constexpr std::u16string_view contentPrefix = u"c";

// Dispatching forwards a request at most this often within one request.
constexpr int maxForwards = 8;

// One request: the servlet, the message and the session's data.
struct Rq {
  Servlet& s;
  const RuduzedoWebUtil::ServletMsgPtr& m;
  Data& d;
  std::u16string languages;
  int forwards = 0;
  // The warnings the previous answer of the session showed (Data::warned); the
  // session's own record is emptied when a request starts.
  std::u16string warned = {};
  bool refused = false;  // the data file did not take a change; the status says why
  // A POST that carries a session the server issued: the only request that may change
  // stored data.
  bool mayStore = false;
};

// Whether the request may change stored data; otherwise the status says that nothing
// was stored and why (an expired session, or not a form's submission).
bool MayStore(Rq& r);
// Sends `rs` as the answer, never to be kept by a cache.
void Send(Rq& r, const RuduzedoWebHttp::ResponsePtr& rs);
// Names a download: "attachment" with `filename` = `ascii` (printable ASCII) and, for
// clients that know it, the name in full, `name` + `ext` (cut to `downloadNameMax`
// characters before `ext`, never through a character).
void Attachment(RuduzedoWebHttp::ContentDisposition& cd, std::u16string_view ascii,
                std::u16string_view name, std::u16string_view ext);
// `name` in printable ASCII for a download: German letters spelled out as in CSV file
// names, characters beyond ASCII "_", at most `downloadNameMax` characters, "Kalkulation"
// when nothing is left; then `ext`.
std::u16string AsciiName(std::u16string_view name, std::u16string_view ext);

// What a shown warning covers: the form (`page`), the object it edits and every value
// of `values`. A warning is accepted only for the same key.
std::u16string WarnKey(std::u16string_view page, int32_t id,
                       const RuduzedoObjects::ComplexPtr& values);
// Whether a submission accepts its warnings: it carries the form's force flag and the
// previous answer warned about exactly these values. Otherwise the warnings are shown
// (again) and `key` is remembered for the next request.
bool WarningsAccepted(Rq& r, bool force, const std::u16string& key);

// Runs `change` (calls of the manager) as one group: stored whole or not at all. When
// the data file does not take it, the status says why (class "error"), `refused` is
// set and the result is false; the objects in memory are then as the file holds them.
bool Kept(Rq& r, const std::function<void()>& change);
// Writes what the manager's persistence holds back, when it has any.
void Flush(const RuduzedoObjects::OmPtr& om);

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

// A form posted without the session the server issued (it expired, or the program
// restarted) selects the calculation it names in `kalkField` again, so that its values
// can be shown once more; when that calculation is gone, the list follows.
void FormKalk(Rq& r);

// ---- Selections deleted by other sessions ----
// Sessions share one manager: what one session has selected or has open in a form
// another may delete.

// The session's calculation was deleted since its last request.
bool SelectionDeleted(const Servlet& s, const Data& d);
// After the selection was dropped: a page that needs one gives way to the calculation
// list, which says why.
void SelectionLost(Rq& r);
// A form or link names `id`, which no longer exists: it was deleted meanwhile.
bool Deleted(const Rq& r, int32_t id);

// ---- Finding calculations by name, page by page ----
// The calculation list and the comparison's choice show this many calculations a page.
constexpr int seiteLen = 100;

// What a page of found calculations shows: page `seite` of `seiten` (1 when nothing was
// found), the found ones [von, bis).
struct Seiten {
  int seite = 1, seiten = 1;
  std::size_t von = 0, bis = 0;
};

// The text of the query field `name`; "" when absent.
std::u16string Feld(const Rq& r, std::u16string_view name);
// The typed search text: blanks at the ends dropped, at most `sucheMax` characters,
// never half a surrogate pair.
std::u16string Suchtext(std::u16string_view typed);
// Whether `name` contains `suche`, letters compared lower-cased; "" is in every name.
bool Passt(std::u16string_view name, std::u16string_view suche);
// The calculations whose names contain `suche`, by name, then oldest first.
RuduzedoObjects::ComplexArr Gefunden(Rq& r, std::u16string_view suche);
// The page typed as `seite` of `treffer` found: a number beyond the last page shows the
// last, junk the first.
Seiten Blaettern(std::size_t treffer, std::u16string_view seite);
// "Seite n von m".
std::u16string SeiteText(const Seiten& s);
// "n Treffer", or that nothing was found.
std::u16string TrefferText(std::size_t treffer);

// ---- Pages ----
void StartPage(Rq& r);
// The calculation list, its page and search text from the query ("seite", "suche").
void KalkList(Rq& r);
// The list narrowed to the names containing `suche`, on page `seite` (typed texts).
void KalkListe(Rq& r, std::u16string_view suche, std::u16string_view seite);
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
// The example list; an example's page asks before it loads (posted), then the revenue
// page follows.
void Beispiel(Rq& r);
// Asks before it copies (posted) the selected calculation with everything it refers to
// under the name "Kopie von …" and selects the copy.
void KalkCopy(Rq& r);
// The selected calculation's objects as exported: what it refers to, in field and id
// order, then the calculation itself.
RuduzedoObjects::ComplexArr Bundle(Rq& r, const RuduzedoObjects::ComplexPtr& ka);
// The evaluation's chart, its CSV download and the comparison of calculations.
void Grafik(Rq& r);
void CsvAuswertung(Rq& r);
void Vergleich(Rq& r);
// False, with a page that says why, when the path names no evaluation or the selected
// calculation has nothing to evaluate yet.
bool AuswertungPruefen(Rq& r);
// The calculation's name.
std::u16string Name(AppTypes::Kalkulation& k);
// Today in the page's language; "" without a clock.
std::u16string Datum();
// Whether the calculation belongs to the manager and has something to evaluate.
bool Auswertbar(AppTypes::Kalkulation& k);
// An element `tag` of class `cls` (none when "") holding `text`, escaped.
E::GenericPtr Block(std::u16string_view tag, std::u16string_view cls, std::u16string_view text);
// A paragraph of class `cls` holding one link.
E::GenericPtr LinkAbsatz(std::u16string_view cls, const std::u16string& href,
                         std::u16string_view text);
// Chains the elements one after another (paragraphs, headings, divisions, tables),
// leaving out the nil ones; the first.
E::ElementPtr Kette(const std::vector<E::ElementPtr>& elemente);
// A page of the evaluation menu that only says why it cannot be shown.
void Meldung(Rq& r, std::u16string_view heading, std::u16string_view cls, std::u16string_view msg);
// Sends `bytes` as a UTF-8 file of that type: a CSV download named `csvName` (without
// ".csv"), or a resource of the page (no name).
void Datei(Rq& r, std::u16string_view type, std::u16string_view subtype,
           std::u16string_view csvName, const std::string& bytes);
// The comparison with the average practice and its chart (".../grafik").
void Betriebsvergleich(Rq& r);
// Adds to the evaluation page `a` what goes beyond the figures table: the share
// column, the print header, the chart and the download link.
void AuswertungErgaenzen(Rq& r, Auswertung& a, const AppAuswertung::Result& res, int art, int typ);

// A page that asks before it stores: `text` and one button, posted to `action`.
void Ask(Rq& r, std::u16string_view heading, std::u16string_view action, std::u16string_view text,
         std::u16string_view button);
// „name“
std::u16string Quoted(std::u16string_view name);
// `name` cut to `n` characters, never between the halves of a surrogate pair.
std::u16string Cut(std::u16string_view name, std::size_t n);
// The objects in the form of a calculation file.
RuduzedoFiles::FilePtr BundleFile(const RuduzedoObjects::ComplexArr& bundle);
// Sends the objects as a calculation file named after the calculation `name`.
void SendBundle(Rq& r, const RuduzedoObjects::ComplexArr& bundle, std::u16string_view name);
// The daily backups: their list, the calculations of one, a calculation downloaded
// from one or taken back as a new calculation (asked first, then posted).
void Sicherungen(Rq& r);

// Reads the objects of `file` and adds copies to the manager when the file passes
// `ImportRead`; the last calculation added becomes the selection. False (nothing
// stored, the selection cleared, the reason as a note beside the status) otherwise.
bool Import(Rq& r, const RuduzedoFiles::FilePtr& file);

}  // namespace AppServlet::detail
