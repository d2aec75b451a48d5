// One program per folder: a second start, two starts at the same moment and a start
// after a killed program, each with the packed executable in a folder of its own.
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "tests/app/AppProgram.h"

namespace {

using apptest::Browser;
using apptest::Clock;
using apptest::FileText;
namespace fs = std::filesystem;

const std::string runningLine = "Praxoria läuft bereits: http://127.0.0.1:";

class AppInstance : public apptest::Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // Stands in for the browser: notes the address it is sent to.
    browser = dir / "browser.sh";
    std::ofstream(browser) << "#!/bin/sh\necho \"$1\" >> '" << (dir / "browser.txt").string()
                           << "'\n";
    fs::permissions(browser, fs::perms::owner_all);
  }
  void TearDown() override {
    for (pid_t p : others) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    Program::TearDown();
  }

  // Starts one more program in the folder, its outputs in "out<n>.txt"/"err<n>.txt".
  pid_t Spawn(int n) {
    pid_t p = fork();
    if (p == 0) {
      if (chdir("/") != 0) _exit(126);
      int o = open((dir / ("out" + std::to_string(n) + ".txt")).c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open((dir / ("err" + std::to_string(n) + ".txt")).c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      setenv("BROWSER", browser.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      std::string exe = (dir / "praxoria").string();
      char* argv[] = {exe.data(), nullptr};
      execv(argv[0], argv);
      _exit(127);
    }
    others.push_back(p);
    return p;
  }

  // Waits for a spawned program to end by itself; its exit status, -1 when it had not
  // ended within the patience or did not exit normally.
  int Ended(pid_t p) {
    auto end = Clock::now() + apptest::patience;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(p, &status, WNOHANG) == p) {
        std::erase(others, p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  std::string Out(int n) const { return FileText(dir / ("out" + std::to_string(n) + ".txt")); }

  // The names in the folder other than the program's and the test's own files.
  std::set<std::string> DataFiles() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (n.rfind("Kalkulationen", 0) == 0) names.insert(n);
    }
    return names;
  }

  fs::path browser;
  std::vector<pid_t> others;
};

TEST_F(AppInstance, ASecondStartSendsTheUserToTheRunningProgramAndEnds) {
  int port = Start();
  ASSERT_GT(port, 0) << FileText(dir / "err.txt");
  Browser b(port);
  b.Get("/app/kalkulation");
  ASSERT_EQ(b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Erste"}, {"c-save", "x"}})
                .status,
            200);
  const std::string data = Data();
  const std::set<std::string> files = DataFiles();
  fs::remove(dir / "browser.txt");

  for (int n = 1; n <= 2; ++n) {  // twice: the second start leaves nothing behind either
    pid_t second = Spawn(n);
    EXPECT_EQ(Ended(second), 0) << Out(n);
    EXPECT_EQ(Out(n), runningLine + std::to_string(port) + "\n");
    EXPECT_EQ(FileText(dir / ("err" + std::to_string(n) + ".txt")), "");
    EXPECT_EQ(Data(), data);  // not renamed, not rewritten
    EXPECT_EQ(DataFiles(), files);
  }
  // The browser was sent to the running program (once per start).
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "\n";
  auto end = Clock::now() + apptest::patience;
  while (FileText(dir / "browser.txt") != url + url && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(FileText(dir / "browser.txt"), url + url);

  // The first program goes on saving into the data file.
  ASSERT_EQ(
      b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Zweite"}, {"c-save", "x"}})
          .status,
      200);
  EXPECT_NE(Data().find("Zweite"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "Kalkulationen.txt.input"));
  EXPECT_EQ(Stop(), 0);
  port = Start();
  ASSERT_GT(port, 0);
  Browser again(port);
  apptest::Reply list = again.Get("/app/kalkulation");
  EXPECT_TRUE(list.Has(">Erste</a>"));
  EXPECT_TRUE(list.Has(">Zweite</a>"));
}

TEST_F(AppInstance, StartsAtTheSameMomentLeaveExactlyOneProgram) {
  constexpr int starts = 4;
  for (int round = 0; round < 2; ++round) {  // a fresh folder, then one with data
    std::vector<pid_t> pids;
    for (int n = 0; n < starts; ++n) pids.push_back(Spawn(10 * round + n));
    int ended = 0, port = 0;
    pid_t runner = -1;
    for (int n = 0; n < starts; ++n) {
      // The one that runs names its data file on its first line, then its server; the
      // others end with the address.
      const int i = 10 * round + n;
      auto end = Clock::now() + apptest::patience;
      while (Out(i).find('\n') == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string data = "Daten: " + (dir / "Kalkulationen.txt").string() + "\n";
      if (Out(i).rfind(data, 0) == 0) {
        EXPECT_EQ(runner, -1) << "two programs run";
        runner = pids[static_cast<std::size_t>(n)];
        port = TestLaunch::AwaitNumber(dir / ("out" + std::to_string(i) + ".txt"),
                                       "\nWebServer started on 127.0.0.1:");
      }
    }
    ASSERT_NE(runner, -1);
    ASSERT_GT(port, 0);
    for (int n = 0; n < starts; ++n) {
      const int i = 10 * round + n;
      if (pids[static_cast<std::size_t>(n)] == runner) continue;
      EXPECT_EQ(Ended(pids[static_cast<std::size_t>(n)]), 0);
      EXPECT_EQ(Out(i), runningLine + std::to_string(port) + "\n");
      ++ended;
    }
    EXPECT_EQ(ended, starts - 1);
    Browser b(port);
    b.Get("/app/kalkulation");
    apptest::Reply saved =
        b.Post("/app/kalkulation/edit/q",
               {{"c-id", "0"}, {"c-name", "Runde " + std::to_string(round)}, {"c-save", "x"}});
    EXPECT_EQ(saved.status, 200);
    EXPECT_TRUE(saved.Has("Runde " + std::to_string(round)));
    kill(runner, SIGTERM);
    EXPECT_EQ(Ended(runner), 0);
  }
  EXPECT_EQ(DataFiles(), (std::set<std::string>{"Kalkulationen.txt", "Kalkulationen.txt.lock"}));
  EXPECT_NE(Data().find("Runde 0"), std::string::npos);
  EXPECT_NE(Data().find("Runde 1"), std::string::npos);
}

TEST_F(AppInstance, TheLockFileOfAKilledProgramBlocksNothing) {
  int port = Start();
  ASSERT_GT(port, 0);
  Browser b(port);
  b.Get("/app/kalkulation");
  ASSERT_EQ(
      b.Post("/app/kalkulation/edit/q", {{"c-id", "0"}, {"c-name", "Vorher"}, {"c-save", "x"}})
          .status,
      200);
  const std::string lock = FileText(dir / "Kalkulationen.txt.lock");
  EXPECT_NE(lock.find(" http://127.0.0.1:" + std::to_string(port)), std::string::npos) << lock;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
  ASSERT_EQ(FileText(dir / "Kalkulationen.txt.lock"), lock);  // left behind as it was

  // Its address is that of no running program any more: the next start runs.
  port = Start();
  ASSERT_GT(port, 0) << FileText(dir / "out.txt");
  EXPECT_EQ(FileText(dir / "out.txt").find("läuft bereits"), std::string::npos);
  Browser again(port);
  EXPECT_TRUE(again.Get("/app/kalkulation").Has(">Vorher</a>"));
  // And it is the one a further start finds.
  pid_t third = Spawn(1);
  EXPECT_EQ(Ended(third), 0);
  EXPECT_EQ(Out(1), runningLine + std::to_string(port) + "\n");
}

}  // namespace
