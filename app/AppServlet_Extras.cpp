// What the evaluation offers beyond its table: the share of revenue of every line, the
// chart, the print header and the CSV download; and the comparison of saved
// calculations side by side.
#include <algorithm>
#include <set>

#include "app/AppChart.h"
#include "app/AppCsv.h"
#include "app/AppServlet_Internal.h"
#include "app/AppVergleich.h"
#include "base/core/RuduzedoLocale.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/http/RuduzedoWebHttp.h"
#include "host/VexohostUtil.h"

namespace AppServlet::detail {

namespace E2 = RuduzedoWebElements2;
namespace O = RuduzedoObjects;
using RuduzedoStrings::IntToStr;
using KalkPtr = std::shared_ptr<AppTypes::Kalkulation>;

namespace {

inline constexpr std::u16string_view msgArtUnbekannt =
    u"Diese Auswertung gibt es nicht. Bitte wählen Sie Ist-Umsatz, Ziel-Umsatz oder "
    u"Norvo-Soll-Umsatz im Menü.";
inline constexpr std::u16string_view msgLeer =
    u"Für diese Kalkulation ist noch keine Auswertung möglich: Bitte erfassen Sie "
    u"Betriebseinnahmen, Betriebliche Aufwendungen und mindestens eine Person.";
inline constexpr std::u16string_view msgAnzahl =
    u"Bitte wählen Sie eine Basis und ein bis drei Szenarien für den Vergleich aus.";
inline constexpr std::u16string_view msgBasisSzenario =
    u"Die Basis ist auch als Szenario gewählt. Bitte wählen Sie als Szenarien andere "
    u"Kalkulationen als die Basis.";
inline constexpr std::u16string_view msgDoppelt = u"Bitte wählen Sie jede Kalkulation nur einmal.";
inline constexpr std::u16string_view msgGeloescht =
    u"Eine der gewählten Kalkulationen gibt es nicht mehr. Bitte wählen Sie erneut.";
inline constexpr std::u16string_view msgKalkLeer =
    u"Die Kalkulation \u201E^0\u201C enthält noch keine Daten für eine Auswertung: Bitte "
    u"erfassen Sie dort Betriebseinnahmen, Betriebliche Aufwendungen und mindestens eine "
    u"Person.";
inline constexpr std::u16string_view vergleichHinweis =
    u"Wählen Sie die Auswertung, eine gespeicherte Kalkulation als Basis und ein bis drei "
    u"weitere als Szenarien, die mit der Basis verglichen werden.";
inline constexpr std::u16string_view vergleichLegende =
    u"Die Differenz ist jeweils Szenario minus Basis; grün ist günstiger, rot ungünstiger "
    u"als die Basis – bei Kosten ist weniger günstiger.";
inline constexpr std::u16string_view csvLinkText =
    u"Als CSV-Datei herunterladen (Tabellenkalkulation)";
inline constexpr std::u16string_view anteilKopf = u"Anteil am Umsatz";
// The short names of the revenue kinds, as in the menu.
inline constexpr std::u16string_view artKurz[] = {u"Ist-Umsatz", u"Ziel-Umsatz",
                                                  u"Norvo-Soll-Umsatz"};

// The servlet's own path, the start of every link built here.
std::u16string App() { return u"/" + std::u16string(servletName); }
// Appended to each resource and download link built here.
std::u16string Sitzung(const Rq& r) { return u"?session=" + IntToStr(r.m->session); }

// Path forms of revenue kind ("1".."3") and type ("0", "1"); -1 for anything else.
int ArtVon(std::u16string_view seg) { return AppAuswertung::UmsatzArtVonPfad(seg); }
// Only the exact strings "0" and "1" are accepted; "01" or "" give -1.
int TypVon(std::u16string_view seg) {
  if (seg == u"0") return AppAuswertung::typOhne;
  if (seg == u"1") return AppAuswertung::typMit;
  return -1;
}
// The inverse of ArtVon: art 0 gives "1", art 2 gives "3".
std::u16string ArtPfad(int art) { return IntToStr(art + 1); }

// art and typ index the option arrays directly, so callers pass values already checked by
// DownloadWahl or FirstSelected.
std::u16string ArtText(int art) { return std::u16string(AppAuswertung::umsatzOptionen[art]); }
std::u16string TypText(int typ) { return std::u16string(AppAuswertung::typOptionen[typ]); }

}  // namespace

std::u16string Name(AppTypes::Kalkulation& k) { return k.name.StrGet(); }

// Today in the page's language; "" without a clock.
std::u16string Datum() {
  if (!VexohostUtil::clock) return {};
  RuduzedoDates::Date d;
  VexohostUtil::clock->LocalDate(d);
  return d.StrGet(language);
}

// Short-circuit: AuswertungSinnvoll is asked only when the calculation has an object manager.
bool Auswertbar(AppTypes::Kalkulation& k) { return k.HasOm() && k.AuswertungSinnvoll(); }

// Class and text are set only when non-empty; the text is escaped, with line breaks turned into
// spaces.
E::GenericPtr Block(std::u16string_view tag, std::u16string_view cls, std::u16string_view text) {
  auto g = E::GenericNew();
  g->tag = tag;
  if (!cls.empty()) g->class_.Set(cls);
  if (!text.empty()) E::SetEscaped(g->string, text, E::crlfSpace);
  return g;
}

// A paragraph holding one link.
E::GenericPtr LinkAbsatz(std::u16string_view cls, const std::u16string& href,
                         std::u16string_view text) {
  auto a = Block(u"a", u"", text);
  // The href is escaped here; the link text was already escaped by Block.
  a->attr.Set(u"href=\"" + E::Escaped(href, E::crlfSpace) + u"\"");
  auto p = Block(u"p", cls, u"");
  p->child = a;
  return p;
}

// A page of the evaluation menu that only says why it cannot be shown.
void Meldung(Rq& r, std::u16string_view heading, std::u16string_view cls, std::u16string_view msg) {
  Frame(r, heading, u"", u"get");
  Status(r, cls, msg);
  // The message appears twice: as the page's status and as its only paragraph.
  Answer(r, Block(u"p", u"doku", msg));
}

// A CSV file to download named `csvName` (without ".csv"), or a resource of the page
// (no name).
void Datei(Rq& r, std::u16string_view type, std::u16string_view subtype,
           std::u16string_view csvName, const std::string& bytes) {
  // The bytes are copied one at a time into a memory file, which becomes the whole body; charset
  // utf-8 is set for every type, the SVG included.
  auto mf = RuduzedoFiles::MemFileNew();
  auto w = mf->WrNew();
  for (char c : bytes) w->Write(static_cast<RuduzedoFiles::Byte>(c));
  auto rs = std::make_shared<RuduzedoWebHttp::Response>();
  rs->statusCode = RuduzedoWebHttp::sOk;
  rs->reasonPhrase = RuduzedoWebHttp::StatusMsg(RuduzedoWebHttp::sOk);
  rs->contentType.type = type;
  rs->contentType.subtype = subtype;
  rs->contentType.param[0].attribute = u"charset";
  rs->contentType.param[0].value = u"utf-8";
  if (!csvName.empty()) {
    // The CSV name gets AppCsv::Dateiname as its ASCII form and keeps its full form in the UTF-8
    // name.
    Attachment(rs->contentDisposition, AppCsv::Dateiname(csvName), csvName, u".csv");
  }
  rs->body.file = mf;
  rs->body.pos = 0;
  rs->body.len = mf->Len();
  rs->contentLength = mf->Len();
  Send(r, rs);
}

namespace {

// Revenue kind and type of a download path (segments `at`, `at` + 1) and the selected
// calculation's evaluation; false, answered with the reason, when there is none.
bool DownloadWahl(Rq& r, int at, int& art, int& typ) {
  // The revenue kind is read at segment `at`, the type at `at` + 1, in the order ArtPfad and
  // IntToStr write them; a path ending in "2/1" gives art 1 and typMit.
  art = ArtVon(Seg(r, at));
  typ = TypVon(Seg(r, at + 1));
  if (art < 0 || typ < 0) {
    r.m->RespondError(RuduzedoWebUtil::sNotFound, msgArtUnbekannt);
    return false;
  }
  return true;
}

// ---- The comparison's form ----

class VergleichForm : public RudorovWebElements::Container {
 public:
  E::GenericPtr hinweis;
  E::SelectPtr umsatz, typ;
  // The choice offers one page of the calculations found by name, and those chosen.
  E::InputPtr suche;
  E::SubmitButtonPtr suchen;
  E::GenericPtr treffer;
  E::InputPtr seite;  // the page shown, hidden
  E::SubmitButtonPtr zurueck;
  E::GenericPtr seiten;
  E::SubmitButtonPtr weiter;
  E::BrPtr seitenEnde;
  E::SelectPtr basis;
  E2::SelectListPtr szenarien;
  E::SubmitButtonPtr ok;
  E::GenericPtr hTabelle;
  E::GenericPtr legende;
  E2::TablePtr tab;
  E::GenericPtr download;

