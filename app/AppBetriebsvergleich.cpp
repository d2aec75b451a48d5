/*
 * Compares the practice's cost structure with a reference data set and draws the comparison as an
 * SVG bar chart. Vergleichen sums the amounts of the evaluation rows mapped to each group and
 * turns each sum into tenths of a percent of the operating expenses. It pairs each share with the
 * group's reference share. Je divides the totals by a head count such as dentists or chairs. Svg
 * requires known shares and draws one pair of bars per group below a title, a source line and a
 * legend, scaling every bar against the largest share.
 */
#include "app/AppBetriebsvergleich.h"

#include <algorithm>
#include <cmath>

#include "app/AppChart.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"

namespace AppBetriebsvergleich {

namespace {

using RuduzedoStrings::IntToStr;

constexpr int64_t hundertstel = 100;  // per currency unit

// The sign is dropped and callers write their own; for example, -354 becomes "35,4".
std::u16string Zehntel(int64_t tenths) {
  const int64_t betrag = tenths < 0 ? -tenths : tenths;
  return IntToStr(betrag / 10) + u"," + IntToStr(betrag % 10);
}

// value / divisor, rounded half away from zero. Pre: divisor > 0.
int64_t Gerundet(int64_t value, int64_t divisor) {
  const int64_t betrag = value < 0 ? -value : value;
  // Integer rounding as (2|v| + d) / 2d: with d 100, 250 gives 600 / 200 = 3 and 249 gives 598 /
  // 200 = 2.
  const int64_t q = (betrag * 2 + divisor) / (divisor * 2);
  return value < 0 ? -q : q;
}

// ---- Chart geometry ----
// Labels end at `labelEnde`, bars fill [balkenAnfang, balkenEnde], each bar's share
// follows its end.
constexpr int labelEnde = 150, balkenAnfang = 160, balkenEnde = 620;
// kopf reserves room for the title, the source and the legend; each group gets an equal slice of
// the rest, above fuss.
constexpr int kopf = 96, fuss = 12, balkenHoehe = 13, abstand = 2;
constexpr std::u16string_view farbePraxis = u"#5B9BD5", farbeReferenz = u"#A5A5A5";
constexpr int schriftGroesse = 13, schriftQuelle = 11, rand = 8;
constexpr double zeichenBreite = 0.6;

std::u16string Num(int64_t v) { return IntToStr(v); }

void Attr(std::u16string& out, std::u16string_view name, std::u16string_view value) {
  out += u" ";
  out += name;
  out += u"=\"";
  // Every attribute value is escaped, numbers included.
  out += AppChart::XmlText(value);
  out += u"\"";
}

void Rect(std::u16string& out, int x, int y, int w, int h, std::u16string_view fill) {
  out += u"<rect";
  Attr(out, u"x", Num(x));
  Attr(out, u"y", Num(y));
  Attr(out, u"width", Num(w));
  Attr(out, u"height", Num(h));
  Attr(out, u"fill", fill);
  out += u" />\r\n";
}

// `breite` > 0: the text is squeezed into that many pixels when it would need more
// (SVG 1.1 does not wrap); a character takes about `zeichenBreite` of the font size.
void Text(std::u16string& out, std::u16string_view cls, int x, int y, std::u16string_view anchor,
          std::u16string_view text, int breite = 0, int schrift = schriftGroesse) {
  out += u"<text";
  Attr(out, u"class", cls);
  Attr(out, u"x", Num(x));
  Attr(out, u"y", Num(y));
  Attr(out, u"text-anchor", anchor);
  if (schrift != schriftGroesse) Attr(out, u"font-size", Num(schrift));
  // The estimate counts UTF-16 units: 40 characters at size 13 need about 40 * 0.6 * 13 = 312
  // pixels, and textLength compresses them when that exceeds breite.
  const double geschaetzt = static_cast<double>(text.size()) * zeichenBreite * schrift;
  if (breite > 0 && geschaetzt > breite) {
    Attr(out, u"textLength", Num(breite));
    Attr(out, u"lengthAdjust", u"spacingAndGlyphs");
  }
  out += u">";
  out += AppChart::XmlText(text);
  out += u"</text>\r\n";
}

}  // namespace

Ergebnis Vergleichen(const AppAuswertung::Result& res, const AppReferenz::Satz& satz) {
  Ergebnis e;
  e.umsatz = res.gu;
  e.betriebsausgaben = res.betriebsausgaben;
  const AppAuswertung::Row* ergebnis = res.Find(19);
  // Uses row 19's stored figure when it exists, otherwise recomputes it from the revenue and the
  // expenses.
  e.betriebsergebnis = ergebnis ? ergebnis->wert : res.gu - res.betriebsausgaben;
  // Shares are computed only against positive expenses; otherwise each stays 0, and Svg must not
  // be called.
  e.anteileBekannt = e.betriebsausgaben > 0;
  for (std::size_t i = 0; i < e.gruppen.size(); ++i) {
    Gruppe& g = e.gruppen[i];
    g.name = AppReferenz::gruppen[i];
    g.inhalt = zuordnung[i].inhalt;
    for (int nr : zuordnung[i].zeilen) {
      // Numbers of 0 or below mark unused slots. Rows absent from this evaluation, such as the
      // expansion rows without typMit, add nothing.
      const AppAuswertung::Row* row = nr > 0 ? res.Find(nr) : nullptr;
      if (row) g.betrag += row->wert;
    }
    g.anteil = e.anteileBekannt ? AppAuswertung::AnteilPromille(g.betrag, e.betriebsausgaben) : 0;
    g.referenz = satz.anteile[i];
  }
  return e;
}

std::u16string Prozent(int64_t tenths) {
  // The sign is written here because Zehntel drops it.
  return (tenths < 0 ? u"-" : u"") + Zehntel(tenths) + u" %";
}

std::u16string Prozentpunkte(int64_t tenths) {
  if (tenths == 0) return Zehntel(0);
  // Positive differences get a plus and negative ones a Unicode minus; zero gets no sign.
  return (tenths > 0 ? u"+" : u"\u2212") + Zehntel(tenths);
}

std::optional<JeEinheit> Je(const Ergebnis& e, int64_t anzahl) {
  if (anzahl <= 0) return std::nullopt;
  // Amounts in hundredths divided by count * 100 give whole currency units per head; for example,
  // 50000000 for 2 dentists gives 250000.
  const int64_t d = anzahl * hundertstel;
  return JeEinheit{anzahl, Gerundet(e.umsatz, d), Gerundet(e.betriebsausgaben, d),
                   Gerundet(e.betriebsergebnis, d)};
}

int64_t Zahnaerzte(AppTypes::Kalkulation& k) {
  int64_t n = 0;
  for (const auto& p : k.PersonalAll()) {
    const std::u16string typ = p->typ.StrGet();
    // Counts only persons of type ZA or AZA; other staff types are ignored.
    if (typ == u"ZA" || typ == u"AZA") ++n;
  }
  return n;
}

// An unset chair count gives 0, for which Je returns no result.
int64_t Stuehle(AppTypes::Kalkulation& k) { return k.stuehle.null ? 0 : k.stuehle.val; }

std::u16string QuelleText(const AppReferenz::Satz& satz) {
  return u"Quelle: " + satz.quelle + u"; Jahr " + IntToStr(satz.jahr);
}

std::u16string Textalternative(const Ergebnis& e) {
  std::u16string s = std::u16string(grafikTitel) + u": ";
  for (std::size_t i = 0; i < e.gruppen.size(); ++i) {
    const Gruppe& g = e.gruppen[i];
    if (i > 0) s += u"; ";
    s += std::u16string(g.name) + u": " + std::u16string(legendePraxis) + u" " + Prozent(g.anteil) +
         u", " + std::u16string(legendeReferenz) + u" " + Prozent(g.referenz);
  }
  return s;
}

std::u16string Svg(const Ergebnis& e, const AppReferenz::Satz& satz) {
  Ruduzedo::Pre(e.anteileBekannt, 20);
  int64_t hi = 1;
  // hi starts at 1 so the scale never divides by zero; the largest share, from the practice or the
  // reference, spans the whole bar area.
  for (const Gruppe& g : e.gruppen) hi = std::max({hi, g.anteil, static_cast<int64_t>(g.referenz)});
  const double scale = static_cast<double>(balkenEnde - balkenAnfang) / static_cast<double>(hi);
  auto laenge = [scale](int64_t v) {
    // Negative shares draw as zero-width bars. With hi 400, the scale is 460 / 400 = 1.15 pixels
    // per tenth, so 354 gives 407 pixels.
    return static_cast<int>(std::lround(static_cast<double>(std::max<int64_t>(v, 0)) * scale));
  };
  // Integer slice height per group; leftover pixels stay at the bottom.
  const int zeile = (grafikHoehe - kopf - fuss) / static_cast<int>(e.gruppen.size());

  std::u16string out = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE svg PUBLIC \"";
  out += AppChart::svgPublicId;
  out += u"\" \"";
  out += AppChart::svgSystemId;
  out += u"\">\r\n<svg";
  Attr(out, u"xmlns", u"http://www.w3.org/2000/svg");
  Attr(out, u"version", u"1.1");
  Attr(out, u"width", Num(grafikBreite));
  Attr(out, u"height", Num(grafikHoehe));
  Attr(out, u"viewBox", u"0 0 " + Num(grafikBreite) + u" " + Num(grafikHoehe));
  Attr(out, u"font-family", u"DejaVu Sans, Verdana, Arial, sans-serif");
  Attr(out, u"font-size", Num(schriftGroesse));
  out += u">\r\n<title>" + AppChart::XmlText(grafikTitel) + u"</title>\r\n";
  out += u"<desc>" + AppChart::XmlText(Textalternative(e)) + u"</desc>\r\n";
  Rect(out, 0, 0, grafikBreite, grafikHoehe, u"#FFFFFF");
  Text(out, u"titel", rand, 20, u"start", grafikTitel);
  Text(out, u"untertitel", rand, 40, u"start", QuelleText(satz), grafikBreite - 2 * rand,
       schriftQuelle);
  // The legend: a swatch and its name, for each of the two bars.
  Rect(out, 8, 56, 14, 12, farbePraxis);
  Text(out, u"legende", 28, 67, u"start", legendePraxis);
  Rect(out, 168, 56, 14, 12, farbeReferenz);
  Text(out, u"legende", 188, 67, u"start", legendeReferenz);

  for (std::size_t i = 0; i < e.gruppen.size(); ++i) {
    const Gruppe& g = e.gruppen[i];
    const int top = kopf + static_cast<int>(i) * zeile;
    const int mitte = top + zeile / 2;
    // The practice bar sits just above the slice's middle and the reference bar just below it,
    // separated by abstand.
    const int yPraxis = mitte - abstand / 2 - balkenHoehe;
    const int yReferenz = mitte + abstand / 2;
    out += u"<g class=\"paar\">\r\n";
    Text(out, u"label", labelEnde, mitte + 5, u"end", g.name);
    const int lp = laenge(g.anteil), lr = laenge(g.referenz);
    Rect(out, balkenAnfang, yPraxis, lp, balkenHoehe, farbePraxis);
    // Each share label starts 6 pixels past its bar's end, with its baseline 2 pixels above the
    // bar's bottom.
    Text(out, u"anteil", balkenAnfang + lp + 6, yPraxis + balkenHoehe - 2, u"start",
         Prozent(g.anteil));
    Rect(out, balkenAnfang, yReferenz, lr, balkenHoehe, farbeReferenz);
    Text(out, u"anteil", balkenAnfang + lr + 6, yReferenz + balkenHoehe - 2, u"start",
         Prozent(g.referenz));
    out += u"</g>\r\n";
  }
  // The axis runs along the start of the bars, from just above the first pair down to the footer.
  out += u"<line";
  Attr(out, u"x1", Num(balkenAnfang));
  Attr(out, u"y1", Num(kopf - 4));
  Attr(out, u"x2", Num(balkenAnfang));
  Attr(out, u"y2", Num(grafikHoehe - fuss));
  Attr(out, u"stroke", u"#16313F");
  Attr(out, u"stroke-width", u"1");
  out += u" />\r\n</svg>\r\n";
  return out;
}

}  // namespace AppBetriebsvergleich
