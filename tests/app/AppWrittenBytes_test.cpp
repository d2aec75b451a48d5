// The data file the program writes at start-up (the compacted file) keeps its bytes:
// the expected files were written by an earlier build of the program from the same
// inputs, so a change to reading, the manager or writing that alters a stored byte
// shows up here.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/AppProgram.h"

namespace {

namespace fs = apptest::fs;

class AppWrittenBytes : public apptest::Program {
 protected:
  // Starts the program on the example's file as the previous version wrote it (`old`).
  void StartOnOldExample() {
    old = apptest::FileText(fs::path(PRAXORIA_SOURCE_DIR) /
                            "tests/app/data/written/Einzelpraxis2.txt");
    ASSERT_FALSE(old.empty());
    std::ofstream(dir / "Kalkulationen.txt", std::ios::binary) << old;
    port = Start();
    ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  }

  // A browser whose session has the example's calculation selected.
  apptest::Browser ExampleSelected() const {
    apptest::Browser b(port);
    b.Get("/app");
    b.Get("/app/kalkulation/select/247");
    return b;
  }

  // Stops the program, starts it again on the file it wrote and stops it: the file then
  // holds `expected`.
  void RestartedHolds(const std::string& expected) {
    EXPECT_EQ(Stop(), 0);
    port = Start();
    ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(Data(), expected);
  }

