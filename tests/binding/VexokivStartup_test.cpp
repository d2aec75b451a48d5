/*
 * Exercises the start-up binding, which reads configuration files and a /PAR command line, assigns
 * exported variables and runs registered commands. StartTest registers commands, a record type and
 * variables in the process-wide Registry, and every command records its effect in the shared
 * trace. The fixture captures the standard and error outputs, observes the global log's lines,
 * resets the shared state and clears /PAR before each test, so a result comes only from the files
 * that test writes. Tests then call Do, Config, ConfigStd or a fresh Action and compare the trace,
 * the logged lines, the error text and any trap reports.
 */
#include "binding/VexokivStartup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/core/RuduzedoLog.h"
#include "base/core/RuduzedoStrings.h"
#include "base/core/Trap.h"
#include "binding/VexokivConfig.h"
#include "binding/VexokivDebug.h"
#include "binding/VexokivExports.h"
#include "binding/VexokivHostFiles.h"
#include "binding/VexokivHostUtil.h"
#include "binding/VexokivMeta.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"
#include "host/VexohostReflect.h"
#include "host/VexohostUtil.h"
#include "platform/EventLoop.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/TrapHook.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TrapCode.h"

namespace StartTest {

// Every registered command appends here; SetUp and the table loops clear it, so each comparison
// sees only the run it checks.
std::vector<std::u16string> trace;  // what the commands did, in order
// Targets of the registered variables; SetUp resets flag, text, x and n before each test.
bool flag;
std::u16string text;
std::array<int32_t, 5> x;
// hidden and readOnly are registered with restricted visibility, so the start-up refuses
// assignments to them as "not exported".
int32_t n, hidden, readOnly;
// Registered as a record type, so its name given as a key is neither a variable nor a command and
// is logged as such.
struct Rec {
  int32_t m = 0;
};

// The Registry is process-wide and every test's SetUp calls this, so the static flag limits the
// registrations to the first call. The Init calls come first so that the start-up's own keys, such
// as VexokivStartup.Config, are present next to the test entries.
void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  VexokivConfig::Init();
  VexokivExports::Init();
  VexokivStartup::Init();
  Registry::Command(u"StartTest.Cmd", [] { trace.push_back(u"Cmd"); });
  // Pushes each parsed argument, so quoting and comma splitting show up directly in the trace; for
  // example, 'a b',c gives "a b" then "c".
  Registry::CommandArgs(u"StartTest.Echo", [](const std::vector<std::u16string>& args) {
    for (const auto& a : args) trace.push_back(a);
    return Registry::resOk;
  });
  // Records that it ran and then returns a non-ok result, which the start-up logs as a failed
  // command.
  Registry::CommandArgs(u"StartTest.Fail", [](const std::vector<std::u16string>&) {
    trace.push_back(u"Fail");
    return 5;
  });
  Registry::Record<Rec>(u"StartTest.Rec").Field(u"m", &Rec::m);
  Registry::Variable(u"StartTest.flag", &flag);
  Registry::Variable(u"StartTest.text", &text);
  Registry::Variable(u"StartTest.x", &x);
  Registry::Variable(u"StartTest.n", &n);
  // The visibility argument is what makes the start-up answer "not exported" for these two names.
  Registry::Variable(u"StartTest.hidden", &hidden, Registry::Visibility::hidden);
  Registry::Variable(u"StartTest.readOnly", &readOnly, Registry::Visibility::readOnly);
}

}  // namespace StartTest

