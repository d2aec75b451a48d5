// The comparison with the average practice: the cost groups of the actual revenue's
// evaluation beside the reference shares, the figures per chair and per dentist, and
// the chart of paired bars. It only shows: a GET, storing nothing.
#include <optional>
#include <span>
#include <vector>

#include "app/AppBetriebsvergleich.h"
#include "app/AppChart.h"
#include "app/AppReferenz.h"
#include "app/AppServlet_Internal.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace AppServlet::detail {

namespace E2 = RuduzedoWebElements2;
namespace BV = AppBetriebsvergleich;
using RuduzedoStrings::IntToStr;

namespace {

inline constexpr std::u16string_view titel = u"Vergleich mit der Durchschnittspraxis";
inline constexpr std::u16string_view grundlage =
    u"Grundlage: Ist-Umsatz / Betriebseinnahmen, ohne Erweiterungsinvestitionen.";
inline constexpr std::u16string_view erklaerung =
    u"Der Vergleich stellt die Betriebsausgaben Ihrer Praxis, nach Kostengruppen geordnet, "
    u"den Anteilen einer durchschnittlichen Zahnarztpraxis gegenüber. Die Differenz in "
    u"Prozentpunkten zeigt, wo Ihre Praxis mehr (+) oder weniger (−) ihrer Betriebsausgaben "
    u"für eine Kostengruppe aufwendet als der Durchschnitt. Die Statistik zählt die Kosten "
    u"externer Labore mit: Tragen Sie sie unter Betriebseinnahmen als \u201Edavon "
    u"Fremdlaborkosten\u201C ein, damit der Vergleich fair ist. Zuordnung: Personal = "
    u"Personalkosten; Fremdlabor = Fremdlaborkosten; Material = Materialkosten; Raum = "
    u"Raumkosten; Abschreibungen; Zinsen = Finanzierungskosten; Übrige = Übrige "
    u"Betriebskosten, Wartung / Instandhaltung und Sonstige Kosten. Unterschiede sind "
    u"Hinweise, keine Urteile: Jede Praxis hat ihre eigenen Gründe.";
inline constexpr std::u16string_view msgKeineAusgaben =
    u"Ihre Praxis hat keine Betriebsausgaben: Anteile lassen sich daraus nicht berechnen.";
inline constexpr std::u16string_view msgKeineReferenz =
    u"Die Referenzwerte der Durchschnittspraxis fehlen; ein Vergleich ist nicht möglich.";
inline constexpr std::u16string_view msgJeUnbekannt =
    u"Kennzahlen je Behandlungsstuhl und je Zahnärztin/Zahnarzt: Tragen Sie die Zahl der "
    u"Behandlungsstühle unter \u201EName der Kalkulation\u201C ein und erfassen Sie die "
    u"Zahnärztinnen und Zahnärzte (ZA, AZA) unter \u201Ebeschäftigte Personen\u201C.";
// Stands in the share and difference columns when the practice has no operating costs
// (`anteileBekannt` false), since no share can be computed then.
inline constexpr std::u16string_view ohneWert = u"–";

// Soft hyphens let the long words of the headings break in a narrow window.
constexpr std::u16string_view spalten[] = {
    u"Kostengruppe", u"Ihre Praxis (€)", u"Anteil an den Betriebs\u00ADausgaben",
    u"Durchschnitts\u00ADpraxis (Anteil)", u"Differenz (Prozent\u00ADpunkte)"};

// Escapes the text into the cell, with CR/LF turned into spaces, and gives number cells the amount
// style of the evaluation tables.
void Cell(const E2::TdPtr& td, std::u16string_view text, bool zahl) {
  E::SetEscaped(td->string, text, E::crlfSpace);
  if (zahl) td->style.Set(AppAuswertung::betragStil);
}

// Writes the header row into a new thead. Column 0 is a label, so only columns from 1 on get the
// number style.
void Kopf(E2::Table& tab, std::span<const std::u16string_view> texte) {
  tab.thead = E2::TheadNew();
  for (std::size_t i = 0; i < texte.size(); ++i) {
    E2::TdPtr td = tab.Th(0, static_cast<int>(i));
    td->th = true;
    Cell(td, texte[i], i > 0);
  }
}

// One row per cost group, then a bold total row. The name cell's tooltip lists what the group
// holds. Own shares and differences appear only when shares are known; the reference share is
// always shown.
E2::TablePtr GruppenTabelle(const BV::Ergebnis& e) {
  auto tab = E2::TableNew();
  tab->class_.Set(u"auswertung betriebsvergleich");
  tab->summary.Set(u"Kostengruppen Ihrer Praxis und der Durchschnittspraxis");
  Kopf(*tab, spalten);
  tab->tbody = E2::TbodyNew();
  int row = 0;
  for (const BV::Gruppe& g : e.gruppen) {
    E2::TdPtr name = tab->Td(row, 0);
    Cell(name, g.name, false);
    name->title.Set(g.inhalt);
    Cell(tab->Td(row, 1), AppAuswertung::Betrag(g.betrag), true);
    Cell(tab->Td(row, 2), e.anteileBekannt ? BV::Prozent(g.anteil) : ohneWert, true);
    Cell(tab->Td(row, 3), BV::Prozent(g.referenz), true);
    Cell(tab->Td(row, 4), e.anteileBekannt ? BV::Prozentpunkte(g.Differenz()) : ohneWert, true);
    ++row;
  }
  // The total's reference share is the sum of the groups' shares, not the whole (1000). Groups of
  // 400, 350 and 249 therefore show Prozent(999).
  int referenz = 0;
  for (const BV::Gruppe& g : e.gruppen) referenz += g.referenz;
  tab->tbody->Tr(row)->style.Set(u"font-weight:bold");
  Cell(tab->Td(row, 0), u"Betriebsausgaben", false);
  Cell(tab->Td(row, 1), AppAuswertung::Betrag(e.betriebsausgaben), true);
  // The own total is the whole of the operating costs, written as the share value 1000.
  Cell(tab->Td(row, 2), e.anteileBekannt ? BV::Prozent(1000) : ohneWert, true);
  Cell(tab->Td(row, 3), BV::Prozent(referenz), true);
  // A difference of the totals would always be zero, so the cell stays empty.
  Cell(tab->Td(row, 4), u"", false);
  return tab;
}

// The figures per chair and per dentist, a column for each that is known; none when
// neither is.
E2::TablePtr JeTabelle(const std::optional<BV::JeEinheit>& stuhl,
                       const std::optional<BV::JeEinheit>& arzt) {
  // No table at all; `Kette` skips the null, and the page shows the hint about chairs and dentists
  // instead.
  if (!stuhl && !arzt) return nullptr;
  std::vector<std::u16string> kopf = {u"Kennzahl"};
  std::vector<const BV::JeEinheit*> spalte;
  if (stuhl) {
    kopf.push_back(u"je Behandlungsstuhl (" + IntToStr(stuhl->anzahl) + u")");
    spalte.push_back(&*stuhl);
  }
  if (arzt) {
    kopf.push_back(u"je Zahnärztin/Zahnarzt (" + IntToStr(arzt->anzahl) + u")");
    spalte.push_back(&*arzt);
  }
  // Views into `kopf`, which must stay alive until `Kopf` has copied the texts into the cells.
  std::vector<std::u16string_view> texte(kopf.begin(), kopf.end());
  auto tab = E2::TableNew();
  tab->class_.Set(u"auswertung betriebsvergleich je");
  tab->summary.Set(u"Umsatz, Betriebsausgaben und Betriebsergebnis je Einheit");
  Kopf(*tab, texte);
  tab->tbody = E2::TbodyNew();
  const std::u16string_view zeilen[] = {u"Umsatz", u"Betriebsausgaben", u"Betriebsergebnis"};
  // Three fixed rows (revenue, operating costs, result), and one column per known unit in the
  // order chair, dentist.
  for (int z = 0; z < 3; ++z) {
    Cell(tab->Td(z, 0), zeilen[z], false);
    for (std::size_t s = 0; s < spalte.size(); ++s) {
      const BV::JeEinheit& j = *spalte[s];
      const int64_t wert = z == 0 ? j.umsatz : z == 1 ? j.betriebsausgaben : j.betriebsergebnis;
      // The per-unit figures are 100 times coarser than the group amounts that `Betrag` takes
      // directly, so they are scaled before formatting.
      Cell(tab->Td(z, static_cast<int>(s) + 1), AppAuswertung::Betrag(wert * 100), true);
    }
  }
  return tab;
}

// The chart's own address, with the session number so the separate chart request runs in this
// session; `Betriebsvergleich` routes it by the segment "grafik".
std::u16string GrafikPfad(const Rq& r) {
  return u"/" + std::u16string(servletName) + u"/betriebsvergleich/grafik?session=" +
         IntToStr(r.m->session);
}

// An object element loads the SVG. Its content, the text alternative, is shown where the image is
// not. The h2 is followed by the object through its suffix, and both sit in a div.
E::GenericPtr Grafik(const Rq& r, const BV::Ergebnis& e) {
  auto chart = Block(u"object", u"grafik betriebsvergleich", BV::Textalternative(e));
  chart->attr.Set(u"data=\"" + E::Escaped(GrafikPfad(r), E::crlfSpace) + u"\" type=\"" +
                  std::u16string(AppChart::svgContentType) + u"\" width=\"" +
                  IntToStr(BV::grafikBreite) + u"\" height=\"" + IntToStr(BV::grafikHoehe) + u"\"");
  chart->title.Set(BV::grafikTitel);
  auto h = Block(u"h2", u"grafik", BV::grafikTitel);
  h->suffix = chart;
  auto bild = Block(u"div", u"grafik", u"");
  bild->child = h;
  return bild;
}

// Repeats the page's conditions and answers "not found" whenever the page would show no chart: no
// reference set, a calculation that cannot be evaluated, or no operating costs.
void GrafikSenden(Rq& r) {
  const std::optional<AppReferenz::Satz>& satz = AppReferenz::Aktuell();
  if (!satz) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgKeineReferenz);
  if (!Auswertbar(*r.d.ka)) {
    return r.m->RespondError(RuduzedoWebUtil::sNotFound, u"Keine Auswertung möglich.");
  }
  const BV::Ergebnis e =
      BV::Vergleichen(AppAuswertung::Auswerten(*r.d.ka, BV::art, BV::typ), *satz);
  if (!e.anteileBekannt) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgKeineAusgaben);
  // The SVG is sent as a UTF-8 file of type image/svg+xml, with an empty name.
  Datei(r, u"image", u"svg+xml", u"", RuduzedoStrings::ToUtf8(BV::Svg(e, *satz)));
}

