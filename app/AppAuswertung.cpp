/*
 * Builds the evaluation table of a calculation. Auswerten reads revenue and cost fields by path
 * and works out the year's revenue and the revenue per treatment minute for the chosen revenue
 * kind. It then appends rows through the local Rows helper, which formats each amount and its
 * share of that revenue. Costs accumulate in one running total gk: first the operating expenses,
 * then the imputed quantities. The cost-rate rows need that final total, so they are inserted
 * afterwards at a position recorded early. Erklaerung reads the finished Result to choose which
 * explanatory paragraphs follow the table.
 */
#include "app/AppAuswertung.h"

#include <cmath>
#include <cstdlib>

#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "base/web/RuduzedoWebValueAmount.h"

namespace AppAuswertung {

using AppTypes::AmountOf;
using AppTypes::ComplexPtr;
using AppTypes::NumberOf;
using AppTypes::Round;
namespace Pfad = AppTypes::Pfad;
using Ruduzedo::Pre;

namespace {

constexpr int64_t minutesPerHour = 60;
constexpr int64_t monthsPerYear = 12;
// Ausgleichsminuten multiplies the yearly minutes by this and divides by the working days d, so
// the result is minutes per five-day week.
constexpr double workDaysPerWeek = 5.0;
// Cost fields such as gesAbrMat and ekZinsen hold percentages; dividing by this turns them into
// fractions.
constexpr double percent = 100.0;
// The calculator writes its figures in German.
constexpr std::u16string_view sprache = u"de";
// The balancing time is shown only while revenue and costs are of the same order.
constexpr double ratioMin = 0.5, ratioMax = 2.0;

// Row style of the cost groups and their level-1 rows.
constexpr std::u16string_view fett = u"font-weight:bold;";
// Each kind of row has its own style: the revenue, the minute rates, the sums, and the imputed and
// cash rows.
constexpr std::u16string_view stilUmsatz = u"background-color:#FF9900; font-weight:bold;";
constexpr std::u16string_view stilMinute = u"background-color:#FF9900";
constexpr std::u16string_view stilSumme = u"background-color:#99CCFF; font-weight:bold;";
constexpr std::u16string_view stilKalk = u"background-color:#FFFF99; font-weight:bold;";
// Tooltip of the expansion rows that count only the first year's interest.
constexpr std::u16string_view imErstenJahr = u"im ersten Jahr";

// The rows of one evaluation, in table order.
class Rows {
 public:
  // Every amount row also shows its share of the revenue `gu`.
  Rows(std::vector<Row>& rows, int64_t gu) : rows_(rows), gu_(gu) {
    rows_.reserve(rows_.size() + usualRows);  // rows are moved only when there are more
  }

  // Appends an amount row: the text is the whole-unit amount, the cell is right-aligned, and the
  // share is taken against the revenue given at construction. The returned reference points into
  // the vector and stays valid only until the next row is appended, so callers finish with it
  // first.
  Row& Betrag(int nr, std::u16string_view label, int64_t wert, std::u16string_view stil) {
    Row& r = Add(nr, label, stil);
    r.wert = wert;
    r.text = AppAuswertung::Betrag(wert);
    r.zelle = betragStil;
    r.anteil = Anteil(wert, gu_);
    return r;
  }
  // An indented amount row with no row style; its share is still filled in.
  Row& Detail(int nr, std::u16string_view label, int64_t wert) {
    Row& r = Betrag(nr, label, wert, u"");
    r.einzug = true;
    return r;
  }
  // A row whose cell text is taken as given. Wert, cell style and share stay empty unless the
  // caller sets them, as rows 2 and 28 do.
  Row& Text(int nr, std::u16string_view label, std::u16string_view text, std::u16string_view stil) {
    Row& r = Add(nr, label, stil);
    r.text = text;
    return r;
  }
  // Separator rows keep nr 0 and kind trenner, so Result::Find never returns them.
  void Trenner() {
    Row r;
    r.kind = Row::Kind::trenner;
    r.text = u"&nbsp;";
    r.stil = trennStil;
    rows_.push_back(std::move(r));
  }

