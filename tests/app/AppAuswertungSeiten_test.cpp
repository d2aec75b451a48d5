// The evaluation pages over HTTP as a browser sees them: German whatever the browser
// prefers, the share column, the chart, the print style sheet, the CSV downloads and
// the comparison of calculations, with what bad input gets.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/app/AppProgram.h"
#include "tests/support/XmlLint.h"

namespace {

using apptest::Browser;
using apptest::Fields;
using apptest::Reply;

// Messages for a wrong number of chosen calculations, one that no longer exists, an unknown
// evaluation kind and a calculation without data; each is matched as a substring of the page.
constexpr const char* msgAnzahl =
    "Bitte wählen Sie eine Basis und ein bis drei Szenarien für den Vergleich aus.";
constexpr const char* msgGeloescht = "Eine der gewählten Kalkulationen gibt es nicht mehr.";
constexpr const char* msgArt = "Diese Auswertung gibt es nicht.";
constexpr const char* msgLeer = "Für diese Kalkulation ist noch keine Auswertung möglich";
// The byte-order mark every CSV download must start with.
constexpr const char* bom = "\xEF\xBB\xBF";

// "312.012" -> 312012.
long long Zahl(const std::string& s) {
  std::string d;
  for (char c : s) {
    if (c != '.') d += c;
  }
  return std::stoll(d);
}

// 312012 -> "312.012", -1500 -> "-1.500".
std::string Gruppiert(long long v) {
  // The digits of the magnitude get a dot before each group of three counted from the right. For
  // 1500, i = 1 leaves 4 - 1 = 3 digits, giving 1.500; the sign is put back in front.
  std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

bool IsAmount(const std::string& s) {
  // Matches whole amounts as the page shows them: optional minus, then dot-separated groups of
  // three. Rates with a comma, empty cells and "–" do not match.
  return std::regex_match(s, std::regex("-?[0-9]{1,3}(\\.[0-9]{3})*"));
}

// Label, amount and share cells of the evaluation table.
std::map<std::string, std::string> Anteile(const std::string& page) {
  std::map<std::string, std::string> rows;
  // The label cell may carry a title and leading &nbsp; indentation, neither captured. The second
  // cell, the amount, is skipped and the third, the share, taken; a later row with the same label
  // overwrites an earlier one.
  static const std::regex re(
      "<td(?: title=\"[^\"]*\")?>(?:&nbsp;)*([^<]*)</td>\\s*<td[^>]*>[^<]*</td>\\s*"
      "<td[^>]*>([^<]*)</td>");
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
    rows[(*it)[1].str()] = (*it)[2].str();
  }
  return rows;
}

// Label, base, scenario and difference cells of the comparison of one scenario.
std::map<std::string, std::vector<std::string>> Vergleich(const std::string& page) {
  std::map<std::string, std::vector<std::string>> rows;
  // Only rows ending after exactly four cells match: label, then base, scenario and difference,
  // the layout of a comparison with one scenario. The label cell has no attributes.
  static const std::regex re(
      "<td>(?:&nbsp;)*([^<]*)</td>\\s*<td[^>]*>([^<]*)</td>\\s*<td[^>]*>([^<]*)</td>\\s*"
      "<td[^>]*>([^<]*)</td>\\s*</tr>");
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
    rows[(*it)[1].str()] = {(*it)[2].str(), (*it)[3].str(), (*it)[4].str()};
  }
  return rows;
}

std::string Quoted(const std::string& text) {
  // Backslash-escapes regex metacharacters so labels such as "(rechnerischer Gewinn)" match
  // literally; '-' needs none outside brackets.
  static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
  return std::regex_replace(text, special, "\\$&");
}

std::string Match(const std::string& s, const std::string& re) {
  std::smatch m;
  // Returns the first capture group of the first match, or an empty string when nothing matches.
  return std::regex_search(s, m, std::regex(re)) ? m[1].str() : std::string();
}

// Runs against the running program through real HTTP exchanges. Browser keeps a session, while
// English and the raw exchanges carry the session number only in the query or body.
class AppAuswertungSeiten : public apptest::RunningProgram {
 protected:
  // A request as a browser that prefers English sends it, in the session of `b`.
  Reply English(const Browser& b, const std::string& path, const Fields& form = {}) {
    // The Accept-Language header asks for English, which the pages must ignore; Connection: close
    // ends each exchange.
    const std::string head =
        "Host: 127.0.0.1\r\nConnection: close\r\nAccept-Language: en-US,en;q=0.9\r\n";
    const std::string session = "session=" + std::to_string(b.session);
    // A GET puts the session in the query; a POST sends it as the first form field, followed by
    // the URL-encoded fields.
    if (form.empty()) {
      return apptest::Exchange(port,
                               "GET " + path + "?" + session + " HTTP/1.1\r\n" + head + "\r\n");
    }
    std::string body = session;
    for (const auto& [k, v] : form)
      body += "&" + apptest::UrlEncode(k) + "=" + apptest::UrlEncode(v);
    // Content-Length counts the bytes of the encoded body.
    return apptest::Exchange(port, "POST " + path + " HTTP/1.1\r\n" + head +
                                       "Content-Type: application/x-www-form-urlencoded\r\n"
                                       "Content-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body);
  }

  // The ids of the calculations offered as scenarios, by name (the last of a name).
  std::map<std::string, std::vector<std::string>> Angebot(Browser& b) {
    Reply page = b.Get("/app/vergleich");
    std::map<std::string, std::vector<std::string>> ids;
    // Each scenario checkbox gives its value, the calculation id, and its label text. The label
    // stays HTML-escaped, so "Leer <&>" is keyed as "Leer &lt;&amp;&gt;"; ids of equal names are
    // kept in page order.
    static const std::regex re(
        "<input type=\"checkbox\" name=\"c-szenarien\" id=\"(c-szenarien-[0-9]+)\""
        "(?: checked=\"checked\")? value=\"([0-9]+)\" /><label for=\"c-szenarien-[0-9]+\">"
        "([^<]*)</label>");
    for (std::sregex_iterator it(page.body.begin(), page.body.end(), re), end; it != end; ++it) {
      ids[(*it)[3].str()].push_back((*it)[2].str());
    }
    return ids;
  }

  // Compares the scenarios `ids` after the first with the first, the base.
  Reply Vergleiche(Browser& b, const std::vector<std::string>& ids, const std::string& umsatz = "0",
                   const std::string& typ = "0") {
    // Kind and type default to "0". The first id becomes the base and every further one a
    // scenario, in order.
    Fields f{{"c-umsatz", umsatz}, {"c-typ", typ}};
    for (std::size_t i = 0; i < ids.size(); ++i) {
      f.push_back({i == 0 ? "c-basis" : "c-szenarien", ids[i]});
    }
    f.push_back({"c-ok", "vergleichen"});
    return b.Post("/app/vergleich/q", f);
  }
};

TEST_F(AppAuswertungSeiten, AnEnglishBrowserGetsGermanPagesNumbersAndMessages) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");

