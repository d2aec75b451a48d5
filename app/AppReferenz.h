#pragma once
// The reference figures of the comparison with the average practice: each cost group's
// share of the operating expenses, with the source and year they come from. The packed
// file "App/Referenzwerte.txt" holds them; a file of the same name beside the program
// replaces it. It is read once at start; a replacement that cannot be read or is
// refused is reported on the terminal in one German line, and the packed figures apply.
//
// The file is UTF-8 text, one entry a line: a key, a tab (or spaces) and the value.
//   # Kommentar
//   Quelle<TAB>BZÄK/KZBV, Daten & Fakten 2019 (…)
//   Jahr<TAB>2016
//   Personal<TAB>38,6
//   … one line for each of the seven groups of `gruppen`
// Shares are percent with at most one decimal (comma or point; a trailing "%" is
// allowed) and must add up to 100 within `summeToleranz`. Keys are matched without
// regard to case; empty lines and lines starting with "#" are skipped.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace AppReferenz {

inline constexpr std::u16string_view datei = u"App/Referenzwerte.txt";

constexpr int anzahlGruppen = 7;
// The keys of the groups, in the order of the comparison table.
inline constexpr std::array<std::u16string_view, anzahlGruppen> gruppen = {
    u"Personal", u"Fremdlabor", u"Material", u"Raum", u"Abschreibungen", u"Zinsen", u"Übrige"};
inline constexpr std::u16string_view schluesselQuelle = u"Quelle", schluesselJahr = u"Jahr";

// A larger file is refused whole; a longer line is refused with its number; a longer
// source is refused with its line. Years outside the range are refused.
constexpr int maxBytes = 16 * 1024;
constexpr int maxZeileBytes = 1024;
constexpr int maxQuelleZeichen = 300;
constexpr int minJahr = 1900, maxJahr = 2100;
// The shares, in tenths of a percent, must add up to 1000 within this.
constexpr int summeToleranz = 5;

struct Satz {
  std::u16string quelle;
  int jahr = 0;
  std::array<int, anzahlGruppen> anteile{};  // tenths of a percent, in `gruppen` order
};

// Why a file was refused: the line (1-based; 0 when the file as a whole) and the reason.
struct Fehler {
  int zeile = 0;
  std::u16string grund;
};

// The set of the file's bytes, or none and why not.
std::optional<Satz> Lesen(std::string_view bytes, Fehler& fehler);

// "App/Referenzwerte.txt, Zeile 4: <grund>" or without the line when it is 0.
std::u16string FehlerText(const Fehler& fehler);

// Reads the set through the installed file factory (the copy beside the program first,
// the packed one second). When that copy is missing, unreadable or refused, says so on
// the terminal and reads the packed copy from the program's archive.
void Laden();
// The set read by the last `Laden`; none before, or when there was none at all.
const std::optional<Satz>& Aktuell();

}  // namespace AppReferenz
