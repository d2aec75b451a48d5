// What a practice must be able to trust, over HTTP against the packed program: a
// confirmed warning covers only the values it was shown for, a delete asks first and
// names what goes, a copy is a calculation of its own, and each evaluation explains
// itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/app/AppCrawl.h"
#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Fields;
using apptest::Reply;

const std::string warnStatus =
    "<div class=\"status warn\">Bitte überprüfen Sie die Warnungen</div>";
const std::string billable = "Normalerweise haben nur Zahnärzte verrechenbare Zeit.";
const std::string costly = "üblicherweise &lt;= 40.000";
const std::string staffHeading = "In der Praxis beschäftigte Personen";

class AppTrust : public apptest::RunningProgram {
 protected:
  // The ids linked from the page as "<path>/<id>?" under the selected calculation.
  static std::vector<int> Ids(const Reply& r, const std::string& path) {
    return apptest::LinkIds(r.body, path);
  }

  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      ++n;
    }
    return n;
  }
};

// ---- A confirmed warning covers only what it warned about ----

TEST_F(AppTrust, AConfirmedWarningCoversOnlyTheValuesItWasShownFor) {
  Browser b(port);
  NewKalk(b, "Warnungen");
  const Fields zfa = {{"c-id", "0"},         {"c-typ", "ZFA"},  {"c-name", "Assistenz"},
                      {"c-kosten", "30000"}, {"c-tage", "210"}, {"c-woStd", "10"}};
  Fields confirmed = zfa;
  confirmed.push_back({"c-force", "1"});

  // A force flag the program did not hand out accepts nothing.
  Reply forged = SavePerson(b, confirmed);
  EXPECT_TRUE(forged.Has(warnStatus)) << forged.body;
  EXPECT_TRUE(forged.Has(billable));
  // Shown, then confirmed by the identical submission.
  Reply stored = SavePerson(b, confirmed);
  EXPECT_TRUE(stored.Has(staffHeading)) << stored.body;
  std::vector<int> ids = Ids(stored, "/app/personal/edit");
  ASSERT_EQ(ids.size(), 1u) << stored.body;
  const std::string id = std::to_string(ids[0]);

  // Storing ended the accepted state: the same form sent again (the browser's back
  // button) is checked again instead of adding a second person silently.
  Reply again = SavePerson(b, confirmed);
  EXPECT_TRUE(again.Has(warnStatus)) << again.body;
  EXPECT_EQ(Ids(b.Get("/app/personal"), "/app/personal/edit").size(), 1u);

  // The stored person, its AG-Brutto raised: the value's own warning appears although
  // the form still carries the confirmation of the earlier one.
  Fields raised = {{"c-id", id},          {"c-typ", "ZFA"},  {"c-name", "Assistenz"},
                   {"c-kosten", "95000"}, {"c-tage", "210"}, {"c-woStd", "0"},
                   {"c-force", "1"}};
  Reply costlyWarn = SavePerson(b, raised);
  EXPECT_TRUE(costlyWarn.Has(warnStatus)) << costlyWarn.body;
  EXPECT_TRUE(costlyWarn.Has(costly)) << costlyWarn.body;
  Valid(costlyWarn, "warning after a changed value");
  EXPECT_EQ(Data().find("95000"), std::string::npos) << "nothing stored";
  // Confirming exactly that, by the next submission, stores it.
  EXPECT_TRUE(SavePerson(b, raised).Has(staffHeading));
  EXPECT_NE(Data().find("95000"), std::string::npos);

  // A value changed on the warning page is checked again before it is accepted.
  Fields second = {{"c-id", "0"},         {"c-typ", "ZMF"},  {"c-name", "Zweite"},
                   {"c-kosten", "30000"}, {"c-tage", "200"}, {"c-woStd", "5"}};
  EXPECT_TRUE(SavePerson(b, second).Has(warnStatus));
  Fields changed = second;
  changed[5].second = "6";
  changed.push_back({"c-force", "1"});
  Reply rechecked = SavePerson(b, changed);
  EXPECT_TRUE(rechecked.Has(warnStatus)) << rechecked.body;
  EXPECT_EQ(Data().find("Zweite"), std::string::npos);
  EXPECT_TRUE(SavePerson(b, changed).Has(">Zweite</a>"));
}

