#include "binding/VexokivInstance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "binding/VexokivWebServer_Action.h"
#include "platform/EventLoop.h"
#include "platform/Process.h"

namespace VexokivInstance {

namespace {

int held = -1;  // the lock file's descriptor while this process holds it

constexpr int maxContent = 1024;
constexpr auto retryPause = std::chrono::milliseconds(50);

std::string DiskPath(std::u16string_view name) {
  std::string p = Process::ToUtf8(name);
  if (!p.empty() && p[0] == '/') return p;
  return Process::ToUtf8(Process::AppFolder()) + "/" + p;
}

void MakeFolders(const std::string& filePath) {
  for (std::size_t i = 1; i < filePath.size(); ++i)
    if (filePath[i] == '/') mkdir(filePath.substr(0, i).c_str(), 0755);
}

// POSIX record locks, not flock: the holder's process id can be asked for (F_GETLK),
// so a reader takes an address only from the process that holds the lock now, never
// one left in the file by an earlier, killed instance.
bool Lock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLK, &fl) == 0;
}

// The process holding the lock; 0 when nobody holds it (any more).
pid_t Holder(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
  return fl.l_pid;
}

// The file holds "<pid> <url>" and a line end.
bool ReadContent(int fd, pid_t& pid, std::string& url) {
  char buf[maxContent];
  ssize_t n = pread(fd, buf, sizeof buf, 0);
  if (n <= 0) return false;
  std::string s(buf, static_cast<std::size_t>(n));
  std::size_t blank = s.find(' '), end = s.find_first_of("\r\n");
  if (blank == std::string::npos || end == std::string::npos || end < blank) return false;
  pid = static_cast<pid_t>(std::atol(s.c_str()));
  url = s.substr(blank + 1, end - blank - 1);
  return pid > 0 && !url.empty();
}

}  // namespace

Claimed Claim(std::u16string_view lockName, std::u16string& url, int waitMs) {
  url.clear();
  if (held >= 0) return Claimed::first;
  const std::string path = DiskPath(lockName);
  MakeFolders(path);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Claimed::unlockable;
    if (Lock(fd)) {
      // What an earlier instance wrote is not ours to announce.
      if (ftruncate(fd, 0) != 0) {
        // A stale address that stays is harmless: readers check its process id.
      }
      held = fd;
      return Claimed::first;
    }
    if (errno != EACCES && errno != EAGAIN) {
      close(fd);
      return Claimed::unlockable;
    }
    const pid_t holder = Holder(fd);
    pid_t pid = 0;
    std::string u;
    const bool said = holder > 0 && ReadContent(fd, pid, u) && pid == holder;
    close(fd);
    if (said) {
      url = Process::FromUtf8(u);
      return Claimed::running;
    }
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (holder == 0 && !late) continue;  // it ended meanwhile: try again at once
    if (late) return Claimed::running;
    std::this_thread::sleep_for(retryPause);
  }
}

void UrlSet(std::u16string_view url) {
  if (held < 0) return;
  std::string s = std::to_string(getpid()) + " " + Process::ToUtf8(url) + "\r\n";
  if (s.size() >= static_cast<std::size_t>(maxContent)) return;
  // Written before it is cut to length, so the file never reads empty once written.
  if (pwrite(held, s.data(), s.size(), 0) != static_cast<ssize_t>(s.size())) return;
  if (ftruncate(held, static_cast<off_t>(s.size())) != 0) return;
}

void Release() {
  if (held < 0) return;
  if (ftruncate(held, 0) != 0) {
    // Readers check the process id; a stale address is never taken.
  }
  close(held);
  held = -1;
}

bool Held() { return held >= 0; }

std::u16string ServerUrl() {
  if (!VexokivWebServer::action) return {};
  std::u16string a(VexokivWebServer::addr.Str());
  if (a == VexokivWebServer::allInterfaces) a = u"127.0.0.1";
  return u"http://" + a + u":" + Process::FromUtf8(std::to_string(VexokivWebServer::port));
}

void HandOver(std::u16string_view url) {
  if (!url.empty()) Process::OpenUrl(url, false);
  EventLoop::Stop();
}

}  // namespace VexokivInstance
