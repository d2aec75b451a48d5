/*
 * Turns evaluations and comparisons into tables of strings and writes them as CSV text. Auswertung
 * and Vergleich build a Tabelle from a head block and one line per row, formatting figures through
 * Zahl or Wert with the German number style. Datei then runs each field through Feld and joins the
 * lines. Dateiname derives the download name independently.
 */
#include "app/AppCsv.h"

#include "base/core/RuduzedoStrings.h"
#include "base/web/RuduzedoWebValueAmount.h"

namespace AppCsv {

namespace {

// Spreadsheets read numbers with a decimal comma and no thousands separators.
constexpr std::u16string_view sprache = u"de";

// Reports whether the text is an optional "-" followed by digits with at most one comma and at
// least one digit. "-" alone, "", "," and "1,2,3" fail; "-,5" passes.
bool IstZahl(std::u16string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == u'-') ++i;
  if (i == s.size()) return false;
  bool digit = false, comma = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= u'0' && s[i] <= u'9') {
      digit = true;
    } else if (s[i] == u',' && !comma) {
      comma = true;
    } else {
      return false;
    }
  }
  return digit;
}

// The unit of the work row, which is no amount.
constexpr std::u16string_view minutenEinheit = u" in Minuten pro Woche";
constexpr std::u16string_view summenZeichen = u"= ";

// The row's level as decimal text, for the "Ebene" column.
std::u16string EbeneText(int nr) { return RuduzedoStrings::IntToStr(AppAuswertung::Ebene(nr)); }

// A figure of row `nr` in hundredths: the minute rate with two decimals, amounts in
// whole units as the table shows them.
std::u16string Wert(int nr, int64_t v) {
  // Rate rows are written as hundredths with two decimals. Any other value goes through
  // AppAuswertung::Euro and is written with no decimals.
  if (AppAuswertung::IstSatz(nr)) return RuduzedoWebValue::Amount::Plain(v, 2, sprache);
  return RuduzedoWebValue::Amount::Plain(AppAuswertung::Euro(v), 0, sprache);
}

}  // namespace

// The apostrophe is added before quoting is decided, so "-a;b" becomes "\"'-a;b\"". "-5" stays a
// number, and the empty string is returned unchanged.
std::u16string Feld(std::u16string_view s) {
  std::u16string v(s);
  if (!v.empty() &&
      (v[0] == u'=' || v[0] == u'+' || v[0] == u'@' || (v[0] == u'-' && !IstZahl(v)))) {
    v.insert(v.begin(), u'\'');
  }
  // Only fields holding ";", a quote, CR or LF are quoted; inside the quotes each quote is
  // doubled, so say "hi" becomes "say ""hi""".
  if (v.find_first_of(u";\"\r\n") == std::u16string::npos) return v;
  std::u16string q = u"\"";
  for (char16_t c : v) {
    if (c == u'"') q += u'"';
    q += c;
  }
  return q + u"\"";
}

// Rows may differ in length and are written as they are; an empty row yields just CR LF.
std::string Datei(const Tabelle& t) {
  std::u16string text;
  for (const auto& row : t) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += u';';
      text += Feld(row[i]);
    }
    text += u"\r\n";
  }
  return std::string(bom) + RuduzedoStrings::ToUtf8(text);
}

std::u16string Zahl(const AppAuswertung::Row& row) {
  // Row 3 is the heading and keeps its text. Row 28 counts minutes, written as a plain integer
  // without the hundredths scaling.
  if (row.nr == 3) return row.text;
  if (row.nr == 28) return RuduzedoStrings::IntToStr(row.wert);
  return Wert(row.nr, row.wert);
}

std::u16string AnteilZahl(const AppAuswertung::Row& row) {
  if (row.anteil.empty()) return {};
  std::u16string s = row.anteil;
  // Only a trailing " %" is cut, so "35,4 %" becomes "35,4"; any other text stays as it is.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, u" %") == 0) s.resize(s.size() - 2);
  return s;
}

std::u16string Bezeichnung(int nr, std::u16string_view label) {
  std::u16string s(label);
  if (s.starts_with(summenZeichen)) s.erase(0, summenZeichen.size());
  if (nr == 28) s += minutenEinheit;
  return s;
}

