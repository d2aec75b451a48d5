// The packed program is private to this computer unless its configuration says
// otherwise: seen from another address of the machine, the default server refuses the
// connection, and a configured address answers.
//
// The test makes a network namespace of its own (unshare) and gives it a dummy
// interface with an address of its own; the program runs inside it and every
// connection stays inside it. Nothing reaches the machine's real addresses. Where
// namespaces are not permitted the test is skipped.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/Launch.h"

namespace {

namespace fs = std::filesystem;
using TestLaunch::Clock;
using TestLaunch::FileText;
using TestLaunch::patience;

// An address of the test's own namespace, on its dummy interface.
constexpr const char* nsAddr = "10.231.0.1";

// What happened inside the namespace, as one line per finding.
struct Outcome {
  std::string text;
  bool Has(const std::string& s) const { return text.find(s) != std::string::npos; }
};

// Enters a new network namespace: as root directly, else inside a user namespace of
// its own. False when neither is permitted.
bool EnterNamespace() {
  if (unshare(CLONE_NEWNET) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  return true;
}

// Loopback up, and the test's address on a dummy interface; where the kernel has no
// dummy interfaces, on the loopback interface (still an address other than 127.x).
bool SetUpAddress() {
  if (std::system("ip link set lo up >/dev/null 2>&1") != 0) return false;
  const std::string a = nsAddr;
  if (std::system(("ip link add pv0 type dummy >/dev/null 2>&1 && ip addr add " + a +
                   "/24 dev pv0 && ip link set pv0 up")
                      .c_str()) == 0) {
    return true;
  }
  return std::system(("ip addr add " + a + "/32 dev lo").c_str()) == 0;
}

// Connects to addr:port; "refused", "no answer" or the status line of GET /.
std::string Probe(const char* addr, int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, addr, &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    const int e = errno;
    close(fd);
    return e == ECONNREFUSED ? "refused" : std::string("error ") + std::strerror(e);
  }
  const std::string rq = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  send(fd, rq.data(), rq.size(), MSG_NOSIGNAL);
  std::string reply;
  char buf[4096];
  auto end = Clock::now() + patience;
  while (Clock::now() < end && reply.find("\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::size_t eol = reply.find("\r\n");
  return eol == std::string::npos ? "no answer" : reply.substr(0, eol);
}

class VexokivPrivate : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestLaunch::ProgramCopy("private");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program inside a fresh namespace with `config` as its Config.txt (none
  // when empty) and probes it from there: the lines "started <line>", "ns <probe of
  // the namespace address>", "lo <probe of 127.0.0.1>", or "skip <why>".
  Outcome RunInNamespace(const std::string& config) {
    if (!config.empty()) std::ofstream(dir / "Config.txt", std::ios::binary) << config;
    int fds[2];
    if (pipe(fds) != 0) return {"skip no pipe"};
    pid_t probe = fork();
    if (probe < 0) return {"skip no fork"};
    if (probe == 0) {
      close(fds[0]);
      auto say = [&](const std::string& s) {
        std::string line = s + "\n";
        (void)!write(fds[1], line.data(), line.size());
      };
      if (!EnterNamespace()) {
        say("skip network namespaces are not permitted here");
        _exit(0);
      }
      if (!SetUpAddress()) {
        say("skip no address could be set up in the namespace (is iproute2 installed?)");
        _exit(0);
      }
      say(Run());
      _exit(0);
    }
    close(fds[1]);
    std::string all;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, n);
    close(fds[0]);
    waitpid(probe, nullptr, 0);
    return {all};
  }

  // Inside the namespace: start the program, wait for its start line, probe, stop it.
  std::string Run() {
    pid_t pid = TestLaunch::Launch(dir, {}, true);
    const std::string started = "WebServer started on ";
    std::string out, result = "no start line";
    auto end = Clock::now() + patience;
    while (Clock::now() < end) {
      out = FileText(dir / "out.txt");
      std::size_t at = out.find(started);
      std::size_t eol = at == std::string::npos ? at : out.find('\n', at);
      if (eol != std::string::npos) {
        const std::string line = out.substr(at + started.size(), eol - at - started.size());
        const int port = std::atoi(line.c_str() + line.rfind(':') + 1);
        // The first answer comes once start-up is complete.
        const std::string lo = Probe("127.0.0.1", port);
        result = "started " + line + "\nlo " + lo + "\nns " + Probe(nsAddr, port);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return result + "\n" + FileText(dir / "out.txt");
  }

  fs::path dir;
};

TEST_F(VexokivPrivate, OnlyThisComputerReachesTheDefaultServer) {
  Outcome o = RunInNamespace("");
  if (o.text.starts_with("skip ")) GTEST_SKIP() << o.text;
  EXPECT_TRUE(o.Has("started 127.0.0.1:80\n")) << o.text;
  EXPECT_TRUE(o.Has("\nlo HTTP/1.1 200 OK\n")) << o.text;
  EXPECT_TRUE(o.Has("\nns refused\n")) << o.text;
  EXPECT_FALSE(o.Has("Warning")) << o.text;
}

TEST_F(VexokivPrivate, AConfiguredAddressIsReachableAndWarnedAbout) {
  Outcome o = RunInNamespace(std::string("VexokivWebServer.addr ") + nsAddr + "\r\n");
  if (o.text.starts_with("skip ")) GTEST_SKIP() << o.text;
  EXPECT_TRUE(o.Has("started " + std::string(nsAddr) + ":80\n")) << o.text;
  EXPECT_TRUE(o.Has("\nns HTTP/1.1 200 OK\n")) << o.text;
  EXPECT_TRUE(o.Has("\nlo refused\n")) << "only the configured address" << o.text;
  EXPECT_TRUE(o.Has("Warning: WebServer listens on " + std::string(nsAddr) +
                    ":80 and can be reached from other computers on the network"))
      << o.text;
}

TEST_F(VexokivPrivate, AllInterfacesAreTheUsersExplicitChoice) {
  Outcome o = RunInNamespace("VexokivWebServer.addr 0.0.0.0\r\n");
  if (o.text.starts_with("skip ")) GTEST_SKIP() << o.text;
  EXPECT_TRUE(o.Has("started 0.0.0.0:80\n")) << o.text;
  EXPECT_TRUE(o.Has("\nns HTTP/1.1 200 OK\n")) << o.text;
  EXPECT_TRUE(o.Has("\nlo HTTP/1.1 200 OK\n")) << o.text;
  EXPECT_TRUE(o.Has("Warning: WebServer listens on 0.0.0.0:80")) << o.text;
}

}  // namespace
