// The calculator's start: the packed executable with its data file, over HTTP.
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Reply;

// Object lines (not headers) of an object file, by their first cell.
std::vector<std::string> ObjectIds(const std::string& file) {
  std::vector<std::string> ids;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Skips blank lines and header lines, which start with "App", such as
    // "AppTypes.Kalkulation.0\tname".
    if (line.empty() || line.rfind("App", 0) == 0) continue;
    // The id is the text before the first tab. A line with no tab, such as "-4", is kept whole.
    ids.push_back(line.substr(0, line.find('\t')));
  }
  return ids;
}

// Adds nothing of its own. Start, Stop, Data and dir all come from apptest::Program.
class AppStartupProgram : public apptest::Program {};

TEST_F(AppStartupProgram, ARestartKeepsEverythingAndCompactsTheDataFile) {
  int port = Start();
  // On a failed start, the message shows what the program wrote to err.txt.
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  Browser b(port);
  b.Example("Einzelpraxis2");
  b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Zweite"}, {"c-save", "x"}});
  b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "200000"}, {"c-edit-s", "x"}});
  b.Post("/app/umsatz/q", {{"c-edit-v-c-jahr", "210000"}, {"c-edit-s", "x"}});
  EXPECT_EQ(Stop(), 0);
  // Example (8 objects), the second calculation, its revenue stored twice, and the
  // calculation updated once it had revenue.
  const std::vector<std::string> before = ObjectIds(Data());
  // 8 example objects, plus 1 new calculation, plus 2 revenue lines, plus 1 updated calculation
  // line, gives 12.
  EXPECT_EQ(before.size(), 12u) << Data();

  port = Start();
  ASSERT_GT(port, 0);
  const std::vector<std::string> after = ObjectIds(Data());
  // Rewriting the file on start leaves one line per object. The older revenue line and the older
  // calculation line go, so 12 - 2 = 10.
  EXPECT_EQ(after.size(), 10u) << Data();
  // No id may appear twice after compaction.
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()).size(), after.size());

  Browser again(port);
  Reply list = again.Get("/app/kalkulation");
  EXPECT_TRUE(list.Has(">Zweite</a>")) << list.body;
  EXPECT_TRUE(list.Has(">Einzelpraxis 2 Behandlungsstühle</a>"));
  std::vector<int> ids = apptest::LinkIds(list.body, "/app/kalkulation/select");
  ASSERT_EQ(ids.size(), 2u);
  for (int id : ids) {
    Reply sel = again.Get("/app/kalkulation/select/" + std::to_string(id));
    // Only the calculation named "Zweite" is checked. Selecting it makes /app/umsatz show its
    // revenue.
    if (!sel.Has("Zweite")) continue;
    Reply rev = again.Get("/app/umsatz");
    // The later of the two stored values must win, shown with German thousands separators: 210000
    // becomes "210.000".
    EXPECT_TRUE(rev.Has("value=\"210.000\"")) << rev.body;
  }
}

TEST_F(AppStartupProgram, AnExistingDataFileIsReadAndLeftWithOneLinePerLiveObject) {
  apptest::fs::create_directories(dir);
  // Object 3 is written three times. Object 4 is written once and then followed by "-4". The test
  // expects only the last "3" line to survive.
  std::ofstream(dir / "Kalkulationen.txt", std::ios::binary) << "AppTypes.Kalkulation.0\tname\r\n"
                                                                "3\tErste Fassung\r\n"
                                                                "3\tZweite Fassung\r\n"
                                                                "4\tWeg\r\n"
                                                                "-4\r\n"
                                                                "3\tLetzte Fassung\r\n";
  int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  EXPECT_EQ(ObjectIds(Data()), (std::vector<std::string>{"3"})) << Data();
  Browser b(port);
  Reply list = b.Get("/app/kalkulation");
  EXPECT_TRUE(list.Has(">Letzte Fassung</a>")) << list.body;
  EXPECT_FALSE(list.Has("Weg"));
  // The packed files are served by the default servlet.
  EXPECT_EQ(b.Get("/docs/default.css").status, 200);
}

TEST_F(AppStartupProgram, DeveloperModeKeepsItsDataInTheAppFolder) {
  apptest::fs::create_directories(dir / "App");
  // With "/DEV", data files are expected under dir/App rather than dir.
  int port = Start({"/DEV"});
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  Browser b(port);
  b.Get("/app/kalkulation/edit/0");
  b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Entwicklung"}, {"c-save", "x"}});
  EXPECT_NE(apptest::FileText(dir / "App" / "Kalkulationen.txt").find("Entwicklung"),
            std::string::npos);
  EXPECT_FALSE(apptest::fs::exists(dir / "Kalkulationen.txt"));
}

}  // namespace
