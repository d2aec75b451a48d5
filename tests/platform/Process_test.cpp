#include "platform/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(Process, CommandLineGivesParameterTextAndDeveloperMode) {
  const char* argv1[] = {"praxoria", "/PAR", "cmd Mod.Cmd", "/DEV"};
  Process::Init(4, argv1);
  EXPECT_EQ(Process::ParamText(), u"cmd Mod.Cmd");
  EXPECT_TRUE(Process::Developer());

  const char* argv2[] = {"praxoria", "/DEV", "/PAR", "batch b\xC3\xA4.txt"};
  Process::Init(4, argv2);
  EXPECT_EQ(Process::ParamText(), u"batch bä.txt");
  EXPECT_TRUE(Process::Developer());

  const char* argv3[] = {"praxoria", "/PAR"};  // no text follows
  Process::Init(2, argv3);
  EXPECT_EQ(Process::ParamText(), u"");
  EXPECT_FALSE(Process::Developer());
}

// What a command line asks for: a mistake wins, then the help, then the version; the
// known switches may stand beside them.
TEST(Process, CommandLineRequests) {
  using R = Process::Request;
  const struct {
    std::vector<const char*> args;
    R request;
    std::string mistake;
  } cases[] = {
      {{}, R::run, ""},
      {{"/DEV", "/PAR", "cmd A.B"}, R::run, ""},
      {{"--help"}, R::help, ""},
      {{"/DEV", "-h", "--version"}, R::help, ""},
      {{"--version", "/PAR", "--help"}, R::version, ""},
      {{"--hlep", "--help", "-x"}, R::mistake, "--hlep"},
      {{"--version", "Kalkulationen.txt"}, R::mistake, "Kalkulationen.txt"},
      {{"/dev"}, R::mistake, "/dev"},
      {{"/DEV", "/PAR"}, R::mistake, "/PAR"},
      {{""}, R::mistake, "\"\""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"praxoria"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string line = ::testing::PrintToString(c.args);
    EXPECT_EQ(Process::Init(static_cast<int>(argv.size()), argv.data()), c.request) << line;
    EXPECT_EQ(Process::Mistake(), c.mistake) << line;
  }
}

TEST(Process, ExecutableFolderAndName) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  std::string exe(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(Process::ToUtf8(Process::ExePath()), exe);
  EXPECT_EQ(Process::ToUtf8(Process::AppFolder()) + "/" + Process::ToUtf8(Process::AppName()), exe);
  EXPECT_EQ(Process::AppName(), u"Process_test");
}

TEST(Process, SplitCommandLine) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(Process::SplitCommandLine(u"praxoria.exe  /DEV /PAR \"cmd A.B(1, 2)\""),
            (V{u"praxoria.exe", u"/DEV", u"/PAR", u"cmd A.B(1, 2)"}));
  EXPECT_EQ(Process::SplitCommandLine(u" a\"\" \"\" "), (V{u"a", u""}));
  EXPECT_EQ(Process::SplitCommandLine(u""), V{});
}

TEST(Process, Utf8RoundTripAndStrayBytes) {
  const std::u16string s = u"a\u00e4\u20ac\U0001F600";
  EXPECT_EQ(Process::ToUtf8(s), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Process::FromUtf8(Process::ToUtf8(s)), s);
  EXPECT_EQ(Process::FromUtf8("x\xE4y\xC3"), u"x\u00e4y\u00c3");  // Latin-1 fallback
}

TEST(Process, OpenUrlWithoutLauncherPrintsTheUrl) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  std::string browser = getenv("BROWSER") ? getenv("BROWSER") : "";
  setenv("PATH", "/nonexistent", 1);
  unsetenv("BROWSER");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Process::OpenUrl(u"http://127.0.0.1:81"), Process::Opened::printed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open http://127.0.0.1:81 in your browser\n");
  setenv("BROWSER", "/bin/true", 1);
  EXPECT_EQ(Process::OpenUrl(u"http://127.0.0.1:81"), Process::Opened::browserVar);
  setenv("PATH", path.c_str(), 1);
  if (!Process::HasDesktop()) {  // xdg-open is not asked where it cannot show a browser
    EXPECT_EQ(Process::OpenUrl(u"http://127.0.0.1:81"), Process::Opened::browserVar);
  }
  if (browser.empty()) {
    unsetenv("BROWSER");
  } else {
    setenv("BROWSER", browser.c_str(), 1);
  }
}

// The data file is locked through a descriptor closed on exec. A browser started for the
// user must not keep that lock alive: once OpenUrl returns, the browser runs as its own
// program and holds nothing of ours, so a killed program's successor finds the file free.
TEST(Process, AStartedBrowserHoldsNoLockOfOurs) {
  const std::string browser = getenv("BROWSER") ? getenv("BROWSER") : "";
  char lockPath[] = "/tmp/praxoria-lock-XXXXXX";
  const int made = mkostemp(lockPath, O_CLOEXEC);
  ASSERT_GE(made, 0);
  close(made);
  setenv("BROWSER", "/bin/true", 1);
  for (int round = 0; round < 10; ++round) {
    const int fd = open(lockPath, O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(Process::OpenUrl(u"http://127.0.0.1:81", false), Process::Opened::printed);
    close(fd);  // as when the program is killed
    const int next = open(lockPath, O_RDWR | O_CLOEXEC);
    EXPECT_EQ(flock(next, LOCK_EX | LOCK_NB), 0) << "round " << round;
    close(next);
  }
  if (browser.empty()) {
    unsetenv("BROWSER");
  } else {
    setenv("BROWSER", browser.c_str(), 1);
  }
  unlink(lockPath);
}

}  // namespace