  // Amounts must be German style, dots between thousands and a comma before cents, never the
  // 1,234.56 style.
  Reply form = English(b, "/app/umsatz");
  ASSERT_EQ(form.status, 200);
  EXPECT_TRUE(form.Has("value=\"Speichern\"")) << form.body;
  EXPECT_FALSE(form.Has("Save"));
  EXPECT_TRUE(
      std::regex_search(form.body, std::regex("value=\"[0-9]{1,3}(\\.[0-9]{3})+(,[0-9]{2})?\"")))
      << form.body;
  EXPECT_FALSE(
      std::regex_search(form.body, std::regex("value=\"[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]{2})?\"")));
  Valid(form, "revenue form");

  // German input is read as German, and a wrong one is refused in German.
  const std::string before = Data();
  // "1,234" read the German way has three decimals and is refused as an amount. Data is compared
  // before and after to show that nothing was stored.
  Reply wrong = English(b, "/app/umsatz/q", {{"c-edit-v-c-jahr", "1,234"}, {"c-edit-s", "x"}});
  EXPECT_TRUE(wrong.Has("Bitte einen Betrag eingeben")) << wrong.body;
  EXPECT_TRUE(wrong.Has("Bitte korrigieren Sie die Fehler"));
  EXPECT_FALSE(wrong.Has("decimal"));
  EXPECT_EQ(Data(), before);
  // 316.749,50 is stored, and the evaluation then shows the whole units 316.749.
  Reply saved = English(b, "/app/umsatz/q", {{"c-edit-v-c-jahr", "316.749,50"}, {"c-edit-s", "x"}});
  EXPECT_TRUE(saved.Has("Objekt gespeichert")) << saved.body;

  Reply ev = English(b, "/app/auswertung/1");
  auto rows = apptest::Rows(ev.body);
  EXPECT_EQ(rows["Ist-Umsatz / Betriebseinnahmen"], "316.749");
  EXPECT_TRUE(ev.Has("neu berechnen"));
  // The date is day.month.year with dots.
  EXPECT_TRUE(std::regex_search(ev.body, std::regex("Stand: [0-9]{2}\\.[0-9]{2}\\.[0-9]{4}")));
  Valid(ev, "evaluation for an English browser");
}