  void ListElems(ElemMembers& m) override {
    m(u"hinweis", hinweis);
    m(u"umsatz", umsatz);
    m(u"typ", typ);
    m(u"suche", suche);
    m(u"suchen", suchen);
    m(u"treffer", treffer);
    m(u"seite", seite);
    m(u"zurueck", zurueck);
    m(u"seiten", seiten);
    m(u"weiter", weiter);
    m(u"seitenEnde", seitenEnde);
    m(u"basis", basis);
    m(u"szenarien", szenarien);
    m(u"ok", ok);
    m(u"hTabelle", hTabelle);
    m(u"legende", legende);
    m(u"tab", tab);
    m(u"download", download);
  }
  void SetDefaultExt() override {
    hinweis->tag = u"p";
    hinweis->class_.Set(u"doku");
    hinweis->string.Set(E::Escaped(vergleichHinweis, E::crlfSpace));
    umsatz->label->string.Set(u"Auswertung");
    // Options are added only while the list is empty, so a second call does not repeat them; each
    // value is its index as text.
    if (umsatz->Len() == 0) {
      for (std::size_t i = 0; i < std::size(AppAuswertung::umsatzOptionen); ++i) {
        umsatz->Add(AppAuswertung::umsatzOptionen[i], IntToStr(static_cast<int64_t>(i)));
      }
    }
    typ->label->string.Set(u"Typ");
    if (typ->Len() == 0) {
      for (std::size_t i = 0; i < std::size(AppAuswertung::typOptionen); ++i) {
        typ->Add(AppAuswertung::typOptionen[i], IntToStr(static_cast<int64_t>(i)));
      }
    }
    SuchFeld(suche, suchen);
    treffer->tag = u"p";
    treffer->class_.Set(u"treffer");
    // Hidden and unlabelled, it carries the shown page number through the post to SeiteGewuenscht.
    seite->type = u"hidden";
    seite->label = nullptr;
    zurueck->value.Set(seiteZurueck);
    weiter->value.Set(seiteVor);
    // The page's buttons and its number share one line.
    zurueck->error->suffix = nullptr;
    weiter->error->suffix = nullptr;
    seiten->tag = u"span";
    seiten->class_.Set(u"seite");
    basis->label->string.Set(u"Basis");
    szenarien->multiple = true;
    szenarien->labelOutside = true;
    szenarien->class_.Set(u"kalkwahl");
    szenarien->label->string.Set(u"Szenarien (ein bis drei)");
    ok->value.Set(u"vergleichen");
    hTabelle->tag = u"h2";
    legende->tag = u"p";
    legende->class_.Set(u"legende");
    tab->class_.Set(u"auswertung vergleich");
  }
};

std::shared_ptr<VergleichForm> VergleichNew() { return FormNew<VergleichForm>(); }

// The calculations the choice offers: page `seite` of those whose names contain the
// search text, and every chosen one (`gewaehlt`, ids as submitted), by name. The form
// is told the page, the number of pages and what was found.
std::vector<KalkPtr> Angebot(Rq& r, VergleichForm& c, std::u16string_view seite,
                             const std::vector<std::u16string>& gewaehlt) {
  // The cleaned search text is written back so the field shows what was really searched for.
  const std::u16string suche = Suchtext(c.suche->value.Str());
  c.suche->value.Set(suche);
  const O::ComplexArr found = Gefunden(r, suche);
  const Seiten s = Blaettern(found.size(), seite);
  // Blaettern gives the half-open range [von, bis) of found entries on the requested page.
  O::ComplexArr offered(found.begin() + static_cast<std::ptrdiff_t>(s.von),
                        found.begin() + static_cast<std::ptrdiff_t>(s.bis));
  // Chosen calculations from other pages, or outside the search, are added so that a selection
  // never drops out of the lists; ids that no longer name a Kalkulation are skipped.
  for (const std::u16string& v : gewaehlt) {
    const int32_t id = IdOf(v);
    O::ComplexPtr o = id > 0 ? r.s.om->Get(id) : nullptr;
    if (!std::dynamic_pointer_cast<AppTypes::Kalkulation>(o)) continue;
    if (std::find(offered.begin(), offered.end(), o) == offered.end()) offered.push_back(o);
  }
  // Sorted by name, with the id breaking ties, so the order does not depend on page or search.
  r.s.om->Sort(offered, O::OrderNew(u"name", false, O::OrderNew(u"id", false)));
  c.seite->value.Set(IntToStr(s.seite));
  if (!suche.empty()) c.treffer->string.Set(E::Escaped(TrefferText(found.size()), E::crlfSpace));
  // Each page button is hidden at its end of the range, and the page line only shows when there is
  // more than one page.
  c.zurueck->skipWrite = s.seite <= 1;
  c.weiter->skipWrite = s.seite >= s.seiten;
  if (s.seiten > 1) c.seiten->string.Set(E::Escaped(SeiteText(s), E::crlfSpace));
  c.seitenEnde->skipWrite = s.seiten <= 1;
  std::vector<KalkPtr> ks;
  for (const O::ComplexPtr& o : offered) ks.push_back(Ruduzedo::Guard<AppTypes::Kalkulation>(o));
  return ks;
}

// The page of the choice the submitted form asks for: the next or previous one when
// their buttons were pressed, the first after a new search.
std::u16string SeiteGewuenscht(const VergleichForm& c) {
  if (c.suchen->pressed) return u"1";
  const std::u16string shown(c.seite->value.Str());
  const int32_t n = IdOf(shown);
  if (c.weiter->pressed && n > 0) return IntToStr(int64_t{n} + 1);
  if (c.zurueck->pressed && n > 1) return IntToStr(int64_t{n} - 1);
  return shown;
}

// The submitted values that name something; a browser sends no empty ones.
std::vector<std::u16string> Gegeben(const std::vector<std::u16string>& values) {
  std::vector<std::u16string> given;
  for (const std::u16string& s : values) {
    if (!s.empty()) given.push_back(s);
  }
  return given;
}

// The base and the scenarios named by the submitted ids, the base first; "" when they
// can be compared, else the message why not.
std::u16string Waehlen(Rq& r, const std::vector<std::u16string>& basisIds,
                       const std::vector<std::u16string>& szenarioIds, std::vector<KalkPtr>& out) {
  out.clear();
  const std::vector<std::u16string> basis = Gegeben(basisIds);
  std::vector<std::u16string> given = Gegeben(szenarioIds);
  const auto szenarien = static_cast<int>(given.size());
  if (basis.size() != 1 || szenarien < AppVergleich::minSzenarien ||
      szenarien > AppVergleich::maxSzenarien) {
    return std::u16string(msgAnzahl);
  }
  given.insert(given.begin(), basis[0]);
  std::vector<int32_t> ids;
  for (const std::u16string& s : given) {
    const int32_t id = IdOf(s);
    auto k = std::dynamic_pointer_cast<AppTypes::Kalkulation>(id > 0 ? r.s.om->Get(id) : nullptr);
    if (!k) return std::u16string(msgGeloescht);
    ids.push_back(id);
    out.push_back(k);
  }
  if (std::count(ids.begin() + 1, ids.end(), ids[0]) > 0) return std::u16string(msgBasisSzenario);
  if (std::set<int32_t>(ids.begin(), ids.end()).size() != ids.size()) {
    return std::u16string(msgDoppelt);
  }
  for (const KalkPtr& k : out) {
    // ParamStr puts the calculation's name in place of ^0 in the message.
    if (!Auswertbar(*k)) return RuduzedoLocale::ParamStr(msgKalkLeer, Name(*k));
  }
  return {};
}

// ks[0] is the base and the rest are scenarios; callers pass only lists accepted by Waehlen, so ks
// is never empty.
std::vector<AppVergleich::Zeile> Vergleichen(const std::vector<KalkPtr>& ks, int art, int typ) {
  const AppAuswertung::Result basis = AppAuswertung::Auswerten(*ks[0], art, typ);
  std::vector<AppAuswertung::Result> szenarien;
  for (std::size_t i = 1; i < ks.size(); ++i) {
    szenarien.push_back(AppAuswertung::Auswerten(*ks[i], art, typ));
  }
  return AppVergleich::Vergleichen(basis, szenarien);
}

void Cell(const E2::TdPtr& td, std::u16string_view text, std::u16string_view style) {
  E::SetEscaped(td->string, text, E::crlfSpace);
  if (!style.empty()) td->style.Set(style);
}

// A difference cell: marked better or worse in words as well as in colour.
void DifferenzCell(const E2::TdPtr& td, std::u16string_view text, AppVergleich::Urteil u) {
  Cell(td, text, AppAuswertung::betragStil);
  td->class_.Set(u"differenz");
  if (u == AppVergleich::Urteil::besser) {
    td->class_.Add(u"besser");
    td->title.Set(u"günstiger als die Basis");
  } else if (u == AppVergleich::Urteil::schlechter) {
    td->class_.Add(u"schlechter");
    td->title.Set(u"ungünstiger als die Basis");
  }
}

// Columns: the label, the base, then each scenario followed by its difference.
void VergleichTabelle(E2::Table& tab, const std::vector<std::u16string>& koepfe,
                      const std::vector<AppVergleich::Zeile>& zeilen) {
  const int n = static_cast<int>(koepfe.size());
  tab.tbody = E2::TbodyNew();
  tab.thead = E2::TheadNew();
  // Heads go into the table's head row 0; heads marked as differences share the cells' differenz
  // class.
  auto th = [&tab](int col, std::u16string_view text, bool differenz) {
    E2::TdPtr td = tab.Th(0, col);
    td->th = true;
    Cell(td, text, u"");
    if (differenz) td->class_.Set(u"differenz");
  };
  th(0, u"Position", false);
  // koepfe holds base, scenario, difference, scenario, difference, ...; so every even index above
  // 0 is a difference head, e.g. index 2 at column 3.
  for (int i = 0; i < n; ++i) th(i + 1, koepfe[static_cast<std::size_t>(i)], i > 0 && i % 2 == 0);
  for (std::size_t i = 0; i < zeilen.size(); ++i) {
    const AppVergleich::Zeile& z = zeilen[i];
    const int row = static_cast<int>(i);
    if (z.trenner) {
      // A separator row is one non-breaking space spanning the label column and every value
      // column.
      E2::TdPtr td = tab.Td(row, 0);
      td->string.Set(u"&nbsp;");
      td->colspan = n + 1;
      td->style.Set(AppAuswertung::trennStil);
      continue;
    }
    if (!z.stil.empty()) tab.tbody->Tr(row)->style.Set(z.stil);
    // The indent is markup and stays unescaped; only the label text is escaped.
    tab.Td(row, 0)->string.Set((z.einzug ? std::u16string(AppAuswertung::einzugMarkup) : u"") +
                               E::Escaped(z.label, E::crlfSpace));
    Cell(tab.Td(row, 1), z.texte[0], AppAuswertung::betragStil);
    for (std::size_t s = 0; s < z.differenzen.size(); ++s) {
      // Scenario s sits at column 2 + 2s and its difference right after: scenario 0 in columns 2
      // and 3, scenario 1 in 4 and 5.
      const int col = 2 + 2 * static_cast<int>(s);
      Cell(tab.Td(row, col), z.texte[s + 1], AppAuswertung::betragStil);
      DifferenzCell(tab.Td(row, col + 1), z.differenzen[s], z.urteile[s]);
    }
  }
}

// Writes kind, type, base id and scenario ids in the order VergleichCsv reads them: segments 3, 4,
// 5 and 6 on.
std::u16string VergleichCsvPfad(const Rq& r, int art, int typ, const std::vector<KalkPtr>& ks) {
  std::u16string p = App() + u"/vergleich/csv/" + ArtPfad(art) + u"/" + IntToStr(typ);
  for (const KalkPtr& k : ks) p += u"/" + IntToStr(k->id);
  return p + Sitzung(r);
}

std::vector<std::u16string> Namen(const std::vector<KalkPtr>& ks) {
  std::vector<std::u16string> namen;
  for (const KalkPtr& k : ks) namen.push_back(Name(*k));
  return namen;
}

// The heads of the columns after the label, for the base `ks[0]` and the scenarios.
std::vector<std::u16string> Koepfe(const std::vector<std::u16string>& namen) {
  return AppVergleich::Koepfe(namen[0], {namen.begin() + 1, namen.end()});
}

// Shown only in print: what is compared, under which evaluation, and from when.
E::GenericPtr VergleichDruckkopf(const std::vector<std::u16string>& namen, int art, int typ) {
  auto kopf = Block(u"div", u"druckkopf", u"");
  std::u16string szenarien;
  // With names A, B and C the line reads "Szenarien: B, C"; with one scenario the singular
  // "Szenario" is used.
  for (std::size_t i = 1; i < namen.size(); ++i) szenarien += (i > 1 ? u", " : u"") + namen[i];
  const std::u16string texte[] = {
      u"Vergleich: " + ArtText(art) + u", " + TypText(typ), u"Basis: " + namen[0],
      (namen.size() > 2 ? u"Szenarien: " : u"Szenario: ") + szenarien, u"Stand: " + Datum()};
  E::GenericPtr last;
  // The paragraphs are chained through suffix, the first hung as the header's child.
  for (const std::u16string& text : texte) {
    auto p = Block(u"p", u"", text);
    if (last) {
      last->suffix = p;
    } else {
      kopf->child = p;
    }
    last = p;
  }
  return kopf;
}

// The link can be requested with any ids, so the choice is checked again by Waehlen and a refusal
// is answered as not found.
void VergleichCsv(Rq& r) {
  int art = 0, typ = 0;
  if (!DownloadWahl(r, 3, art, typ)) return;
  std::vector<std::u16string> ids;
  for (int i = 6; i < static_cast<int>(r.m->param.size()); ++i) ids.push_back(Seg(r, i));
  std::vector<KalkPtr> ks;
  const std::u16string msg = Waehlen(r, {Seg(r, 5)}, ids, ks);
  if (!msg.empty()) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msg);
  const std::vector<std::u16string> namen = Namen(ks);
  std::u16string dateiname = u"Vergleich";
  // The file is named after all compared calculations, e.g. "Vergleich_A_B_C".
  for (const std::u16string& n : namen) dateiname += u"_" + n;
  Datei(r, u"text", u"csv", dateiname,
        AppCsv::Datei(AppCsv::Vergleich(Koepfe(namen), ArtText(art), TypText(typ), Datum(),
                                        Vergleichen(ks, art, typ))));
}

}  // namespace

