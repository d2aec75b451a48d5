/*
 * Draws an evaluation's cost structure as an SVG document held in a string. BalkenVon copies the
 * rows named in `balkenZeilen` into bars, in that order. Svg scales every value, and zero with
 * them, into the bar column and writes the header, a title and a description, one group per bar,
 * and then the zero line. The description comes from Textalternative. Writer collects the markup,
 * and every attribute value and text it writes passes through XmlText.
 */
#include "app/AppChart.h"

#include <algorithm>
#include <cmath>

#include "base/core/RuduzedoStrings.h"
#include "base/http/RuduzedoWebEscape.h"

namespace AppChart {

namespace {

using RuduzedoStrings::IntToStr;

// Columns: labels end at `labelEnde`, bars fill [balkenAnfang, balkenEnde], amounts
// end at `betragEnde`, shares at `anteilEnde`.
constexpr int labelEnde = 262, balkenAnfang = 272, balkenEnde = 540;
// Amounts and shares are right-aligned at these x positions.
constexpr int betragEnde = 640, anteilEnde = 710;
// `kopf` is the y where the first bar row starts, `fuss` the margin kept free at the bottom.
constexpr int kopf = 62, fuss = 8, balkenHoehe = 16;

constexpr std::u16string_view farbeUmsatz = u"#FF9900";
constexpr std::u16string_view farbeKosten = u"#5B9BD5";
constexpr std::u16string_view farbeErgebnis = u"#1F6F8B";

// Row 1 (revenue) and row 19 (result) have their own colours. Row 27 takes the evaluation's loss
// colour when negative and its gain colour otherwise. Every other row is a cost bar.
std::u16string_view Farbe(const Balken& b) {
  if (b.nr == 1) return farbeUmsatz;
  if (b.nr == 19) return farbeErgebnis;
  if (b.nr == 27) return b.wert < 0 ? AppAuswertung::farbeVerlust : AppAuswertung::farbeGewinn;
  return farbeKosten;
}

std::u16string Num(int v) { return IntToStr(v); }

// Opening tags of non-empty elements get no line end, so text content follows directly. Empty
// elements and closing tags end with CR LF.
class Writer {
 public:
  std::u16string out;

