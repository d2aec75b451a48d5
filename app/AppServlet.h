#pragma once
// The calculator's servlet "app": every page of the calculator under "/app". It keeps,
// per browser session, which calculation is being worked on (`Data`, which also writes
// the page header and the navigation), and serves the pages to choose, create, import
// and export a calculation, to enter its revenue, staff, operating costs and expansion
// investments, and the evaluation.
//
//   /app                                  start page
//   /app/kalkulation[/...]                calculation list
//   /app/kalkulation/edit/<id>|q          edit / store a calculation (id 0: new; another
//                                         one is selected first)
//   /app/kalkulation/select/<id>          select a calculation, then edit it
//   /app/kalkulation/upload               import an uploaded object file
//   /app/kalkulation/copy                 asks; posted: copies the selected calculation and
//                                         selects the copy
//   /app/umsatz[/q], /app/kosten[/q]      revenue and cost forms / store them
//   /app/personal[/edit/<id>|q]           staff list / edit / store one person
//   /app/erweiterung[/edit/<id>|q]        investment list / edit / store one investment
//   /app/auswertung/1|2|3|q               evaluation (revenue kind 1..3 preselected)
//   /app/grafik/1|2|3/0|1                 the evaluation's chart (SVG), kind and type
//   /app/csv/1|2|3/0|1                    the evaluation as a CSV download
//   /app/vergleich[/q]                    comparison of saved calculations
//   /app/vergleich/csv/1|2|3/0|1/<id>/... the comparison as a CSV download
//   /app/export/...                       the selected calculation as a download
//   /app/beispiel[/<name>]                example list / asks; posted: loads the example
//
// Without a selected calculation only the start, list and example pages are reachable.
// Stored data change only by a POST that carries a session the server issued: any other
// request shows its page and stores nothing. A form posted after its session ended
// comes back with its values, selecting again the calculation it names (`kalkField`).
// Every answer is sent "Cache-Control: no-store".
// Forms act on the session's selected calculation only, whatever ids they carry; what
// another session deleted meanwhile leads back to a list that says so.
// Form fields are named below the page's content prefix "c". Everything the user typed
// or uploaded is shown escaped; broken uploads change nothing stored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppAuswertung.h"
#include "app/AppTypes.h"
#include "base/core/Chars.h"
#include "base/objects/RuduzedoObjects.h"
#include "base/web/RuduzedoWebElements.h"
#include "base/web/RuduzedoWebElements2.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "base/web/RuduzedoWebUtil.h"
#include "std/RudorovFiles.h"
#include "std/RudorovWebElements.h"