TEST_F(AppAuswertungSeiten, EvaluationHasSharesChartPrintHeaderAndCsvOfTheSameFigures) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");
  Reply ev = b.Get("/app/auswertung/1");
  ASSERT_EQ(ev.status, 200);
  Valid(ev, "evaluation");
  const auto rows = apptest::Rows(ev.body);
  // The table still matches the worked example of the second calculation.
  EXPECT_EQ(rows.at("Personalkosten"), "87.732");  // the worked example still holds
  EXPECT_EQ(rows.at("= Betriebsausgaben"), "196.446");
  auto shares = Anteile(ev.body);
  // The heading row's third cell is the share column's title.
  EXPECT_EQ(shares["Kostenstruktur der Praxis"], "Anteil am Umsatz");
  EXPECT_EQ(shares["Ist-Umsatz / Betriebseinnahmen"], "100,0 %");
  EXPECT_EQ(shares["Personalkosten"], "28,1 %");
  EXPECT_EQ(shares["Betriebsergebnis"], "37,0 %");
  EXPECT_TRUE(ev.Has("colspan=\"3\""));

  // Printed: the sheet says what it is; the print style sheet hides the rest.
  EXPECT_TRUE(ev.Has("<p>Kalkulation: Einzelpraxis 2 Behandlungsstühle</p>"));
  EXPECT_TRUE(
      ev.Has("<p>Auswertung: Ist-Umsatz / Betriebseinnahmen, ohne Erweiterungsinvestitionen</p>"));
  EXPECT_TRUE(ev.Has("href=\"/docs/print.css\" media=\"print\""));
  EXPECT_TRUE(ev.Has("<h2 class=\"parameter\">Auswertungsparameter</h2>"));
  // The print style sheet comes from /docs and sets an A4 portrait page.
  Reply css = b.Get("/docs/print.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_TRUE(css.Has("size: A4 portrait")) << css.body;
  EXPECT_TRUE(css.Has("#form select,"));

  // The chart: its own resource, valid SVG 1.1, the table's labels and amounts.
  const std::string data =
      Match(ev.body,
            "<object class=\"grafik\" title=\"[^\"]*\" data=\"([^\"]*)\" type=\"image/svg\\+xml\"");
  // The chart URL carries kind 1 and type 0 of the page and the session in the query. A request
  // with no browser session can therefore fetch it.
  ASSERT_EQ(data, "/app/grafik/1/0?session=" + std::to_string(b.session)) << ev.body;
  Reply svg = apptest::Exchange(
      port, "GET " + data + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(svg.status, 200);
  EXPECT_EQ(svg.Header("Content-Type"), "image/svg+xml; charset=utf-8");
  // The page and each of its downloads carry the calculation: no cache keeps them.
  EXPECT_EQ(ev.Header("Cache-Control"), "no-store");
  EXPECT_EQ(svg.Header("Cache-Control"), "no-store");
  EXPECT_EQ(XmlProblems(svg.body, dir), "");
  // Each bar's label is shown, and the amount text after its rect must equal the table's amount
  // for that label; amount texts sit at x = 640.
  for (const char* label :
       {"Ist-Umsatz / Betriebseinnahmen", "Personalkosten", "Materialkosten", "Raumkosten",
        "Übrige Betriebskosten", "Gerätekosten", "Sonstige Kosten", "Betriebsergebnis",
        "Überdeckung (rechnerischer Gewinn)"}) {
    EXPECT_TRUE(svg.Has(std::string(">") + label + "</text>")) << label;
    EXPECT_TRUE(svg.Has("class=\"betrag\" x=\"640\" y=\"")) << label;
    const std::string amount =
        Match(svg.body, ">" + Quoted(label) +
                            "</text>\\s*<rect[^>]*/>\\s*<text class=\"betrag\"[^>]*>([^<]*)<");
    EXPECT_EQ(amount, rows.at(label)) << label;
  }
  // The object's text alternative lists the bars with amounts and shares.
  EXPECT_TRUE(
      ev.Has(">Kostenstruktur der Praxis: Ist-Umsatz / Betriebseinnahmen 312.012 € (100,0 %); "
             "Personalkosten 87.732 € (28,1 %);"))
      << "text alternative";

  // The CSV download: the same figures, as a German spreadsheet reads them.
  const std::string csvPath = Match(ev.body, "<a href=\"(/app/csv/[^\"]*)\">");
  ASSERT_EQ(csvPath, "/app/csv/1/0?session=" + std::to_string(b.session));
  Reply csv = apptest::Exchange(
      port, "GET " + csvPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(csv.status, 200);
  EXPECT_EQ(csv.Header("Content-Type"), "text/csv; charset=utf-8");
  // The plain filename keeps only safe characters, with ü as ue and the kind appended; filename*
  // carries the real name percent-encoded as UTF-8.
  EXPECT_EQ(csv.Header("Content-Disposition"),
            "attachment; filename=\"Einzelpraxis_2_Behandlungsstuehle_Ist-Umsatz.csv\"; "
            "filename*=UTF-8''Einzelpraxis%202%20Behandlungsst%C3%BChle_Ist-Umsatz.csv");
  EXPECT_EQ(csv.Header("Cache-Control"), "no-store");
  EXPECT_EQ(csv.body.rfind(bom, 0), 0u);
  // The first line feed follows the first carriage return directly, so lines end in CR LF.
  EXPECT_EQ(csv.body.find('\n'), csv.body.find("\r\n") + 1);
  int compared = 0;
  // Every amount row of the page must reappear as label;level;amount;share, with the amount
  // ungrouped through Zahl.
  for (const auto& [label, amount] : rows) {
    if (!IsAmount(amount)) continue;
    // A total's "= " stays on the page: no spreadsheet formula guard in the file.
    const std::string name = label.rfind("= ", 0) == 0 ? label.substr(2) : label;
    std::string share = shares[label];
    // An empty share stays empty: size() - 2 wraps around, and substr keeps the whole empty
    // string.
    share = share.substr(0, share.size() - 2);  // without " %"
    EXPECT_TRUE(std::regex_search(
        csv.body, std::regex("\r\n" + Quoted(name) + ";[012];" + std::to_string(Zahl(amount)) +
                             ";" + share + "\r\n")))
        << label << "\n"
        << csv.body;
    ++compared;
  }
  // At least 15 rows must have been compared, so the loop cannot pass by matching nothing.
  EXPECT_GE(compared, 15);
  EXPECT_TRUE(csv.Has("\r\nUmsatz pro Behandlungsminute (ohne ges. abr. Mat);0;3,38;\r\n"));

  // Another kind and type reach chart and download through the form.
  Reply mit = b.Post("/app/auswertung/q", {{"c-typ", "1"}, {"c-umsatz", "2"}, {"c-ok", "x"}});
  EXPECT_TRUE(mit.Has("data=\"/app/grafik/3/1?session=")) << mit.body;
  EXPECT_TRUE(mit.Has("href=\"/app/csv/3/1?session="));
  EXPECT_TRUE(mit.Has("<p>Auswertung: Norvo-Soll-Umsatz, mit Erweiterungsinvestitionen</p>"));
  Valid(mit, "evaluation with investments");
  Reply csv3 = b.Get("/app/csv/3/1");
  EXPECT_EQ(csv3.Header("Content-Disposition"),
            "attachment; "
            "filename=\"Einzelpraxis_2_Behandlungsstuehle_Norvo-Soll-Umsatz_mit_Erweiterung.csv\"; "
            "filename*=UTF-8''Einzelpraxis%202%20Behandlungsst%C3%BChle_Norvo-Soll-Umsatz_mit_"
            "Erweiterung.csv");
  EXPECT_TRUE(csv3.Has("\r\nNorvo-Soll-Umsatz;0;308661;100,0\r\n")) << csv3.body;
}

// Lab fees entered on the revenue form: refused beyond the revenue with the message
// beside the field; stored, they reach the actual revenue's table with their share, the
// chart, the CSV and the comparison, and no target revenue.
TEST_F(AppAuswertungSeiten, LabFeesReachTableChartCsvAndComparison) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");
  Reply form = b.Get("/app/umsatz");
  EXPECT_TRUE(form.Has("davon Fremdlaborkosten p.a.")) << form.body;
  EXPECT_TRUE(form.Has("title=\"an Patienten weiterberechnete Rechnungen externer Labore\""));
  // The lab-fee field sits between the annual revenue and the minute rate.
  EXPECT_LT(form.body.find("c-edit-v-c-jahr"), form.body.find("c-edit-v-c-fremdlabor"));
  EXPECT_LT(form.body.find("c-edit-v-c-fremdlabor"), form.body.find("c-edit-v-c-min"));
  Valid(form, "revenue form with lab fees");

  const std::string before = Data();
  // One cent above the revenue is refused, with the message beside the field, and nothing is
  // stored.
  Reply over = b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "312.012"},
                                        {"c-edit-v-c-fremdlabor", "312.012,01"},
                                        {"c-edit-v-c-min", "3,38"},
                                        {"c-edit-s", "x"}});
  EXPECT_TRUE(
      over.Has("Fremdlaborkosten dürfen die Summe der Betriebseinnahmen nicht "
               "überschreiten"))
      << over.body;
  EXPECT_TRUE(over.Has("Bitte korrigieren Sie die Fehler"));
  Valid(over, "revenue form with an error");
  EXPECT_EQ(Data(), before);

  Reply saved = b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "312.012"},
                                         {"c-edit-v-c-fremdlabor", "62.402,40"},
                                         {"c-edit-v-c-min", "3,38"},
                                         {"c-edit-s", "x"}});
  EXPECT_TRUE(saved.Has("Objekt gespeichert")) << saved.body;

  // 62,402.40 of 312,012.00 is 20,0 %; the expenses grow by it, and the minute rate
  // (312,012.00 - 3,349.80 - 62,402.40) / 91,320 = 2.696 -> 2,70. The costs per minute
  // leave the lab fees out as well: still 3,38 and 202,80 per hour.
  Reply ev = b.Get("/app/auswertung/1");
  Valid(ev, "evaluation with lab fees");
  const auto rows = apptest::Rows(ev.body);
  EXPECT_EQ(rows.at("Fremdlaborkosten"), "62.402");
  // The expenses grow by the lab fees: 196.446 + 62.402 = 258.848.
  EXPECT_EQ(rows.at("= Betriebsausgaben"), "258.848");
  EXPECT_EQ(rows.at("Umsatz pro Behandlungsminute (ohne ges. abr. Mat)"), "2,70");
  EXPECT_EQ(rows.at("Kosten pro Behandlungsminute"), "3,38");
  EXPECT_EQ(rows.at("Kosten pro Behandlungsstunde"), "202,80");
  // 62.402,40 of 312.012,00 is exactly 20 %.
  EXPECT_EQ(Anteile(ev.body)["Fremdlaborkosten"], "20,0 %");
  Reply svg = b.Get("/app/grafik/1/0");
  EXPECT_TRUE(svg.Has(">Fremdlaborkosten</text>")) << svg.body;
  EXPECT_EQ(XmlProblems(svg.body, dir), "");
  Reply csv = b.Get("/app/csv/1/0");
  EXPECT_TRUE(csv.Has("\r\nFremdlaborkosten;1;62402;20,0\r\n")) << csv.body;
  EXPECT_TRUE(csv.Has("\r\nKosten pro Behandlungsminute;0;3,38;\r\n"));
  EXPECT_TRUE(csv.Has("\r\nKosten pro Behandlungsstunde;0;202,80;\r\n"));
  // Kind 3, a target revenue, shows no lab fees.
  Reply norvo = b.Get("/app/auswertung/3");
  EXPECT_FALSE(norvo.Has("Fremdlaborkosten")) << "no lab fees in a target revenue";

  // Compared with the unchanged example: the row where it exists, "–" where not.
  b.Example("Einzelpraxis2");
  // A second, unchanged copy of the example is the other side. Which id is which is not known, so
  // base and scenario cells are compared as sets.
  const auto offered = Angebot(b);
  ASSERT_EQ(offered.at("Einzelpraxis 2 Behandlungsstühle").size(), 2u);
  const auto& ids = offered.at("Einzelpraxis 2 Behandlungsstühle");
  Reply cmp = Vergleiche(b, {ids[0], ids[1]});
  Valid(cmp, "comparison with lab fees");
  const auto lines = Vergleich(cmp.body);
  ASSERT_TRUE(lines.count("Fremdlaborkosten")) << cmp.body;
  const std::set<std::string> labor = {lines.at("Fremdlaborkosten")[0],
                                       lines.at("Fremdlaborkosten")[1]};
  EXPECT_EQ(labor, (std::set<std::string>{"62.402", "–"}));
  // With the row missing on one side there is no difference, only "–".
  EXPECT_EQ(lines.at("Fremdlaborkosten")[2], "–");
  const std::set<std::string> rate = {
      lines.at("Umsatz pro Behandlungsminute (ohne ges. abr. Mat)")[0],
      lines.at("Umsatz pro Behandlungsminute (ohne ges. abr. Mat)")[1]};
  EXPECT_EQ(rate, (std::set<std::string>{"2,70", "3,38"}));
  // Costs per minute and hour leave the lab fees out, so both sides agree and the difference is
  // 0,00.
  EXPECT_EQ(lines.at("Kosten pro Behandlungsminute"),
            (std::vector<std::string>{"3,38", "3,38", "0,00"}));
  EXPECT_EQ(lines.at("Kosten pro Behandlungsstunde"),
            (std::vector<std::string>{"202,80", "202,80", "0,00"}));
  // Lab fees are listed between material and room costs.
  const std::size_t material = cmp.body.find(">Materialkosten<");
  EXPECT_LT(material, cmp.body.find(">Fremdlaborkosten<"));
  EXPECT_LT(cmp.body.find(">Fremdlaborkosten<"), cmp.body.find(">Raumkosten<"));
}