  // Only attribute values are escaped; tag and attribute names are written as given, and every
  // caller here passes literals.
  void Open(std::u16string_view tag,
            std::initializer_list<std::pair<std::u16string_view, std::u16string>> attrs,
            bool empty) {
    out += u"<";
    out += tag;
    for (const auto& [name, value] : attrs) {
      out += u" ";
      out += name;
      out += u"=\"";
      out += XmlText(value);
      out += u"\"";
    }
    out += empty ? u" />\r\n" : u">";
  }
  void Close(std::u16string_view tag) {
    out += u"</";
    out += tag;
    out += u">\r\n";
  }
  // One positioned text element whose content is escaped like an attribute value.
  void Text(std::u16string_view tag, std::u16string_view cls, int x, int y,
            std::u16string_view anchor, std::u16string_view text) {
    Open(tag,
         {{u"class", std::u16string(cls)},
          {u"x", Num(x)},
          {u"y", Num(y)},
          {u"text-anchor", std::u16string(anchor)}},
         false);
    out += XmlText(text);
    Close(tag);
  }
};

}  // namespace

std::u16string XmlText(std::u16string_view s) {
  // A chart label is one line: its control characters go before escaping.
  std::u16string line;
  line.reserve(s.size());
  for (char16_t c : s) {
    if (c >= 0x20) line += c;
  }
  return RuduzedoWebEscape::Escaped(line, RuduzedoWebEscape::crlfNone);
}

// A row the result lacks is skipped, so the vector can be shorter than `balkenZeilen`.
std::vector<Balken> BalkenVon(const AppAuswertung::Result& res) {
  std::vector<Balken> bars;
  for (int nr : balkenZeilen) {
    const AppAuswertung::Row* row = res.Find(nr);
    if (!row) continue;
    bars.push_back({nr, row->label, row->wert, row->text, row->anteil});
  }
  return bars;
}

// Each bar becomes "label amount €", followed by " (share)" only when the share text is not empty.
// No bars leaves just the title and ": ".
std::u16string Textalternative(const std::vector<Balken>& balken) {
  std::u16string s = std::u16string(titel) + u": ";
  for (std::size_t i = 0; i < balken.size(); ++i) {
    const Balken& b = balken[i];
    if (i > 0) s += u"; ";
    s += b.label + u" " + b.text + u" €";
    if (!b.anteil.empty()) s += u" (" + b.anteil + u")";
  }
  return s;
}

std::u16string Svg(const std::vector<Balken>& balken, std::u16string_view untertitel) {
  // Both bounds start at 0, so the range always holds zero. With values -5000 and 20000, scale =
  // 268/25000, zero lands at 272+lround(53.6) = 326, and 20000 lands at 540.
  int64_t lo = 0, hi = 0;
  for (const Balken& b : balken) {
    lo = std::min(lo, b.wert);
    hi = std::max(hi, b.wert);
  }
  // All values zero would divide by zero; with hi = lo+1 every bar has width 0.
  if (hi == lo) hi = lo + 1;
  const double scale =
      static_cast<double>(balkenEnde - balkenAnfang) / static_cast<double>(hi - lo);
  auto xOf = [&](int64_t v) {
    return balkenAnfang + static_cast<int>(std::lround(static_cast<double>(v - lo) * scale));
  };
  const int zero = xOf(0);
  // At least one row, so an empty vector does not divide by zero. With 11 bars, each row is
  // (330-62-8)/11 = 23 px high by integer division.
  const int zeilen = std::max<int>(1, static_cast<int>(balken.size()));
  const int zeile = (hoehe - kopf - fuss) / zeilen;

  Writer w;
  // XML declaration and DOCTYPE come before the root element, which Writer does not produce.
  w.out = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE svg PUBLIC \"";
  w.out += svgPublicId;
  w.out += u"\" \"";
  w.out += svgSystemId;
  w.out += u"\">\r\n";
  // Width, height and viewBox match, so one user unit is one pixel at the natural size.
  w.Open(u"svg",
         {{u"xmlns", u"http://www.w3.org/2000/svg"},
          {u"version", u"1.1"},
          {u"width", Num(breite)},
          {u"height", Num(hoehe)},
          {u"viewBox", u"0 0 " + Num(breite) + u" " + Num(hoehe)},
          {u"font-family", u"DejaVu Sans, Verdana, Arial, sans-serif"},
          {u"font-size", u"13"}},
         false);
  w.out += u"\r\n";
  w.Open(u"title", {}, false);
  w.out += XmlText(std::u16string(titel) + u" – " + std::u16string(untertitel));
  w.Close(u"title");
  w.Open(u"desc", {}, false);
  w.out += XmlText(Textalternative(balken));
  w.Close(u"desc");
  w.Open(u"rect",
         {{u"x", u"0"},
          {u"y", u"0"},
          {u"width", Num(breite)},
          {u"height", Num(hoehe)},
          {u"fill", u"#FFFFFF"}},
         true);
  w.Text(u"text", u"titel", 8, 20, u"start", titel);
  w.Text(u"text", u"untertitel", 8, 38, u"start", untertitel);
  // Column heads sit 8 px above the first row, right-aligned with the figures below them.
  w.Text(u"text", u"kopf", betragEnde, kopf - 8, u"end", u"Betrag in €");
  w.Text(u"text", u"kopf", anteilEnde, kopf - 8, u"end", u"Anteil");

  for (int i = 0; i < static_cast<int>(balken.size()); ++i) {
    const Balken& b = balken[static_cast<std::size_t>(i)];
    const int top = kopf + i * zeile;
    const int mitte = top + zeile / 2;
    const int x = xOf(b.wert);
    w.Open(u"g", {{u"class", u"balken"}}, false);
    w.out += u"\r\n";
    w.Text(u"text", u"label", labelEnde, mitte + 5, u"end", b.label);
    // The bar starts at the lesser of its end and the zero line, so negative values reach left of
    // zero and positive ones right.
    w.Open(u"rect",
           {{u"x", Num(std::min(x, zero))},
            {u"y", Num(mitte - balkenHoehe / 2)},
            {u"width", Num(std::abs(x - zero))},
            {u"height", Num(balkenHoehe)},
            {u"fill", std::u16string(Farbe(b))}},
           true);
    w.Text(u"text", u"betrag", betragEnde, mitte + 5, u"end", b.text);
    w.Text(u"text", u"anteil", anteilEnde, mitte + 5, u"end", b.anteil);
    w.Close(u"g");
  }
  // The zero line runs from just above the first row to the bottom margin, drawn after the bars so
  // it lies on top.
  w.Open(u"line",
         {{u"x1", Num(zero)},
          {u"y1", Num(kopf - 4)},
          {u"x2", Num(zero)},
          {u"y2", Num(hoehe - fuss)},
          {u"stroke", u"#16313F"},
          {u"stroke-width", u"1"}},
         true);
  w.Close(u"svg");
  return w.out;
}

}  // namespace AppChart
