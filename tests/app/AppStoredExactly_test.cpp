// Every value the forms take is stored exactly as typed, so the pages after a restart
// show it again; what cannot be stored so is refused with a German message beside its
// field, and a refusal leaves the data file as it was.
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include "tests/app/AppCrawl.h"
#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Fields;
using apptest::Reply;

const std::string range =
    "Zahl au\xC3\x9F"
    "erhalb des zul\xC3\xA4ssigen Bereichs";
const std::string control = "Steuerzeichen nicht erlaubt";
const std::string mandatory = "Pflichtfeld";
const std::string digits309(309, '9');  // beyond the largest double
const std::string emoji = "\xF0\x9F\x98\x80";
const std::string nul(1, '\0');

std::string TooLong(int n) { return std::to_string(n) + " Buchstabe(n) zuviel"; }

class AppStoredExactly : public apptest::RunningProgram {
 protected:
  // The form of the page at `path` that holds `field`, with `field` set to `value`.
  static appcrawl::Form FormWith(Browser& b, const std::string& path, const std::string& field,
                                 const std::string& value) {
    const Reply page = b.Get(path);
    for (appcrawl::Form f : appcrawl::Forms(page.body)) {
      for (auto& [name, v] : f.fields) {
        if (name != field) continue;
        v = value;
        return f;
      }
    }
    ADD_FAILURE() << "no field " << field << " on " << path << "\n" << page.body;
    return {};
  }

  // Saves the form of `path` with `field` set to `value`, as a browser would.
  static Reply Save(Browser& b, const std::string& path, const std::string& field,
                    const std::string& value, const std::string& button) {
    appcrawl::Form f = FormWith(b, path, field, value);
    f.fields.push_back({button, "x"});
    return b.Post(f.action, f.fields);
  }

  // The values of the page's form that holds `field`, but the session.
  static std::map<std::string, std::string> Values(Browser& b, const std::string& path,
                                                   const std::string& field) {
    std::map<std::string, std::string> values;
    for (const auto& [name, v] : FormWith(b, path, field, "").fields) {
      if (name != "session" && name != field) values[name] = v;
    }
    values[field] = Shown(b.Get(path).body, field);
    return values;
  }

  // The value the page shows in the input `field`.
  static std::string Shown(const std::string& page, const std::string& field) {
    for (const appcrawl::Form& f : appcrawl::Forms(page)) {
      for (const auto& [name, v] : f.fields) {
        if (name == field) return v;
      }
    }
    return "<no field>";
  }

  // The message of the error label that follows the input `field` on the page.
  static std::string MessageBeside(const std::string& page, const std::string& field) {
    const std::size_t at = page.find("name=\"" + field + "\"");
    if (at == std::string::npos) return "<no field>";
    const std::size_t label = page.find("<label class=\"inpute", at);
    if (label == std::string::npos || page.find(" name=\"", at + 1) < label) return "<none>";
    const std::size_t open = page.find('>', label);
    const std::string tag = page.substr(label, open - label);
    if (tag.find(" error") == std::string::npos) return "<no error: " + tag + ">";
    return page.substr(open + 1, page.find("</label>", open) - open - 1);
  }