namespace AppServlet {

namespace E = RuduzedoWebElements;
using RudorovWebElements::ElemMembers;

inline constexpr std::u16string_view servletName = u"app";
inline constexpr std::u16string_view pageTitle = u"Praxoria";
// The one language of every page, whatever the browser's Accept-Language.
inline constexpr std::u16string_view language = u"de";
constexpr std::size_t headingCap = 256;

// Where the application's packed files lie.
inline constexpr std::u16string_view includeDir = u"App/HtInclude/";
inline constexpr std::u16string_view exampleDir = u"App/Beispiele/";
inline constexpr std::u16string_view infoFile = u"App/Rsrc/Kosten.html";
inline constexpr std::u16string_view printCss = u"/docs/print.css";
// Example names are path elements: letters, digits, "_" and "-", at most this long.
constexpr std::size_t exampleNameMax = 64;

// Every amount input without a stated maximum stops here, so that sums of amounts can
// never overflow.
constexpr int64_t amountMax = 10'000'000'000;  // 100,000,000.00
// Likewise every whole or real number input (square metres, percentages): products of
// such numbers and amounts stay far inside 64 bits.
constexpr double numberMax = 1'000'000;

// The hidden field of a posted form that names the calculation it belongs to, so that a
// submission whose session has expired finds its calculation again (selecting it
// changes nothing stored).
inline constexpr std::u16string_view kalkField = u"kalk";
// A download's name holds at most this many characters before its extension, in its
// ASCII form and in full: a calculation's name is never cut.
constexpr std::size_t downloadNameMax = 128;
// Every answer of the calculator carries its data: nothing may keep a copy.
inline constexpr std::u16string_view cacheControl = u"no-store";

// A calculation file holds at most this many objects: far more than any practice has
// staff and investments, and few enough that reading, checking and storing an upload
// stays short while the server serves nobody else (an import is stored with one write
// to the device).
constexpr int importObjectsMax = 10'000;

// The class word of buttons that remove something.
inline constexpr std::u16string_view dangerClass = u"danger";

// Status texts.
inline constexpr std::u16string_view msgFix = u"Bitte korrigieren Sie die Fehler";
inline constexpr std::u16string_view msgCheck = u"Bitte überprüfen Sie die Warnungen";
// Beside the warnings: what has happened and what the confirming button does.
inline constexpr std::u16string_view msgNotYetStored =
    u"Noch nichts gespeichert. „Trotzdem speichern“ speichert die Eingaben so, wie sie sind; "
    u"geänderte Werte werden vorher erneut geprüft.";
inline constexpr std::u16string_view confirmCaption = u"Trotzdem speichern";
inline constexpr std::u16string_view msgKalkDeleted = u"Kalkulation gelöscht";
inline constexpr std::u16string_view msgImported = u"Datei importiert";
inline constexpr std::u16string_view msgImportFailed = u"Datei Import fehlgeschlagen";
inline constexpr std::u16string_view msgExampleLoaded = u"Beispiel geladen und aktiviert";
inline constexpr std::u16string_view msgExampleMissing = u"Beispiel nicht gefunden";
inline constexpr std::u16string_view msgUnknown = u"param[1] unknown";
inline constexpr std::u16string_view msgCopyFailed = u"Kalkulation konnte nicht kopiert werden";
// Stored data change only by a POST of the program's own pages in a live session;
// anything else stores nothing and says so.
inline constexpr std::u16string_view msgExpired =
    u"Ihre Sitzung ist abgelaufen. Bitte prüfen Sie die Eingaben und speichern Sie erneut.";
inline constexpr std::u16string_view msgNotPosted =
    u"Es wurde nichts gespeichert. Bitte speichern Sie über die Schaltfläche der Seite.";
// The pages that ask before an example or a copy is stored.
inline constexpr std::u16string_view exampleHeading = u"Beispiel laden";
inline constexpr std::u16string_view exampleButton = u"Beispiel laden";
inline constexpr std::u16string_view copyHeading = u"Kalkulation kopieren";
inline constexpr std::u16string_view copyButton = u"Kalkulation kopieren";
// A copied calculation's name starts so.
inline constexpr std::u16string_view copyPrefix = u"Kopie von ";
// Notes when another session deleted what this one shows, or a form is not the
// selected calculation's.
inline constexpr std::u16string_view msgKalkGone =
    u"Die gewählte Kalkulation wurde inzwischen gelöscht.";
inline constexpr std::u16string_view msgPersonGone =
    u"Die gewählte Person wurde inzwischen gelöscht.";
inline constexpr std::u16string_view msgErweiterungGone =
    u"Die gewählte Erweiterungsinvestition wurde inzwischen gelöscht.";
inline constexpr std::u16string_view msgNotSelected =
    u"Das Formular gehört nicht zur gewählten Kalkulation; es wurde nichts gespeichert.";
// The calculation list says once that there is nothing else to save.
inline constexpr std::u16string_view msgSofortGespeichert =
    u"Jede Änderung wird sofort gespeichert; ein eigenes Speichern ist nicht nötig.";
// Finding calculations by name, in the list and in the comparison's choice.
inline constexpr std::u16string_view sucheCaption = u"Name enthält";
inline constexpr std::u16string_view sucheButton = u"Suchen";
inline constexpr std::u16string_view seiteZurueck = u"« vorherige Seite";
inline constexpr std::u16string_view seiteVor = u"nächste Seite »";
// A search text is cut to this many characters; longer input is not refused.
constexpr std::size_t sucheMax = 128;
// A change the data file did not take; the reason follows (NotStoredText).
inline constexpr std::u16string_view msgNotStored =
    u"Die Änderung konnte nicht gespeichert werden: ";

// The status text of a change the data file did not take, as "Die Änderung konnte nicht
// gespeichert werden: kein Speicherplatz auf dem Datenträger."
std::u16string NotStoredText(RuduzedoObjects::NotStored::Reason reason);

class Servlet;

// The session's state; also the element that writes the page header and navigation
// (the head's menu region).
class Data : public E::Element {
 public:
  Servlet* s = nullptr;  // the servlet, which outlives every session it serves
  Ruduzedo::Chars<headingCap> heading;
  std::shared_ptr<AppTypes::Kalkulation> ka;  // the selected calculation, or nil
  // The form whose warnings the last answer showed, with the values they were about
  // (WarnKey); empty when it showed none. Only the next request may accept them.
  std::u16string warned;

