#pragma once
// Evaluations and comparisons as CSV files the way a German spreadsheet opens them
// directly: UTF-8 with a byte-order mark, ";" between fields, a decimal comma, CR LF
// line ends. Numbers carry no thousands separator, so that they arrive as numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppAuswertung.h"
#include "app/AppVergleich.h"

namespace AppCsv {

inline constexpr std::u16string_view contentType = u"text/csv";
inline constexpr std::string_view bom = "\xEF\xBB\xBF";
// A file name holds at most this many characters before ".csv".
constexpr std::size_t nameMax = 100;

using Tabelle = std::vector<std::vector<std::u16string>>;

// One field: quoted when it holds ";", a quote or a line break (quotes doubled); a text
// that a spreadsheet would take for a formula (it begins with "=", "+", "@", or "-"
// without being a number) gets a leading apostrophe.
std::u16string Feld(std::u16string_view s);
// The whole file: BOM, the rows' fields joined with ";", each row ended by CR LF.
std::string Datei(const Tabelle& t);

// The number of a row as the spreadsheet should read it: whole currency units
// ("312012"), the rates per minute and hour with two decimals ("3,38"), the minutes per
// week of the work row ("125"), the heading's text as it stands.
std::u16string Zahl(const AppAuswertung::Row& row);
// A share of the revenue without the percent sign ("35,4"); "" for none.
std::u16string AnteilZahl(const AppAuswertung::Row& row);
// A row's label as the files write it: a fixed label's leading "= " (a total on the
// page) left out, so that no spreadsheet takes it for a formula; the minutes of the work
// row named as such.
std::u16string Bezeichnung(int nr, std::u16string_view label);

// The evaluation: a head of calculation name, evaluation and date, then one line per
// table row (separators left out) with label, level (`AppAuswertung::Ebene`), amount
// and share of revenue. The work row holds its minutes per week; its label says whether
// they are more or less work.
Tabelle Auswertung(std::u16string_view kalkName, std::u16string_view art, std::u16string_view typ,
                   std::u16string_view datum, const AppAuswertung::Result& res);
// The comparison: a head line and the date, then the column heads of the page and one
// line per comparison line: label, level, the base's figure, then each scenario's
// figure and its difference from the base. The work row holds signed minutes per week,
// more work positive.
Tabelle Vergleich(const std::vector<std::u16string>& koepfe, std::u16string_view art,
                  std::u16string_view typ, std::u16string_view datum,
                  const std::vector<AppVergleich::Zeile>& zeilen);

// The ASCII spelling of a German letter: "ae" for "ä", "ss" for "ß"; empty for any
// other character.
std::u16string_view Umschrift(char16_t c);
// A file name made from `name`: umlauts and ß spelled out, letters, digits, "-", "_"
// and "." kept, every other character "_", runs of "_" joined, no dot or "_" at the
// start, at most `nameMax` characters; "Kalkulation" when nothing is left; then ".csv".
std::u16string Dateiname(std::u16string_view name);

}  // namespace AppCsv
