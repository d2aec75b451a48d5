// Importing calculation files: a file adds whole, independent calculations whose values
// the forms would have accepted, or nothing; a refusal names the line and field.
#include "app/AppServlet.h"

#include <gtest/gtest.h>

#include "app/AppElem.h"
#include "base/core/RuduzedoFiles.h"
#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/RuduzedoTexts.h"
#include "base/objects/RuduzedoObjects2.h"
#include "base/web/RuduzedoWebElements3.h"
#include "base/web/RuduzedoWebElementsForms.h"
#include "tests/app/AppProgram.h"
#include "tests/support/AppModulesInit.h"
#include "tests/support/MemFileOf.h"

namespace {

namespace O = RuduzedoObjects;
using AppServlet::ImportProblem;
using apptest::Browser;
using apptest::Reply;

// One calculation with revenue, costs, a person and an investment, each below its header:
// the revenue is line 2, the costs line 4, the person 6, the investment 8, the
// calculation 10.
std::string Bundle(const std::string& umsatz = "50\t1000.00\t3.38",
                   const std::string& kosten = "60\t16749.00\t20",
                   const std::string& person = "51\tZA\tInhaber\t1000.00\t200\t30.000",
                   const std::string& invest = "70\tStuhl\t10000.00\t3\t5000.00\t4.500",
                   const std::string& kalk = "52\tPraxis\t50\t60\t51\t70") {
  return "AppServlet.Umsatz.0\tjahr\tmin\n" + umsatz +
         "\n"
         "AppServlet.Kosten.0\tmaterial.praxis\tmaterial.gesAbrMat\n" +
         kosten +
         "\n"
         "AppTypes.Personal.0\ttyp\tname\tkosten\ttage\twoStd\n" +
         person +
         "\n"
         "AppTypes.Erweiterung.0\tname\tsumme\tafa\tfkSumme\tfkZins\n" +
         invest +
         "\n"
         "AppTypes.Kalkulation.0\tname\tumsatz\tkosten\tpersonal\terweiterung\n" +
         kalk + "\n";
}

// The bundle with costs of 1.00 and the given person, investment and calculation lines.
std::string SmallCosts(const std::string& person,
                       const std::string& invest = "70\tStuhl\t10000.00\t3\t5000.00\t4.500",
                       const std::string& kalk = "52\tPraxis\t50\t60\t51\t70") {
  return Bundle("50\t1000.00\t3.38", "60\t1.00\t20", person, invest, kalk);
}

// Two calculations sharing their revenue (line 2 of the file) and person.
const std::string sharedRevenue =
    "AppTypes.Kalkulation.0\tname\tumsatz\tkosten\tpersonal\terweiterung\n"
    "52\tTeilA\t50\t\t51\n"
    "53\tTeilB\t50\t\t51\n"
    "AppServlet.Umsatz.0\tjahr\tmin\n"
    "50\t1000.00\t3.38\n"
    "AppTypes.Personal.0\ttyp\tname\tkosten\ttage\twoStd\n"
    "51\tZA\tGeteilt\t1000.00\t200\t30.000\n";

// The same file with revenue lines that name the lab fees between "jahr" and "min".
std::string WithLabor(std::string file) {
  const std::string old = "AppServlet.Umsatz.0\tjahr\tmin\n";
  return file.replace(file.find(old), old.size(), "AppServlet.Umsatz.0\tjahr\tfremdlabor\tmin\n");
}

// The same file with cost lines that name the private payments after the old columns.
std::string WithPrivat(std::string file) {
  const std::string old = "AppServlet.Kosten.0\tmaterial.praxis\tmaterial.gesAbrMat\n";
  return file.replace(file.find(old), old.size(),
                      "AppServlet.Kosten.0\tmaterial.praxis\tmaterial.gesAbrMat\tprivat.tilgung\t"
                      "privat.steuern\tprivat.vorsorge\n");
}

// The same file with a calculation line that names the treatment chairs last.
std::string WithStuehle(std::string file, const std::string& stuehle) {
  const std::string old = "AppTypes.Kalkulation.0\tname\tumsatz\tkosten\tpersonal\terweiterung\n";
  file.replace(file.find(old), old.size(),
               "AppTypes.Kalkulation.0\tname\tumsatz\tkosten\tpersonal\terweiterung\tstuehle\n");
  return file.replace(file.size() - 1, 1, "\t" + stuehle + "\n");
}

class ImportChecks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AppModulesInitOnce(); }

  static O::ComplexArr Read(const std::string& text, ImportProblem& problem) {
    return AppServlet::ImportRead(MemFileOf(text), problem);
  }

  // The note of a refused file; "" when it was taken.
  static std::string Note(const std::string& text) {
    ImportProblem p;
    O::ComplexArr objs = Read(text, p);
    if (!objs.empty()) return "";
    return RuduzedoStrings::ToUtf8(AppServlet::ImportNote(p));
  }
};