// A hygienist on the staff page: offered after the ZMF, billable hours without a warning,
// counted apart in the list's totals; the revenue form's prophylaxis rate values her time
// in the target revenues only.
TEST_F(AppAuswertungSeiten, ProphylaxisStaffBillAtTheirOwnRate) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");
  Reply form = b.Get("/app/personal/edit/0");
  // The hygienist roles follow the ZMF in the type list: ZMF, then ZMP, then DH.
  const std::size_t zmf = form.body.find(">Zahnmedizinische/r Fachassistent/in<");
  const std::size_t zmp = form.body.find(
      "<option value=\"ZMP\">Zahnmedizinische/r "
      "Prophylaxeassistent/in</option>");
  const std::size_t dh = form.body.find("<option value=\"DH\">Dentalhygieniker/in</option>");
  ASSERT_NE(zmp, std::string::npos) << form.body;
  ASSERT_NE(dh, std::string::npos);
  EXPECT_LT(zmf, zmp);
  EXPECT_LT(zmp, dh);
  // Submission takes the form's own fields, overrides the named ones and adds the c-save button;
  // the type is appended as DH.
  Fields dhFields = apptest::Submission(form.body,
                                        {{"c-name", "Dentalhygienikerin"},
                                         {"c-kosten", "40.000"},
                                         {"c-tage", "200"},
                                         {"c-woStd", "30"}},
                                        "c-save");
  dhFields.push_back({"c-typ", "DH"});
  Reply list = b.Post("/app/personal/edit/q", dhFields);
  EXPECT_TRUE(list.Has("Objekt gespeichert")) << "no warning for her hours: " << list.body;
  Valid(list, "staff list with totals");
  // 87,732 + 40,000 staff costs; the owner's 1522 hours; 200 x 30 / 5 = 1200 hours.
  EXPECT_TRUE(
      list.Has("<tr class=\"summe\"><th>Summe</th><td colspan=\"4\">Personalkosten 127.732,00 € "
               "· Unternehmerlohn 115.000,00 € · abrechenbare Behandlungsstunden 1.522 pro Jahr "
               "· Prophylaxestunden 1.200 pro Jahr</td></tr>"))
      << list.body;

  Reply umsatz = b.Get("/app/umsatz");
  EXPECT_TRUE(umsatz.Has("Ziel-Umsatz Prophylaxe")) << umsatz.body;
  EXPECT_TRUE(umsatz.Has("title=\"Honorar je Prophylaxe-Minute, z. B. aus der PZR\""));
  EXPECT_LT(umsatz.body.find("c-edit-v-c-min"), umsatz.body.find("c-edit-v-c-prophylaxe"));
  // A prophylaxis rate above 5,00 is not stored right away.
  Reply high =
      b.Post("/app/umsatz/q",
             apptest::Submission(umsatz.body, {{"c-edit-v-c-prophylaxe", "6,00"}}, "c-edit-s"));
  EXPECT_FALSE(high.Has("Objekt gespeichert")) << "above 5,00 asks first";
  Reply saved =
      b.Post("/app/umsatz/q",
             apptest::Submission(umsatz.body, {{"c-edit-v-c-prophylaxe", "1,50"}}, "c-edit-s"));
  EXPECT_TRUE(saved.Has("Objekt gespeichert")) << saved.body;

  // Target: 3.38 x 91,320 min + 1.50 x 72,000 min = 308,661.60 + 108,000.00.
  Reply ziel = b.Get("/app/auswertung/2");
  Valid(ziel, "target revenue with prophylaxis");
  auto rows = apptest::Rows(ziel.body);
  // 308.661,60 + 108.000,00 = 416.661,60, shown as 416.661. The 72.000 minutes are her 1.200
  // hours.
  EXPECT_EQ(rows.at("Ziel-Umsatz"), "416.661");
  EXPECT_EQ(rows.at("davon Prophylaxe"), "108.000");
  EXPECT_LT(ziel.body.find(">Ziel-Umsatz<"), ziel.body.find("davon Prophylaxe<"));
  // Actual: (312,012.00 - 3,349.80) / (91,320 + 72,000) min = 1.8899 -> 1,89.
  Reply ist = b.Get("/app/auswertung/1");
  rows = apptest::Rows(ist.body);
  // The actual revenue spreads over her minutes too: 308.662,20 / 163.320 = 1,8899, giving 1,89.
  // The prophylaxis line appears only in the target.
  EXPECT_EQ(rows.at("Umsatz pro Behandlungsminute (ohne ges. abr. Mat)"), "1,89");
  EXPECT_EQ(rows.count("davon Prophylaxe"), 0u);
  // Her costs are added: 87.732 + 40.000.
  EXPECT_EQ(rows.at("Personalkosten"), "127.732");
}