TEST_F(AppTrust, RevenueWarningsAreAcceptedOnlyForTheValuesShown) {
  Browser b(port);
  NewKalk(b, "Umsatz");
  auto save = [&b](const std::string& jahr, bool force) {
    Fields f = {{"c-edit-v-c-jahr", jahr}, {"c-edit-s", "x"}};
    if (force) f.push_back({"c-edit-f", "1"});
    return b.Post("/app/umsatz/q", f);
  };
  EXPECT_TRUE(save("50000", true).Has(warnStatus)) << "no warning shown before";
  EXPECT_TRUE(save("60000", true).Has(warnStatus)) << "shown for 50000, not for 60000";
  EXPECT_TRUE(save("60000", true).Has(staffHeading)) << "60000 was shown and confirmed";
  Reply back = save("60000", true);
  EXPECT_TRUE(back.Has(warnStatus)) << "storing ended the accepted state\n" << back.body;
  EXPECT_TRUE(b.Get("/app/umsatz").Has("value=\"60.000\""));
}

// ---- Every warning at once, and a button that stores despite them ----

const std::string confirmButton = "value=\"Trotzdem speichern\"";
const std::string notYetStored = "Noch nichts gespeichert.";

// The form of `page` that holds `field`, as the browser would submit it with `button`.
apptest::Fields Submitted(const Reply& page, const std::string& field, const std::string& button) {
  for (const appcrawl::Form& f : appcrawl::Forms(page.body)) {
    for (const auto& [name, v] : f.fields) {
      if (name != field) continue;
      apptest::Fields sent = f.fields;
      sent.push_back({button, "x"});
      return sent;
    }
  }
  ADD_FAILURE() << "no field " << field << "\n" << page.body;
  return {};
}

TEST_F(AppTrust, EveryWarningShowsAtOnceAndTrotzdemSpeichernStoresTheValuesShown) {
  Browser b(port);
  NewKalk(b, "Hinweise");
  // An assistant with treatment time and a high salary: two warnings on one page.
  const Fields zfa = {{"c-id", "0"},           {"c-typ", "ZFA"},
                      {"c-name", "Assistenz"}, {"c-kosten", "48.000 €"},
                      {"c-tage", "210"},       {"c-woStd", "10"}};
  Reply warned = SavePerson(b, zfa);
  EXPECT_TRUE(warned.Has(warnStatus)) << warned.body;
  EXPECT_TRUE(warned.Has(billable));
  EXPECT_TRUE(warned.Has(costly));
  EXPECT_TRUE(warned.Has(notYetStored));
  EXPECT_TRUE(warned.Has("name=\"c-confirm\" " + confirmButton)) << warned.body;
  Valid(warned, "two warnings");
  EXPECT_EQ(Data().find("Assistenz"), std::string::npos);

  // Changed on the warning page and confirmed: the new value warns again, nothing stored.
  Fields changed = Submitted(warned, "c-kosten", "c-confirm");
  for (auto& [name, v] : changed) {
    if (name == "c-kosten") v = "50.000 €";
  }
  Reply again = b.Post("/app/personal/edit/q", changed);
  EXPECT_TRUE(again.Has(warnStatus)) << again.body;
  EXPECT_TRUE(again.Has("50.000 €")) << "the typed value is shown again";
  EXPECT_EQ(Data().find("Assistenz"), std::string::npos);

  // Confirmed as shown: stored exactly, once.
  Reply stored = b.Post("/app/personal/edit/q", Submitted(again, "c-kosten", "c-confirm"));
  EXPECT_TRUE(stored.Has(staffHeading)) << stored.body;
  EXPECT_NE(Data().find("\tZFA\tAssistenz\t50000.00\t210\t10.000"), std::string::npos) << Data();
  EXPECT_EQ(Ids(stored, "/app/personal/edit").size(), 1u);

  // Administration staff with treatment time: the error and the warning, and nothing to
  // confirm; a forged confirmation stores nothing.
  const Fields zmv = {{"c-id", "0"},         {"c-typ", "ZMV"},  {"c-name", "Verwaltung"},
                      {"c-kosten", "48000"}, {"c-tage", "210"}, {"c-woStd", "10"}};
  Reply refused = SavePerson(b, zmv);
  EXPECT_TRUE(refused.Has("status error")) << refused.body;
  EXPECT_TRUE(refused.Has("dürfen keine Behandlungszeit verrechnen"));
  EXPECT_TRUE(refused.Has(costly));
  EXPECT_FALSE(refused.Has(confirmButton));
  Fields forged = zmv;
  forged.push_back({"c-confirm", "x"});
  EXPECT_TRUE(b.Post("/app/personal/edit/q", forged).Has("status error"));
  EXPECT_EQ(Data().find("Verwaltung"), std::string::npos);
}

