#pragma once
// The comparison of calculations under one evaluation: a base and one to three
// scenarios, one column each, and for every scenario its difference from the base, line
// by line, made from the evaluations' own rows; each difference judged better or worse
// for the practice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppAuswertung.h"

namespace AppVergleich {

// How many scenarios one comparison holds beside its base; the page refuses others.
constexpr int minSzenarien = 1, maxSzenarien = 3;

// What a difference means for the practice; `keins` for no difference, a missing figure
// or a line that is no figure (the heading).
enum class Urteil { keins, besser, schlechter };

// Whether more is better (+1) or worse (-1) in row `nr`: more revenue, result and cash
// is better; more cost of any kind, rate of cost, private payment or work is worse. 0
// for the heading and unknown rows.
int Richtung(int nr);

// The judgement of a difference `d` (scenario minus base) in row `nr`.
Urteil Beurteilen(int nr, int64_t d);

struct Zeile {
  bool trenner = false;
  int nr = 0;
  std::u16string label;
  bool einzug = false;
  std::u16string stil;                // the row style of the evaluation table
  std::vector<std::u16string> texte;  // the base, then each scenario; "–" where no such row
  // The figures behind the texts, in the row's unit (hundredths; signed minutes per
  // week in the work row); none where a calculation has no such row.
  std::vector<std::optional<int64_t>> werte;
  // One per scenario: scenario minus base, as text with its sign ("+1.234", "-56", "0";
  // "–" where either lacks the row, "" in the heading), as figure (amounts in whole units shown,
  // times 100) and as judgement.
  std::vector<std::u16string> differenzen;
  std::vector<std::optional<int64_t>> differenzWerte;
  std::vector<Urteil> urteile;
};

// The lines of the comparison of `szenarien` (at least one, 20) with `basis`. Amounts
// are compared as shown, in whole currency units; the work row counts more work as plus
// and less work as minus minutes per week.
std::vector<Zeile> Vergleichen(const AppAuswertung::Result& basis,
                               const std::vector<AppAuswertung::Result>& szenarien);

// The heads of the columns after the label: "Basis: <name>", then for each scenario
// "Szenario: <name>" and "Szenario − Basis", numbered ("Szenario 2: <name>", "Szenario 2
// − Basis") when there are several.
std::vector<std::u16string> Koepfe(std::u16string_view basis,
                                   const std::vector<std::u16string>& szenarien);

// The minutes per week of row 28 with sign: more work positive, less work negative, 0
// when the row is absent.
int64_t Arbeitsminuten(const AppAuswertung::Result& res);

}  // namespace AppVergleich