// ---- The evaluation page ----

bool AuswertungPruefen(Rq& r) {
  const std::u16string seg2 = Seg(r, 2);
  if (!seg2.empty() && seg2 != u"q" && ArtVon(seg2) < 0) {
    Meldung(r, u"Auswertungen", u"error", msgArtUnbekannt);
    return false;
  }
  if (Auswertbar(*r.d.ka)) return true;
  // After storing the costs the evaluation follows: say that they were stored.
  if (r.forwards > 0) {
    Meldung(r, u"Auswertungen", u"warn", u"Objekt gespeichert. " + std::u16string(msgLeer));
  } else {
    Meldung(r, u"Auswertungen", u"error", msgLeer);
  }
  return false;
}

void AuswertungErgaenzen(Rq& r, Auswertung& a, const AppAuswertung::Result& res, int art, int typ) {
  // A missing choice (-1) falls back to the first kind and type, so the links and print header
  // always name an option.
  art = std::max(art, 0);
  typ = std::max(typ, 0);
  a.hParam->class_.Add(u"parameter");
  E2::Table& tab = *a.tab;
  for (std::size_t i = 0; i < res.rows.size(); ++i) {
    const AppAuswertung::Row& row = res.rows[i];
    const int n = static_cast<int>(i);
    if (row.kind == AppAuswertung::Row::Kind::trenner) {
      // A separator row's first cell spans all three columns, so it gets no share cell.
      tab.Td(n, 0)->colspan = 3;
      continue;
    }
    // Row nr 3 takes the share column's heading text instead of a value.
    Cell(tab.Td(n, 2), row.nr == 3 ? anteilKopf : std::u16string_view(row.anteil),
         AppAuswertung::betragStil);
  }

  // Shown only in print: what the sheet is, for whom and from when.
  auto kopf = Block(u"div", u"druckkopf", u"");
  auto name = Block(u"p", u"", u"Kalkulation: " + Name(*r.d.ka));
  auto art2 = Block(u"p", u"", u"Auswertung: " + ArtText(art) + u", " + TypText(typ));
  auto datum = Block(u"p", u"", u"Stand: " + Datum());
  kopf->child = name;
  name->suffix = art2;
  art2->suffix = datum;
  tab.prefix = kopf;

  const std::u16string pfad = u"/" + ArtPfad(art) + u"/" + IntToStr(typ) + Sitzung(r);
  const std::vector<AppChart::Balken> balken = AppChart::BalkenVon(res);
  // The text alternative is the object's content, so a browser that cannot show the SVG shows the
  // values as text.
  auto chart = Block(u"object", u"grafik", AppChart::Textalternative(balken));
  chart->attr.Set(u"data=\"" + E::Escaped(App() + u"/grafik" + pfad, E::crlfSpace) + u"\" type=\"" +
                  std::u16string(AppChart::svgContentType) + u"\" width=\"" +
                  IntToStr(AppChart::breite) + u"\" height=\"" + IntToStr(AppChart::hoehe) + u"\"");
  chart->title.Set(AppChart::titel);
  auto h = Block(u"h2", u"grafik", AppChart::titel);
  auto bild = Block(u"div", u"grafik", u"");
  h->suffix = chart;
  bild->child = h;
  // The chart and the CSV link use the same kind/type/session tail, read back by Grafik and
  // CsvAuswertung from segment 2 on.
  bild->suffix = LinkAbsatz(u"download", App() + u"/csv" + pfad, csvLinkText);
  tab.suffix = bild;
}

