#include "app/AppVergleich.h"

#include <cstdlib>

#include "base/core/Trap.h"

namespace AppVergleich {

namespace {

constexpr std::u16string_view fehlt = u"–";

// The evaluation table has a separator before these rows.
bool TrennerVor(int nr) {
  return nr == 3 || nr == 19 || nr == 20 || nr == 21 || nr == 27 || nr == 28;
}

std::u16string ArbeitText(int64_t minuten) {
  if (minuten == 0) return std::u16string(fehlt);
  std::u16string s = minuten > 0 ? u"+" : u"-";
  return s + AppAuswertung::WochenText(std::llabs(minuten));
}

}  // namespace

int64_t Arbeitsminuten(const AppAuswertung::Result& res) {
  const AppAuswertung::Row* row = res.Find(28);
  if (!row) return 0;
  return row->label == u"Mehrarbeit" ? row->wert : -row->wert;
}

std::vector<Zeile> Vergleichen(const std::vector<AppAuswertung::Result>& results) {
  Ruduzedo::Pre(results.size() >= 2, 20);
  std::vector<Zeile> zeilen;
  for (int nr : AppAuswertung::zeilenFolge) {
    std::vector<const AppAuswertung::Row*> rows;
    const AppAuswertung::Row* first = nullptr;
    bool labelsDiffer = false, stileDiffer = false;
    for (const AppAuswertung::Result& res : results) {
      const AppAuswertung::Row* row = res.Find(nr);
      rows.push_back(row);
      if (!row) continue;
      if (!first) {
        first = row;
        continue;
      }
      labelsDiffer = labelsDiffer || row->label != first->label;
      stileDiffer = stileDiffer || row->stil != first->stil;
    }
    if (!first) continue;
    if (TrennerVor(nr) && !zeilen.empty()) {
      Zeile t;
      t.trenner = true;
      zeilen.push_back(std::move(t));
    }

    Zeile z;
    z.nr = nr;
    z.label = first->label;
    z.einzug = first->einzug;
    z.stil = first->stil;
    // A colour that holds for one column only (the free cash) would mislead.
    if (stileDiffer) z.stil = u"font-weight:bold;";
    if (nr == 27 && labelsDiffer) {
      z.label = u"Über-/Unterdeckung";
      z.stil = u"font-weight:bold;";
    }
    if (nr == 28) {
      z.label = u"Mehrarbeit (+) / Minderarbeit (-)";
      z.stil = u"font-weight:bold;";
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (nr == 28) {
        z.texte.push_back(ArbeitText(Arbeitsminuten(results[i])));
        z.werte.push_back(Arbeitsminuten(results[i]));
      } else if (rows[i]) {
        z.texte.push_back(rows[i]->text);
        z.werte.push_back(rows[i]->wert);
      } else {
        z.texte.push_back(std::u16string(fehlt));
        z.werte.push_back(std::nullopt);
      }
    }
    const AppAuswertung::Row* a = rows[0];
    const AppAuswertung::Row* b = rows[1];
    if (nr == 3) {
      z.differenz = first->text;
    } else if (nr == 28) {
      z.differenzWert = Arbeitsminuten(results[0]) - Arbeitsminuten(results[1]);
      z.differenz = ArbeitText(*z.differenzWert);
    } else if (!a || !b) {
      z.differenz = std::u16string(fehlt);
    } else if (AppAuswertung::IstSatz(nr)) {
      z.differenzWert = a->wert - b->wert;
      z.differenz = AppAuswertung::Minutensatz(*z.differenzWert);
    } else {
      z.differenzWert = (AppAuswertung::Euro(a->wert) - AppAuswertung::Euro(b->wert)) * 100;
      z.differenz = AppAuswertung::Betrag(*z.differenzWert);
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

}  // namespace AppVergleich