namespace {

namespace fs = std::filesystem;
using StartTest::trace;

// A text sink that keeps what it is given.
class Capture : public VexohostUtil::Log {
 public:
  std::u16string text;
  // Keeps every character, so tests can search the captured text for a message.
  void Char(char16_t ch) override { text.push_back(ch); }
  void Ln() override { text.push_back(u'\n'); }
};

// Keeps only the message part of each log line, so expectations compare plain text without the
// level or source.
class LogLines : public RuduzedoLog::Observer {
 public:
  std::vector<std::u16string> lines;
  void Update(std::u16string_view, std::u16string_view msg) override { lines.emplace_back(msg); }
};

// A program folder of its own with the host's file factory on it, captured outputs, and
// the global log's errors collected.
class VexokivStartupTest : public HostFolderTest {
 protected:
  VexokivStartupTest() : HostFolderTest("praxoria-startup") {}
  // Register runs before the folder set-up so the Registry is filled before any file is read. The
  // log level is error and errorHalt is off, so error lines reach the observer without halting the
  // test. Par(nullptr) resets the command line, because earlier tests change /PAR.
  void SetUp() override {
    StartTest::Register();
    ASSERT_NO_FATAL_FAILURE(HostFolderTest::SetUp());
    out = std::make_shared<Capture>();
    err = std::make_shared<Capture>();
    VexohostUtil::SetLogOut(out);
    VexohostUtil::SetLogErr(err);
    RuduzedoLog::Init();
    RuduzedoLog::log->level = RuduzedoLog::error;
    RuduzedoLog::log->errorHalt = false;
    log = std::make_shared<LogLines>();
    RuduzedoLog::log->ObsAdd(log);
    trace.clear();
    StartTest::flag = false;
    StartTest::text.clear();
    StartTest::x = {};
    StartTest::n = 0;
    Par(nullptr);
  }
  // Level none and null sinks keep later tests from writing into sinks this fixture owned.
  void TearDown() override {
    RuduzedoLog::log->ObsRemove(log);
    RuduzedoLog::log->level = RuduzedoLog::none;
    VexohostUtil::SetLogOut(nullptr);
    VexohostUtil::SetLogErr(nullptr);
    HostFolderTest::TearDown();
  }

  void Put(const std::string& name, const std::string& content) {
    // Binary mode writes the \r\n line ends exactly as given.
    std::ofstream(dir / name, std::ios::binary) << content;
  }
  // Sets the command line's /PAR text (nil: none).
  static void Par(const char* par) {
    // Rebuilds argv from the program name, plus "/PAR" and the text when one is given, and lets
    // Process re-read it.
    std::vector<const char*> argv{"praxoria"};
    if (par != nullptr) {
      argv.push_back("/PAR");
      argv.push_back(par);
    }
    Process::Init(static_cast<int>(argv.size()), argv.data());
  }
  // A fresh action each time, so no state of an earlier run carries over.
  static void RunAction() { std::make_shared<VexokivStartup::Action>()->Do(); }
  // Every file that the start-up may read, each leaving its name in the trace.
  void PutAllFiles() {
    // Each file holds one Echo of its own base name; a trace such as ConfigPre, Config, ConfigPost
    // tells which files ran and in what order.
    for (const char* f :
         {"ConfigPre", "Config", "ConfigPost", "CmdPre", "CmdPost", "BatchPre", "BatchPost", "job"})
      Put(std::string(f) + ".txt", std::string("StartTest.Echo(") + f + ")\r\n");
  }
  std::vector<std::u16string> Trace(std::initializer_list<const char16_t*> items) {
    return std::vector<std::u16string>(items.begin(), items.end());
  }