// ---- Resources and downloads of the evaluation ----

void Grafik(Rq& r) {
  int art = 0, typ = 0;
  if (!DownloadWahl(r, 2, art, typ)) return;
  // The chart is fetched by its own request, so the data check is repeated here rather than
  // relying on the page.
  if (!Auswertbar(*r.d.ka)) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgLeer);
  const AppAuswertung::Result res = AppAuswertung::Auswerten(*r.d.ka, art, typ);
  const std::u16string svg =
      AppChart::Svg(AppChart::BalkenVon(res), ArtText(art) + u", " + TypText(typ));
  Datei(r, u"image", u"svg+xml", u"", RuduzedoStrings::ToUtf8(svg));
}

void CsvAuswertung(Rq& r) {
  int art = 0, typ = 0;
  if (!DownloadWahl(r, 2, art, typ)) return;
  if (!Auswertbar(*r.d.ka)) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgLeer);
  const AppAuswertung::Result res = AppAuswertung::Auswerten(*r.d.ka, art, typ);
  const std::u16string name = Name(*r.d.ka);
  // The name is built from the calculation, the kind's short name and, for typMit,
  // "_mit_Erweiterung"; e.g. "Praxis_Ist-Umsatz".
  Datei(r, u"text", u"csv",
        name + u"_" + std::u16string(artKurz[art]) +
            (typ == AppAuswertung::typMit ? u"_mit_Erweiterung" : u""),
        AppCsv::Datei(AppCsv::Auswertung(name, ArtText(art), TypText(typ), Datum(), res)));
}

