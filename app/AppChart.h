#pragma once
// The chart of an evaluation's cost structure: one horizontal bar per cost group, the
// operating result and the surplus or deficit, drawn against the revenue as an SVG 1.1
// document. The bars take their labels, amounts and shares from the evaluation's rows,
// so chart and table always show the same figures.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppAuswertung.h"

namespace AppChart {

inline constexpr std::u16string_view svgContentType = u"image/svg+xml";
inline constexpr std::u16string_view svgPublicId = u"-//W3C//DTD SVG 1.1//EN";
inline constexpr std::u16string_view svgSystemId =
    u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd";
inline constexpr std::u16string_view titel = u"Kostenstruktur der Praxis";
// The drawing's size in pixels; it scales with the space the page gives it.
constexpr int breite = 720, hoehe = 330;

// The rows of the evaluation that become bars, in this order: the revenue, the cost
// groups, the operating result and the surplus or deficit.
inline constexpr int balkenZeilen[] = {1, 4, 5, 29, 6, 9, 10, 14, 17, 19, 27};

struct Balken {
  int nr = 0;             // the row of the evaluation
  std::u16string label;   // as in the table
  int64_t wert = 0;       // hundredths
  std::u16string text;    // the amount as in the table
  std::u16string anteil;  // the share of the revenue as in the table
};

// The bars of an evaluation: the rows of `balkenZeilen` that it has.
std::vector<Balken> BalkenVon(const AppAuswertung::Result& res);

// The SVG document (with its XML declaration and DOCTYPE) of the bars, headed by
// `titel` and `untertitel` (e.g. the revenue kind).
std::u16string Svg(const std::vector<Balken>& balken, std::u16string_view untertitel);

// The chart's content as text, for readers that cannot show the picture:
// "Personalkosten: 87.732 € (28,1 %); ...".
std::u16string Textalternative(const std::vector<Balken>& balken);

// `s` escaped for XML character data and attribute values: &, <, >, " become
// references; control characters are dropped.
std::u16string XmlText(std::u16string_view s);

}  // namespace AppChart