TEST_F(AppTrust, RevenueWarningsAreConfirmedWithTrotzdemSpeichern) {
  Browser b(port);
  NewKalk(b, "Umsatzhinweis");
  Fields typed = Submitted(b.Get("/app/umsatz"), "c-edit-v-c-jahr", "c-edit-s");
  for (auto& [name, v] : typed) {
    if (name == "c-edit-v-c-jahr") v = "50.000 €";
  }
  Reply warned = b.Post("/app/umsatz/q", typed);
  EXPECT_TRUE(warned.Has(warnStatus)) << warned.body;
  EXPECT_TRUE(warned.Has("name=\"c-edit-c\" " + confirmButton)) << warned.body;
  Valid(warned, "revenue warning");
  Reply stored = b.Post("/app/umsatz/q", Submitted(warned, "c-edit-v-c-jahr", "c-edit-c"));
  EXPECT_TRUE(stored.Has(staffHeading)) << stored.body;
  Reply shown = b.Get("/app/umsatz");
  EXPECT_TRUE(shown.Has("value=\"50.000\""));
  EXPECT_FALSE(shown.Has(confirmButton)) << "only beside warnings";
}

// ---- Deleting asks first ----

TEST_F(AppTrust, DeletingACalculationAsksFirstAndNamesWhatGoes) {
  Browser b(port);
  b.Example("Einzelpraxis3");
  std::vector<int> ids = Ids(b.Get("/app/kalkulation"), "/app/kalkulation/select");
  ASSERT_EQ(ids.size(), 1u);
  const std::string id = std::to_string(ids[0]);
  Reply edit = b.Get("/app/kalkulation/select/" + id);
  // The delete button is styled apart from the save button.
  EXPECT_TRUE(edit.Has("class=\"submit danger\"")) << edit.body;
  EXPECT_EQ(Count(edit.body, "danger"), 1u);
  const std::string before = Data();

  Reply ask = b.Post("/app/kalkulation/edit/q", {{"c-id", id}, {"c-delete", "x"}});
  EXPECT_TRUE(
      ask.Has("<div class=\"status warn\">Kalkulation „Einzelpraxis 3 "
              "Behandlungsstühle“ mit 9 Personen und 3 Erweiterungsinvestitionen "
              "löschen?</div>"))
      << ask.body;
  EXPECT_TRUE(ask.Has("value=\"Nein, Objekt behalten\"")) << ask.body;
  EXPECT_TRUE(ask.Has("value=\"Ja, Objekt löschen\""));
  EXPECT_TRUE(ask.Has("Kalkulation - löschen"));
  EXPECT_TRUE(ask.Has("action=\"/app/kalkulation/edit/q\""));
  EXPECT_TRUE(ask.Has("readonly=\"readonly\""));
  EXPECT_FALSE(ask.Has("value=\"Speichern\""));
  Valid(ask, "delete confirmation");
  EXPECT_EQ(Data(), before);

  // "Nein" changes nothing and returns to the form.
  Reply keep = b.Post("/app/kalkulation/edit/q", {{"c-delete-v-id", id}, {"c-delete-n", "x"}});
  EXPECT_TRUE(keep.Has("Kalkulation - bearbeiten")) << keep.body;
  EXPECT_TRUE(keep.Has("value=\"Einzelpraxis 3 Behandlungsstühle\""));
  EXPECT_EQ(Data(), before);

  // A plain link deletes nothing, not even with the answer in its query.
  for (const std::string& query :
       {"c-delete-v-id=" + id + "&c-delete-y=x", "c-id=" + id + "&c-delete=x"}) {
    Reply link = b.Get("/app/kalkulation/edit/q?" + query);
    EXPECT_EQ(link.status, 200);
    EXPECT_FALSE(link.Has("Kalkulation gelöscht")) << link.body;
    EXPECT_EQ(Data(), before) << query;
  }

  Reply gone = b.Post("/app/kalkulation/edit/q", {{"c-delete-v-id", id}, {"c-delete-y", "x"}});
  EXPECT_TRUE(gone.Has("<div class=\"status ok\">Kalkulation gelöscht</div>")) << gone.body;
  EXPECT_TRUE(Ids(gone, "/app/kalkulation/select").empty());
  Valid(gone, "list after the delete");
}