// ---- The comparison ----

void Vergleich(Rq& r) {
  if (Seg(r, 2) == u"csv") return VergleichCsv(r);
  auto c = VergleichNew();
  Frame(r, u"Vergleich", u"/vergleich/q", u"post");
  // Only a post to the "q" path with a query counts as submitted; any other request starts a fresh
  // choice.
  const bool submitted = Seg(r, 2) == u"q" && r.m->query;
  if (submitted) c->QuerySet(r.m->query, contentPrefix, r.languages);
  std::vector<std::u16string> gewaehlt = c->basis->queryValues;
  gewaehlt.insert(gewaehlt.end(), c->szenarien->queryValues.begin(),
                  c->szenarien->queryValues.end());
  // On a first visit the current calculation is added to the choice so it is offered, and below it
  // is preselected as base.
  if (!submitted) gewaehlt.push_back(IntToStr(r.d.ka->id));
  for (const KalkPtr& k : Angebot(r, *c, SeiteGewuenscht(*c), gewaehlt)) {
    c->basis->Add(Name(*k), IntToStr(k->id));
    c->szenarien->Add(Name(*k), IntToStr(k->id));
  }
  if (!submitted) {
    c->umsatz->Incl(0, 0);
    c->typ->Incl(0, 0);
    c->basis->InclValue(IntToStr(r.d.ka->id));
    return Answer(r, c);
  }
  // The entries came after the form was read: what was chosen stays chosen.
  for (const std::u16string& v : c->basis->queryValues) c->basis->InclValue(v);
  for (const std::u16string& v : c->szenarien->queryValues) c->szenarien->InclValue(v);
  // Searching and turning pages change only what is offered.
  if (c->suchen->pressed || c->weiter->pressed || c->zurueck->pressed) return Answer(r, c);
  // FirstSelected gives the chosen option's index, which is the art or typ value itself, or a
  // negative value when nothing is chosen.
  const int art = c->umsatz->FirstSelected(), typ = c->typ->FirstSelected();
  if (art < 0 || typ < 0) {
    Status(r, u"error", msgArtUnbekannt);
    return Answer(r, c);
  }
  std::vector<KalkPtr> ks;
  // The raw submitted values are checked, not the offered lists, so a stale or deleted id is
  // caught by Waehlen.
  const std::u16string msg = Waehlen(r, c->basis->queryValues, c->szenarien->queryValues, ks);
  if (!msg.empty()) {
    Status(r, u"error", msg);
    return Answer(r, c);
  }
  const std::vector<std::u16string> namen = Namen(ks);
  // The table, print header, heading, legend and download link are filled only after every check
  // passed.
  VergleichTabelle(*c->tab, Koepfe(namen), Vergleichen(ks, art, typ));
  c->hTabelle->prefix = VergleichDruckkopf(namen, art, typ);
  c->hTabelle->string.Set(E::Escaped(ArtText(art) + u", " + TypText(typ), E::crlfSpace));
  c->legende->string.Set(E::Escaped(vergleichLegende, E::crlfSpace));
  c->download->tag = u"div";
  c->download->child = LinkAbsatz(u"download", VergleichCsvPfad(r, art, typ, ks), csvLinkText);
  Answer(r, c);
}

}  // namespace AppServlet::detail
