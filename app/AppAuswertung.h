#pragma once
// The figures of the evaluation page, computed afresh from a calculation at each
// request: the revenue under one of three revenue kinds, the costs per treatment
// minute and hour, the cost structure, the operating result, the cash flow and what is
// left of it after the private payments, the imputed quantities, the surplus or deficit
// and the weekly treatment time that would balance it. Pure computation: the result is
// a list of table rows with their texts and styles, which the page writer renders.
//
// Amount cells show whole currency units, floor(value / 100), with "." grouping; a
// deficit of a few hundredths therefore shows as "-1".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppTypes.h"

namespace AppAuswertung {

// Revenue kinds (index of the "Umsatz-Art" selection).
constexpr int umsatzIst = 0, umsatzZiel = 1, umsatzNorvo = 2;
// With or without expansion investments (index of the "Typ" selection).
constexpr int typOhne = 0, typMit = 1;
// Index of a selection with nothing selected; counts as the first option.
constexpr int nichtsGewaehlt = -1;

inline constexpr std::u16string_view typOptionen[] = {u"ohne Erweiterungsinvestitionen",
                                                      u"mit Erweiterungsinvestitionen"};
inline constexpr std::u16string_view umsatzOptionen[] = {u"Ist-Umsatz / Betriebseinnahmen",
                                                         u"Ziel-Umsatz", u"Norvo-Soll-Umsatz"};

// The fee-schedule revenue per treatment minute, in hundredths.
constexpr int64_t norvoMinute = 338;

// The revenue kind preselected by the path element after "auswertung": "1", "2", "3"
// give 0, 1, 2; anything else none (`nichtsGewaehlt`).
int UmsatzArtVonPfad(std::u16string_view segment);

inline constexpr std::u16string_view farbeGewinn = u"#31FF31";
inline constexpr std::u16string_view farbeVerlust = u"#FF4B4B";
// Written before the label of a detail row.
inline constexpr std::u16string_view einzugMarkup = u"&nbsp;&nbsp;&nbsp;&nbsp;";
inline constexpr std::u16string_view betragStil = u"text-align:right";
inline constexpr std::u16string_view trennStil = u"padding:0; border:0;";

// The numbers of the rows in table order: the prophylaxis revenue (37) follows the
// revenue, the lab fees (29) the material, the cost per treatment minute and hour (30,
// 31) the revenue per minute, the private payments and the free cash (32 to 36) the cash
// flow.
inline constexpr int zeilenFolge[] = {1,  37, 2,  30, 31, 3,  4,  5,  29, 6,  7,  8,  9,
                                      10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 32, 33,
                                      34, 35, 36, 21, 22, 23, 24, 25, 26, 27, 28};
// The free cash per year; the rows of the private payments precede it.
constexpr int zeileFrei = 35;
// Whether row `nr` holds a rate in hundredths, written with two decimals.
constexpr bool IstSatz(int nr) { return nr == 2 || nr == 30 || nr == 31; }

// How row `nr` adds up, for spreadsheets: 1 for a group of costs (the level-1 rows
// between the heading and row 18 sum to the operating expenses), 2 for a part of the
// row above it (the rows shown indented), 0 for every other row (revenue, rates,
// results, cash, the heading).
constexpr int Ebene(int nr) {
  switch (nr) {
    case 4:   // staff
    case 5:   // material
    case 29:  // lab fees
    case 6:   // rooms
    case 9:   // other operating costs
    case 10:  // equipment
    case 14:  // expansion investments
    case 17:  // other costs
    case 21:  // imputed quantities
      return 1;
    case 37:  // of the revenue, prophylaxis
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return 2;
    default:
      return 0;
  }
}

// One row of the two-column table.
struct Row {
  enum class Kind {
    trenner,  // separator: one cell "&nbsp;" spanning both columns, style `trennStil`
    betrag,   // label cell and amount cell
  };
  Kind kind = Kind::betrag;
  int nr = 0;             // number of the row (`zeilenFolge`); 0 = separator
  std::u16string label;   // plain text (no markup)
  bool einzug = false;    // detail row: `einzugMarkup` precedes the label
  std::u16string title;   // tooltip of the label cell; "" = none
  std::u16string text;    // text of the amount cell
  std::u16string zelle;   // style of the amount cell; "" = none
  std::u16string stil;    // style of the row; "" = none
  int64_t wert = 0;       // the amount in hundredths (minutes per week in row 28)
  std::u16string anteil;  // share of the revenue ("35,4 %"); "" for rows without one
                          // (the rates and the liquidity after the cash flow)
};

struct Result {
  int64_t gu = 0;                // revenue of the year under the chosen kind
  int64_t upm = 0;               // revenue per treatment minute
  int64_t kpm = 0;               // cost per treatment minute; 0 without billable time
  int64_t kph = 0;               // cost per treatment hour; 0 without billable time
  int64_t gk = 0;                // all costs including the imputed quantities
  int64_t std = 0;               // billable treatment hours per year (`PersStd`)
  int64_t stdProphylaxe = 0;     // billable prophylaxis hours per year
  int64_t betriebsausgaben = 0;  // operating expenses (row 18)
  int64_t minuten = 0;           // treatment minutes per week that balance; 0 when not shown
  int64_t frei = 0;              // free cash per year (row 35); 0 when not shown
  std::vector<Row> rows;

