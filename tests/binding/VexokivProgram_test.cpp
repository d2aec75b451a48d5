// End to end: the packed executable (build/praxoria) started in a folder of its own, as
// a user starts it, and spoken to over HTTP.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Launch.h"
#include "tests/support/Loopback.h"

namespace {

namespace fs = std::filesystem;
using TestLaunch::FileText;

// A copy of build/praxoria in a temporary folder, run with its outputs in files.
class VexokivProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestLaunch::ProgramCopy("e2e");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(dir);
  }

  void Put(const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
  }

  void Run(const std::vector<std::string>& args) {
    pid = TestLaunch::Launch(dir, args);
    ASSERT_GE(pid, 0);
  }

  // Waits until the standard output holds `what`; the output so far.
  std::string AwaitOut(const std::string& what) {
    return TestLaunch::AwaitText(dir / "out.txt", what);
  }

  // The port of the "WebServer started on 127.0.0.1:<port>" line, 0 when there is none.
  int StartedPort() {
    return TestLaunch::AwaitNumber(dir / "out.txt", "WebServer started on 127.0.0.1:");
  }

  // Stops the program with `sig`; its exit status, or -1 when it did not exit normally.
  int Stop(int sig) {
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits for the program to end by itself; its exit status, -1 when it did not exit
  // normally or was still running after the launch's patience (then it is killed).
  int AwaitExit() {
    const auto end = TestLaunch::Clock::now() + TestLaunch::patience;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (TestLaunch::Clock::now() > end) return Stop(SIGKILL), -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits until the error output holds `what`; the output so far.
  std::string AwaitErr(const std::string& what) {
    return TestLaunch::AwaitText(dir / "err.txt", what);
  }

  // The one report in "Traps", "" when there is none or more than one.
  std::string OnlyReport() {
    if (!fs::is_directory(dir / "Traps")) return {};
    std::vector<fs::path> files(fs::directory_iterator(dir / "Traps"), fs::directory_iterator());
    return files.size() == 1 ? FileText(files[0]) : std::string();
  }

  fs::path dir;
  pid_t pid = -1;
};

// One request on a fresh connection; the whole answer (the server closes after it).
std::string Get(int port, const std::string& path) {
  std::string reply = TestLoopback::Exchange(
      port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return reply.empty() ? "<no answer>" : reply;
}

TEST_F(VexokivProgram, ServesFromThePackedConfigurationAndStopsCleanly) {
  Run({});
  int port = StartedPort();
  ASSERT_GT(port, 0) << FileText(dir / "out.txt") << FileText(dir / "err.txt");
  std::string reply = Get(port, "/");
  EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK") << reply;
  EXPECT_NE(reply.find("<html xmlns=\"http://www.w3.org/1999/xhtml\""), std::string::npos);
  EXPECT_EQ(Get(port, "/docs/default.css").substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(Get(port, "/any/path").substr(0, 22), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Stop(SIGTERM), 0);
  EXPECT_NE(FileText(dir / "out.txt").find("WebServer stopped"), std::string::npos);
  EXPECT_EQ(FileText(dir / "err.txt"), "");
  EXPECT_FALSE(fs::exists(dir / "Traps"));
}

TEST_F(VexokivProgram, ConfigurationBesideTheProgramReachesTheLogAndTheBaseLog) {
  Put("Config.txt",
      "RuduzedoLog.log.level 1   # errors only\r\n"
      "RudorovFiles.StartBaseLogFile\r\n"
      "NoDot\r\n");
  // Beside the program, it overrides the packed one.
  Put("ConfigPost.txt", "AppStartup.Start\r\nVexokivWebServer.LogStart\r\n");
  Run({});
  int port = StartedPort();
  ASSERT_GT(port, 0) << FileText(dir / "out.txt") << FileText(dir / "err.txt");
  const std::string msg = "VexokivStartup.Config key NoDot no qualident";
  EXPECT_NE(FileText(dir / "out.txt").find("Error: " + msg), std::string::npos)
      << "the terminal is the log window";
  EXPECT_EQ(Get(port, "/docs/default.css").substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(Stop(SIGINT), 0);
  EXPECT_EQ(FileText(dir / "BaseLog.txt"), "Error\t" + msg + "\r\n");
  std::string requests = FileText(dir / "WebServerLog.txt");
  EXPECT_EQ(requests.substr(0, 5), "Date\t");
  EXPECT_NE(requests.find("\tGET\t/docs/default.css\t"), std::string::npos) << requests;
}

TEST_F(VexokivProgram, CommandParameterRunsOnlyTheCommandFiles) {
  Put("CmdPre.txt", "RuduzedoLog.log.level 1\r\nRudorovFiles.StartBaseLogFile\r\n");
  Put("Config.txt", "Config.txt.was.read\r\n");
  Run({"/PAR", "cmd Nothing.Here"});
  AwaitOut("Error: VexokivStartup.Action.Do cmd Nothing.Here failed");
  EXPECT_EQ(Stop(SIGTERM), 0);
  std::string out = FileText(dir / "out.txt");
  EXPECT_NE(out.find("Error: VexokivStartup.Action.Do cmd Nothing.Here failed"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("Config.txt.was.read"), std::string::npos);
  EXPECT_EQ(out.find("WebServer started"), std::string::npos) << "ConfigPost.txt is not read";
}

// The version the build gives the program: the project's, as CMake recorded it.
std::string ProjectVersion() {
  const std::string cache = FileText(fs::path(PRAXORIA_BINARY_DIR) / "CMakeCache.txt");
  const std::string key = "CMAKE_PROJECT_VERSION:STATIC=";
  const std::size_t at = cache.find(key);
  if (at == std::string::npos) return "<no version in CMakeCache.txt>";
  const std::size_t from = at + key.size();
  return cache.substr(from, cache.find('\n', from) - from);
}

// Asking for a text, or a mistake on the command line, ends the program at once: no
// server, nothing written beside it, the usage on the standard output or, for a
// mistake, with the reason on the error output and exit status 2.
TEST_F(VexokivProgram, CommandLineTextsAndMistakes) {
  const std::string usage = "Aufruf: praxoria [Schalter]\n";
  const std::string folder = "im Ordner des Programms:\n  " + dir.string() + "\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // each the beginning of the output; err "" for none at all
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h", "/DEV"}, 0, usage, ""},
      {{"--version"}, 0, "Praxoria " + ProjectVersion() + "\n", ""},
      {{"--verison"}, 2, "", "praxoria: unbekannter Schalter „--verison“\n\n" + usage},
      {{"Kalkulationen.txt"},
       2,
       "",
       "praxoria: unbekannter Schalter „Kalkulationen.txt“\n\n" + usage},
      {{"/PAR"}, 2, "", "praxoria: nach /PAR fehlt der Text\n\n" + usage},
  };
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    Run(c.args);
    EXPECT_EQ(AwaitExit(), c.status) << line;
    const std::string out = FileText(dir / "out.txt"), err = FileText(dir / "err.txt");
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << line << "\n" << out;
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << line << "\n" << err;
    if (c.err.empty()) {
      EXPECT_EQ(err, "") << line;
    }
    if (c.out.empty()) {
      EXPECT_EQ(out, "") << line;
    }
    if (c.out == usage || c.err.ends_with(usage)) {
      EXPECT_NE((out + err).find(folder), std::string::npos) << line << "\n" << out << err;
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"err.txt", "out.txt", "praxoria"})) << line;
  }
}

// A hangup (the terminal window closed) stops the program as cleanly as SIGTERM.
TEST_F(VexokivProgram, HangupStopsCleanly) {
  Run({});
  ASSERT_GT(StartedPort(), 0) << FileText(dir / "out.txt") << FileText(dir / "err.txt");
  EXPECT_EQ(Stop(SIGHUP), 0);
  EXPECT_NE(FileText(dir / "out.txt").find("WebServer stopped"), std::string::npos);
}

// A value that does not convert stops the start-up (no server) and leaves a trap report
// whose stack is symbolized from the program's own debug information.
TEST_F(VexokivProgram, ValueThatDoesNotConvertLeavesASymbolizedTrapReport) {
  Put("ConfigPre.txt", "VexokivWebServer.profile abc\r\n");
  Run({});
  const std::string err = AwaitErr("report Traps/");
  EXPECT_NE(err.find("Trap 101 (invariant violated): report Traps/"), std::string::npos) << err;
  EXPECT_EQ(Stop(SIGTERM), 0);
  EXPECT_EQ(FileText(dir / "out.txt").find("WebServer started"), std::string::npos);
  const std::string report = OnlyReport();
  EXPECT_EQ(report.rfind("Trap 101: invariant violated\r\n", 0), 0u) << report;
  EXPECT_NE(report.find("  key = VexokivWebServer.profile\r\n  value = abc\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("\r\nStack:\r\n  #0 0x"), std::string::npos) << report;
  EXPECT_NE(report.find(" praxoria+0x"), std::string::npos) << report;
  EXPECT_NE(report.find(" in VexokivStartup::"), std::string::npos) << report;
  EXPECT_NE(report.find("binding/VexokivStartup.cpp:"), std::string::npos) << report;
}

// The program packed from a stripped executable still serves, and its trap reports
// still hold the stack, as addresses and offsets in the program file.
TEST_F(VexokivProgram, StrippedProgramWorksAndReportsAddressesOnly) {
  if (std::system("command -v strip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strip";
  const fs::path bin(PRAXORIA_BINARY_DIR);
  const std::string strip =
      "strip -o '" + (dir / "linked").string() + "' '" + (bin / "praxoria_linked").string() + "'";
  ASSERT_EQ(std::system(strip.c_str()), 0);
  fs::remove(dir / "praxoria");
  const std::string pack = "'" + (bin / "tools" / "praxoria_pack").string() + "' '" +
                           (dir / "linked").string() + "' '" + PRAXORIA_SOURCE_DIR +
                           "/app/resources' '" + (dir / "praxoria").string() + "' >/dev/null";
  ASSERT_EQ(std::system(pack.c_str()), 0);

  Run({});
  int port = StartedPort();
  ASSERT_GT(port, 0) << FileText(dir / "out.txt") << FileText(dir / "err.txt");
  EXPECT_EQ(Get(port, "/").substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(Stop(SIGTERM), 0);

  Put("ConfigPre.txt", "VexokivWebServer.profile abc\r\n");
  Run({});
  AwaitErr("report Traps/");
  EXPECT_EQ(Stop(SIGTERM), 0);
  const std::string report = OnlyReport();
  EXPECT_EQ(report.rfind("Trap 101: invariant violated\r\n", 0), 0u) << report;
  EXPECT_NE(report.find("\r\nStack:\r\n  #0 0x"), std::string::npos) << report;
  EXPECT_NE(report.find(" praxoria+0x"), std::string::npos) << report;
  const std::string stack = report.substr(std::min(report.find("\r\nStack:"), report.size()));
  EXPECT_EQ(stack.find(" in VexokivStartup::"), std::string::npos) << "no names left: " << report;
}

}  // namespace