TEST_F(ImportChecks, AWellFormedBundleIsTakenInFileOrder) {
  ImportProblem p;
  O::ComplexArr objs = Read(Bundle(), p);
  ASSERT_EQ(objs.size(), 5u) << RuduzedoStrings::ToUtf8(AppServlet::ImportNote(p));
  EXPECT_EQ(objs[0]->id, 50);
  EXPECT_EQ(objs[4]->Qualident(), u"AppTypes.Kalkulation");
  // Two calculations that keep to their own objects are fine too.
  EXPECT_EQ(Note(Bundle() + "AppServlet.Umsatz.0\tjahr\n80\t5.00\n"
                            "AppTypes.Kalkulation.0\tname\tumsatz\n81\tZwei\t80\n"),
            "");
}

TEST_F(ImportChecks, ThePackedExamplesPass) {
  for (const char* name : {"Einzelpraxis2", "Einzelpraxis3"}) {
    const std::string text =
        apptest::FileText(apptest::fs::path(PRAXORIA_SOURCE_DIR) / "app/resources/App/Beispiele" /
                          (std::string(name) + ".txt"));
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(Note(text), "") << name;
  }
}

// No two calculations may share an object, and nothing may point outside the file.
TEST_F(ImportChecks, EveryObjectBelongsToExactlyOneCalculation) {
  struct Case {
    std::string file, note;
  };
  const Case cases[] = {
      // The shared revenue and person of the report.
      {sharedRevenue, "Zeile 3, Feld „umsatz“: Id 50 gehört schon zur Kalkulation in Zeile 2"},
      {Bundle() + "AppTypes.Kalkulation.0\tname\tpersonal\n81\tZwei\t51\n",
       "Zeile 12, Feld „personal“: Id 51 gehört schon zur Kalkulation in Zeile 10"},
      {SmallCosts("51\tZA\tA\t1.00\t1\t1.000\n51\tZA\tB", "70\tStuhl\t10000.00\t3\t5000.00\t4.500"),
       "Zeile 7: Id 51 steht schon in Zeile 6"},
      {Bundle() + "AppTypes.Personal.0\tname\n90\tNiemand\n",
       "Zeile 12: Id 90 gehört zu keiner Kalkulation der Datei"},
      {Bundle() + "RuduzedoObjects2.Label.0\tlabel\n91\tFremd\n",
       "Zeile 12: Id 91 gehört zu keiner Kalkulation der Datei"},
      {SmallCosts("51\tZA\tInhaber\t1.00\t1\t1.000", "70\tStuhl\t10000.00\t3\t5000.00\t4.500",
                  "52\tPraxis\t50\t60\t51,99\t70"),
       "Zeile 10, Feld „personal“: Id 99 steht nicht in der Datei"},
      {SmallCosts("51\tZA\tInhaber\t1.00\t1\t1.000", "70\tStuhl\t10000.00\t3\t5000.00\t4.500",
                  "52\tPraxis\t51\t60\t\t70"),
       "Zeile 10, Feld „umsatz“: Id 51 (Zeile 6) ist kein AppServlet.Umsatz"},
      {SmallCosts("51\tZA\tInhaber\t1.00\t1\t1.000", "70\tStuhl\t10000.00\t3\t5000.00\t4.500",
                  "52\tPraxis\t50\t60\t51,51\t70"),
       "Zeile 10, Feld „personal“: ungültiger Wert „51,51“"},
      {Bundle() + "AppTypes.Personal.0\tname\n-51\tWeg\n",
       "Zeile 12: keine gültige Id (eine Zahl größer 0)"},
      {Bundle() + "AppTypes.Personal.0\tname\n\tOhne\n",
       "Zeile 12: keine gültige Id (eine Zahl größer 0)"},
      {"AppTypes.Personal.0\tname\n51\tAllein\n", "Die Datei enthält keine Kalkulation"},
      {"", "Die Datei enthält keine Kalkulation"},
      {"AppTypes.Kalkulation.0\tname\n1\tBad\\q\n", "Zeile 2: ungültiges Zeichen nach „\\“"},
  };
  for (const Case& c : cases) EXPECT_EQ(Note(c.file), c.note) << c.file;
}

