#pragma once
// The comparison with the average practice: the practice's operating expenses in the
// seven groups of the reference figures (AppReferenz), each as an amount and as a share
// of the operating expenses beside the reference share; revenue, expenses and result
// per treatment chair and per dentist; and the chart of paired bars. Made from the rows
// of the evaluation of the actual revenue without expansion investments, whose row 18
// the seven groups add up to exactly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppAuswertung.h"
#include "app/AppReferenz.h"

namespace AppBetriebsvergleich {

// The evaluation the comparison is made from.
constexpr int art = AppAuswertung::umsatzIst, typ = AppAuswertung::typOhne;

// What each group holds: the numbers of the evaluation's rows (0 = none), in
// `AppReferenz::gruppen` order, and their names there.
struct Zuordnung {
  std::array<int, 3> zeilen;
  std::u16string_view inhalt;
};
inline constexpr std::array<Zuordnung, AppReferenz::anzahlGruppen> zuordnung = {{
    {{4}, u"Personalkosten"},
    {{29}, u"Fremdlaborkosten"},
    {{5}, u"Materialkosten"},
    {{6}, u"Raumkosten"},
    {{11}, u"Abschreibungen"},
    {{12}, u"Finanzierungskosten"},
    {{9, 13, 17}, u"Übrige Betriebskosten, Wartung / Instandhaltung, Sonstige Kosten"},
}};

struct Gruppe {
  std::u16string_view name;    // the group's key (`AppReferenz::gruppen`)
  std::u16string_view inhalt;  // what it holds, in the evaluation's words
  int64_t betrag = 0;          // hundredths
  // Tenths of a percent of the operating expenses, rounded half away from zero; 0 when
  // the shares are not known.
  int64_t anteil = 0;
  int referenz = 0;  // tenths of a percent
  // The shown share minus the reference share, in tenths of a percentage point.
  int64_t Differenz() const { return anteil - referenz; }
};

struct Ergebnis {
  int64_t umsatz = 0, betriebsausgaben = 0, betriebsergebnis = 0;  // hundredths
  // The operating expenses are positive: otherwise there is nothing to share.
  bool anteileBekannt = false;
  std::array<Gruppe, AppReferenz::anzahlGruppen> gruppen{};
};

// The comparison of an evaluation made with `art` and `typ`.
Ergebnis Vergleichen(const AppAuswertung::Result& res, const AppReferenz::Satz& satz);

// Percent with one decimal and a decimal comma: 386 -> "38,6 %".
std::u16string Prozent(int64_t tenths);
// Percentage points with their sign: 64 -> "+6,4", -21 -> "−2,1" (U+2212), 0 -> "0,0".
std::u16string Prozentpunkte(int64_t tenths);

// Revenue, expenses and result shared by `anzahl` chairs or dentists, in whole currency
// units rounded half away from zero.
struct JeEinheit {
  int64_t anzahl = 0;
  int64_t umsatz = 0, betriebsausgaben = 0, betriebsergebnis = 0;
};
// None when `anzahl` is not positive.
std::optional<JeEinheit> Je(const Ergebnis& e, int64_t anzahl);

// The persons of the calculation that are dentists (categories "ZA" and "AZA").
int64_t Zahnaerzte(AppTypes::Kalkulation& k);
// The treatment chairs the calculation names; 0 when none are given.
int64_t Stuehle(AppTypes::Kalkulation& k);

// ---- The chart ----

inline constexpr std::u16string_view grafikTitel = u"Anteile an den Betriebsausgaben im Vergleich";
inline constexpr std::u16string_view legendePraxis = u"Ihre Praxis",
                                     legendeReferenz = u"Durchschnittspraxis";
// The drawing's size in pixels; it scales with the space the page gives it.
constexpr int grafikBreite = 720, grafikHoehe = 400;

// The SVG 1.1 document (with its XML declaration and DOCTYPE): per group a bar of the
// practice's share above one of the reference share, a legend and the source below the
// title. Pre: the shares are known (20).
std::u16string Svg(const Ergebnis& e, const AppReferenz::Satz& satz);
// The chart's content as text: "Personal: Ihre Praxis 44,7 %, Durchschnittspraxis
// 38,6 %; ...".
std::u16string Textalternative(const Ergebnis& e);
// "Quelle: <quelle>; Jahr <jahr>".
std::u16string QuelleText(const AppReferenz::Satz& satz);

}  // namespace AppBetriebsvergleich