  // The row with that number, or none.
  const Row* Find(int nr) const;
};

// The whole evaluation. `umsatz` and `kosten` are the calculation's revenue and cost
// objects, read by field path; a missing one counts as empty. `art` is one of the
// revenue kinds or `nichtsGewaehlt` (20), `typ` one of typOhne, typMit or
// `nichtsGewaehlt` (21). The calculation must belong to a manager (its figures' 20).
Result Auswerten(AppTypes::Kalkulation& k, const AppTypes::ComplexPtr& umsatz,
                 const AppTypes::ComplexPtr& kosten, int art, int typ);
// As above with the revenue and cost objects the calculation refers to.
Result Auswerten(AppTypes::Kalkulation& k, int art, int typ);

// Whole currency units as the amount cells show them: floor(value / 100).
int64_t Euro(int64_t value);
// An amount cell: floor(value / 100) with "." grouping, e.g. 123456789 -> "1.234.567".
std::u16string Betrag(int64_t value);
// `value` as a share of the revenue `gu`, in percent with one decimal and a decimal
// comma, e.g. "35,4 %"; rounded half away from zero. "" when gu is not positive.
std::u16string Anteil(int64_t value, int64_t gu);
// The same share in tenths of a percent; 0 when gu is not positive.
int64_t AnteilPromille(int64_t value, int64_t gu);
// A minute rate: two decimals, "," and "." grouping, e.g. 338 -> "3,38".
std::u16string Minutensatz(int64_t value);
// Minutes per week: "59 Min. pro Woche", "1:00 Std. pro Woche", "2:05 Std. pro Woche".
std::u16string WochenText(int64_t minutes);

// The balancing time row, decided from the final totals and the average working days
// `d`: minutes per week x = round(|gu - gk| / upm * 5 / d), shown only when gu, gk,
// upm and d are positive, 0.5 <= gu / gk <= 2.0 and x > 1. Returns 0 when not shown.
int64_t Ausgleichsminuten(int64_t gu, int64_t gk, int64_t upm, double d);

// What the page of revenue kind `art` with the figures `res` shows and how to read it:
// XHTML paragraphs. Nothing selected (or anything else) explains the actual revenue.
// The cost rates, the free cash and the balancing time row are explained where `res`
// has them; for a missing balancing time row the text says why it is missing.
std::u16string Erklaerung(int art, const Result& res);

}  // namespace AppAuswertung