// Every value passes what its form field passes; warnings are no reason to refuse.
TEST_F(ImportChecks, ValuesAreHeldToTheFormsRules) {
  const std::string investTail = "\t10000.00\t3\t5000.00\t4.500";
  struct Case {
    std::string file, note;  // note "" = taken
  };
  const Case cases[] = {
      {SmallCosts("51\tZA\tInhaber\t1000.00\t200\t30.000",
                  "70\tStuhl\t10000.00\t0\t5000.00\t4.500"),
       "Zeile 8, Feld „afa“ (Abschreibungsdauer): Wert „0“: Zu klein: bitte mindestens 1 eingeben"},
      {SmallCosts("51\tZA\tInhaber\t1000.00\t200\t30.000",
                  "70\tStuhl\t10000.00\t3\t5000.00\t20.500"),
       "Zeile 8, Feld „fkZins“ (Zinssatz für Fremdkapital): Wert „20.500“: Zu groß: bitte "
       "höchstens 20,00 eingeben"},
      {SmallCosts("51\tZA\tInhaber\t1000.00\t200\t30.000",
                  "70\tStuhl\t10000.00\t3\t20000.00\t4.500"),
       "Zeile 8, Feld „fkSumme“ (Fremdfinanzierter Betrag): Wert „20000.00“: "
       "Fremdfinanzierungsbetrag darf "
       "Investitionssumme nicht überschreiten"},
      {SmallCosts("51\tXYZ\tA\t1000.00\t200\t30.000"), "Zeile 6, Feld „typ“ (Typ): Wert „XYZ“: "},
      {SmallCosts("51\tzfa\tA\t1000.00\t200\t"), "Zeile 6, Feld „typ“ (Typ): Wert „zfa“: "},
      {SmallCosts("51\t\tA\t1000.00\t200\t"), "Zeile 6, Feld „typ“ (Typ): Wert „“: "},
      {SmallCosts("51\tZA\tA\t1e308\t200\t"),
       "Zeile 6, Feld „kosten“ (AG-Brutto / Unternehmerlohn p.a.): ungültiger Wert „1e308“"},
      {SmallCosts("51\tZA\tA\tnan\t200\t"),
       "Zeile 6, Feld „kosten“ (AG-Brutto / Unternehmerlohn p.a.): ungültiger Wert „nan“"},
      {SmallCosts("51\tZA\tA\tabc\t200\t"),
       "Zeile 6, Feld „kosten“ (AG-Brutto / Unternehmerlohn p.a.): ungültiger Wert „abc“"},
      {SmallCosts("51\tZA\tA\t12345678901234567890\t200\t"),
       "Zeile 6, Feld „kosten“ (AG-Brutto / Unternehmerlohn p.a.): ungültiger Wert "
       "„12345678901234567890“"},
      {SmallCosts("51\tZA\tA\t1000.00\t400\t"),
       "Zeile 6, Feld „tage“ (Arbeitstage): Wert „400“: Zu groß: bitte höchstens 365 eingeben"},
      {SmallCosts("51\tZMV\tA\t1000.00\t200\t10.000"),
       "Zeile 6, Feld „woStd“ (abrechenbare Behandlungszeiten): Wert „10.000“: Verwaltungskräfte + "
       "Azubis dürfen keine "
       "Behandlungszeit verrechnen"},
      {Bundle("50\t-5.00\t3.38"),
       "Zeile 2, Feld „jahr“ (Summe Betriebseinnahmen): Wert „-5.00“: Zu klein: bitte mindestens 0 "
       "eingeben"},
      {Bundle("50\t1000.00\t3.38", "60\t1.00\t101"),
       "Zeile 4, Feld „material.gesAbrMat“ (Anteil gesondert berechenbare Materialien): Wert "
       "„101“: Zu groß: bitte höchstens 100 eingeben"},
      {SmallCosts("51\tZA\tInhaber\t1000.00\t200\t30.000", "70\tStuhl" + investTail,
                  "52\t\t50\t60\t51\t70"),
       "Zeile 10, Feld „name“ (Name der Kalkulation): Wert „“: "},
      {SmallCosts("51\tZA\tInhaber\t1000.00\t200\t30.000", "70\tStuhl" + investTail,
                  "52\t" + std::string(128, 'x') + "\t50\t60\t51\t70"),
       "Zeile 10, Feld „name“ (Name der Kalkulation): Text zu lang (höchstens 127 Zeichen)"},
      // The lab fees are part of the revenue, as in the form; a file may name them.
      {WithLabor(Bundle("50\t1000.00\t1000.01\t3.38")),
       "Zeile 2, Feld „fremdlabor“ (davon Fremdlaborkosten p.a.): Wert „1000.01“: Fremdlaborkosten "
       "dürfen die Summe der "
       "Betriebseinnahmen nicht überschreiten"},
      {WithLabor(Bundle("50\t1000.00\t-1.00\t3.38")),
       "Zeile 2, Feld „fremdlabor“ (davon Fremdlaborkosten p.a.): Wert „-1.00“: Zu klein: bitte "
       "mindestens 0 eingeben"},
      {WithLabor(Bundle("50\t1000.00\t1000.00\t3.38")), ""},
      // So may the private payments, no negative amounts among them.
      {WithPrivat(Bundle("50\t1000.00\t3.38", "60\t1.00\t20\t12000.00\t\t-0.01")),
       "Zeile 4, Feld „privat.vorsorge“ (Altersvorsorge, Kranken- und Pflegeversicherung p.a.): "
       "Wert „-0.01“: Zu klein: bitte mindestens 0 eingeben"},
      {WithPrivat(Bundle("50\t1000.00\t3.38", "60\t1.00\t20\t12000.00\t30000.00\t")), ""},
      // And the treatment chairs, 0 to 50 as in the form.
      {WithStuehle(Bundle(), "51"),
       "Zeile 10, Feld „stuehle“ (Behandlungsstühle): Wert „51“: Zu groß: bitte höchstens 50 "
       "eingeben"},
      {WithStuehle(Bundle(), "50"), ""},
      // Warnings (an assistant costing more than usual, an investment without a loan)
      // pass, and so does an interest rate left empty, as in the form.
      {SmallCosts("51\tZFA\tA\t50000.00\t200\t", "70\tStuhl\t10000.00\t3\t\t"), ""},
  };
  for (const Case& c : cases) {
    const std::string note = Note(c.file);
    if (c.note.empty()) {
      EXPECT_EQ(note, "") << c.file;
      continue;
    }
    // Form messages are the forms' own; the cases pin where they appear.
    EXPECT_EQ(note.substr(0, c.note.size()), c.note) << c.file;
    EXPECT_GT(note.size(), c.note.back() == ' ' ? c.note.size() : 0u) << note;
  }
}