// The private payments entered on the cost page: the free cash after the cash flow, green
// or red, without a share and without a bar, in the CSV and the comparison as amounts.
// No other figure of the example changes.
TEST_F(AppAuswertungSeiten, PrivatePaymentsLeaveTheFreeCashPerYearAndMonth) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");
  Reply before = b.Get("/app/auswertung/1");
  Reply form = b.Get("/app/kosten");
  Valid(form, "cost form with private payments");
  EXPECT_TRUE(form.Has(">Privat und Finanzierung (nur für die Liquidität)<")) << form.body;
  EXPECT_TRUE(form.Has("Tilgung bestehender Darlehen p.a."));
  EXPECT_TRUE(form.Has("Einkommensteuer, Solidaritätszuschlag, Kirchensteuer p.a."));
  EXPECT_TRUE(form.Has("title=\"Schätzung, z. B. Vorauszahlungen laut Steuerbescheid\""));
  EXPECT_TRUE(form.Has("Altersvorsorge, Kranken- und Pflegeversicherung p.a."));
  // The private fields come after the last other-cost field, in the order repayment, taxes,
  // provision.
  const std::size_t sonstige = form.body.find("c-edit-v-c-sonstige-9-wert");
  ASSERT_NE(sonstige, std::string::npos);
  EXPECT_LT(sonstige, form.body.find("c-edit-v-c-privat-tilgung"));
  EXPECT_LT(form.body.find("c-edit-v-c-privat-tilgung"),
            form.body.find("c-edit-v-c-privat-steuern"));
  EXPECT_LT(form.body.find("c-edit-v-c-privat-steuern"),
            form.body.find("c-edit-v-c-privat-vorsorge"));

  // A negative repayment is refused.
  Reply negative =
      b.Post("/app/kosten/q",
             apptest::Submission(form.body, {{"c-edit-v-c-privat-tilgung", "-1"}}, "c-edit-s"));
  EXPECT_FALSE(negative.Has("Objekt gespeichert")) << negative.body;
  Valid(negative, "cost form with an error");

  Reply saved =
      b.Post("/app/kosten/q", apptest::Submission(form.body,
                                                  {{"c-edit-v-c-privat-tilgung", "18.000"},
                                                   {"c-edit-v-c-privat-steuern", "36.500,50"},
                                                   {"c-edit-v-c-privat-vorsorge", "24.000"}},
                                                  "c-edit-s"));
  EXPECT_TRUE(saved.Has("Objekt gespeichert")) << saved.body;

  // Cash flow 312,012.00 - 196,446.00 + 24,094.00 = 139,660.00; less 18,000.00,
  // 36,500.50 and 24,000.00 leaves 61,159.50, per month 5,096.625 -> 5,096.63.
  Reply ev = b.Get("/app/auswertung/1");
  Valid(ev, "evaluation with the free cash");
  auto rows = apptest::Rows(ev.body);
  EXPECT_EQ(rows.at("Brutto-Cash-Flow"), "139.660");
  EXPECT_EQ(rows.at("− Tilgung"), "18.000");
  EXPECT_EQ(rows.at("− Steuern"), "36.500");
  EXPECT_EQ(rows.at("− Vorsorge und Versicherungen"), "24.000");
  // The table cuts the cents: 61.159,50 shows as 61.159 and 5.096,63 as 5.096.
  EXPECT_EQ(rows.at("= Frei verfügbar p.a."), "61.159");
  EXPECT_EQ(rows.at("= Frei verfügbar pro Monat"), "5.096");
  // A non-negative free cash turns its row green and bold.
  const std::regex gruen(
      "<tr style=\"background-color:#31FF31; font-weight:bold;\">\\s*<td>= Frei verfügbar "
      "p.a.</td>");
  EXPECT_TRUE(std::regex_search(ev.body, gruen)) << ev.body;
  EXPECT_LT(ev.body.find(">Brutto-Cash-Flow<"), ev.body.find(">− Tilgung<"));
  EXPECT_TRUE(ev.Has("<p><strong>Frei verfügbar</strong> ist, was vom Brutto-Cash-Flow"));
  // The explanation appears only once the free cash is shown; the evaluation before the payments
  // had none.
  EXPECT_FALSE(before.Has("Frei verfügbar")) << "explained only where shown";
  EXPECT_LT(ev.body.find(">= Frei verfügbar pro Monat<"), ev.body.find(">Kalkulatorische Größen<"));
  // Every row of the example is as before.
  auto old = apptest::Rows(before.body);
  for (const auto& [label, amount] : old) EXPECT_EQ(rows.at(label), amount) << label;
  // Exactly five rows are new: the three payments and the free cash per year and per month.
  EXPECT_EQ(rows.size(), old.size() + 5);
  auto shares = Anteile(ev.body);
  // The new rows have an empty share cell.
  EXPECT_EQ(shares.at("− Tilgung"), "");
  EXPECT_EQ(shares.at("= Frei verfügbar p.a."), "");
  Reply svg = b.Get("/app/grafik/1/0");
  EXPECT_FALSE(svg.Has("Frei verfügbar")) << svg.body;
  EXPECT_FALSE(svg.Has("Tilgung"));
  Reply csv = b.Get("/app/csv/1/0");
  // In the CSV the "= " of the totals is dropped while the − signs stay, amounts are whole euros,
  // and the share field is empty.
  EXPECT_TRUE(
      csv.Has("\r\n− Tilgung;0;18000;\r\n− Steuern;0;36500;\r\n"
              "− Vorsorge und Versicherungen;0;24000;\r\nFrei verfügbar p.a.;0;61159;\r\n"
              "Frei verfügbar pro Monat;0;5096;\r\n"))
      << csv.body;

  // More paid out than comes in: 139,660.00 - 18,000.00 - 100,000.00 - 24,000.00 =
  // -2,340.00, per month -195.00; red.
  saved = b.Post("/app/kosten/q",
                 apptest::Submission(b.Get("/app/kosten").body,
                                     {{"c-edit-v-c-privat-steuern", "100.000"}}, "c-edit-s"));
  EXPECT_TRUE(saved.Has("Objekt gespeichert")) << saved.body;
  ev = b.Get("/app/auswertung/1");
  rows = apptest::Rows(ev.body);
  EXPECT_EQ(rows.at("= Frei verfügbar p.a."), "-2.340");
  EXPECT_EQ(rows.at("= Frei verfügbar pro Monat"), "-195");
  const std::regex rot(
      "<tr style=\"background-color:#FF4B4B; font-weight:bold;\">\\s*<td>= Frei "
      "verfügbar pro Monat</td>");
  // A negative free cash turns the row red.
  EXPECT_TRUE(std::regex_search(ev.body, rot)) << ev.body;

  // Compared with the unchanged example: the rows where they exist, "–" where not.
  b.Example("Einzelpraxis2");
  const std::vector<std::string> ids = Angebot(b).at("Einzelpraxis 2 Behandlungsstühle");
  ASSERT_EQ(ids.size(), 2u);
  Reply cmp = Vergleiche(b, {ids[0], ids[1]});
  Valid(cmp, "comparison with the free cash");
  const auto lines = Vergleich(cmp.body);
  ASSERT_TRUE(lines.count("= Frei verfügbar p.a.")) << cmp.body;
  EXPECT_EQ((std::set<std::string>{lines.at("= Frei verfügbar p.a.")[0],
                                   lines.at("= Frei verfügbar p.a.")[1]}),
            (std::set<std::string>{"-2.340", "–"}));
  EXPECT_EQ(lines.at("= Frei verfügbar p.a.")[2], "–");
  // The cash flow is the same on both sides, so its difference is 0.
  EXPECT_EQ(lines.at("Brutto-Cash-Flow"), (std::vector<std::string>{"139.660", "139.660", "0"}));
}