// Where the element after `e` goes: the page's blocks are paragraphs, headings,
// divisions and tables.
E::ElementPtr& Suffix(const E::ElementPtr& e) {
  // Tables keep their own suffix; every other block is taken as a Generic through
  // `Ruduzedo::Guard`.
  if (auto t = std::dynamic_pointer_cast<E2::Table>(e)) return t->suffix;
  return Ruduzedo::Guard<E::Generic>(e)->suffix;
}

}  // namespace

// Links the non-null elements into one chain through their suffixes and returns its first element,
// or null when all are null. {a, null, b} sets a's suffix to b and returns a. It overwrites any
// suffix the elements already had.
E::ElementPtr Kette(const std::vector<E::ElementPtr>& elemente) {
  E::ElementPtr erstes, letztes;
  for (const E::ElementPtr& e : elemente) {
    if (!e) continue;
    if (letztes) {
      Suffix(letztes) = e;
    } else {
      erstes = e;
    }
    letztes = e;
  }
  return erstes;
}

// The second segment chooses between the chart ("grafik") and the page (no segment); anything else
// is "not found".
void Betriebsvergleich(Rq& r) {
  const std::u16string seg2 = Seg(r, 2);
  if (seg2 == u"grafik") return GrafikSenden(r);
  if (!seg2.empty()) return r.m->RespondError(RuduzedoWebUtil::sNotFound, msgUnknown);
  // `AuswertungPruefen` has already answered when it returns false.
  if (!AuswertungPruefen(r)) return;
  const std::optional<AppReferenz::Satz>& satz = AppReferenz::Aktuell();
  if (!satz) return Meldung(r, titel, u"error", msgKeineReferenz);
  // Opens the page; the form uses GET, so nothing on it can store data.
  Frame(r, titel, u"", u"get");
  AppTypes::Kalkulation& k = *r.d.ka;
  const BV::Ergebnis e = BV::Vergleichen(AppAuswertung::Auswerten(k, BV::art, BV::typ), *satz);

  // Shown only in print: which calculation and from when.
  auto druck = Block(u"div", u"druckkopf", u"");
  auto name = Block(u"p", u"", u"Kalkulation: " + Name(k));
  name->suffix = Block(u"p", u"", u"Stand: " + Datum());
  druck->child = name;

  // Each is empty when its count is not known, and its column is then left out.
  const std::optional<BV::JeEinheit> stuhl = BV::Je(e, BV::Stuehle(k));
  const std::optional<BV::JeEinheit> arzt = BV::Je(e, BV::Zahnaerzte(k));
  E2::TablePtr je = JeTabelle(stuhl, arzt);
  auto inhalt = Block(u"div", u"betriebsvergleich", u"");
  // Page order: print header, source, basis, note on missing costs, group table, per-unit heading
  // and table (or the hint), chart only when shares are known, explanation.
  inhalt->child = Kette({
      druck,
      Block(u"p", u"quelle", BV::QuelleText(*satz)),
      Block(u"p", u"grundlage", grundlage),
      e.anteileBekannt ? nullptr : Block(u"p", u"hinweis", msgKeineAusgaben),
      GruppenTabelle(e),
      je ? Block(u"h2", u"", u"Je Behandlungsstuhl und je Zahnärztin/Zahnarzt") : nullptr,
      je ? E::ElementPtr(je) : Block(u"p", u"doku", msgJeUnbekannt),
      e.anteileBekannt ? Grafik(r, e) : nullptr,
      Block(u"p", u"doku", erklaerung),
  });
  Answer(r, inhalt);
}

}  // namespace AppServlet::detail