TEST_F(AppTrust, DeletingAPersonOrInvestmentAsksFirst) {
  Browser b(port);
  b.Example("Einzelpraxis3");
  struct Kind {
    std::string path, name, question;
  } kinds[] = {
      {"personal", "Inhaberin", "Person „Inhaberin“ löschen?"},
      {"erweiterung", "Digitales Röntgen", "Erweiterungsinvestition „Digitales Röntgen“ löschen?"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.path);
    const std::string list = "/app/" + k.path;
    Reply page = b.Get(list);
    std::vector<int> ids = Ids(page, list + "/edit");
    std::string id;
    for (int i : ids) {
      if (b.Get(list + "/edit/" + std::to_string(i)).Has("value=\"" + k.name + "\"")) {
        id = std::to_string(i);
      }
    }
    ASSERT_NE(id, "");
    const std::string before = Data();
    Reply ask = b.Post(list + "/edit/q", {{"c-id", id}, {"c-delete", "x"}});
    EXPECT_TRUE(ask.Has("<div class=\"status warn\">" + k.question + "</div>")) << ask.body;
    Valid(ask, k.path + " confirmation");
    EXPECT_EQ(Data(), before);
    Reply keep = b.Post(list + "/edit/q", {{"c-delete-v-id", id}, {"c-delete-n", "x"}});
    EXPECT_TRUE(keep.Has("value=\"" + k.name + "\"")) << keep.body;
    EXPECT_EQ(Data(), before);
    Reply gone = b.Post(list + "/edit/q", {{"c-delete-v-id", id}, {"c-delete-y", "x"}});
    EXPECT_TRUE(gone.Has("Objekt gelöscht")) << gone.body;
    EXPECT_EQ(Ids(gone, list + "/edit").size(), ids.size() - 1);
  }
}

TEST_F(AppTrust, TheQuestionCountsInTheSingularToo) {
  Browser b(port);
  NewKalk(b, "Klein");
  SavePerson(b, NewPerson("ZA", "Inhaber", "90000", "220", "30"));
  SaveChair(b, "Stuhl");
  std::vector<int> ids = Ids(b.Get("/app/kalkulation"), "/app/kalkulation/select");
  ASSERT_EQ(ids.size(), 1u);
  Reply ask =
      b.Post("/app/kalkulation/edit/q", {{"c-id", std::to_string(ids[0])}, {"c-delete", "x"}});
  EXPECT_TRUE(ask.Has("Kalkulation „Klein“ mit 1 Person und 1 Erweiterungsinvestition löschen?"))
      << ask.body;
}

// ---- Copy a calculation ----

