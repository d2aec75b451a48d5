#pragma once
// The comparison of several calculations under one evaluation: one column per
// calculation and the difference between the first two, line by line, made from the
// evaluations' own rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/AppAuswertung.h"

namespace AppVergleich {

constexpr int minKalk = 2, maxKalk = 4;

struct Zeile {
  bool trenner = false;
  int nr = 0;
  std::u16string label;
  bool einzug = false;
  std::u16string stil;                // the row style of the evaluation table
  std::vector<std::u16string> texte;  // one per calculation; "–" where it has no such row
  std::u16string differenz;           // first minus second
  // The figures behind the texts, in the row's unit (hundredths; signed minutes per
  // week in the work row); none where a calculation has no such row. The difference
  // of amounts is that of the whole units shown.
  std::vector<std::optional<int64_t>> werte;
  std::optional<int64_t> differenzWert;
};

// The lines of the comparison of `results` (at least two; the first two are subtracted).
// Amounts are compared as shown, in whole currency units; the work row counts more work
// as plus and less work as minus minutes per week.
std::vector<Zeile> Vergleichen(const std::vector<AppAuswertung::Result>& results);

// The minutes per week of row 28 with sign: more work positive, less work negative, 0
// when the row is absent.
int64_t Arbeitsminuten(const AppAuswertung::Result& res);

}  // namespace AppVergleich