  void Write(E::Param& p, std::u16string_view idPrefix) override;
};
using DataPtr = std::shared_ptr<Data>;

class Servlet : public RuduzedoWebUtil::Servlet {
 public:
  RudorovWebElements::HeadPtr h;
  RudorovWebElements::TailPtr t;
  RuduzedoObjects::OmPtr om;

  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override;
  void Info(std::u16string_view languages, RuduzedoWebUtil::ServletInfo& info) override;
};
using ServletPtr = std::shared_ptr<Servlet>;
// Pre: head (20), tail (21), om (22).
ServletPtr ServletNew(const RudorovWebElements::HeadPtr& head,
                      const RudorovWebElements::TailPtr& tail, const RuduzedoObjects::OmPtr& om);

// ---- Form containers ----
// Each is made by its New function with every element allocated and its defaults,
// captions and limits set.

// A hidden flag: "1" when set, nothing otherwise.
using HiddenFlag = E::InputPtr;
bool FlagGet(const HiddenFlag& f);
void FlagSet(const HiddenFlag& f, bool on);

// The search field of a list of calculations, with its button.
void SuchFeld(const E::InputPtr& in, const E::SubmitButtonPtr& b);

// The calculation list: one page of the calculations found by name, and the upload.
class KalkSelect : public RudorovWebElements::Container {
 public:
  E::GenericPtr gespeichert;  // that every change is stored at once
  E::InputPtr suche;
  E::SubmitButtonPtr suchen;
  E::GenericPtr treffer, seitenOben;  // markup; void on an unpaged list
  RuduzedoWebElements3::ObjTablePtr tab;
  E::GenericPtr seitenUnten;
  E::FilePtr file;
  E::SubmitButtonPtr ok;
  RuduzedoWebElements3::MenuListPtr menu;

  void ListElems(ElemMembers& m) override;
  void SetDefaultExt() override;
};
std::shared_ptr<KalkSelect> KalkSelectNew();

class KalkEdit : public RudorovWebElements::Container {
 public:
  HiddenFlag force;
  E::IntegerPtr id;
  E::InputPtr name;
  E::IntegerPtr stuehle;
  E::SubmitButtonPtr save, del;  // del is the field "delete"

  void ListElems(ElemMembers& m) override;
  void SetDefaultExt() override;
};
std::shared_ptr<KalkEdit> KalkEditNew();

class Personal : public RudorovWebElements::Container {
 public:
  HiddenFlag force;
  E::IntegerPtr id;
  E::SelectPtr typ;
  E::InputPtr name;
  E::CurrencyPtr kosten;
  E::IntegerPtr tage;
  E::RealPtr woStd;
  // "confirm" stores the values warned about; it is shown only beside warnings.
  E::SubmitButtonPtr save, confirm, del;
  RudorovWebElements::IncFilePtr include;

  void ListElems(ElemMembers& m) override;
  void SetDefaultExt() override;
  // Billable time is for dentists; costly assistants are unusual.
  int CheckExt(std::u16string_view languages) override;
};
std::shared_ptr<Personal> PersonalNew();

class Erweiterung : public RudorovWebElements::Container {
 public:
  HiddenFlag force;
  E::IntegerPtr id;
  E::InputPtr name;
  E::CurrencyPtr summe;
  E::IntegerPtr afa;
  E::CurrencyPtr fkSumme;
  E::RealPtr fkZins;
  E::SubmitButtonPtr save, confirm, del;  // confirm as in Personal
  RudorovWebElements::IncFilePtr include;

  void ListElems(ElemMembers& m) override;
  void SetDefaultExt() override;
  // The loan may not exceed the investment; no loan at all is worth a warning.
  int CheckExt(std::u16string_view languages) override;
};
std::shared_ptr<Erweiterung> ErweiterungNew();

// The revenue data ("AppServlet.Umsatz"): its inputs are the stored fields.
class Umsatz : public RudorovWebElements::Container {
 public:
  E::CurrencyPtr jahr, fremdlabor, min, prophylaxe;

