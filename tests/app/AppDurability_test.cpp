// The data file against a program that dies without warning: SIGKILL right after an
// acknowledged save, and in the middle of the start-up compaction.
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Reply;

// Ids of the object lines of an object file; a negative id removes its object.
std::set<long> LiveIds(const std::string& file) {
  std::set<long> ids;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.rfind("App", 0) == 0) continue;
    long id = std::atol(line.c_str());
    if (id < 0) ids.erase(-id);
    if (id > 0) ids.insert(id);
  }
  return ids;
}

class AppDurability : public apptest::Program {
 protected:
  void Kill() {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

TEST_F(AppDurability, EveryAcknowledgedSaveSurvivesAKill) {
  std::vector<std::string> names;
  for (int round = 0; round < 4; ++round) {
    int port = Start();
    ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
    Browser b(port);
    Reply list = b.Get("/app/kalkulation");
    for (const std::string& n : names) EXPECT_TRUE(list.Has(">" + n + "</a>")) << n;
    const std::string name = "Gerettet " + std::to_string(round);
    Reply saved =
        b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", name}, {"c-save", "x"}});
    ASSERT_EQ(saved.status, 200);
    ASSERT_TRUE(saved.Has(name)) << saved.body;
    names.push_back(name);
    Kill();  // at once after the answer: nothing gets a chance to flush later
  }
  int port = Start();
  ASSERT_GT(port, 0);
  Browser b(port);
  Reply list = b.Get("/app/kalkulation");
  for (const std::string& n : names) EXPECT_TRUE(list.Has(">" + n + "</a>")) << n;
}

// A data file of many objects, written as several versions of each with some removed,
// so that the start-up compaction has real work; killed at several moments of it, the
// next start still finds exactly the live objects.
TEST_F(AppDurability, AKillDuringTheStartUpCompactionLosesNothing) {
  constexpr int count = 60000;
  {
    std::ofstream f(dir / "Kalkulationen.txt", std::ios::binary);
    f << "AppTypes.Kalkulation.0\tname\r\n";
    for (int id = 1; id <= count; ++id) f << id << "\tEntwurf " << id << "\r\n";
    for (int id = 1; id <= count; ++id) f << id << "\tPraxis " << id << "\r\n";
    for (int id = 7; id <= count; id += 7) f << -id << "\r\n";
  }
  const std::set<long> live = LiveIds(apptest::FileText(dir / "Kalkulationen.txt"));
  ASSERT_EQ(live.size(), static_cast<std::size_t>(count - count / 7));

  int midCompaction = 0;  // kills that left the renamed input behind
  for (int delayMs : {0, 5, 20, 60, 150, 400, 1000}) {
    pid = fork();
    if (pid == 0) {
      if (chdir("/") != 0) _exit(126);
      int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      dup2(devNull, 2);
      setenv("BROWSER", "true", 1);
      const std::string exe = (dir / "praxoria").string();
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    Kill();
    std::set<long> onDisk = LiveIds(apptest::FileText(dir / "Kalkulationen.txt"));
    if (apptest::fs::exists(dir / "Kalkulationen.txt.input")) ++midCompaction;
    std::set<long> leftOver = LiveIds(apptest::FileText(dir / "Kalkulationen.txt.input"));
    onDisk.insert(leftOver.begin(), leftOver.end());
    EXPECT_EQ(onDisk, live) << "killed after " << delayMs << " ms";
  }
  EXPECT_GT(midCompaction, 0) << "no kill landed inside the compaction";
  int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  // The server announces itself before the data file is read; its first answer comes
  // after.
  Browser b(port);
  Reply list = b.Get("/app/kalkulation");
  EXPECT_TRUE(list.Has(">Praxis 1</a>"));
  EXPECT_EQ(LiveIds(Data()), live);
  EXPECT_FALSE(apptest::fs::exists(dir / "Kalkulationen.txt.input"));
}

// A data file with lines the program cannot read is never rewritten: everything in it
// stays, and new saves are appended behind it.
TEST_F(AppDurability, ADamagedDataFileIsKeptAsItIs) {
  const std::string damaged =
      "AppTypes.Kalkulation.0\tname\r\n"
      "3\tVorhanden\r\n"
      "Unbekannt.Typ.0\tfeld\r\n"
      "9\twas auch immer\r\n"
      "AppTypes.Kalkulation.0\tname\r\n"
      "\x01\xff\xfe kaputt\\q\r\n";
  std::ofstream(dir / "Kalkulationen.txt", std::ios::binary) << damaged;
  int port = Start();
  ASSERT_GT(port, 0) << apptest::FileText(dir / "err.txt");
  EXPECT_EQ(Data().substr(0, damaged.size()), damaged);
  Browser b(port);
  EXPECT_TRUE(b.Get("/app/kalkulation").Has(">Vorhanden</a>"));
  b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Neu"}, {"c-save", "x"}});
  EXPECT_EQ(Stop(), 0);
  const std::string after = Data();
  EXPECT_EQ(after.substr(0, damaged.size()), damaged);
  EXPECT_NE(after.find("Neu"), std::string::npos);
}

}  // namespace