TEST_F(AppAuswertungSeiten, UnknownKindsAndEmptyCalculationsGetAGermanMessage) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");
  const std::string before = Data();
  // Kind 7 does not exist: the page still answers 200, with the message instead of the key
  // figures.
  Reply bad = b.Get("/app/auswertung/7");
  EXPECT_EQ(bad.status, 200);
  EXPECT_TRUE(bad.Has(msgArt)) << bad.body;
  EXPECT_FALSE(bad.Has("Kennzahlen"));
  Valid(bad, "unknown kind");
  // Chart and CSV paths with a wrong kind, a wrong type, a non-numeric part or no numbers at all
  // get 404 with the same message.
  for (const char* path :
       {"/app/grafik/9/0", "/app/grafik/1/2", "/app/csv/0/0", "/app/csv/1/x", "/app/grafik"}) {
    Reply r = b.Get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_TRUE(r.Has(msgArt)) << path << r.body;
  }
  EXPECT_TRUE(b.Get("/app/auswertung").Has("Kennzahlen"));  // after the cost form

  b.Get("/app/kalkulation/edit/0");
  // A new calculation named Leer, with no data, becomes the one evaluated.
  b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Leer"}, {"c-save", "x"}});
  Reply leer = b.Get("/app/auswertung/1");
  EXPECT_TRUE(leer.Has(msgLeer)) << leer.body;
  EXPECT_FALSE(leer.Has("Kennzahlen"));
  Valid(leer, "empty calculation");
  // Chart and CSV of an empty calculation are 404.
  EXPECT_EQ(b.Get("/app/grafik/1/0").status, 404);
  EXPECT_EQ(b.Get("/app/csv/1/0").status, 404);
  // Storing the costs of an incomplete calculation says both.
  Reply costs = b.Post("/app/kosten/q", {{"c-edit-v-c-raum-miete", "24000"}, {"c-edit-s", "x"}});
  // The save message and the no-evaluation notice appear together in one status text.
  EXPECT_TRUE(costs.Has("Objekt gespeichert. Für diese Kalkulation")) << costs.body;
  EXPECT_NE(Data(), before);  // the costs, not the refused evaluations
}