// A file may hold numbers as the forms take them typed; they are stored as the plain
// numbers of the file format, and what the forms refuse is refused.
TEST_F(ImportChecks, NumbersAreReadAsTheFormsReadThemTyped) {
  ImportProblem p;
  const O::ComplexArr plain = Read(Bundle(), p);
  const O::ComplexArr typed =
      Read(Bundle("50\t1.000 €\t3,38 €", "60\t16.749 €\t20 %",
                  "51\tZA\tInhaber\t€ 1.000,00\t200\t30,0", "70\tStuhl\t10.000 €\t3\t5000\t4,5 %"),
           p);
  ASSERT_EQ(typed.size(), plain.size()) << RuduzedoStrings::ToUtf8(AppServlet::ImportNote(p));
  for (std::size_t i = 0; i < plain.size(); ++i) {
    O::Fields fields = plain[i]->Fields();
    for (const O::FieldEntry& fe : *fields) {
      auto a = std::dynamic_pointer_cast<O::Simple>(fe.obj);
      auto b = std::dynamic_pointer_cast<O::Simple>(typed[i]->Field(fe.name.Str()));
      if (!a || !b) continue;
      EXPECT_EQ(RuduzedoStrings::ToUtf8(b->StrGet()), RuduzedoStrings::ToUtf8(a->StrGet()))
          << RuduzedoStrings::ToUtf8(fe.name.Str());
    }
  }
  const std::string invest = "51\tZA\tInhaber\t1000.00\t200\t30.000";
  EXPECT_EQ(Note(SmallCosts(invest, "70\tStuhl\t10000.00\t3\t5000.00\t0 %")), "");
  EXPECT_EQ(Note(Bundle("50\t1000.00\t3.38", "60\t1.00\t12,5 %")),
            "Zeile 4, Feld „material.gesAbrMat“ (Anteil gesondert berechenbare Materialien): "
            "ungültiger Wert „12,5 %“");
  EXPECT_EQ(Note(Bundle("50\t1.000,505 €\t3.38")),
            "Zeile 2, Feld „jahr“ (Summe Betriebseinnahmen): ungültiger Wert „1.000,505 €“");
  EXPECT_EQ(Note(SmallCosts(invest, "70\tStuhl\t10000.00\t3\t5000.00\t20,5 %")),
            "Zeile 8, Feld „fkZins“ (Zinssatz für Fremdkapital): Wert „20.500“: Zu groß: bitte "
            "höchstens 20,00 eingeben");
}