 private:
  // Shared by the public adders: pushes a blank amount row and hands back the stored element, not
  // the local one that was moved from.
  Row& Add(int nr, std::u16string_view label, std::u16string_view stil) {
    Row r;
    r.nr = nr;
    r.label = label;
    r.stil = stil;
    rows_.push_back(std::move(r));
    return rows_.back();
  }
  static constexpr std::size_t usualRows = 40;
  std::vector<Row>& rows_;
  // The revenue every share is measured against; Anteil yields an empty text when it is not
  // positive.
  int64_t gu_;
};

// A bold row with the given background colour. The result, free-cash and balancing rows use it so
// their colour can follow the sign.
std::u16string Farbstil(std::u16string_view farbe) {
  return u"background-color:" + std::u16string(farbe) + u"; font-weight:bold;";
}

// Separately billable material: round(praxis * gesAbrMat / 100).
int64_t GesondertesMaterial(const ComplexPtr& kosten) {
  // For example, praxis 200000 hundredths at gesAbrMat 15 gives round(3000000 / 100) = 30000.
  return Round(static_cast<double>(AmountOf(kosten, Pfad::praxis)) *
               NumberOf(kosten, Pfad::gesAbrMat) / percent);
}

// The rows of the cost per treatment minute and hour of the costs `kk` (without what
// the revenue passes on), put in at `at`; the treatment and the prophylaxis time bear
// them alike. Pre: the practice has billable time.
void KostenSaetze(Result& res, int64_t kk, std::size_t at) {
  // Treatment and prophylaxis hours bear the costs together. With 1600 + 400 = 2000 h, kk =
  // 30000000 gives 30000000 / 120000 = 250 per minute and 15000 per hour. The caller invokes this
  // only when billable is true, which keeps the divisors non-zero.
  const int64_t hours = res.std + res.stdProphylaxe;
  res.kpm = Round(static_cast<double>(kk) / static_cast<double>(hours * minutesPerHour));
  res.kph = Round(static_cast<double>(kk) / static_cast<double>(hours));
  const std::u16string_view title =
      u"Betriebsausgaben und kalkulatorische Größen je abrechenbarer Zeit, ohne gesondert "
      u"berechenbare Materialien und Fremdlabor";
  Row proMinute;
  proMinute.nr = 30;
  proMinute.label = u"Kosten pro Behandlungsminute";
  proMinute.wert = res.kpm;
  Row proStunde;
  proStunde.nr = 31;
  proStunde.label = u"Kosten pro Behandlungsstunde";
  proStunde.wert = res.kph;
  // Both rates share the title, the two-decimal text, the right-aligned cell and the style;
  // neither gets a share of the revenue.
  for (Row* r : {&proMinute, &proStunde}) {
    r->title = title;
    r->text = Minutensatz(r->wert);
    r->zelle = betragStil;
    r->stil = stilMinute;
  }
  // Inserted as a pair at the recorded position, right after row 2; every row already appended
  // after it shifts down by two.
  res.rows.insert(res.rows.begin() + static_cast<std::ptrdiff_t>(at),
                  {std::move(proMinute), std::move(proStunde)});
}

// What is left of the cash flow `cashFlow` after repaying loans, taxes and provisions:
// rows 32 to 36, shown only when one of them is due (or, with the investments, any of
// them is financed). Liquidity, no costs: no share of the revenue.
void FreiVerfuegbar(Rows& rows, Result& res, AppTypes::Kalkulation& k, const ComplexPtr& kosten,
                    bool mitErw, int64_t cashFlow) {
  // Not const: the expansion repayment is added once the section is known to be shown.
  int64_t tilgung = AmountOf(kosten, Pfad::tilgung);
  const int64_t steuern = AmountOf(kosten, Pfad::steuern);
  const int64_t vorsorge = AmountOf(kosten, Pfad::vorsorge);
  const bool finanziert = mitErw && k.ErwFremdfinanziert();
  // With nothing due and nothing financed, no rows are added and res.frei stays 0. Erklaerung then
  // finds no row zeileFrei and leaves out the free-cash paragraph.
  if (tilgung <= 0 && steuern <= 0 && vorsorge <= 0 && !finanziert) return;
  // The expansion repayment joins only with typ == typMit, even when the practice's own repayment
  // is zero.
  if (mitErw) tilgung += k.ErwTilgung();
  res.frei = cashFlow - tilgung - steuern - vorsorge;
  // The monthly figure is rounded from the yearly one; for example, 1000000 / 12 gives 83333.
  const int64_t proMonat = Round(static_cast<double>(res.frei) / monthsPerYear);
  // The colour follows the sign of the yearly free cash; exactly zero counts as profit.
  const std::u16string farbe = Farbstil(res.frei >= 0 ? farbeGewinn : farbeVerlust);
  // Liquidity rows carry no share of the revenue, so the share that Betrag computes is cleared.
  auto row = [&rows](int nr, std::u16string_view label, int64_t wert,
                     std::u16string_view stil) -> Row& {
    Row& r = rows.Betrag(nr, label, wert, stil);
    r.anteil.clear();
    return r;
  };
  Row& t = row(32, u"− Tilgung", tilgung, u"");
  if (mitErw) {
    t.title = u"Erweiterungsinvestitionen: Tilgung in gleichen Raten über die Abschreibungsdauer";
  }
  row(33, u"− Steuern", steuern, u"");
  row(34, u"− Vorsorge und Versicherungen", vorsorge, u"");
  row(zeileFrei, u"= Frei verfügbar p.a.", res.frei, farbe);
  row(36, u"= Frei verfügbar pro Monat", proMonat, farbe);
}

// Interest on the equity ek at satz percent; for example, 5000000 at 4.0 gives 200000.
int64_t EkZinsen(int64_t ek, double satz) {
  return Round(static_cast<double>(ek) * satz / percent);
}

}  // namespace

// Linear search over amount rows only, so separators are skipped despite their nr 0; the first
// match wins.
const Row* Result::Find(int nr) const {
  for (const Row& r : rows) {
    if (r.kind == Row::Kind::betrag && r.nr == nr) return &r;
  }
  return nullptr;
}

// Only the exact segments "1" to "3" match; every other segment gives nichtsGewaehlt.
int UmsatzArtVonPfad(std::u16string_view segment) {
  if (segment == u"1") return umsatzIst;
  if (segment == u"2") return umsatzZiel;
  if (segment == u"3") return umsatzNorvo;
  return nichtsGewaehlt;
}

int64_t Euro(int64_t value) { return RuduzedoWebValue::Amount::WholeUnits(value); }

std::u16string Betrag(int64_t value) { return RuduzedoWebValue::Amount::Whole(value, sprache); }

// Tenths of a percent, value * 1000 / gu, rounded half away from zero separately for each sign.
// For example, 354 of 1000 gives 354 (35,4 %), and -5 of 10000 gives -0.5, which becomes -1.
int64_t AnteilPromille(int64_t value, int64_t gu) {
  if (gu <= 0) return 0;
  const double tenths = static_cast<double>(value) * 1000.0 / static_cast<double>(gu);
  return static_cast<int64_t>(tenths < 0 ? -std::floor(-tenths + 0.5) : std::floor(tenths + 0.5));
}

std::u16string Anteil(int64_t value, int64_t gu) {
  if (gu <= 0) return {};
  // The tenths go in as a fixed-point value with one decimal, so 354 is written 35,4.
  return RuduzedoWebValue::Amount::Fixed(AnteilPromille(value, gu), 1, sprache) + u" %";
}

std::u16string Minutensatz(int64_t value) {
  return RuduzedoWebValue::Amount::Fixed(value, 2, sprache);
}

std::u16string WochenText(int64_t minutes) {
  if (minutes < minutesPerHour) return RuduzedoStrings::IntToStr(minutes) + u" Min. pro Woche";
  int64_t rest = minutes % minutesPerHour;
  std::u16string mm = RuduzedoStrings::IntToStr(rest);
  // Pads single-digit minutes so that 125 minutes reads 2:05, not 2:5.
  if (rest < 10) mm = u"0" + mm;
  return RuduzedoStrings::IntToStr(minutes / minutesPerHour) + u":" + mm + u" Std. pro Woche";
}

int64_t Ausgleichsminuten(int64_t gu, int64_t gk, int64_t upm, double d) {
  // The positive guards keep both divisions defined and exclude empty practices.
  if (gu <= 0 || gk <= 0 || upm <= 0 || d <= 0.0) return 0;
  double ratio = static_cast<double>(gu) / static_cast<double>(gk);
  if (ratio < ratioMin || ratio > ratioMax) return 0;
  // The absolute gap is used, so a surplus and a deficit of the same size give the same time; the
  // caller's label gives the direction. For example, gu 40000000, gk 50000000 (ratio 0.8) and upm
  // 250 give 40000 minutes a year; with d 220 that is round(40000 * 5 / 220) = 909 per week.
  double minutesPerYear = static_cast<double>(std::llabs(gu - gk)) / static_cast<double>(upm);
  int64_t x = Round(minutesPerYear * workDaysPerWeek / d);
  // Results of 0 or 1 minute are treated as not worth a row.
  return x > 1 ? x : 0;
}

Result Auswerten(AppTypes::Kalkulation& k, const ComplexPtr& umsatz, const ComplexPtr& kosten,
                 int art, int typ) {
  // Both selections must lie in their ranges. Nothing selected falls back to the actual revenue;
  // for typ, it counts as without expansion.
  Pre(art >= nichtsGewaehlt && art <= umsatzNorvo, 20);
  Pre(typ >= nichtsGewaehlt && typ <= typMit, 21);
  if (art == nichtsGewaehlt) art = umsatzIst;
  bool mitErw = typ == typMit;

  Result res;
  res.std = k.PersStd();
  res.stdProphylaxe = k.PersStdProphylaxe();
  // Hours times 60. billable asks whether any billable time exists at all, and it guards every
  // later per-minute division.
  const int64_t minutesPerYear = res.std * minutesPerHour;
  const int64_t prophylaxisMinutes = res.stdProphylaxe * minutesPerHour;
  const bool billable = minutesPerYear + prophylaxisMinutes > 0;
  // Computed for every kind. The actual revenue removes it from upm and from the cost rates; the
  // target kinds subtract it from the material costs instead.
  int64_t m = GesondertesMaterial(kosten);
  // Lab fees pass through the actual revenue; the target revenues contain none.
  int64_t fl = art == umsatzIst ? AmountOf(umsatz, Pfad::fremdlabor) : 0;
  // The target revenues value prophylaxis time at its own rate; the actual revenue
  // contains it already.
  int64_t prophylaxe = 0;
  // Row 1 is labelled with the name of the chosen kind. n annotates row 2 only for the actual
  // revenue and stays empty otherwise.
  std::u16string h(umsatzOptionen[art]);
  std::u16string n;
  switch (art) {
    case umsatzIst:
      n = u"(ohne ges. abr. Mat)";
      res.gu = AmountOf(umsatz, Pfad::jahr);
      // Without billable time, upm stays 0, which also keeps the balancing row away. For example,
      // gu 50000000, m 500000, fl 1500000 and 2000 h give 48000000 / 120000 = 400.
      if (billable) {
        res.upm = Round(static_cast<double>(res.gu - m - fl) /
                        static_cast<double>(minutesPerYear + prophylaxisMinutes));
      }
      break;
    case umsatzZiel:
      // gu is upm over the treatment minutes plus the prophylaxis rate over the prophylaxis
      // minutes; for example, 300 * 96000 + 200 * 24000 = 33600000.
      res.upm = AmountOf(umsatz, Pfad::min);
      prophylaxe = AmountOf(umsatz, Pfad::prophylaxe) * prophylaxisMinutes;
      res.gu = res.upm * minutesPerYear + prophylaxe;
      break;
    default:
      // The fixed minute rate replaces the entered one; prophylaxis is still valued at the entered
      // rate.
      res.upm = norvoMinute;
      prophylaxe = AmountOf(umsatz, Pfad::prophylaxe) * prophylaxisMinutes;
      res.gu = norvoMinute * minutesPerYear + prophylaxe;
      break;
  }

  // The revenue is final here, so every share below is taken against it.
  Rows rows(res.rows, res.gu);
  rows.Betrag(1, h, res.gu, stilUmsatz);
  // Only the target kinds set prophylaxe; a zero rate or no prophylaxis time leaves out row 37.
  if (prophylaxe > 0) {
    rows.Detail(37, u"davon Prophylaxe", prophylaxe).title =
        u"Prophylaxe-Minuten der ZMP und DH zum Ziel-Umsatz Prophylaxe pro Minute";
  }
  // Row 2 is built as a text row so the rate gets two decimals and no share, yet it still carries
  // its wert.
  Row& rate = rows.Text(2, u"Umsatz pro Behandlungsminute " + n, Minutensatz(res.upm), stilMinute);
  rate.wert = res.upm;
  rate.zelle = betragStil;
  // The cost rates need the final costs: their rows go in here at the end.
  const std::size_t kostenSatzAt = res.rows.size();
  rows.Trenner();
  rows.Text(3, u"Kostenstruktur der Praxis", u"Beträge in €", stilSumme);

  // gk gathers the operating expenses up to row 18, then the imputed quantities; each row shows
  // its own figure.
  int64_t gk = 0;
  int64_t p = k.PersKosten();
  gk += p;
  rows.Betrag(4, u"Personalkosten", p, fett).title = u"ohne Unternehmerlohn";

  int64_t mat = AmountOf(kosten, Pfad::praxis);
  std::u16string matTitle;
  // The target revenues contain no separately billable material, so it leaves the material cost
  // here.
  if (art != umsatzIst) {
    mat -= m;
    matTitle = u"vermindert um " + Betrag(m) + u"  für gesondert berechenbare Materialien";
  }
  gk += mat;
  rows.Betrag(5, u"Materialkosten", mat, fett).title = matTitle;
  // fl is non-zero only for the actual revenue, so the lab row appears only there.
  if (fl != 0) {
    gk += fl;
    rows.Betrag(29, u"Fremdlaborkosten", fl, fett).title =
        u"in den Einnahmen enthalten und an das Labor weitergegeben";
  }

  int64_t miete = AmountOf(kosten, Pfad::miete);
  int64_t nk = AmountOf(kosten, Pfad::mNk) + AmountOf(kosten, Pfad::mReinigung);
  gk += miete + nk;
  rows.Betrag(6, u"Raumkosten", miete + nk, fett).title = u"ohne kalkulatorische Miete";
  rows.Detail(7, u"Miete", miete);
  rows.Detail(8, u"Nebenkosten", nk).title = u"inkl. Reinigung";

  int64_t b = AmountOf(kosten, Pfad::beitraege) + AmountOf(kosten, Pfad::fahrzeug) +
              AmountOf(kosten, Pfad::reisen) + AmountOf(kosten, Pfad::allgemein);
  gk += b;
  rows.Betrag(9, u"Übrige Betriebskosten", b, fett);

  int64_t abschreibung = AmountOf(kosten, Pfad::abschreibung);
  int64_t wartung = AmountOf(kosten, Pfad::wartung);
  int64_t zinsen = AmountOf(kosten, Pfad::zinsen);
  // Depreciation, maintenance and interest form one group; its detail rows list depreciation
  // before interest and maintenance.
  gk += abschreibung + wartung + zinsen;
  rows.Betrag(10, u"Gerätekosten", abschreibung + wartung + zinsen, fett).title =
      u"inkl. Einrichtungskosten";
  rows.Detail(11, u"Abschreibungen", abschreibung);
  rows.Detail(12, u"Finanzierungskosten", zinsen);
  rows.Detail(13, u"Wartung / Instandhaltung", wartung);

  int64_t erwAfa = 0;
  // A percent rate, used for both the practice's own equity and the expansion equity.
  double ekZinsen = NumberOf(kosten, Pfad::ekZinsen);
  int64_t erwEkZinsen = 0;
  // Expansion depreciation and loan interest join the expenses now; its equity interest waits for
  // the imputed block.
  if (mitErw) {
    erwAfa = k.ErwAbschreibung();
    int64_t erwFk = k.ErwFkZinsen();
    erwEkZinsen = EkZinsen(k.ErwEk(), ekZinsen);
    gk += erwAfa + erwFk;
    rows.Betrag(14, u"Erweiterungsinvestitionen", erwAfa + erwFk, fett);
    rows.Detail(15, u"Abschreibungen", erwAfa);
    rows.Detail(16, u"Finanzierungskosten", erwFk).title = imErstenJahr;
  }

  int64_t s = AppTypes::SumSonstige(kosten);
  gk += s;
  rows.Betrag(17, u"Sonstige Kosten", s, fett);
  // Taken before the imputed quantities join gk, so it matches row 18, not res.gk.
  res.betriebsausgaben = gk;
  rows.Betrag(18, u"= Betriebsausgaben", gk, stilSumme);
  rows.Trenner();
  rows.Betrag(19, u"Betriebsergebnis", res.gu - gk, stilSumme);
  rows.Trenner();
  // Depreciation costs no cash, so the cash flow adds back both the equipment's and the
  // expansion's depreciation.
  const int64_t cashFlow = res.gu - gk + abschreibung + erwAfa;
  rows.Betrag(20, u"Brutto-Cash-Flow", cashFlow, stilKalk).title =
      u"verfügbare Liquidität für Privatentnahme, soziale Sicherung, Reinvestition, Tilgung, "
      u"Steuern";
  // Called here so that rows 32 to 36, when shown, follow the cash flow.
  FreiVerfuegbar(rows, res, k, kosten, mitErw, cashFlow);
  rows.Trenner();

  int64_t uLohn = k.PersULohn();
  int64_t kLohn = k.PersKLohn();
  // Imputed rent: the area, rounded to whole units, times 12 monthly prices, plus side costs and
  // cleaning. For example, 80 * 12 * 1000 = 960000 before the extras.
  int64_t km =
      Round(NumberOf(kosten, Pfad::eiQm)) * monthsPerYear * AmountOf(kosten, Pfad::eiQmPreis) +
      AmountOf(kosten, Pfad::eiNk) + AmountOf(kosten, Pfad::eiReinigung);
  int64_t ekVerzinsung = EkZinsen(AmountOf(kosten, Pfad::ekWert), ekZinsen);
  int64_t kalk = uLohn + kLohn + km + ekVerzinsung + erwEkZinsen;
  // From here on, gk holds all costs, and res.gk exceeds the operating expenses by exactly kalk.
  gk += kalk;
  rows.Betrag(21, u"Kalkulatorische Größen", kalk, stilKalk);
  rows.Detail(22, u"Unternehmerlohn", uLohn);
  rows.Detail(23, u"Kalkulatorische Lohnkosten", kLohn);
  rows.Detail(24, u"Kalkulatorische Mietkosten", km).title = u"inkl. Nebenkosten + Reinigung";
  rows.Detail(25, u"Verzinsung Eigenkapital", ekVerzinsung);
  if (mitErw)
    rows.Detail(26, u"Verzinsung EK Erweiterungsinvestitionen", erwEkZinsen).title = imErstenJahr;
  rows.Trenner();

  res.gk = gk;
  // An exact balance counts as cover, with the surplus label and the profit colour.
  bool gewinn = gk <= res.gu;
  std::u16string_view farbe = gewinn ? farbeGewinn : farbeVerlust;
  rows.Betrag(
      27, gewinn ? u"Überdeckung (rechnerischer Gewinn)" : u"Unterdeckung (rechnerischer Verlust)",
      res.gu - gk, Farbstil(farbe));

  // The rates use the total including the imputed costs. For the actual revenue, the passed-on
  // material and lab fees leave it, just as upm excluded them from the revenue.
  if (billable) KostenSaetze(res, gk - (art == umsatzIst ? m + fl : 0), kostenSatzAt);

  // Uses the final totals. A result of 0 returns early, with no separator and no row 28.
  res.minuten = Ausgleichsminuten(res.gu, gk, res.upm, k.PersTageD());
  if (res.minuten == 0) return res;
  rows.Trenner();
  // A deficit calls for more work and a surplus allows less; the colour follows the same test.
  Row& work = rows.Text(28, gk > res.gu ? u"Mehrarbeit" : u"Minderarbeit", WochenText(res.minuten),
                        Farbstil(gk > res.gu ? farbeVerlust : farbeGewinn));
  work.title = u"bezogen auf Behandlungszeit, zum Ausgleich der Über-/Unterdeckung";
  work.wert = res.minuten;
  work.zelle = betragStil;
  return res;
}

Result Auswerten(AppTypes::Kalkulation& k, int art, int typ) {
  AppTypes::OmPtr om = k.Om();
  Pre(om != nullptr, 20);
  // A non-positive id yields no object, which the main overload treats as empty; the Pre above
  // requires the calculation's object manager.
  auto resolve = [&om](int32_t id) -> ComplexPtr { return id > 0 ? om->Get(id) : nullptr; };
  return Auswerten(k, resolve(k.umsatz.id), resolve(k.kosten.id), art, typ);
}

namespace {

// Explanation paragraphs that Erklaerung appends only when the matching row, or the balancing
// time, exists in the result.
constexpr std::u16string_view arbeitszeileText =
    u"<p><strong>Mehrarbeit</strong> bzw. <strong>Minderarbeit</strong> rechnet die "
    u"Unter- bzw. Überdeckung in Behandlungszeit um: so viel abrechenbare Behandlungszeit "
    u"pro Woche müsste die ganze Praxis – alle behandelnden Personen zusammen, nicht jede "
    u"Zahnärztin und jeder Zahnarzt für sich – mehr bzw. weniger leisten, damit Umsatz und "
    u"Kosten ausgeglichen wären. Gerechnet wird mit dem Umsatz pro Behandlungsminute "
    u"dieser Auswertung und den durchschnittlichen Arbeitstagen der behandelnden "
    u"Personen.</p>";
constexpr std::u16string_view kostensatzText =
    u"<p>Die <strong>Kosten pro Behandlungsminute</strong> und <strong>pro "
    u"Behandlungsstunde</strong> sind alle diese Kosten ohne gesondert berechenbare "
    u"Materialien und Fremdlabor, geteilt durch die abrechenbare Behandlungszeit: so viel "
    u"muss jede Minute bzw. Stunde einbringen, damit die Praxis ihre Kosten deckt.</p>";
constexpr std::u16string_view freiText =
    u"<p><strong>Frei verfügbar</strong> ist, was vom Brutto-Cash-Flow nach der Tilgung Ihrer "
    u"Darlehen, den Steuern und Ihrer Vorsorge und Versicherung übrig bleibt, im Jahr und im "
    u"Monat: grün, solange es reicht, rot, wenn mehr abfließt als hereinkommt. Diese Zahlungen "
    u"sind keine Betriebsausgaben und ändern keine andere Zahl der Auswertung. Mit "
    u"Erweiterungsinvestitionen wird deren fremdfinanzierter Betrag in gleichen Raten über "
    u"die Abschreibungsdauer getilgt.</p>";
// Names neither row label: the page has no such row.
constexpr std::u16string_view ohneArbeitszeileText =
    u"<p>Eine Umrechnung der Über- bzw. Unterdeckung in Behandlungszeit pro Woche – für die "
    u"ganze Praxis, alle behandelnden Personen zusammen – fehlt hier, weil sie nichts "
    u"aussagt: Sie erscheint nur, wenn der Umsatz zwischen der Hälfte und dem Doppelten der "
    u"Kosten liegt und sich mehr als eine Minute pro Woche ergibt.</p>";

}  // namespace

// The paragraph for the revenue kind comes first, then the shared table explanation. Row 30 stands
// for both cost rates and row zeileFrei for the free-cash block. res.minuten picks between the
// balancing-time text and the text explaining its absence.
std::u16string Erklaerung(int art, const Result& res) {
  std::u16string umsatz;
  switch (art) {
    case umsatzZiel:
      umsatz =
          u"<p><strong>Ziel-Umsatz</strong> ist der Umsatz, den die Praxis erzielte, wenn jede "
          u"Minute abrechenbarer Behandlungszeit den Betrag einbrächte, den Sie auf der Seite "
          u"„Betriebseinnahmen“ als Ziel-Umsatz pro Behandlungsminute vorgeben: dieser Betrag "
          u"mal die Behandlungsminuten aller Personen der Praxis im Jahr. Die Minuten der "
          u"Prophylaxekräfte (ZMP, DH) zählen mit dem Ziel-Umsatz Prophylaxe pro Minute "
          u"(„davon Prophylaxe“). Gesondert berechenbare Materialien sind darin nicht enthalten; "
          u"sie werden deshalb von den Materialkosten "
          u"abgezogen.</p>";
      break;
    case umsatzNorvo:
      umsatz =
          u"<p><strong>Norvo-Soll-Umsatz</strong> rechnet wie der Ziel-Umsatz, aber mit dem "
          u"Norvo-Satz: 3,38 € pro Minute abrechenbarer Behandlungszeit, dem festen Richtwert "
          u"der Gebührenordnung (Norvo) für eine Behandlungsminute. Er zeigt, ob die Praxis mit "
          u"ihrer Behandlungszeit zu diesem Satz ihre Kosten deckt. Die Minuten der "
          u"Prophylaxekräfte zählen auch hier mit dem Ziel-Umsatz Prophylaxe pro Minute. Gesondert "
          u"berechenbare "
          u"Materialien sind darin nicht enthalten; sie werden deshalb von den Materialkosten "
          u"abgezogen.</p>";
      break;
    // umsatzIst, nichtsGewaehlt and any other value all fall here.
    default:
      umsatz =
          u"<p><strong>Ist-Umsatz</strong> ist die Summe der Betriebseinnahmen des Vorjahres, "
          u"wie Sie sie auf der Seite „Betriebseinnahmen“ eingetragen haben. Der Umsatz pro "
          u"Behandlungsminute ist dieser Umsatz ohne die gesondert berechenbaren Materialien "
          u"und ohne Fremdlaborkosten, geteilt durch die abrechenbare Behandlungszeit aller "
          u"Personen der Praxis im Jahr, die Prophylaxezeit eingeschlossen.</p>";
  }
  return umsatz +
         u"<p>Die Tabelle stellt diesem Umsatz die Kosten eines Jahres gegenüber, in ganzen "
         u"Euro. Die Kostenstruktur ergibt die Betriebsausgaben, der Umsatz abzüglich dieser "
         u"Ausgaben das Betriebsergebnis. Danach kommen die kalkulatorischen Größen hinzu: "
         u"Kosten, die nicht als Ausgabe anfallen, aber verdient werden müssen – Ihr "
         u"Unternehmerlohn, der Lohn mithelfender Familienangehöriger, die Miete eigener Räume "
         u"und die Verzinsung Ihres Eigenkapitals. Was danach bleibt, ist die Überdeckung (grün); "
         u"fehlt etwas, die Unterdeckung (rot).</p>" +
         (res.Find(30) ? std::u16string(kostensatzText) : std::u16string()) +
         (res.Find(zeileFrei) ? std::u16string(freiText) : std::u16string()) +
         (res.minuten != 0 ? std::u16string(arbeitszeileText)
                           : std::u16string(ohneArbeitszeileText));
}

}  // namespace AppAuswertung