TEST_F(AppTrust, ACopyIsACalculationOfItsOwn) {
  Browser b(port);
  b.Example("Einzelpraxis2");
  const std::string original = "Einzelpraxis 2 Behandlungsstühle";
  EXPECT_TRUE(b.Get("/app/umsatz").Has(">Kalkulation kopieren</a>"));
  const auto originalRows = apptest::Rows(b.Get("/app/auswertung/1").body);
  const std::vector<int> originalStaff = Ids(b.Get("/app/personal"), "/app/personal/edit");

  Reply copied = b.Copy();
  const std::string copyName = "Kopie von " + original;
  EXPECT_TRUE(copied.Has("<div class=\"status ok\">Kalkulation kopiert: „" + copyName +
                         "“ ist jetzt ausgewählt</div>"))
      << copied.body;
  EXPECT_TRUE(copied.Has("<span style=\"font-size:smaller\">" + copyName + "</span>"));
  Valid(copied, "the copy");
  std::vector<int> kalk = Ids(b.Get("/app/kalkulation"), "/app/kalkulation/select");
  EXPECT_EQ(kalk.size(), 2u);

  // Everything came along, as objects of their own.
  EXPECT_EQ(apptest::Rows(b.Get("/app/auswertung/1").body), originalRows);
  const std::vector<int> copyStaff = Ids(b.Get("/app/personal"), "/app/personal/edit");
  EXPECT_EQ(copyStaff.size(), originalStaff.size());
  for (int id : copyStaff) {
    EXPECT_EQ(std::count(originalStaff.begin(), originalStaff.end(), id), 0) << id;
  }

  // Changing the copy leaves the original alone.
  b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "400000"}, {"c-edit-s", "x"}});
  b.Post("/app/personal/edit/q", {{"c-id", std::to_string(copyStaff[0])},
                                  {"c-delete-v-id", std::to_string(copyStaff[0])},
                                  {"c-delete-y", "x"}});
  EXPECT_EQ(apptest::Rows(b.Get("/app/auswertung/1").body)["Ist-Umsatz / Betriebseinnahmen"],
            "400.000");
  for (int id : kalk) {
    Reply sel = b.Get("/app/kalkulation/select/" + std::to_string(id));
    if (sel.Has("value=\"" + original + "\"")) break;
  }
  EXPECT_EQ(apptest::Rows(b.Get("/app/auswertung/1").body), originalRows);
  EXPECT_EQ(Ids(b.Get("/app/personal"), "/app/personal/edit"), originalStaff);
}

TEST_F(AppTrust, ACopysNameIsCutToItsCapacity) {
  Browser b(port);
  const std::string longName(127, 'x');
  NewKalk(b, longName);
  Reply copied = b.Copy();
  const std::string cut = "Kopie von " + longName.substr(0, 117);
  EXPECT_TRUE(copied.Has("<span style=\"font-size:smaller\">" + cut + "</span>")) << copied.body;
  // Without a selection the link just shows the list.
  Browser fresh(port);
  Reply none = fresh.Get("/app/kalkulation/copy");
  EXPECT_TRUE(none.Has("Kalkulation Auswahl")) << none.body;
  EXPECT_EQ(Ids(b.Get("/app/kalkulation"), "/app/kalkulation/select").size(), 2u);
}

// ---- Evaluations explain themselves ----

