// The reference figures' file: what it accepts, what it refuses and with which line and
// reason, and the packed copy.
#include "app/AppReferenz.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "base/core/RuduzedoStrings.h"

namespace {

using AppReferenz::Fehler;
using AppReferenz::Lesen;
using RuduzedoStrings::ToUtf8;

// A complete file; `lines` follow the source and the year.
std::string Datei(const std::string& lines) { return "Quelle\tTest\nJahr\t2019\n" + lines; }

// Seven group lines that add up to exactly 100,0 %; each share is stored in tenths of a percent,
// so 38,2 becomes 382.
const std::string sieben =
    "Personal\t38,2\nFremdlabor\t28,0\nMaterial\t7,9\nRaum\t5,6\nAbschreibungen\t5,4\n"
    "Zinsen\t0,6\nÜbrige\t14,3\n";

// The expected shares add up to exactly 1000 tenths. The year read is the one on the Jahr line,
// 2016, not the 2019 that appears inside the source text.
TEST(AppReferenz, ThePackedFileIsTheDefaultSetWithItsSourceLine) {
  // Read in binary mode so that any CR LF or BOM bytes reach Lesen unchanged.
  std::ifstream in(std::string(PRAXORIA_SOURCE_DIR) + "/app/resources/App/Referenzwerte.txt",
                   std::ios::binary);
  // The extra parentheses around the first iterator stop the line from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Fehler f;
  const auto satz = Lesen(bytes, f);
  // ASSERT stops the test before `satz` is dereferenced when it is empty; the message shows the
  // reason Lesen gave.
  ASSERT_TRUE(satz) << ToUtf8(AppReferenz::FehlerText(f));
  EXPECT_EQ(satz->quelle,
            u"BZÄK/KZBV, Daten & Fakten 2019 (Kostenstruktur einer durchschnittlichen Praxis, "
            u"Jahr 2016)");
  EXPECT_EQ(satz->jahr, 2016);
  EXPECT_EQ(satz->anteile, (std::array<int, 7>{386, 249, 97, 67, 50, 11, 140}));
}

TEST(AppReferenz, HandWrittenFilesAreReadInEveryAcceptedSpelling) {
  // The third case writes Fremdlabor as a bare 28, which still yields 280. The fourth case adds up
  // to 1005 tenths, the upper edge of the 99,5 to 100,5 % band, so that edge counts as accepted.
  struct {
    const char* what;
    std::string bytes;
    std::array<int, 7> anteile;
  } cases[] = {
      {"tabs, commas", Datei(sieben), {382, 280, 79, 56, 54, 6, 143}},
      {"CR LF, BOM, comments, blank lines",
       "\xEF\xBB\xBF# Kopf\r\nQuelle\tTest\r\n\r\n  # "
       "eingerückt\r\nJahr\t2019\r\nPersonal\t38,2\r\n"
       "Fremdlabor\t28,0\r\nMaterial\t7,9\r\nRaum\t5,6\r\nAbschreibungen\t5,4\r\nZinsen\t0,6\r\n"
       "Übrige\t14,3",
       {382, 280, 79, 56, 54, 6, 143}},
      {"spaces, points, percent signs, any case, any order",
       "jahr 2019\nÜBRIGE   14.3 %\nquelle   Test\nPERSONAL 38.2%\nfremdlabor 28\nMaterial 7.9\n"
       "Raum 5,6\nAbschreibungen 5,4\nZinsen 0,6\n",
       {382, 280, 79, 56, 54, 6, 143}},
      {"a sum within half a point",
       Datei("Personal\t38,7\nFremdlabor\t28,0\nMaterial\t7,9\nRaum\t5,6\nAbschreibungen\t5,4\n"
             "Zinsen\t0,6\nÜbrige\t14,3\n"),
       {387, 280, 79, 56, 54, 6, 143}},
      {"a group of 0 and one of 100",
       Datei("Personal\t100\nFremdlabor\t0\nMaterial\t0,0\nRaum\t0\nAbschreibungen\t0\nZinsen\t0\n"
             "Übrige\t0\n"),
       {1000, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Names the failing case, since all cases share the same assertions.
    SCOPED_TRACE(c.what);
    Fehler f;
    const auto satz = Lesen(c.bytes, f);
    ASSERT_TRUE(satz) << ToUtf8(AppReferenz::FehlerText(f));
    EXPECT_EQ(satz->quelle, u"Test");
    EXPECT_EQ(satz->jahr, 2019);
    EXPECT_EQ(satz->anteile, c.anteile);
  }
}

TEST(AppReferenz, RefusedFilesNameTheLineAndTheReason) {
  // "# " plus maxZeileBytes characters is two bytes over the limit, and the line is still refused
  // even though it is only a comment.
  const std::string langeZeile = "# " + std::string(AppReferenz::maxZeileBytes, 'x') + "\n";
  // Grows by 4-byte comment lines until the text exceeds maxBytes. Every line on its own is valid,
  // so only the file size can cause the refusal.
  std::string riesig;
  while (riesig.size() <= static_cast<std::size_t>(AppReferenz::maxBytes)) riesig += "# x\n";
  struct {
    std::string bytes;
    int zeile;
    std::u16string grund;
  } cases[] = {
      {"", 0, u"Die Angabe \u201EQuelle\u201C fehlt."},
      {"Jahr\t2019\n" + sieben, 0, u"Die Angabe \u201EQuelle\u201C fehlt."},
      {"Quelle\tTest\n" + sieben, 0, u"Die Angabe \u201EJahr\u201C fehlt."},
      {Datei("Personal\t38,2\nFremdlabor\t28,0\nMaterial\t7,9\nRaum\t5,6\nAbschreibungen\t5,4\n"
             "Übrige\t14,3\n"),
       0, u"Der Anteil \u201EZinsen\u201C fehlt."},
      {Datei("Personal\t1\n" + sieben), 4, u"Die Angabe steht schon in Zeile 3."},
      {"Quelle\tA\nQuelle\tB\n", 2, u"Die Angabe steht schon in Zeile 1."},
      {Datei("Labor\t28,0\n"), 3,
       u"\u201ELabor\u201C ist unbekannt; erlaubt sind Quelle, Jahr, Personal, Fremdlabor, "
       u"Material, Raum, Abschreibungen, Zinsen und Übrige."},
      {Datei("Personal\tviel\n"), 3,
       u"\u201Eviel\u201C ist kein Anteil in Prozent (zum Beispiel 38,6)."},
      {Datei("Personal\t38,\n"), 3,
       u"\u201E38,\u201C ist kein Anteil in Prozent (zum Beispiel 38,6)."},
      {Datei("Personal\t38,25\n"), 3, u"\u201E38,25\u201C hat mehr als eine Nachkommastelle."},
      {Datei("Personal\t100,1\n"), 3, u"\u201E100,1\u201C liegt nicht zwischen 0 und 100."},
      {Datei("Personal\t-1\n"), 3, u"\u201E-1\u201C liegt nicht zwischen 0 und 100."},
      {Datei("Personal\t99999999999999999999\n"), 3,
       u"\u201E99999999999999999999\u201C liegt nicht zwischen 0 und 100."},
      {Datei("Personal\n"), 3, u"Zu \u201EPersonal\u201C fehlt der Wert."},
      {"Quelle\tTest\nJahr\t16\n", 2,
       u"\u201E16\u201C ist keine Jahreszahl zwischen 1900 und 2100."},
      {"Quelle\tTest\nJahr\t2016a\n", 2,
       u"\u201E2016a\u201C ist keine Jahreszahl zwischen 1900 und 2100."},
      {"Quelle\tA\x01"
       "B\n",
       1, u"Der Wert enthält ein Steuerzeichen."},
      {"Quelle\t\xC3(\n", 1, u"Die Zeile ist kein gültiger UTF-8-Text."},
      {"Quelle\t" + std::string(AppReferenz::maxQuelleZeichen + 1, 'Q') + "\n", 1,
       u"Die Quelle ist länger als 300 Zeichen."},
      {Datei(langeZeile), 3, u"Die Zeile ist länger als 1024 Bytes."},
      {riesig, 0, u"Die Datei ist größer als 16384 Bytes."},
      {Datei("Personal\t38,8\nFremdlabor\t28,0\nMaterial\t7,9\nRaum\t5,6\nAbschreibungen\t5,4\n"
             "Zinsen\t0,6\nÜbrige\t14,3\n"),
       0, u"Die Anteile ergeben zusammen 100,6 % statt 100 % (erlaubt sind 99,5 bis 100,5 %)."},
  };
  for (const auto& c : cases) {
    // Only the first 80 bytes are traced, so that the oversized file does not flood the output.
    SCOPED_TRACE(c.bytes.substr(0, 80));
    Fehler f;
    EXPECT_FALSE(Lesen(c.bytes, f));
    EXPECT_EQ(f.zeile, c.zeile);
    // Both sides are compared as UTF-8 so that a mismatch prints readable umlauts and quotation
    // marks.
    EXPECT_EQ(ToUtf8(f.grund), ToUtf8(c.grund));
  }
}

TEST(AppReferenz, TheRefusalNamesTheFileAndTheLine) {
  EXPECT_EQ(AppReferenz::FehlerText({4, u"Grund."}), u"App/Referenzwerte.txt, Zeile 4: Grund.");
  EXPECT_EQ(AppReferenz::FehlerText({0, u"Grund."}), u"App/Referenzwerte.txt: Grund.");
}

}  // namespace