// What the forms refuse rather than store differently is refused in a file as well, and
// what they store exactly (an emoji) is taken.
TEST_F(ImportChecks, ValuesAreStoredExactlyOrRefused) {
  const std::string person = "51\tZA\t", personTail = "\t1000.00\t200\t30.000";
  const auto withCostName = [](const std::string& name) {
    return "AppServlet.Kosten.0\tsonstige[0].name\tsonstige[0].wert\n60\t" + name +
           "\t5.00\nAppTypes.Kalkulation.0\tname\tkosten\n52\tP\t60\n";
  };
  const std::string control = "Steuerzeichen nicht erlaubt";
  struct Case {
    std::string file, head, tail;  // head "" = taken
  };
  const Case cases[] = {
      {SmallCosts(person + "A\t1000.00\t200\t" + std::string(309, '9')),
       "Zeile 6, Feld „woStd“ (abrechenbare Behandlungszeiten): ungültiger Wert „999", ""},
      {SmallCosts(person + "A\t1000.00\t99999999999\t"),
       "Zeile 6, Feld „tage“ (Arbeitstage): ungültiger Wert „99999999999“", ""},
      {SmallCosts(person + "A\x01\x02" + personTail), "Zeile 6, Feld „name“ (Name): Wert „A",
       control},
      {SmallCosts(person + "A\\tB" + personTail), "Zeile 6, Feld „name“ (Name): Wert „A", control},
      {SmallCosts(person + std::string("A\0B", 3) + personTail),
       "Zeile 6, Feld „name“ (Name): Wert „A", control},
      {SmallCosts(person + "   " + personTail),
       "Zeile 6, Feld „name“ (Name): Wert „   “: Pflichtfeld", ""},
      {withCostName(std::string(128, 'x')), "Zeile 2, Feld „sonstige[0].name“: Wert „xxx",
       "1 Buchstabe(n) zuviel"},
      {withCostName("Labor\\aR\u00f6ntgen"), "Zeile 2, Feld „sonstige[0].name“: Wert „Labor",
       control},
      {withCostName(std::string(127, 'x')), "", ""},
      {withCostName("Labor \xF0\x9F\x98\x80"), "", ""},
      {SmallCosts(person + "Inhaber \xF0\x9F\x98\x80 & <b>" + personTail), "", ""},
      {SmallCosts("51\tZA\tA" + personTail, "70\tStuhl\t10000.00\t3\t5000.00\t4.500",
                  "52\t" + std::string(126, 'x') + "\xF0\x9F\x98\x80\t50\t60\t51\t70"),
       "Zeile 10, Feld „name“ (Name der Kalkulation): Text zu lang (höchstens 127 Zeichen)", ""},
  };
  for (const Case& c : cases) {
    const std::string note = Note(c.file);
    EXPECT_EQ(note.substr(0, c.head.size()), c.head) << c.file;
    if (c.head.empty()) {
      EXPECT_EQ(note, "") << c.file;
    }
    EXPECT_GE(note.size(), c.tail.size());
    if (note.size() >= c.tail.size()) {
      EXPECT_EQ(note.substr(note.size() - c.tail.size()), c.tail) << note;
    }
  }
  // A name taken holds the emoji as the form would show it.
  ImportProblem p;
  O::ComplexArr objs = Read(SmallCosts(person + "Inhaber \xF0\x9F\x98\x80" + personTail), p);
  ASSERT_EQ(objs.size(), 5u);
  auto name = Ruduzedo::Guard<O::Simple>(objs[2]->Field(u"name"));
  EXPECT_EQ(name->StrGet(), u"Inhaber \U0001F600");
}

