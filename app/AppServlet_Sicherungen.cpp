// The daily backups: their list, the calculations of one, a calculation downloaded from
// one, or taken back as a new calculation through the checks of an import. Nothing in
// the current data is overwritten; taking back asks first and stores only when posted.
//
// Paths: "/app/sicherungen", "/app/sicherungen/<backup>" and, for the calculation <id>
// of it, ".../<backup>/download/<id>" and ".../<backup>/zurueckholen/<id>". A backup
// is named only by the exact form of a backup's name, never by a path.
#include <algorithm>
#include <unordered_map>

#include "app/AppServlet_Internal.h"
#include "app/AppSicherung.h"
#include "app/AppStartup.h"
#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebElements2.h"
#include "std/RudorovObjects.h"

namespace AppServlet::detail {

namespace O = RuduzedoObjects;
namespace E2 = RuduzedoWebElements2;
namespace S = AppSicherung;
using RuduzedoStrings::IntToStr;

namespace {

// Title of both the overview page and the confirmation page's frame; the overview's page frame
// also uses it.
inline constexpr std::u16string_view titel = u"Sicherungen";
inline constexpr std::u16string_view erklaerung =
    u"Bei jedem Start legt Praxoria einmal am Tag eine Sicherung aller Kalkulationen an und "
    u"bewahrt die neuesten auf. Aus einer Sicherung können Sie eine Kalkulation herunterladen "
    u"oder als neue Kalkulation zurückholen. Ihre jetzigen Kalkulationen bleiben dabei, wie "
    u"sie sind.";
inline constexpr std::u16string_view msgKeine =
    u"Es gibt noch keine Sicherung. Praxoria legt die erste beim nächsten Start an, sobald "
    u"Kalkulationen gespeichert sind.";
inline constexpr std::u16string_view msgLeer = u"Diese Sicherung enthält keine Kalkulation.";
inline constexpr std::u16string_view msgUnbekannt = u"Diese Sicherung gibt es nicht.";
inline constexpr std::u16string_view msgKalkUnbekannt =
    u"Diese Kalkulation steht nicht in der Sicherung.";
inline constexpr std::u16string_view msgNichtLesbar = u"nicht lesbar";
inline constexpr std::u16string_view zurueckTitel = u"Kalkulation zurückholen";
inline constexpr std::u16string_view zurueckButton = u"Kalkulation zurückholen";
inline constexpr std::u16string_view msgZurueckFehler =
    u"Die Kalkulation konnte nicht zurückgeholt werden";
inline constexpr std::u16string_view alleLink = u"Alle Sicherungen";

constexpr std::u16string_view spalten[] = {u"Sicherung vom", u"Größe", u"Kalkulationen"};
constexpr std::u16string_view kalkSpalten[] = {u"Kalkulation", u"Herunterladen", u"Zurückholen"};

// Base of every link built here: "/" followed by the servlet's name.
std::u16string App() { return u"/" + std::u16string(servletName); }

// Every link carries the current session as a query. A negative session number becomes 0, so
// session -1 gives "?session=0".
std::u16string MitSitzung(const Rq& r, std::u16string href) {
  return href + u"?session=" + IntToStr(std::max(r.m->session, 0));
}

// Escapes the href, the title and the visible text alike. The title attribute is written only when
// a title is given.
std::u16string Link(const std::u16string& href, std::u16string_view text,
                    std::u16string_view title = {}) {
  std::u16string a = u"<a href=\"" + E::Escaped(href, E::crlfSpace) + u"\"";
  if (!title.empty()) a += u" title=\"" + E::Escaped(title, E::crlfSpace) + u"\"";
  return a + u">" + E::Escaped(text, E::crlfSpace) + u"</a>";
}

// The data file's persistence, when the calculator keeps its objects in one.
const RudorovObjects::PmFile* Datendatei(const Rq& r) {
  // The cast yields null when the objects are kept some other way than in a data file. Then Ordner
  // gives "", the overview shows no backups and every backup path answers not found.
  return dynamic_cast<const RudorovObjects::PmFile*>(r.s.om->pm.get());
}

// The backups' folder; "" when there is no data file.
std::u16string Ordner(const Rq& r) {
  const RudorovObjects::PmFile* pm = Datendatei(r);
  return pm ? S::Ordner(pm->pathAndName.Str()) : std::u16string();
}

// A backup is read only up to the data file's own limit.
int LeseGrenze(const Rq& r) {
  const RudorovObjects::PmFile* pm = Datendatei(r);
  // Without a data file, or with a limit of zero or below, the default limit of the startup
  // applies.
  return pm && pm->maxLen > 0 ? pm->maxLen : AppStartup::dataFileMaxDefault;
}

// KB rounds up and MB rounds to the nearest tenth, with a German decimal comma. 1023 gives "1023
// Bytes", 1025 gives "2 KB", and 1572864 gives tenths (15728640 + 524288) / 1048576 = 15, so "1,5
// MB". The product is widened to 64 bits so len * 10 cannot overflow.
std::u16string Groesse(int len) {
  constexpr int64_t kb = 1024, mb = 1024 * 1024;
  if (len < kb) return IntToStr(len) + u" Bytes";
  if (len < mb) return IntToStr((len + kb - 1) / kb) + u" KB";
  const int64_t zehntel = (static_cast<int64_t>(len) * 10 + mb / 2) / mb;
  return IntToStr(zehntel / 10) + u"," + IntToStr(zehntel % 10) + u" MB";
}

std::u16string Vom(const RuduzedoDates::Date& tag) {
  return u"Sicherung vom " + tag.StrGet(language);
}

// Writes the header texts into row 0 of a fresh thead, each cell marked as th and escaped.
void Kopf(E2::Table& tab, std::span<const std::u16string_view> texte) {
  tab.thead = E2::TheadNew();
  for (std::size_t i = 0; i < texte.size(); ++i) {
    E2::TdPtr td = tab.Th(0, static_cast<int>(i));
    td->th = true;
    E::SetEscaped(td->string, texte[i], E::crlfSpace);
  }
}

void Zelle(const E2::TdPtr& td, std::u16string_view text) {
  E::SetEscaped(td->string, text, E::crlfSpace);
}

// One row per backup in the order given, which Liste makes newest first. The link text is the
// backup's day, and the link names the file. The count comes from Anzahl, which reads the backup
// unless it is remembered; -1 shows as "nicht lesbar".
E2::TablePtr Tabelle(const Rq& r, const std::u16string& ordner,
                     const std::vector<S::Sicherung>& alle) {
  auto tab = E2::TableNew();
  tab->class_.Set(u"sicherungen");
  tab->summary.Set(u"Die Sicherungen, die neueste zuerst");
  Kopf(*tab, spalten);
  tab->tbody = E2::TbodyNew();
  int row = 0;
  for (const S::Sicherung& s : alle) {
    const int anzahl = S::Anzahl(ordner, s, LeseGrenze(r));
    tab->Td(row, 0)->string.Set(
        Link(MitSitzung(r, App() + u"/sicherungen/" + s.name), s.tag.StrGet(language)));
    Zelle(tab->Td(row, 1), Groesse(s.len));
    Zelle(tab->Td(row, 2), anzahl >= 0 ? IntToStr(anzahl) : std::u16string(msgNichtLesbar));
    ++row;
  }
  return tab;
}

// An empty folder path skips listing altogether. An empty list shows the notice instead of a
// table.
void Uebersicht(Rq& r) {
  const std::u16string ordner = Ordner(r);
  const std::vector<S::Sicherung> alle =
      ordner.empty() ? std::vector<S::Sicherung>() : S::Liste(ordner);
  Frame(r, titel, u"/sicherungen", u"get");
  Answer(r, Kette({Block(u"p", u"doku", erklaerung),
                   alle.empty() ? E::ElementPtr(Block(u"p", u"hinweis", msgKeine))
                                : E::ElementPtr(Tabelle(r, ordner, alle))}));
}

// The download and take-back links carry the calculation's id, not its name, because Sicherungen
// finds the calculation by id among the backup's objects.
E2::TablePtr KalkTabelle(const Rq& r, const std::u16string& name,
                         const std::vector<std::shared_ptr<AppTypes::Kalkulation>>& ks) {
  auto tab = E2::TableNew();
  tab->class_.Set(u"sicherungen");
  tab->summary.Set(u"Die Kalkulationen der Sicherung");
  Kopf(*tab, kalkSpalten);
  tab->tbody = E2::TbodyNew();
  const std::u16string basis = App() + u"/sicherungen/" + name;
  int row = 0;
  for (const auto& k : ks) {
    const std::u16string kname = k->name.StrGet(), id = IntToStr(k->id);
    Zelle(tab->Td(row, 0), kname);
    tab->Td(row, 1)->string.Set(Link(MitSitzung(r, basis + u"/download/" + id), u"Herunterladen",
                                     Quoted(kname) + u" herunterladen"));
    tab->Td(row, 2)->string.Set(Link(MitSitzung(r, basis + u"/zurueckholen/" + id), u"Zurückholen",
                                     Quoted(kname) + u" zurückholen"));
    ++row;
  }
  return tab;
}

// Shows the backup's calculations, sorted by name and then id by Kalkulationen, with a link back
// to the overview placed after the table or the notice.
void Seite(Rq& r, const std::u16string& name, const RuduzedoDates::Date& tag,
           const S::Inhalt& inhalt) {
  const std::vector<std::shared_ptr<AppTypes::Kalkulation>> ks = S::Kalkulationen(inhalt.objekte);
  Frame(r, Vom(tag), u"/sicherungen/" + name, u"get");
  auto zurueck = LinkAbsatz(u"", MitSitzung(r, App() + u"/sicherungen"), alleLink);
  const std::u16string text =
      u"Die Kalkulationen, wie sie am " + tag.StrGet(language) +
      u" beim Start von Praxoria gespeichert waren. „Herunterladen“ speichert eine Kalkulation "
      u"als Datei, „Zurückholen“ legt sie als neue Kalkulation an. Ihre jetzigen Kalkulationen "
      u"bleiben dabei, wie sie sind.";
  Answer(r, Kette({Block(u"p", u"doku", text),
                   ks.empty() ? E::ElementPtr(Block(u"p", u"hinweis", msgLeer))
                              : E::ElementPtr(KalkTabelle(r, name, ks)),
                   zurueck}));
}

// The calculation `k` of the backup with everything it refers to there.
O::ComplexArr Buendel(const S::Inhalt& inhalt, const O::ComplexPtr& k) {
  // Objects are indexed by id for the lookup. For a repeated id, emplace keeps the first object in
  // the backup's list.
  std::unordered_map<int32_t, O::ComplexPtr> nachId;
  for (const O::ComplexPtr& o : inhalt.objekte) nachId.emplace(o->id, o);
  return S::Buendel(k, [&nachId](int32_t id) {
    auto it = nachId.find(id);
    return it == nachId.end() ? nullptr : it->second;
  });
}

// Takes the calculation `k` of the backup of `tag` back as a new calculation; asks
// first, stores only when posted in an issued session.
void Zurueckholen(Rq& r, const std::u16string& name, const RuduzedoDates::Date& tag,
                  const S::Inhalt& inhalt, const std::shared_ptr<AppTypes::Kalkulation>& k) {
  const std::u16string alt = k->name.StrGet();
  const std::u16string zusatz = u" (" + Vom(tag) + u")";
  // The new name gets " (Sicherung vom …)" appended and must stay within the field's capacity
  // minus one. With room for 40 and a 28-character suffix, the old name is cut to 12; when the
  // suffix needs all the room or more, only the suffix remains.
  const std::size_t platz = k->name.capacity - 1;
  const std::u16string neu = Cut(alt, platz > zusatz.size() ? platz - zusatz.size() : 0) + zusatz;
  // A GET, or a post from a session that may not store, only shows the question. Its form posts
  // back to this same path.
  const bool posted = r.m->rq && r.m->rq->method.Str() == u"POST";
  if (!posted || !MayStore(r)) {
    return Ask(r, zurueckTitel, u"/sicherungen/" + name + u"/zurueckholen/" + IntToStr(k->id),
               u"Die Kalkulation " + Quoted(alt) + u" aus der " + Vom(tag) +
                   u" wird mit allen Angaben als neue Kalkulation " + Quoted(neu) +
                   u" gespeichert und ausgewählt. Ihre jetzigen Kalkulationen bleiben, wie "
                   u"sie sind.",
               zurueckButton);
  }
  // Renames only the object read from the backup for this request; the backup file stays as it is.
  k->name.StrSet(neu);
  const O::ComplexArr bundle = Buendel(inhalt, k);
  // Clears the action and id segments of the path before the import runs.
  r.m->ParamSet(3, u"");
  r.m->ParamSet(4, u"");
  if (!Import(r, BundleFile(bundle))) {
    // When the data file refused the change, Kept has already set the reason as the status, so no
    // second message is added.
    if (!r.refused) Status(r, u"error", msgZurueckFehler);
    return Next(r, u"sicherungen", name);
  }
  Status(r, u"ok", u"Kalkulation zurückgeholt: " + Quoted(neu) + u" ist jetzt ausgewählt");
  Next(r, u"kalkulation", u"edit");
}

}  // namespace

// Dispatches by path segment: none shows the overview, a backup alone shows its page, and a backup
// with an action and an id downloads or takes back.
void Sicherungen(Rq& r) {
  const std::u16string name = Seg(r, 2);
  if (name.empty()) return Uebersicht(r);
  RuduzedoDates::Date tag;
  const std::u16string ordner = Ordner(r);
  // Listed under exactly this name: the file layer would match other letter cases too.
  const auto gleich = [&name](const S::Sicherung& s) { return s.name == name; };
  // The name must have a backup's exact form, a data file must exist, and a listed backup must
  // carry exactly this name; otherwise the answer is not found.
  if (!S::IstName(name, tag) || ordner.empty() || std::ranges::none_of(S::Liste(ordner), gleich)) {
    return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgUnbekannt);
  }
  // The backup is read once per request, up to the data file's own size limit.
  const S::Inhalt inhalt = S::Lesen(ordner, name, LeseGrenze(r));
  if (!inhalt.fehler.empty()) {
    return Meldung(r, Vom(tag), u"error", Vom(tag) + u" lässt sich nicht lesen: " + inhalt.fehler);
  }
  const std::u16string was = Seg(r, 3);
  if (was.empty()) return Seite(r, name, tag, inhalt);
  // When several objects share the id, the last one wins. A non-calculation object leaves k null.
  const int32_t id = IdOf(Seg(r, 4));
  std::shared_ptr<AppTypes::Kalkulation> k;
  for (const O::ComplexPtr& o : inhalt.objekte) {
    if (o->id == id) k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(o);
  }
  // An unknown action, a trailing segment, or an id that is no calculation of the backup answers
  // not found.
  if (!k || (was != u"download" && was != u"zurueckholen") || !Seg(r, 5).empty()) {
    return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgKalkUnbekannt);
  }
  if (was == u"zurueckholen") return Zurueckholen(r, name, tag, inhalt, k);
  // The download holds the calculation together with everything it refers to in the backup, under
  // the calculation's name.
  SendBundle(r, Buendel(inhalt, k), k->name.StrGet());
}

}  // namespace AppServlet::detail