  // A calculation with revenue, costs, a person and an investment stored; the paths of
  // their edit pages.
  struct Stored {
    std::string kalk, person, invest;
  };
  Stored StoreOne(Browser& b, const std::string& names) {
    EXPECT_TRUE(NewKalk(b, "Kalkulation " + names).Has("Objekt gespeichert"));
    EXPECT_TRUE(
        Save(b, "/app/umsatz", "c-edit-v-c-jahr", "250000", "c-edit-s").Has("Objekt gespeichert"));
    EXPECT_TRUE(Save(b, "/app/kosten", "c-edit-v-c-sonstige-0-name", "Labor " + names, "c-edit-s")
                    .Has("Objekt gespeichert"));
    const Reply staff = SavePerson(b, NewPerson("ZA", "Person " + names, "90000", "200", "30"));
    b.Get("/app/erweiterung/edit/0");
    const Reply invest = SaveChair(b, "Stuhl " + names);
    const std::vector<int> persons = apptest::LinkIds(staff.body, "/app/personal/edit");
    const std::vector<int> invests = apptest::LinkIds(invest.body, "/app/erweiterung/edit");
    EXPECT_EQ(persons.size(), 1u) << staff.body;
    EXPECT_EQ(invests.size(), 1u) << invest.body;
    if (persons.empty() || invests.empty()) return {};
    return {"/app/kalkulation/edit", "/app/personal/edit/" + std::to_string(persons[0]),
            "/app/erweiterung/edit/" + std::to_string(invests[0])};
  }
};