  void ListElems(ElemMembers& m) override;
  void SetDefaultExt() override;
  void ClearExt() override;
  int CheckExt(std::u16string_view languages) override;
};
std::shared_ptr<Umsatz> UmsatzNew();

// The operating costs ("AppServlet.Kosten"), in groups; each group starts with a
// heading (a span of class "head"), which is not stored. The stored field paths are
// group "." member, and "sonstige[i].name" / "sonstige[i].wert".
class Kosten : public RudorovWebElements::Container {
 public:
  struct Material {
    E::GenericPtr head;
    E::CurrencyPtr praxis;
    E::IntegerPtr gesAbrMat;
    void ListElems(ElemMembers& m);
  } material;
  struct Raum {
    E::GenericPtr head;  // rented premises
    E::CurrencyPtr miete, mNk, mReinigung;
    E::GenericPtr head2;  // owned premises
    E::IntegerPtr eiQm;
    E::CurrencyPtr eiQmPreis, eiNk, eiReinigung;
    void ListElems(ElemMembers& m);
  } raum;
  struct Betrieb {
    E::GenericPtr head;
    E::CurrencyPtr beitraege, fahrzeug, reisen, allgemein;
    void ListElems(ElemMembers& m);
  } betrieb;
  struct Kapital {
    E::GenericPtr head;
    E::CurrencyPtr ekWert;
    E::RealPtr ekZinsen;
    E::CurrencyPtr abschreibung, wartung, zinsen;
    void ListElems(ElemMembers& m);
  } kapital;
  E::GenericPtr sonstigeHead;
  struct Sonstige {
    E::InputPtr name;
    E::CurrencyPtr wert;
    void ListElems(ElemMembers& m);
  };
  std::array<Sonstige, AppTypes::Pfad::sonstigeCount> sonstige;
  struct Privat {  // only for the free cash, no operating costs
    E::GenericPtr head;
    E::CurrencyPtr tilgung, steuern, vorsorge;
    void ListElems(ElemMembers& m);
  } privat;

  // The info texts by key; nil: none (the file is read when a page is built).
  std::shared_ptr<const RudorovFiles::Config> info;

  void ListElems(ElemMembers& m) override;
  void SetDefaultExt() override;
  void ClearExt() override;
  // Rented and owned premises together are worth a warning.
  int CheckExt(std::u16string_view languages) override;
  // The sum of the further cost items; empty amounts count 0.
  int64_t SumSonstige() const;
};
// `info` may be nil (no pop-ups).
std::shared_ptr<Kosten> KostenNew(std::shared_ptr<const RudorovFiles::Config> info);

// The evaluation page's form.
class Auswertung : public RudorovWebElements::Container {
 public:
  E::GenericPtr hParam;
  E::SelectPtr typ, umsatz;
  E::SubmitButtonPtr ok;
  E::GenericPtr hZahlen;
  RuduzedoWebElements2::TablePtr tab;
  E::GenericPtr hOpt, gehaltAnpass, stdAnpass;
  E::GenericPtr erklaerung;  // what the page shows and how to read it

  void ListElems(ElemMembers& m) override;
  void SetDefaultExt() override;
};
std::shared_ptr<Auswertung> AuswertungNew();

// Writes the rows of an evaluation into the two-column table `tab` (emptied first).
void TableFill(RuduzedoWebElements2::Table& tab, const std::vector<AppAuswertung::Row>& rows);

// ---- Import ----

// Why a calculation file was refused: its line (1-based; 0 for the file as a whole),
// the field concerned (the name in the file's header; empty for the whole line), what is
// wrong, as German markup, and the qualident of the line's object where it is known.
struct ImportProblem {
  int line = 0;
  std::u16string field;
  std::u16string what;
  std::u16string type = {};
};
// The note shown beside "Datei Import fehlgeschlagen", as markup, with the caption the
// form gives the field where it has one: "Zeile 7, Feld „afa“ (Abschreibungsdauer): Zu
// klein: bitte mindestens 1 eingeben".
std::u16string ImportNote(const ImportProblem& p);

// The objects of a calculation file (an upload or an example), in file order, checked
// as a whole so that storing their copies can neither corrupt nor reach other data:
// - every line reads as written: no invalid escape, no text too long for its field, no
//   value its field does not take (see RudorovObjects::Takes);
// - every object has a positive id that no other line of the file has, and there are
//   at most `importObjectsMax` objects;
// - every reference of a calculation names an object of the file of the type it
//   expects, every other object is named by exactly one such reference, and there is
//   at least one calculation;
// - every value passes the checks of the form field it is edited with, as if the
//   object were saved in its edit form (warnings pass), and the form would store it
//   unchanged.
// Empty, with `problem` set, when the file is refused. Takes time linear in its size.
RuduzedoObjects::ComplexArr ImportRead(const RuduzedoFiles::FilePtr& file, ImportProblem& problem);

// Defines the stored types "AppServlet.Umsatz" and "AppServlet.Kosten" from their
// containers (version 0). Needs the simple field types registered.
void Init();

}  // namespace AppServlet
