#include "app/AppVergleich.h"

#include <cstdlib>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace AppVergleich {

namespace {

using AppAuswertung::Result;
using AppAuswertung::Row;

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

// A difference reads with its sign either way; the formatters give only the minus.
std::u16string MitVorzeichen(int64_t d, std::u16string text) { return d > 0 ? u"+" + text : text; }

}  // namespace

int Richtung(int nr) {
  switch (nr) {
    case 1:   // revenue
    case 37:  // of it prophylaxis
    case 2:   // revenue per minute
    case 19:  // operating result
    case 20:  // cash flow
    case 35:  // free cash per year
    case 36:  // and per month
    case 27:  // surplus or deficit
      return 1;
    case 3:
      return 0;
    default:
      // Every other row is a cost, a rate of cost, a private payment or the work that
      // would balance a deficit.
      return nr >= 4 && nr <= 37 ? -1 : 0;
  }
}

Urteil Beurteilen(int nr, int64_t d) {
  const int richtung = Richtung(nr);
  if (d == 0 || richtung == 0) return Urteil::keins;
  return (d > 0) == (richtung > 0) ? Urteil::besser : Urteil::schlechter;
}

std::vector<std::u16string> Koepfe(std::u16string_view basis,
                                   const std::vector<std::u16string>& szenarien) {
  std::vector<std::u16string> koepfe{u"Basis: " + std::u16string(basis)};
  for (std::size_t i = 0; i < szenarien.size(); ++i) {
    std::u16string szenario = u"Szenario";
    if (szenarien.size() > 1)
      szenario += u" " + RuduzedoStrings::IntToStr(static_cast<int64_t>(i + 1));
    koepfe.push_back(szenario + u": " + szenarien[i]);
    koepfe.push_back(szenario + u" − Basis");
  }
  return koepfe;
}

int64_t Arbeitsminuten(const Result& res) {
  const Row* row = res.Find(28);
  if (!row) return 0;
  return row->label == u"Mehrarbeit" ? row->wert : -row->wert;
}

std::vector<Zeile> Vergleichen(const Result& basis, const std::vector<Result>& szenarien) {
  Ruduzedo::Pre(!szenarien.empty(), 20);
  std::vector<const Result*> results{&basis};
  for (const Result& s : szenarien) results.push_back(&s);

  std::vector<Zeile> zeilen;
  for (int nr : AppAuswertung::zeilenFolge) {
    std::vector<const Row*> rows;
    const Row* first = nullptr;
    bool labelsDiffer = false, stileDiffer = false;
    for (const Result* res : results) {
      const Row* row = res->Find(nr);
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
        z.texte.push_back(ArbeitText(Arbeitsminuten(*results[i])));
        z.werte.push_back(Arbeitsminuten(*results[i]));
      } else if (rows[i]) {
        z.texte.push_back(rows[i]->text);
        z.werte.push_back(rows[i]->wert);
      } else {
        z.texte.push_back(std::u16string(fehlt));
        z.werte.push_back(std::nullopt);
      }
    }

    const Row* b = rows[0];
    for (std::size_t i = 1; i < results.size(); ++i) {
      const Row* s = rows[i];
      std::optional<int64_t> d;
      std::u16string text;
      if (nr == 3) {
        // The heading's unit stands above the figures; a difference has none to show.
      } else if (nr == 28) {
        d = Arbeitsminuten(*results[i]) - Arbeitsminuten(basis);
        text = ArbeitText(*d);
      } else if (!b || !s) {
        text = std::u16string(fehlt);
      } else if (AppAuswertung::IstSatz(nr)) {
        d = s->wert - b->wert;
        text = MitVorzeichen(*d, AppAuswertung::Minutensatz(*d));
      } else {
        d = (AppAuswertung::Euro(s->wert) - AppAuswertung::Euro(b->wert)) * 100;
        text = MitVorzeichen(*d, AppAuswertung::Betrag(*d));
      }
      z.differenzen.push_back(std::move(text));
      z.differenzWerte.push_back(d);
      z.urteile.push_back(d ? Beurteilen(nr, *d) : Urteil::keins);
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

}  // namespace AppVergleich