// Four head lines and an empty line come before the column heads, so the data lines start at the
// sixth line.
Tabelle Auswertung(std::u16string_view kalkName, std::u16string_view art, std::u16string_view typ,
                   std::u16string_view datum, const AppAuswertung::Result& res) {
  Tabelle t;
  t.push_back({u"Kalkulation", std::u16string(kalkName)});
  t.push_back({u"Auswertung", std::u16string(art), std::u16string(typ)});
  t.push_back({u"Stand", std::u16string(datum)});
  t.push_back({});
  t.push_back({u"Position", u"Ebene", u"Betrag in €", u"Anteil am Umsatz in %"});
  for (const AppAuswertung::Row& row : res.rows) {
    if (row.kind == AppAuswertung::Row::Kind::trenner) continue;
    std::vector<std::u16string> line{Bezeichnung(row.nr, row.label), EbeneText(row.nr)};
    if (row.nr == 3) {
      // The heading row is padded with two empty cells to the four columns.
      line.resize(4);
    } else {
      line.push_back(Zahl(row));
      line.push_back(AnteilZahl(row));
    }
    t.push_back(std::move(line));
  }
  return t;
}

// Each line `z` needs at least `differenzWerte.size()+1` entries in `werte`: the base first, then
// one per scenario, each followed by its difference.
Tabelle Vergleich(const std::vector<std::u16string>& koepfe, std::u16string_view art,
                  std::u16string_view typ, std::u16string_view datum,
                  const std::vector<AppVergleich::Zeile>& zeilen) {
  Tabelle t;
  t.push_back({u"Vergleich", std::u16string(art), std::u16string(typ)});
  t.push_back({u"Stand", std::u16string(datum)});
  t.push_back({});
  std::vector<std::u16string> kopf{u"Position", u"Ebene"};
  kopf.insert(kopf.end(), koepfe.begin(), koepfe.end());
  t.push_back(kopf);
  // The work row counts plain signed minutes, every other row as the evaluation.
  auto zahl = [](int nr, const std::optional<int64_t>& w) -> std::u16string {
    // An absent value becomes an empty field rather than 0.
    if (!w) return {};
    return nr == 28 ? RuduzedoStrings::IntToStr(*w) : Wert(nr, *w);
  };
  for (const AppVergleich::Zeile& z : zeilen) {
    if (z.trenner) continue;
    std::vector<std::u16string> line{Bezeichnung(z.nr, z.label), EbeneText(z.nr)};
    if (z.nr == 3) {
      // The heading row is padded to as many cells as the column heads.
      line.resize(kopf.size());
      t.push_back(std::move(line));
      continue;
    }
    line.push_back(zahl(z.nr, z.werte[0]));
    for (std::size_t i = 0; i < z.differenzWerte.size(); ++i) {
      line.push_back(zahl(z.nr, z.werte[i + 1]));
      line.push_back(zahl(z.nr, z.differenzWerte[i]));
    }
    t.push_back(std::move(line));
  }
  return t;
}

std::u16string_view Umschrift(char16_t c) {
  switch (c) {
    case u'ä':
      return u"ae";
    case u'ö':
      return u"oe";
    case u'ü':
      return u"ue";
    case u'Ä':
      return u"Ae";
    case u'Ö':
      return u"Oe";
    case u'Ü':
      return u"Ue";
    case u'ß':
      return u"ss";
    default:
      return {};
  }
}

// Example: "Dr. Müller & Co" becomes "Dr._Mueller_Co.csv". The spaces and "&" become "_", and "_"
// after "_" is dropped. A character outside the BMP yields one "_" per surrogate.
std::u16string Dateiname(std::u16string_view name) {
  std::u16string out;
  auto put = [&out](std::u16string_view s) {
    for (char16_t c : s) {
      // An underscore is dropped at the start or after another, and a dot at the start, which also
      // joins runs of replaced characters.
      if (c == u'_' && (out.empty() || out.back() == u'_')) continue;
      if (c == u'.' && out.empty()) continue;
      out += c;
    }
  };
  for (char16_t c : name) {
    if (std::u16string_view u = Umschrift(c); !u.empty()) {
      put(u);
      continue;
    }
    const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    put(keep ? std::u16string_view(&c, 1) : u"_");
  }
  // The cut comes before the trailing "_" and "." are stripped, so the stripping can leave the
  // name shorter than `nameMax`.
  if (out.size() > nameMax) out.resize(nameMax);
  while (!out.empty() && (out.back() == u'_' || out.back() == u'.')) out.pop_back();
  if (out.empty()) out = u"Kalkulation";
  return out + u".csv";
}

}  // namespace AppCsv