// The cost and revenue fields without a stated maximum stop where products of them stay
// within 64 bits, in the forms and so in imports.
TEST_F(ImportChecks, NumbersWithoutAStatedMaximumAreBounded) {
  const std::string header =
      "AppServlet.Umsatz.0\tjahr\n50\t1.00\n"
      "AppServlet.Kosten.0\traum.eiQm\tkapital.ekZinsen\n";
  const std::string tail = "AppTypes.Kalkulation.0\tname\tumsatz\tkosten\n52\tP\t50\t60\n";
  EXPECT_EQ(Note(header + "60\t1000000\t1000000.000\n" + tail), "");
  EXPECT_EQ(Note(header + "60\t1000001\t4.000\n" + tail),
            "Zeile 4, Feld „raum.eiQm“ (Fläche): Wert „1000001“: Zu groß: bitte höchstens 1000000 "
            "eingeben");
  EXPECT_NE(Note(header + "60\t1\t1E300\n" + tail)
                .find("Feld „kapital.ekZinsen“ (Kalkulatorische Zinsen)"),
            std::string::npos);
}

// A file holds at most `importObjectsMax` objects, and a list of ids of any length is
// read in one pass (the benchmarks time both).
TEST_F(ImportChecks, ObjectCountIsBoundedAndLongListsAreRead) {
  const int n = AppServlet::importObjectsMax - 1;  // with their calculation: the most
  std::string persons = "AppTypes.Personal.0\ttyp\tname\tkosten\ttage\twoStd\n", ids;
  for (int i = 1; i <= n; ++i) {
    persons += std::to_string(1000 + i) + "\tZFA\tP" + std::to_string(i) + "\t1000.00\t200\t\n";
    ids += (i > 1 ? "," : "") + std::to_string(1000 + i);
  }
  const std::string kalk = "AppTypes.Kalkulation.0\tname\tpersonal\n7\tViele\t";
  ImportProblem p;
  EXPECT_EQ(Read(persons + kalk + ids + "\n", p).size(), static_cast<std::size_t>(n + 1));
  // One person more: the calculation's line is the object beyond the bound.
  EXPECT_EQ(Note(persons + "1\tZFA\tEiner zu viel\n" + kalk + ids + "\n"),
            "Zeile " + std::to_string(n + 4) + ": mehr als " +
                std::to_string(AppServlet::importObjectsMax) + " Objekte in einer Datei");
  // A list far longer, without its objects: refused at its first id.
  std::string many;
  for (int i = 1; i <= 500000; ++i) many += (i > 1 ? "," : "") + std::to_string(i);
  EXPECT_EQ(Note(kalk + many + "\n"), "Zeile 2, Feld „personal“: Id 1 steht nicht in der Datei");
}