  std::shared_ptr<Capture> out, err;
  std::shared_ptr<LogLines> log;
};

// Do returns true for every row, even for a bad key: it logs one line and lets the caller go on.
TEST_F(VexokivStartupTest, KeyDispatchLogsBadLinesAndGoesOn) {
  struct Row {
    std::u16string key, val;
    std::u16string error;  // the logged message, empty for none
    std::vector<std::u16string> trace;
  };
  // StartTest.Cmd with a value ignores the value; StartTest.Cmd(1) fails without running, since
  // Cmd takes no arguments; a semicolon runs two commands in turn; x[5] lies past the 5-element
  // array, and n.m reaches for a field of a plain integer.
  const Row rows[] = {
      {u"NoDot", u"1", u"VexokivStartup.Config key NoDot no qualident", {}},
      {u"StartTest.Unknown",
       u"",
       u"VexokivStartup.Config key StartTest.Unknown not var or cmd",
       {}},
      {u"StartTest.Rec", u"", u"VexokivStartup.Config key StartTest.Rec not var or cmd", {}},
      {u"Nowhere.x", u"", u"VexokivStartup.Config key Nowhere.x not var or cmd", {}},
      {u"StartTest.hidden", u"1", u"VexokivStartup.Config var StartTest.hidden not exported", {}},
      {u"StartTest.readOnly",
       u"1",
       u"VexokivStartup.Config var StartTest.readOnly not exported",
       {}},
      {u"StartTest.Fail", u"", u"VexokivStartup.Config cmd StartTest.Fail failed", {u"Fail"}},
      {u"StartTest.Cmd", u"ignored", u"", {u"Cmd"}},
      {u"StartTest.Cmd(1)", u"", u"VexokivStartup.Config cmd StartTest.Cmd(1) failed", {}},
      {u"StartTest.Echo('a b',c)", u"", u"", {u"a b", u"c"}},
      {u"StartTest.Cmd;StartTest.Echo(z)", u"", u"", {u"Cmd", u"z"}},
      {u"StartTest.x[5]",
       u"1",
       u"VexokivStartup.Config var StartTest.x[5] not valid / var / exported",
       {}},
      {u"StartTest.n.m",
       u"1",
       u"VexokivStartup.Config var StartTest.n.m not valid / var / exported",
       {}},
  };
  for (const Row& r : rows) {
    trace.clear();
    log->lines.clear();
    EXPECT_TRUE(VexokivStartup::Do(r.key, r.val)) << RuduzedoStrings::ToUtf8(r.key);
    std::vector<std::u16string> want;
    // An empty error in the row means no log line is expected at all.
    if (!r.error.empty()) want.push_back(r.error);
    EXPECT_EQ(log->lines, want) << RuduzedoStrings::ToUtf8(r.key);
    EXPECT_EQ(trace, r.trace) << RuduzedoStrings::ToUtf8(r.key);
  }
}

TEST_F(VexokivStartupTest, ConfigFileAssignsVariablesAndCallsCommands) {
  // A # outside quotes starts a comment, so the whole second line is skipped and n stays 0, while
  // the # inside the quoted text is kept.
  Put("Config.txt",
      "StartTest.flag TRUE # comment\r\n"
      "# StartTest.n 99\r\n"
      "StartTest.text \"a # b\"\r\n"
      "StartTest.x[3] 7\r\n"
      "RuduzedoLog.log.errorHalt FALSE\r\n"
      "StartTest.Cmd\r\n");
  EXPECT_TRUE(VexokivStartup::Config(u"Config.txt"));
  EXPECT_TRUE(StartTest::flag);
  EXPECT_EQ(StartTest::n, 0);
  EXPECT_EQ(StartTest::text, u"a # b");
  EXPECT_EQ(StartTest::x[3], 7);
  EXPECT_EQ(trace, Trace({u"Cmd"}));
  EXPECT_TRUE(log->lines.empty());
  // The log's level is reachable from configuration.
  EXPECT_TRUE(VexokivStartup::Do(u"RuduzedoLog.log.level", u"3"));
  EXPECT_EQ(RuduzedoLog::log->level, RuduzedoLog::info);
  // An empty name and a missing file both return true: having nothing to read is not an error.
  EXPECT_TRUE(VexokivStartup::Config(u""));
  EXPECT_TRUE(VexokivStartup::Config(u"missing.txt"));
}

TEST_F(VexokivStartupTest, ValueThatDoesNotConvertStopsTheRestOfTheRun) {
  Put("ConfigPre.txt", "StartTest.Echo(pre)\r\n");
  // "NoDot here" is only logged and the file goes on, but "twelve" does not convert to the integer
  // n, which stops this file and the ConfigPost that would follow.
  Put("Config.txt",
      "StartTest.n 1\r\n"
      "NoDot here\r\n"
      "StartTest.Echo(before)\r\n"
      "StartTest.n twelve\r\n"
      "StartTest.Echo(after)\r\n");
  Put("ConfigPost.txt", "StartTest.Echo(post)\r\n");
  RunAction();
  // Echo(after) and Echo(post) are absent, showing that the stop covers the rest of the whole run.
  EXPECT_EQ(trace, Trace({u"pre", u"before"}));
  EXPECT_EQ(StartTest::n, 1);
  ASSERT_EQ(log->lines.size(), 2u);
  EXPECT_EQ(log->lines[0], u"VexokivStartup.Config key NoDot no qualident");
  // The conversion failure goes to the error output with its code in parentheses.
  EXPECT_NE(err->text.find(u"StartTest.n value twelve does not convert (101)"),
            std::u16string::npos)
      << RuduzedoStrings::ToUtf8(err->text);
}

TEST_F(VexokivStartupTest, KeyOrValueTooLongStopsTheRun) {
  // The 8192-character value exceeds the value capacity of 8191 that the trap test reports.
  Put("Config.txt", "StartTest.Echo(a)\r\nStartTest.text " + std::string(8192, 'v') + "\r\n");
  Put("ConfigPost.txt", "StartTest.Echo(post)\r\n");
  EXPECT_FALSE(VexokivStartup::ConfigStd());
  // Echo(a) comes before the overlong line yet never runs, so a file is read whole before any of
  // its lines runs.
  EXPECT_TRUE(trace.empty()) << "nothing of a file that does not read";
  EXPECT_NE(err->text.find(u"too long"), std::u16string::npos);
}

// Every failure that stops the run is an invariant violation, handed to the trap reporter
// with its code and the values of the line.
TEST_F(VexokivStartupTest, FailuresThatStopTheRunAreReportedAsTraps) {
  std::vector<Ruduzedo::Trap> traps;
  // Traps are collected here instead of being reported; the viewer is reset at the end of the
  // test.
  TrapHook::SetViewer([&](const Ruduzedo::Trap& t) { traps.push_back(t); });
  using Values = std::vector<std::pair<std::string, std::string>>;
  struct Row {
    std::string config;
    int code;
    Values values;
  };
  // Each row pairs a failing first line with the expected trap code and values; the last two
  // exceed the value capacity of 8191 and the key capacity of 255 (256 characters of k).
  const Row rows[] = {
      {"StartTest.n twelve\r\n",
       101,
       {{"key", "StartTest.n"}, {"value", "twelve"}, {"type", "INTEGER"}}},
      {"VexokivWebServer.profile abc\r\n",
       101,
       {{"key", "VexokivWebServer.profile"}, {"value", "abc"}, {"type", "INTEGER"}}},
      {"StartTest.flag maybe\r\n",
       100,
       {{"key", "StartTest.flag"}, {"value", "maybe"}, {"type", "BOOLEAN"}}},
      {"StartTest.x[2] 1.5\r\n", 101, {{"key", "StartTest.x[2]"}, {"value", "1.5"}}},
      {"RuduzedoLog.log Nowhere.Type\r\n", 104, {{"key", "RuduzedoLog.log"}}},
      {"StartTest.text " + std::string(8192, 'v') + "\r\n",
       VexokivMeta::failString,
       {{"file", "Config.txt"}, {"key capacity", "255"}, {"value capacity", "8191"}}},
      {std::string(256, 'k') + " 1\r\n", VexokivMeta::failString, {{"file", "Config.txt"}}},
  };
  for (const Row& r : rows) {
    traps.clear();
    // StartTest.Cmd follows the failing line, so an empty trace proves that the rest of the run
    // was skipped.
    Put("Config.txt", r.config + "StartTest.Cmd\r\n");
    RunAction();
    // Some rows are thousands of characters long, so only the first 40 label a failure.
    const std::string line = r.config.substr(0, 40);
    EXPECT_TRUE(trace.empty()) << line << ": the rest of the run is skipped";
    ASSERT_EQ(traps.size(), 1u) << line;
    EXPECT_EQ(traps[0].Code(), r.code) << line;
    for (const auto& [name, value] : r.values) {
      bool found = false;
      // Each expected name/value pair must appear among the trap's values; other values may be
      // present too.
      for (const Ruduzedo::TrapValue& v : traps[0].Values())
        found |= v.name == name && v.value == value;
      EXPECT_TRUE(found) << line << ": " << name << " = " << value;
    }
  }
  traps.clear();
  // The self-including file fails on depth, which is reported once under the first invariant code.
  Put("Config.txt", "StartTest.Cmd\r\nVexokivStartup.Config(Config.txt)\r\n");
  RunAction();
  ASSERT_EQ(traps.size(), 1u) << "files nested too deep";
  EXPECT_EQ(traps[0].Code(), Ruduzedo::trapInvFirst);
  traps.clear();
  // 18 characters of command plus 240 spaces make 258, over the 255-character limit.
  const std::string par = "cmd StartTest.Cmd " + std::string(240, ' ');
  Par(par.c_str());
  RunAction();
  // Cleared at once, so the last run below uses the files and no /PAR text.
  Par(nullptr);
  ASSERT_EQ(traps.size(), 1u) << "an overlong /PAR text";
  EXPECT_EQ(traps[0].Code(), VexokivMeta::failString);
  traps.clear();
  trace.clear();
  // A value that converts and a command that succeeds give no trap and a normal trace.
  Put("Config.txt", "StartTest.n 12\r\nStartTest.Cmd\r\n");
  RunAction();
  EXPECT_TRUE(traps.empty()) << "a run that goes through reports nothing";
  EXPECT_EQ(trace, Trace({u"Cmd"}));
  TrapHook::SetViewer(nullptr);
}

// Outside developer mode the report lands in "Traps", with the line's values and the
// stack of the start-up that stopped.
TEST_F(VexokivStartupTest, ValueThatDoesNotConvertLeavesATrapReport) {
  // With a clock and the debug support installed, a trap is written as a report file in the
  // program folder.
  VexohostUtil::SetClock(VexokivHostUtil::ClockNew());
  VexokivDebug::Install();
  Put("ConfigPre.txt", "VexokivWebServer.profile abc\r\n");
  Put("ConfigPost.txt", "StartTest.Cmd\r\n");
  RunAction();
  // Viewer and clock go back to none before the checks, so a failing assertion cannot leave them
  // set for later tests.
  TrapHook::SetViewer(nullptr);
  VexohostUtil::SetClock(nullptr);
  EXPECT_TRUE(trace.empty());
  ASSERT_TRUE(fs::is_directory(dir / "Traps"));
  std::vector<fs::path> reports(fs::directory_iterator(dir / "Traps"), fs::directory_iterator());
  ASSERT_EQ(reports.size(), 1u);
  std::ifstream in(reports[0], std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind with position 0 tests only whether the report starts with the heading.
  EXPECT_EQ(report.rfind("Trap 101: invariant violated\r\n", 0), 0u) << report;
  EXPECT_NE(report.find("Values:\r\n  key = VexokivWebServer.profile\r\n  value = abc\r\n"),
            std::string::npos)
      << report;
  // The stack lists addresses with function names and source locations, among them the start-up
  // and this test file.
  EXPECT_NE(report.find("\r\nStack:\r\n  #0 0x"), std::string::npos) << report;
  EXPECT_NE(report.find(" in VexokivStartup::"), std::string::npos) << report;
  EXPECT_NE(report.find("VexokivStartup_test.cpp:"), std::string::npos) << report;
  EXPECT_NE(err->text.find(u"Trap 101 (invariant violated): report Traps/"), std::u16string::npos)
      << RuduzedoStrings::ToUtf8(err->text);
}

// A pointer variable given the name of a record type gets a new instance of it.
TEST_F(VexokivStartupTest, PointerVariableNamingATypeGetsANewInstance) {
  // Assigning the key replaces the global log pointer, so it is saved and put back at once; the
  // fixture's observer stays on the original log.
  const RuduzedoLog::LogPtr before = RuduzedoLog::log;
  EXPECT_TRUE(VexokivStartup::Do(u"RuduzedoLog.log", u"RuduzedoLog.Log"));
  const RuduzedoLog::LogPtr made = RuduzedoLog::log;
  RuduzedoLog::log = before;
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, before);
  EXPECT_EQ(made->level, RuduzedoLog::none);
  // The new instance's message ring has the same length as the global one.
  EXPECT_EQ(made->msg().size(), before->msg().size()) << "as long as the global log's ring";
  EXPECT_TRUE(err->text.empty()) << RuduzedoStrings::ToUtf8(err->text);
  EXPECT_TRUE(log->lines.empty());
}

TEST_F(VexokivStartupTest, NoParameterAndNoFilesDoesNothing) {
  RunAction();
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(log->lines.empty());
  EXPECT_TRUE(out->text.empty());
  EXPECT_TRUE(err->text.empty());
  // The folder stays empty: a run with nothing to read creates no files either.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(VexokivStartupTest, ConfigPostCommandRunsOnce) {
  Put("ConfigPost.txt", "StartTest.Cmd\r\n");
  RunAction();
  EXPECT_EQ(trace, Trace({u"Cmd"}));
}

TEST_F(VexokivStartupTest, ParameterTextChoosesTheFiles) {
  struct Row {
    const char* par;
    std::vector<std::u16string> trace;
  };
  // Without /PAR the Config trio runs. "cmd" runs its command between CmdPre and CmdPost, with
  // surrounding blanks trimmed; "batch" runs the named file between BatchPre and BatchPost, even
  // when that file is missing. A verb with nothing after it, an unknown verb, or a leading blank
  // runs nothing at all.
  const Row rows[] = {
      {nullptr, {u"ConfigPre", u"Config", u"ConfigPost"}},
      {"cmd StartTest.Echo(main)", {u"CmdPre", u"main", u"CmdPost"}},
      {"cmd  \t StartTest.Cmd  ", {u"CmdPre", u"Cmd", u"CmdPost"}},
      {"cmd", {}},
      {"cmd   ", {}},
      {"batch job.txt", {u"BatchPre", u"job", u"BatchPost"}},
      {"batch missing.txt", {u"BatchPre", u"BatchPost"}},
      {"batch", {}},
      {"other StartTest.Cmd", {}},
      {" cmd StartTest.Cmd", {}},
  };
  PutAllFiles();
  for (const Row& r : rows) {
    Par(r.par);
    trace.clear();
    RunAction();
    EXPECT_EQ(trace, r.trace) << (r.par != nullptr ? r.par : "<none>");
  }
  EXPECT_TRUE(log->lines.empty());
}

TEST_F(VexokivStartupTest, FailedCommandOfTheCommandLineIsLogged) {
  PutAllFiles();
  Par("cmd StartTest.Fail");
  RunAction();
  // CmdPost still runs after the failed command; the failure is logged under Action.Do.
  EXPECT_EQ(trace, Trace({u"CmdPre", u"Fail", u"CmdPost"}));
  EXPECT_EQ(log->lines,
            std::vector<std::u16string>{u"VexokivStartup.Action.Do cmd StartTest.Fail failed"});
}

TEST_F(VexokivStartupTest, OverlongParameterTextRunsNothing) {
  PutAllFiles();
  std::string par = "cmd StartTest.Cmd " + std::string(240, ' ');
  Par(par.c_str());
  RunAction();
  // Even CmdPre is skipped once the /PAR text is too long.
  EXPECT_TRUE(trace.empty());
  EXPECT_NE(err->text.find(u"longer than 255"), std::u16string::npos);
}

TEST_F(VexokivStartupTest, SelfIncludingFileStopsAtTheNestingLimit) {
  Put("Config.txt", "StartTest.Cmd\r\nVexokivStartup.Config(Config.txt)\r\n");
  RunAction();
  // Each level runs Cmd before including itself again, so the trace length equals the depth limit.
  EXPECT_EQ(trace.size(), static_cast<std::size_t>(VexokivStartup::maxConfigDepth));
  EXPECT_NE(err->text.find(u"nested too deep"), std::u16string::npos);
  // The depth count came back down: the file runs again from the top.
  trace.clear();
  Put("Config.txt", "StartTest.Cmd\r\n");
  RunAction();
  EXPECT_EQ(trace, Trace({u"Cmd"}));
}

TEST_F(VexokivStartupTest, DeveloperModeHaltsOnTheFirstError) {
  // /DEV turns developer mode on, raises the log level to warn, and makes the first logged error
  // halt; the NoDot line traps with errorHaltCode before StartTest.Cmd can run.
  const char* argv[] = {"praxoria", "/DEV"};
  Process::Init(2, argv);
  VexokivConfig::Init();
  VexokivStartup::Init();
  EXPECT_TRUE(VexokivConfig::developer);
  EXPECT_EQ(RuduzedoLog::log->level, RuduzedoLog::warn);
  Put("Config.txt", "NoDot\r\nStartTest.Cmd\r\n");
  EXPECT_EQ(TrapCode([] { VexokivStartup::Config(u"Config.txt"); }), RuduzedoLog::errorHaltCode);
  EXPECT_TRUE(trace.empty());
  // Re-initialising without /DEV and clearing errorHalt puts back the state the other tests
  // expect.
  Par(nullptr);
  VexokivConfig::Init();
  RuduzedoLog::log->errorHalt = false;
  EXPECT_FALSE(VexokivConfig::developer);
}

TEST_F(VexokivStartupTest, StartBindsTheServicesAndSchedulesOnce) {
  Put("ConfigPost.txt", "StartTest.Cmd\r\n");
  auto files = VexohostFiles::factory;
  VexohostNet::Set(nullptr);
  VexohostReflect::Set(nullptr);
  VexohostUtil::SetClock(nullptr);
  const int before = EventLoop::Pending();
  // A second Start adds nothing: one pending event, an installed file factory kept, missing net,
  // reflect and clock services filled, and the captured output left in place.
  VexokivStartup::Start();
  VexokivStartup::Start();
  EXPECT_TRUE(VexokivStartup::started);
  EXPECT_EQ(EventLoop::Pending(), before + 1);
  EXPECT_EQ(VexohostFiles::factory, files) << "an installed service stays";
  EXPECT_EQ(VexohostUtil::out, out);
  EXPECT_NE(VexohostNet::factory, nullptr);
  EXPECT_NE(VexohostReflect::factory, nullptr);
  EXPECT_NE(VexohostUtil::clock, nullptr);
  EXPECT_TRUE(trace.empty()) << "the action runs from the loop, not from Start";
  // The action runs only when the loop runs it, and it leaves no further event behind.
  EventLoop::RunDue();
  EXPECT_EQ(trace, Trace({u"Cmd"}));
  EXPECT_EQ(EventLoop::Pending(), before);
}

TEST_F(VexokivStartupTest, LogWindowShowsTheGlobalLog) {
  VexokivStartup::LogWindowOpen();
  // Opened twice, the window still prints each message once.
  VexokivStartup::LogWindowOpen();
  RuduzedoLog::log->level = RuduzedoLog::info;
  RuduzedoLog::Info(u"hello");
  EXPECT_EQ(out->text, u"Info: hello\n");
}

TEST_F(VexokivStartupTest, CallAsyncNeedsAParameterText) {
  // A direct call without /PAR text traps with 20; through Do the same trap becomes a logged
  // failed command and the run goes on.
  EXPECT_EQ(TrapCode([] { VexokivStartup::CallAsync(u"", u""); }), 20);
  trace.clear();
  EXPECT_TRUE(VexokivStartup::Do(u"VexokivStartup.CallAsync('')", u""));
  EXPECT_EQ(log->lines, std::vector<std::u16string>{
                            u"VexokivStartup.Config cmd VexokivStartup.CallAsync('') failed"});
}

}  // namespace