TEST_F(AppTrust, EachEvaluationExplainsWhatItShows) {
  Browser b(port);
  b.Example("Einzelpraxis2");
  const std::string wholePractice = "alle behandelnden Personen zusammen";
  struct Kind {
    std::string path, own, notHere;
  } kinds[] = {
      {"1", "<strong>Ist-Umsatz</strong> ist die Summe der Betriebseinnahmen des Vorjahres",
       "Norvo-Satz"},
      {"2", "<strong>Ziel-Umsatz</strong> ist der Umsatz, den die Praxis erzielte", "Norvo-Satz"},
      {"3", "Norvo-Satz: 3,38 € pro Minute abrechenbarer Behandlungszeit", "Vorjahres"},
  };
  for (const Kind& k : kinds) {
    Reply r = b.Get("/app/auswertung/" + k.path);
    EXPECT_TRUE(r.Has("<div class=\"doku\"><p>")) << r.body;
    EXPECT_TRUE(r.Has(k.own)) << k.path;
    EXPECT_FALSE(r.Has(k.notHere)) << k.path;
    // The example balances: no time row, and the text says why.
    EXPECT_TRUE(r.Has(wholePractice + " – fehlt hier")) << k.path;
    EXPECT_FALSE(r.Has("Mehrarbeit")) << k.path;
    Valid(r, "evaluation " + k.path);
  }
  // The choice in the form, not the path, decides what is explained.
  Reply chosen = b.Post("/app/auswertung/q", {{"c-umsatz", "2"}, {"c-typ", "0"}, {"c-ok", "x"}});
  EXPECT_TRUE(chosen.Has("Norvo-Satz: 3,38 €")) << chosen.body;

  // Less revenue: the time row appears and is explained as the whole practice's time.
  b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "250000"}, {"c-edit-s", "x"}});
  Reply deficit = b.Get("/app/auswertung/1");
  ASSERT_TRUE(deficit.Has("\">Mehrarbeit</td>")) << deficit.body;
  EXPECT_TRUE(deficit.Has("<p><strong>Mehrarbeit</strong> bzw. <strong>Minderarbeit</strong>"));
  EXPECT_TRUE(deficit.Has("die ganze Praxis – " + wholePractice +
                          ", nicht jede Zahnärztin und jeder Zahnarzt für sich"));
  Valid(deficit, "evaluation with the time row");
}

// ---- The manual promises what the pages do ----

class AppTrustManual : public AppTrust {
 protected:
  static std::string Manual() {
    return apptest::FileText(std::filesystem::path(PRAXORIA_SOURCE_DIR) /
                             "app/assets/Handbuch.html");
  }
};

TEST_F(AppTrustManual, HoverHintsAreWhereTheManualSaysTheyAre) {
  const std::string manual = Manual();
  ASSERT_FALSE(manual.empty());
  EXPECT_EQ(manual.find("Zeigen Sie mit der Maus auf eine Zeilenbezeichnung, erklärt"),
            std::string::npos)
      << "only some rows carry a hint";
  Browser b(port);
  b.Example("Einzelpraxis3");
  // Every number or amount field has a hint, as the manual says.
  for (const std::string path :
       {"/app/umsatz", "/app/kosten", "/app/personal/edit/0", "/app/erweiterung/edit/0"}) {
    const std::string page = b.Get(path).body;
    std::size_t fields = 0;
    static const std::regex input("<input [^>]*class=\"[^\"]*(integer|real|currency)[^>]*>");
    for (std::sregex_iterator it(page.begin(), page.end(), input), end; it != end; ++it) {
      ++fields;
      EXPECT_NE(it->str().find(" title=\""), std::string::npos) << path << ": " << it->str();
    }
    EXPECT_GT(fields, 0u) << path;
  }
  // The rows the manual names as examples carry a hint on the evaluation page.
  const std::string ev = b.Get("/app/auswertung/1").body;
  for (const std::string row :
       {"Personalkosten", "Raumkosten", "Gerätekosten", "Brutto-Cash-Flow"}) {
    EXPECT_NE(manual.find(row), std::string::npos) << row;
    EXPECT_TRUE(std::regex_search(ev, std::regex("<td title=\"[^\"]+\">" + row + "</td>"))) << row;
  }
}

TEST_F(AppTrustManual, TheManualDescribesCopyDeleteAndPrivacy) {
  const std::string manual = Manual();
  for (const std::string& promise :
       {std::string("Kalkulation kopieren"), std::string("Ja, Objekt löschen"),
        std::string("Nein, Objekt behalten"), std::string("127.0.0.1"),
        std::string("VexokivWebServer.addr 0.0.0.0"), std::string("<em>ganze Praxis</em>"),
        std::string("nicht mehr ausgewählt")}) {
    EXPECT_NE(manual.find(promise), std::string::npos) << promise;
  }
}

}  // namespace