TEST_F(AppAuswertungSeiten, ComparisonOfTheTwoExamplesShowsColumnsAndDifferences) {
  Browser b(port);
  b.Get("/app");
  b.Example("Einzelpraxis2");
  Reply menu = b.Get("/app/auswertung/1");
  EXPECT_TRUE(menu.Has("/app/vergleich?session=")) << "menu entry";
  const auto rows2 = apptest::Rows(menu.body);
  // Loading the third example makes it the current calculation, so evaluation 1 is taken from it
  // next.
  b.Example("Einzelpraxis3");
  const auto rows3 = apptest::Rows(b.Get("/app/auswertung/1").body);

  Reply form = b.Get("/app/vergleich");
  Valid(form, "comparison form");
  auto ids = Angebot(b);
  // Each example is offered once as a scenario.
  ASSERT_EQ(ids["Einzelpraxis 2 Behandlungsstühle"].size(), 1u) << form.body;
  ASSERT_EQ(ids["Einzelpraxis 3 Behandlungsstühle"].size(), 1u);
  const std::string id2 = ids["Einzelpraxis 2 Behandlungsstühle"][0];
  const std::string id3 = ids["Einzelpraxis 3 Behandlungsstühle"][0];
  // The selected calculation is the base offered first.
  EXPECT_TRUE(form.Has("<option selected=\"selected\" value=\"" + id3 + "\">")) << form.body;

  const std::string before = Data();
  // The second example is the base and the third the scenario.
  Reply cmp = Vergleiche(b, {id2, id3});
  Valid(cmp, "comparison");
  EXPECT_TRUE(cmp.Has("<th>Basis: Einzelpraxis 2 Behandlungsstühle</th>")) << cmp.body;
  EXPECT_TRUE(cmp.Has("<th>Szenario: Einzelpraxis 3 Behandlungsstühle</th>"));
  EXPECT_TRUE(cmp.Has("<th class=\"differenz\">Szenario − Basis</th>"));
  const auto table = Vergleich(cmp.body);
  int checked = 0;
  for (const auto& [label, a] : rows2) {
    // Only whole-amount rows that both evaluations and the comparison share are checked. The
    // difference is third minus second with + for a rise, for staff 226.400 - 87.732 = +138.668.
    if (!IsAmount(a) || !rows3.count(label) || !table.count(label)) continue;
    const auto& cells = table.at(label);
    EXPECT_EQ(cells[0], a) << label;
    EXPECT_EQ(cells[1], rows3.at(label)) << label;
    const long long d = Zahl(rows3.at(label)) - Zahl(a);
    EXPECT_EQ(cells[2], (d > 0 ? "+" : "") + Gruppiert(d)) << label;
    ++checked;
  }
  // At least 14 lines must have matched.
  EXPECT_GE(checked, 14);
  EXPECT_EQ(table.at("Personalkosten")[0], "87.732");

  const std::string csvPath = Match(cmp.body, "<a href=\"(/app/vergleich/csv/[^\"]*)\">");
  // The download path holds kind 1, type 0 and the ids, base first.
  EXPECT_EQ(csvPath,
            "/app/vergleich/csv/1/0/" + id2 + "/" + id3 + "?session=" + std::to_string(b.session));
  Reply csv = apptest::Exchange(
      port, "GET " + csvPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(csv.status, 200);
  EXPECT_EQ(csv.Header("Content-Disposition"),
            "attachment; filename=\"Vergleich_Einzelpraxis_2_Behandlungsstuehle_Einzelpraxis_3_"
            "Behandlungsstuehle.csv\"; filename*=UTF-8''Vergleich_Einzelpraxis%202%20Behandlungsst"
            "%C3%BChle_Einzelpraxis%203%20Behandlungsst%C3%BChle.csv");
  EXPECT_EQ(csv.Header("Cache-Control"), "no-store");
  EXPECT_EQ(csv.body.rfind(bom, 0), 0u);
  EXPECT_TRUE(
      csv.Has("\r\nPosition;Ebene;Basis: Einzelpraxis 2 Behandlungsstühle;Szenario: "
              "Einzelpraxis 3 Behandlungsstühle;Szenario − Basis\r\n"));
  const long long p3 = Zahl(rows3.at("Personalkosten"));
  // The staff line carries base, scenario and scenario minus base as plain numbers.
  EXPECT_TRUE(csv.Has("\r\nPersonalkosten;1;87732;" + std::to_string(p3) + ";" +
                      std::to_string(p3 - 87732) + "\r\n"))
      << csv.body;
  // Comparing and downloading store nothing.
  EXPECT_EQ(Data(), before);
}

// Class and text of every cell after the label of the comparison line `label`.
std::vector<std::pair<std::string, std::string>> Zellen(const std::string& page,
                                                        const std::string& label) {
  std::vector<std::pair<std::string, std::string>> cells;
  // The first cell whose whole text is the label locates the row; a label not found gives no
  // cells.
  const std::size_t at = page.find("<td>" + label + "</td>");
  if (at == std::string::npos) return cells;
  // The row runs to its </tr>; if none follows, npos - at still keeps the rest of the page.
  const std::string row = page.substr(at, page.find("</tr>", at) - at);
  // The class is captured only when it is the cell's first attribute, and is empty otherwise.
  static const std::regex cell("<td(?: class=\"([^\"]*)\")?[^>]*>([^<]*)</td>");
  for (std::sregex_iterator it(row.begin(), row.end(), cell), end; it != end; ++it) {
    cells.push_back({(*it)[1].str(), (*it)[2].str()});
  }
  // The first match is the label cell itself.
  if (!cells.empty()) cells.erase(cells.begin());
  return cells;
}

// A base and three scenarios: each scenario's column is followed by its difference from
// the base, green where it is better for the practice and red where worse, with its
// sign; the sheet printed says what is compared and when.
TEST_F(AppAuswertungSeiten, ComparisonOfThreeScenariosReadsBetterAndWorseAndPrints) {
  Browser b(port);
  b.Get("/app");
  // Two copies of each example make the base and the three scenarios distinct calculations.
  for (const char* name : {"Einzelpraxis2", "Einzelpraxis3", "Einzelpraxis2", "Einzelpraxis3"}) {
    b.Example(name);
  }
  auto ids = Angebot(b);
  const auto& zwei = ids.at("Einzelpraxis 2 Behandlungsstühle");
  const auto& drei = ids.at("Einzelpraxis 3 Behandlungsstühle");
  ASSERT_EQ(zwei.size(), 2u);
  ASSERT_EQ(drei.size(), 2u);
  // The base is the second example; the scenarios are the third, the copy of the second and the
  // copy of the third.
  Reply cmp = Vergleiche(b, {zwei[0], drei[0], zwei[1], drei[1]});
  Valid(cmp, "comparison of three scenarios");
  EXPECT_TRUE(cmp.Has(
      "<p class=\"legende\">Die Differenz ist jeweils Szenario minus Basis; grün ist günstiger, "
      "rot ungünstiger als die Basis – bei Kosten ist weniger günstiger.</p>"))
      << cmp.body;
  std::size_t at = 0;
  // Each heading is searched from where the previous one was found, so they must appear in this
  // order.
  for (const char* head : {"<th>Position</th>", "<th>Basis: Einzelpraxis 2 Behandlungsstühle</th>",
                           "<th>Szenario 1: Einzelpraxis 3 Behandlungsstühle</th>",
                           "<th class=\"differenz\">Szenario 1 − Basis</th>",
                           "<th>Szenario 2: Einzelpraxis 2 Behandlungsstühle</th>",
                           "<th class=\"differenz\">Szenario 2 − Basis</th>",
                           "<th>Szenario 3: Einzelpraxis 3 Behandlungsstühle</th>",
                           "<th class=\"differenz\">Szenario 3 − Basis</th>"}) {
    const std::size_t found = cmp.body.find(head, at);
    EXPECT_NE(found, std::string::npos) << head;
    at = found;
  }

  // The third example costs more and earns more than the second; the copy of the base
  // differs in nothing.
  const auto gleich = std::make_pair(std::string("differenz"), std::string("0"));
  struct {
    const char* label;
    std::string betterOrWorse, difference;
  } lines[] = {
      {"Ist-Umsatz / Betriebseinnahmen", "differenz besser", "+272.988"},
      {"Personalkosten", "differenz schlechter", "+138.668"},
      {"= Betriebsausgaben", "differenz schlechter", "+206.294"},
      {"Betriebsergebnis", "differenz besser", "+66.694"},
      {"Kosten pro Behandlungsminute", "differenz besser", "-0,17"},
  };
  for (const auto& line : lines) {
    const auto cells = Zellen(cmp.body, line.label);
    // There are seven cells after the label: the base, then each scenario's value followed by its
    // difference.
    ASSERT_EQ(cells.size(), 7u) << line.label << "\n" << cmp.body;
    EXPECT_EQ(cells[2], std::make_pair(line.betterOrWorse, line.difference)) << line.label;
    // Scenario 3 is the same example as scenario 1, so its difference cell is identical.
    EXPECT_EQ(cells[6], cells[2]) << line.label;
    EXPECT_EQ(cells[4].first, "differenz") << line.label;
    // Scenario 2 copies the base, so its difference is plain: "0", or "0,00" when the expected
    // difference is a rate, which has a comma three characters from the end.
    EXPECT_EQ(cells[4].second, line.difference[line.difference.size() - 3] == ',' ? "0,00" : "0");
  }
  EXPECT_EQ(Zellen(cmp.body, "Personalkosten")[4], gleich);
  EXPECT_TRUE(cmp.Has("title=\"günstiger als die Basis\""));
  EXPECT_TRUE(cmp.Has("title=\"ungünstiger als die Basis\""));

  // On paper: what is compared and when; the style sheets know the classes.
  EXPECT_TRUE(std::regex_search(
      cmp.body,
      std::regex("<div class=\"druckkopf\">\\s*<p>Vergleich: Ist-Umsatz / Betriebseinnahmen, "
                 "ohne Erweiterungsinvestitionen</p>\\s*<p>Basis: Einzelpraxis 2 "
                 "Behandlungsstühle</p>\\s*<p>Szenarien: Einzelpraxis 3 Behandlungsstühle, "
                 "Einzelpraxis 2 Behandlungsstühle, Einzelpraxis 3 Behandlungsstühle</p>\\s*"
                 "<p>Stand: [0-9]{2}\\.[0-9]{2}\\.[0-9]{4}</p>\\s*</div>")))
      << cmp.body;
  EXPECT_TRUE(cmp.Has("href=\"/docs/print.css\" media=\"print\""));
  // The difference colours are defined in the screen style sheet, the comparison table in the
  // print one.
  EXPECT_TRUE(b.Get("/docs/default.css").Has("table.vergleich td.schlechter {"));
  EXPECT_TRUE(b.Get("/docs/print.css").Has("table.vergleich {"));

  // The download in the same order, the base first.
  const std::string csvPath = Match(cmp.body, "<a href=\"(/app/vergleich/csv/[^\"]*)\">");
  EXPECT_EQ(csvPath, "/app/vergleich/csv/1/0/" + zwei[0] + "/" + drei[0] + "/" + zwei[1] + "/" +
                         drei[1] + "?session=" + std::to_string(b.session));
  // The download is fetched through the browser's session, with the query dropped.
  Reply csv = b.Get(csvPath.substr(0, csvPath.find('?')));
  EXPECT_TRUE(
      csv.Has("\r\nPosition;Ebene;Basis: Einzelpraxis 2 Behandlungsstühle;Szenario 1: "
              "Einzelpraxis 3 Behandlungsstühle;Szenario 1 − Basis;Szenario 2: "
              "Einzelpraxis 2 Behandlungsstühle;Szenario 2 − Basis;Szenario 3: "
              "Einzelpraxis 3 Behandlungsstühle;Szenario 3 − Basis\r\n"))
      << csv.body;
  // Staff costs run 87.732 for the base, then 226.400 and 138.668 for the third example, 87.732
  // and 0 for the copy, and again for the copy of the third.
  EXPECT_TRUE(csv.Has("\r\nPersonalkosten;1;87732;226400;138668;87732;0;226400;138668\r\n"));
}

TEST_F(AppAuswertungSeiten, ComparisonRefusesBadChoicesWithGermanMessagesAndChangesNothing) {
  Browser b(port);
  b.Get("/app");
  // Five copies of the second example give five ids of one name.
  for (int i = 0; i < 5; ++i) b.Example("Einzelpraxis2");
  b.Get("/app/kalkulation/edit/0");
  // A calculation with no data whose name holds markup characters, shown escaped on pages.
  b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Leer <&>"}, {"c-save", "x"}});
  b.Example("Einzelpraxis3");
  auto ids = Angebot(b);
  const auto& five = ids["Einzelpraxis 2 Behandlungsstühle"];
  ASSERT_EQ(five.size(), 5u);
  ASSERT_EQ(ids["Leer &lt;&amp;&gt;"].size(), 1u);
  const std::string leer = ids["Leer &lt;&amp;&gt;"][0];
  const std::string before = Data();

  struct Case {
    std::vector<std::string> ids;
    std::string umsatz, message;
  } cases[] = {
      {{}, "0", msgAnzahl},
      {{five[0]}, "0", msgAnzahl},
      {five, "0", msgAnzahl},
      {{five[0], "99999"}, "0", msgGeloescht},
      {{five[0], "abc"}, "0", msgGeloescht},
      {{five[0], five[0]}, "0", "Die Basis ist auch als Szenario gewählt."},
      {{five[0], five[1], five[1]}, "0", "Bitte wählen Sie jede Kalkulation nur einmal."},
      {{five[0], leer}, "0", "Die Kalkulation „Leer &lt;&amp;&gt;“ enthält noch keine Daten"},
      {{five[0], five[1]}, "7", msgArt},
  };
  // Each case is refused on a page answering 200, with an error status and no comparison table.
  // They are too few or too many ids (five means four scenarios), unknown or non-numeric ids, the
  // base again, a repeated scenario, an empty calculation and kind 7.
  for (const Case& c : cases) {
    Reply r = Vergleiche(b, c.ids, c.umsatz);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.Has(c.message)) << c.message << "\n" << r.body;
    EXPECT_TRUE(r.Has("class=\"status error\"")) << c.message;
    EXPECT_FALSE(r.Has("<table class=\"auswertung vergleich\"")) << c.message;
    Valid(r, c.message);
  }
  // The downloads check the same.
  for (const std::string& path :
       {"/app/vergleich/csv/1/0/" + five[0], "/app/vergleich/csv/1/0/" + five[0] + "/99999",
        "/app/vergleich/csv/4/0/" + five[0] + "/" + five[1],
        "/app/vergleich/csv/1/0/" + five[0] + "/" + five[1] + "/" + five[2] + "/" + five[3] + "/" +
            five[4]}) {
    // Downloads with only a base, an unknown id, kind 4 or four scenarios are 404.
    EXPECT_EQ(b.Get(path).status, 404) << path;
  }
  // A base with three scenarios is the largest download served.
  EXPECT_EQ(
      b.Get("/app/vergleich/csv/1/0/" + five[0] + "/" + five[1] + "/" + five[2] + "/" + five[3])
          .status,
      200);

  // A calculation deleted after the form was shown.
  b.Get("/app/kalkulation/select/" + five[4]);
  // Deleting takes two posts: the first asks for confirmation, the second confirms.
  Reply ask =
      b.Post("/app/kalkulation/edit/q", {{"c-id", five[4]}, {"c-name", "x"}, {"c-delete", "x"}});
  EXPECT_TRUE(ask.Has("Ja, Objekt löschen")) << ask.body;
  Reply del = b.Post("/app/kalkulation/edit/q", {{"c-delete-v-id", five[4]}, {"c-delete-y", "x"}});
  EXPECT_TRUE(del.Has("Kalkulation gelöscht")) << del.body;
  // Another calculation is selected again before the comparison.
  b.Get("/app/kalkulation/select/" + five[0]);
  const std::string afterDelete = Data();
  Reply gone = Vergleiche(b, {five[0], five[4]});
  EXPECT_TRUE(gone.Has(msgGeloescht)) << gone.body;
  // The refused comparison stores nothing, while the deletion before it did change the data.
  EXPECT_EQ(Data(), afterDelete);
  EXPECT_NE(before, afterDelete);
}

}  // namespace
