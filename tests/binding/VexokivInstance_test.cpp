#include "binding/VexokivInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Process.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class VexokivInstanceTest : public TempFolderTest {
 protected:
  VexokivInstanceTest() : TempFolderTest("praxoria-instance") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
    lock = dir / "Kalkulationen.txt.lock";
  }
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    VexokivInstance::Release();
    TempFolderTest::TearDown();
  }

  // A process that holds the lock (as a starting program does before its server runs)
  // and writes `content` into the file only when told to over the pipe.
  void HoldInChild(const std::string& content) {
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    child = fork();
    if (child == 0) {
      int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      char ok = fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 1 : 0;
      [[maybe_unused]] ssize_t w = write(ready[1], &ok, 1);
      char c = 0;
      if (read(go[0], &c, 1) == 1) {
        std::string s = std::to_string(getpid()) + " " + content + "\r\n";
        [[maybe_unused]] ssize_t n = pwrite(fd, s.data(), s.size(), 0);
        [[maybe_unused]] int t = ftruncate(fd, static_cast<off_t>(s.size()));
        [[maybe_unused]] ssize_t v = write(ready[1], &ok, 1);
      }
      pause();
      _exit(0);
    }
    close(go[0]);
    close(ready[1]);
    goFd = go[1];
    readyFd = ready[0];
    char ok = 0;
    ASSERT_EQ(read(readyFd, &ok, 1), 1);
    ASSERT_EQ(ok, 1);
  }
  void TellChildToWrite() {
    char c = 1;
    ASSERT_EQ(write(goFd, &c, 1), 1);
    ASSERT_EQ(read(readyFd, &c, 1), 1);
  }

  fs::path lock;
  pid_t child = -1;
  int goFd = -1, readyFd = -1;
};

TEST_F(VexokivInstanceTest, AnAddressIsTakenOnlyFromTheProcessThatHoldsTheLock) {
  // Left by an earlier program that was killed: the address of nothing running now.
  std::ofstream(lock) << "1 http://127.0.0.1:9\r\n";
  HoldInChild("http://127.0.0.1:1234");
  const std::u16string name = Process::FromUtf8(lock.string());
  std::u16string url = u"x";
  EXPECT_EQ(VexokivInstance::Claim(name, url, 200), VexokivInstance::Claimed::running);
  EXPECT_EQ(url, u"");  // the holder has not said where it is yet: not the stale address
  EXPECT_FALSE(VexokivInstance::Held());

  TellChildToWrite();
  EXPECT_EQ(VexokivInstance::Claim(name, url, 200), VexokivInstance::Claimed::running);
  EXPECT_EQ(url, u"http://127.0.0.1:1234");

  kill(child, SIGKILL);  // its lock goes with it; its file stays
  waitpid(child, nullptr, 0);
  child = -1;
  EXPECT_NE(FileText(lock), "");
  EXPECT_EQ(VexokivInstance::Claim(name, url, 200), VexokivInstance::Claimed::first);
  EXPECT_TRUE(VexokivInstance::Held());
  EXPECT_EQ(FileText(lock), "");  // nothing of the earlier program is announced
  VexokivInstance::UrlSet(u"http://127.0.0.1:81");
  EXPECT_EQ(FileText(lock), std::to_string(getpid()) + " http://127.0.0.1:81\r\n");

  VexokivInstance::Release();
  EXPECT_FALSE(VexokivInstance::Held());
  EXPECT_EQ(FileText(lock), "");
}

TEST_F(VexokivInstanceTest, ALockFileThatCannotBeMadeIsSaidSo) {
  std::u16string url;
  const std::u16string name = Process::FromUtf8((dir / "no" / "such" / "x.lock").string());
  fs::create_directories(dir / "no");
  std::ofstream(dir / "no" / "such") << "a file, not a folder";
  EXPECT_EQ(VexokivInstance::Claim(name, url, 0), VexokivInstance::Claimed::unlockable);
  EXPECT_FALSE(VexokivInstance::Held());
}

}  // namespace