// Numbers typed as people type them are stored exactly as the plain forms of the same
// numbers: the data file gets the same line for either.
TEST_F(AppStoredExactly, NumbersTypedAsPeopleTypeThemStoreWhatThePlainFormsStore) {
  Browser b(port);
  const Stored s = StoreOne(b, "B");
  ASSERT_FALSE(s.person.empty());
  const auto lastLine = [this] {
    std::string d = Data();
    if (!d.empty() && d.back() == '\n') d.pop_back();
    return d.substr(d.rfind('\n') + 1);
  };
  struct Row {
    std::string path, field, typed, plain;
  };
  const std::string kosten = "/app/kosten", umsatz = "/app/umsatz";
  const Row rows[] = {
      {umsatz, "c-edit-v-c-jahr", "780.000 €", "780000"},
      {umsatz, "c-edit-v-c-jahr", "€ 780.000,5", "780000,50"},
      {umsatz, "c-edit-v-c-min", "3,5", "3,50"},
      {umsatz, "c-edit-v-c-min", "3,5€", "3,50"},
      {kosten, "c-edit-v-c-raum-miete", "24.000 €", "24000"},
      {kosten, "c-edit-v-c-kapital-ekZinsen", "4,5 %", "4,5"},
      {kosten, "c-edit-v-c-kapital-ekZinsen", "4.5", "4,5"},
      {kosten, "c-edit-v-c-material-gesAbrMat", "25 %", "25"},
      {s.person, "c-kosten", "90.000 €", "90000"},
      {s.person, "c-woStd", "30.5", "30,5"},
      {s.invest, "c-summe", "10.000,00 €", "10000"},
      {s.invest, "c-fkZins", "4,5 %", "4,5"},
      // An interest-free loan.
      {s.invest, "c-fkZins", "0 %", "0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path + " " + r.field + " " + r.typed);
    const std::string button = r.path == kosten || r.path == umsatz ? "c-edit-s" : "c-save";
    EXPECT_TRUE(Save(b, r.path, r.field, r.plain, button).Has("Objekt gespeichert"));
    const std::string plain = lastLine();
    const Reply typed = Save(b, r.path, r.field, r.typed, button);
    EXPECT_TRUE(typed.Has("Objekt gespeichert")) << typed.body;
    EXPECT_EQ(lastLine(), plain);
  }
}

// Per form the values that cannot be stored as typed: each is refused with its message
// beside the field, and nothing reaches the data file.
TEST_F(AppStoredExactly, BadValuesAreRefusedBesideTheirFieldAndStoreNothing) {
  Browser b(port);
  const Stored s = StoreOne(b, "A");
  ASSERT_FALSE(s.person.empty());
  const std::string before = Data();
  ASSERT_NE(before.find("Person A"), std::string::npos);
  struct Row {
    std::string path, field, value, message;
  };
  const std::string kosten = "/app/kosten", umsatz = "/app/umsatz";
  const Row rows[] = {
      // Revenue.
      {umsatz, "c-edit-v-c-jahr", digits309, range},
      {umsatz, "c-edit-v-c-min", "5" + nul, "Bitte einen Betrag eingeben, z. B. 5 oder 5,50"},
      // Costs, with the names of further items.
      {kosten, "c-edit-v-c-kapital-ekZinsen", digits309, range},
      {kosten, "c-edit-v-c-kapital-ekZinsen", "5" + nul, "Bitte eine Zahl eingeben, z. B. 4,5"},
      {kosten, "c-edit-v-c-material-gesAbrMat", "99999999999", range},
      {kosten, "c-edit-v-c-material-gesAbrMat", "12,5 %",
       "Bitte eine ganze Zahl eingeben, z. B. 12"},
      {kosten, "c-edit-v-c-raum-miete", "12.50 €",
       "Bitte einen Betrag eingeben, z. B. 42.000 oder 42.000,50"},
      {kosten, "c-edit-v-c-raum-miete", "-" + std::string(25, '9'), range},
      {kosten, "c-edit-v-c-sonstige-0-name", std::string(128, 'x'), TooLong(1)},
      {kosten, "c-edit-v-c-sonstige-1-name", std::string(1000, 'x'), TooLong(873)},
      {kosten, "c-edit-v-c-sonstige-2-name", "\x01\x02", control},
      {kosten, "c-edit-v-c-sonstige-3-name", "Labor\tR\xC3\xB6ntgen", control},
      {kosten, "c-edit-v-c-sonstige-4-name", nul, control},
      // The person.
      {s.person, "c-woStd", digits309, range},
      {s.person, "c-woStd", "1" + std::string(400, '0') + ",5", range},
      {s.person, "c-tage", "99999999999", range},
      {s.person, "c-tage", "5" + nul, "Bitte eine ganze Zahl eingeben, z. B. 12"},
      {s.person, "c-name", std::string(128, 'x'), TooLong(1)},
      {s.person, "c-name", std::string(126, 'x') + emoji, TooLong(1)},  // two UTF-16 units
      {s.person, "c-name", "\x01\x02\x03", control},
      {s.person, "c-name", "A" + nul, control},
      {s.person, "c-name", "   ", mandatory},
      // The investment.
      {s.invest, "c-fkZins", digits309, range},
      {s.invest, "c-afa", "-99999999999", range},
      {s.invest, "c-name", std::string(200, 'x'), TooLong(73)},
      {s.invest, "c-name", "\x1b[31mrot", control},
      {s.invest, "c-name", " \t \xC2\xA0", mandatory},
      // The calculation's name.
      {s.kalk, "c-name", std::string(128, 'x'), TooLong(1)},
      {s.kalk, "c-name", "Praxis\x7f", control},
      {s.kalk, "c-name", "Praxis\xC2\x85", control},
      {s.kalk, "c-name", "5" + nul, control},
      {s.kalk, "c-name", "\r\n", mandatory},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path + " " + r.field + " " + r.value.substr(0, 40));
    const std::string button = r.path == kosten || r.path == umsatz ? "c-edit-s" : "c-save";
    const Reply refused = Save(b, r.path, r.field, r.value, button);
    EXPECT_TRUE(refused.Has("Bitte korrigieren Sie die Fehler")) << refused.body;
    EXPECT_EQ(MessageBeside(refused.body, r.field), r.message);
    EXPECT_FALSE(refused.Has("Objekt gespeichert"));
    Valid(refused, r.field);
    EXPECT_EQ(Data(), before);
  }
  // The page keeps its maximum length for every text input.
  for (const std::string& path : {s.kalk, s.person, s.invest, kosten, umsatz}) {
    const std::string page = b.Get(path).body;
    static const std::regex text("<input (?![^>]*type=\"(?:hidden|submit)\")[^>]*/>");
    int inputs = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), text), end; it != end; ++it) {
      ++inputs;
      EXPECT_NE(it->str().find("maxlength=\""), std::string::npos) << path << ": " << it->str();
    }
    EXPECT_GT(inputs, 0) << path;
    if (path == kosten) {
      EXPECT_NE(page.find("name=\"c-edit-v-c-sonstige-9-name\" maxlength=\"127\""),
                std::string::npos);
    }
  }
}