// ---- Through the running program ----

class ImportHttp : public apptest::Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    port = Start();
    ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  }
  Reply Upload(Browser& b, const std::string& content) {
    return b.Upload("/app/kalkulation/upload", "c-file", "x.txt", content,
                    {{"c-ok", "Laden / Upload"}});
  }
  int port = 0;
};

// A refused file stores nothing and says beside the status which line and field failed.
TEST_F(ImportHttp, RefusedFilesStoreNothingAndNameTheLineAndField) {
  Browser b(port);
  b.Example("Einzelpraxis2");
  const std::string before = Data();
  const std::vector<std::pair<std::string, std::string>> files = {
      {sharedRevenue, "Zeile 3, Feld „umsatz“: Id 50 gehört schon zur Kalkulation in Zeile 2"},
      {SmallCosts("51\tZA\tInhaber\t1000.00\t200\t30.000",
                  "70\tStuhl\t10000.00\t0\t5000.00\t4.500"),
       "Zeile 8, Feld „afa“ (Abschreibungsdauer): Wert „0“: Zu klein: bitte mindestens 1 eingeben"},
      {SmallCosts("51\tXYZ\tA\t1000.00\t200\t"), "Zeile 6, Feld „typ“ (Typ): Wert „XYZ“:"},
      {SmallCosts("51\tZA\tA\t1e308\t200\t"),
       "Zeile 6, Feld „kosten“ (AG-Brutto / Unternehmerlohn p.a.): ungültiger Wert „1e308“"},
      // What the note quotes is shown escaped.
      {SmallCosts("51\t<script>alert(1)</script>\tA"),
       "Zeile 6, Feld „typ“ (Typ): Wert „&lt;script&gt;alert(1)&lt;/script&gt;“:"},
      {SmallCosts("51\tZA\tInhaber\t1000.00\t200\t30.000", "70\tStuhl\t10000.00\t3\t5000.00\t4.500",
                  "52\t" + std::string(200, 'x') + "\t50\t60\t51\t70"),
       "Zeile 10, Feld „name“ (Name der Kalkulation): Text zu lang (höchstens 127 Zeichen)"},
  };
  for (const auto& [content, note] : files) {
    Reply up = Upload(b, content);
    EXPECT_TRUE(up.Has("<div class=\"status error\">Datei Import fehlgeschlagen</div>")) << up.body;
    EXPECT_TRUE(up.Has("<div class=\"status error\">" + note)) << note << "\n" << up.body;
    EXPECT_TRUE(up.Has("Kalkulation Auswahl"));
    EXPECT_FALSE(up.Has("<script>"));
    EXPECT_EQ(apptest::XhtmlProblems(up.body, dir), "") << note;
  }
  EXPECT_EQ(Data(), before);
  // What the forms refuse is refused in an upload too, and nothing is stored.
  Reply up = Upload(b, Bundle("50\t1000.00\t3.38", "60\t1.00\t20",
                              "51\tZA\tA\\tB\t1000.00\t200\t" + std::string(309, '9')));
  EXPECT_TRUE(up.Has("Zeile 6, Feld „woStd“ (abrechenbare Behandlungszeiten): ungültiger Wert"))
      << up.body;
  up = Upload(b, "AppServlet.Kosten.0\tsonstige[0].name\n60\t" + std::string(1000000, 'x') +
                     "\nAppTypes.Kalkulation.0\tname\tkosten\n52\tP\t60\n");
  // The note quotes the beginning of the name only.
  EXPECT_TRUE(up.Has("Zeile 2, Feld „sonstige[0].name“: Wert „" + std::string(60, 'x') +
                     "…“: 999873 Buchstabe(n) zuviel"))
      << up.body.substr(0, 4000);
  EXPECT_LT(up.body.size(), 20000u);
  EXPECT_EQ(Data(), before);
  // The note belongs to the answer of the upload only.
  EXPECT_FALSE(b.Get("/app/kalkulation").Has("Zeile "));
}

}  // namespace