  std::string old;
  int port = 0;
};

TEST_F(AppWrittenBytes, TheCompactedDataFileIsByteIdenticalToTheOneWrittenBefore) {
  const fs::path src(PRAXORIA_SOURCE_DIR);
  const fs::path written = src / "tests/app/data/written";
  struct Case {
    fs::path input, expected;
  };
  const Case cases[] = {
      {src / "app/resources/App/Beispiele/Einzelpraxis2.txt", written / "Einzelpraxis2.txt"},
      {src / "app/resources/App/Beispiele/Einzelpraxis3.txt", written / "Einzelpraxis3.txt"},
      // 50 calculations made by bench/gen_calculations.py from both examples.
      {written / "Generated50.input.txt", written / "Generated50.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.string());
    fs::remove(dir / "Kalkulationen.txt");
    const std::string input = apptest::FileText(c.input);
    ASSERT_FALSE(input.empty());
    std::ofstream(dir / "Kalkulationen.txt", std::ios::binary) << input;
    port = Start();
    ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
    EXPECT_EQ(Stop(), 0);
    const std::string expected = apptest::FileText(c.expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Data(), expected);
  }
}

// The lab fees came after these files: a revenue saved without them keeps the old
// columns, and only one saved with them names the new column, in its own lines; after
// the next start the rest of the file is still as before.
TEST_F(AppWrittenBytes, OnlyARevenueWithLabFeesNamesTheNewColumn) {
  ASSERT_NO_FATAL_FAILURE(StartOnOldExample());
  apptest::Browser b = ExampleSelected();
  const apptest::Fields same = {{"c-edit-v-c-jahr", "312.012"},
                                {"c-edit-v-c-fremdlabor", ""},
                                {"c-edit-v-c-min", "3,38"},
                                {"c-edit-s", "x"}};
  ASSERT_TRUE(b.Post("/app/umsatz/q", same).Has("Objekt gespeichert"));
  EXPECT_EQ(Data(), old + "AppServlet.Umsatz.0\tjahr\tmin\r\n248\t312012.00\t3.38\r\n");
  apptest::Fields labor = same;
  labor[1].second = "1.000,50";
  ASSERT_TRUE(b.Post("/app/umsatz/q", labor).Has("Objekt gespeichert"));
  EXPECT_EQ(Data(), old +
                        "AppServlet.Umsatz.0\tjahr\tmin\r\n248\t312012.00\t3.38\r\n"
                        "AppServlet.Umsatz.0\tjahr\tfremdlabor\tmin\r\n"
                        "248\t312012.00\t1000.50\t3.38\r\n");
  std::string expected = old;
  const std::string umsatz = "AppServlet.Umsatz.0\tjahr\tmin\r\n248\t312012.00\t3.38\r\n";
  const std::size_t at = expected.find(umsatz);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, umsatz.size(),
                   "AppServlet.Umsatz.0\tjahr\tfremdlabor\tmin\r\n"
                   "248\t312012.00\t1000.50\t3.38\r\n");
  RestartedHolds(expected);
}

// The private payments came after these files too: costs saved without them keep the
// old columns; saved with some of them, the filled ones follow the old columns in lines
// of their own (the empty taxes stay out), and after the next start the rest of the
// file is still as before.
TEST_F(AppWrittenBytes, OnlyCostsWithPrivatePaymentsNameTheNewColumns) {
  ASSERT_NO_FATAL_FAILURE(StartOnOldExample());
  ASSERT_EQ(old.rfind("AppServlet.Kosten.0\t", 0), 0u);
  const std::size_t headEnd = old.find("\r\n") + 2;
  const std::size_t lineEnd = old.find("\r\n", headEnd) + 2;
  const std::string head = old.substr(0, headEnd), line = old.substr(headEnd, lineEnd - headEnd);
  ASSERT_EQ(line.rfind("249\t", 0), 0u);
  apptest::Browser b = ExampleSelected();
  const std::string form = b.Get("/app/kosten").body;
  ASSERT_TRUE(
      b.Post("/app/kosten/q", apptest::Submission(form, {}, "c-edit-s")).Has("Objekt gespeichert"));
  EXPECT_EQ(Data(), old + head + line);
  ASSERT_TRUE(b.Post("/app/kosten/q", apptest::Submission(form,
                                                          {{"c-edit-v-c-privat-tilgung", "1.000"},
                                                           {"c-edit-v-c-privat-vorsorge", "0,50"}},
                                                          "c-edit-s"))
                  .Has("Objekt gespeichert"));
  const std::string newHead =
      head.substr(0, head.size() - 2) + "\tprivat.tilgung\tprivat.vorsorge\r\n";
  const std::string newLine = line.substr(0, line.size() - 2) + "\t1000.00\t0.50\r\n";
  EXPECT_EQ(Data(), old + head + line + newHead + newLine);
  RestartedHolds(newHead + newLine + old.substr(lineEnd));
}

// The number of treatment chairs came after these files: a calculation saved without it
// keeps the old columns; saved with it, it names the new column in lines of its own, and
// after the next start the rest of the file is still as before.
TEST_F(AppWrittenBytes, OnlyACalculationWithChairsNamesTheNewColumn) {
  ASSERT_NO_FATAL_FAILURE(StartOnOldExample());
  const std::string head =
      "AppTypes.Kalkulation.0\tname\tumsatz\tkosten\tpersonal\terweiterung\r\n";
  const std::size_t at = old.find(head);
  ASSERT_NE(at, std::string::npos);
  const std::size_t lineEnd = old.find("\r\n", at + head.size()) + 2;
  const std::string line = old.substr(at + head.size(), lineEnd - at - head.size());
  ASSERT_EQ(line.rfind("247\t", 0), 0u);
  apptest::Browser b = ExampleSelected();
  const std::string form = b.Get("/app/kalkulation/edit").body;
  ASSERT_TRUE(b.Post("/app/kalkulation/edit/q", apptest::Submission(form, {}, "c-save"))
                  .Has("Objekt gespeichert"));
  EXPECT_EQ(Data(), old + head + line);
  ASSERT_TRUE(
      b.Post("/app/kalkulation/edit/q", apptest::Submission(form, {{"c-stuehle", "2"}}, "c-save"))
          .Has("Objekt gespeichert"));
  const std::string newHead = head.substr(0, head.size() - 2) + "\tstuehle\r\n";
  const std::string newLine = line.substr(0, line.size() - 2) + "\t2\r\n";
  EXPECT_EQ(Data(), old + head + line + newHead + newLine);
  std::string expected = old;
  expected.replace(at, lineEnd - at, newHead + newLine);
  RestartedHolds(expected);
}

}  // namespace