// A form that lacks a field leaves its stored value alone.
TEST_F(AppStoredExactly, AFieldTheFormLacksKeepsItsValue) {
  Browser b(port);
  const Stored s = StoreOne(b, "B");
  ASSERT_FALSE(s.person.empty());
  const std::string person = Data();
  Reply saved = b.Post("/app/personal/edit/q", {{"c-id", s.person.substr(s.person.rfind('/') + 1)},
                                                {"c-typ", "ZA"},
                                                {"c-name", "Person B"},
                                                {"c-tage", "180"},
                                                {"c-save", "x"}});
  ASSERT_TRUE(saved.Has("Person B")) << saved.body;
  const Reply page = b.Get(s.person);
  EXPECT_EQ(Shown(page.body, "c-tage"), "180");
  EXPECT_EQ(Shown(page.body, "c-kosten"), "90.000");
  EXPECT_EQ(Shown(page.body, "c-woStd"), "30,00");
  saved = b.Post("/app/kosten/q", {{"c-edit-v-c-raum-miete", "24000"}, {"c-edit-s", "x"}});
  ASSERT_TRUE(saved.Has("Objekt gespeichert")) << saved.body;
  const Reply costs = b.Get("/app/kosten");
  EXPECT_EQ(Shown(costs.body, "c-edit-v-c-raum-miete"), "24.000");
  EXPECT_EQ(Shown(costs.body, "c-edit-v-c-sonstige-0-name"), "Labor B");
  EXPECT_EQ(Shown(costs.body, "c-edit-v-c-material-gesAbrMat"), "20");
}

// Umlauts, the euro sign, markup characters and an emoji come back exactly as typed,
// before and after a restart; the data file holds the emoji as UTF-8.
TEST_F(AppStoredExactly, TypedTextsShowTheSameAfterARestart) {
  Browser b(port);
  const Stored s = StoreOne(b, "C");
  ASSERT_FALSE(s.person.empty());
  struct Row {
    std::string path, field, value, button;
  };
  const std::string typed = "Z\xC3\xA4hne & <S\xC3\xB6hne> \xE2\x82\xAC " + emoji + " &amp;";
  const Row rows[] = {
      {s.kalk, "c-name", "Kalk " + typed, "c-save"},
      {s.person, "c-name", "Person " + typed, "c-save"},
      {s.invest, "c-name", "Stuhl " + typed, "c-save"},
      {"/app/kosten", "c-edit-v-c-sonstige-0-name", "Labor " + typed, "c-edit-s"},
      {"/app/kosten", "c-edit-v-c-sonstige-9-name", std::string(123, 'y') + emoji + "\xC3\xA4",
       "c-edit-s"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path + " " + r.field);
    ASSERT_FALSE(Save(b, r.path, r.field, r.value, r.button).Has("Bitte korrigieren"));
  }
  std::vector<std::map<std::string, std::string>> shown;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path + " " + r.field);
    shown.push_back(Values(b, r.path, r.field));
    EXPECT_EQ(shown.back()[r.field], r.value);
    Valid(b.Get(r.path), r.path);
  }
  EXPECT_NE(Data().find("Stuhl " + typed), std::string::npos);
  const std::string list = b.Get("/app/kalkulation").body;
  const std::vector<int> ids = apptest::LinkIds(list, "/app/kalkulation/select");
  ASSERT_EQ(ids.size(), 1u) << list;

  ASSERT_EQ(Stop(), 0);
  port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  EXPECT_NE(Data().find("Kalk " + typed), std::string::npos);
  Browser again(port);
  again.Get("/app/kalkulation/select/" + std::to_string(ids[0]));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].path + " " + rows[i].field);
    EXPECT_EQ(Values(again, rows[i].path, rows[i].field), shown[i]);
  }
}

}  // namespace
