/*
 * Tests trap reporting: classifying trap codes, naming reports after the local time, writing one
 * report per trap into the Traps folder of the test's host folder, pruning that folder by age and
 * size, and catching traps raised inside event-loop actions and servlets once Install has run. The
 * fixture swaps in a FixedClock so report names are predictable. It also swaps in a Capture as the
 * error log to check the one-line notice. TearDown resets the trap viewer, clock and log to
 * nullptr so later tests do not inherit them. StatusOf drives the event loop on the test thread
 * while a client thread sends one HTTP request.
 */
#include "binding/VexokivDebug.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/core/Chars.h"
#include "base/core/RuduzedoTexts.h"
#include "base/http/RuduzedoWebHttp.h"
#include "base/web/RuduzedoWebUtil.h"
#include "binding/VexokivHostFiles.h"
#include "binding/VexokivHostNet.h"
#include "binding/VexokivWebServer_Action.h"
#include "host/VexohostFiles.h"
#include "host/VexohostNet.h"
#include "host/VexohostUtil.h"
#include "platform/EventLoop.h"
#include "platform/Process.h"
#include "platform/TrapHook.h"
#include "tests/support/FileText.h"
#include "tests/support/Loopback.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class FixedClock : public VexohostUtil::Clock {
 public:
  // Year, month, day, hour, minute, second and milliseconds, giving the name 20240131-230509 and
  // the report time 23:05:09.042.
  RuduzedoDates::Stamp now{2024, 1, 31, 23, 5, 9, 42};
  void Local(RuduzedoDates::Stamp& s) override { s = now; }
  int64_t Ticks() override { return 0; }
  void Utc(RuduzedoDates::Stamp& s) override { s = now; }
};

class Capture : public VexohostUtil::Log {
 public:
  std::u16string text;
  // Collects everything written to the error log, with Ln as a line feed.
  void Char(char16_t ch) override { text.push_back(ch); }
  void Ln() override { text.push_back(u'\n'); }
};

class VexokivDebugTest : public HostFolderTest {
 protected:
  VexokivDebugTest() : HostFolderTest("praxoria-debug") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HostFolderTest::SetUp());
    clock = std::make_shared<FixedClock>();
    VexohostUtil::SetClock(clock);
    err = std::make_shared<Capture>();
    VexohostUtil::SetLogErr(err);
  }
  void TearDown() override {
    TrapHook::SetViewer(nullptr);
    VexohostUtil::SetClock(nullptr);
    VexohostUtil::SetLogErr(nullptr);
    HostFolderTest::TearDown();
  }

  // Makes a file of the given size in Traps whose modification time lies ageSeconds in the past,
  // so Prune sees a fixed order from oldest to newest.
  void PutSized(const std::string& name, std::size_t bytes, int ageSeconds) {
    fs::create_directories(dir / "Traps");
    std::ofstream(dir / "Traps" / name, std::ios::binary) << std::string(bytes, 'x');
    fs::last_write_time(dir / "Traps" / name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  }

  std::shared_ptr<FixedClock> clock;
  std::shared_ptr<Capture> err;
};

TEST(VexokivDebug, TrapClassesByCode) {
  struct Row {
    int code;
    std::u16string_view cls;
  };
  // Rows pin the edges of each checked range: 20 to 59 precondition, 60 to 99 postcondition, 100
  // to 120 invariant; 121, in none of them, falls back to "trap".
  const Row rows[] = {{20, u"precondition violated"},
                      {59, u"precondition violated"},
                      {60, u"postcondition violated"},
                      {99, u"postcondition violated"},
                      {100, u"invariant violated"},
                      {120, u"invariant violated"},
                      {126, u"not yet implemented"},
                      {200, u"string too long"},
                      {201, u"type guard"},
                      {202, u"index out of range"},
                      {11, u"log halt"},
                      {0, u"C++ exception"},
                      {121, u"trap"}};
  for (const Row& r : rows) EXPECT_EQ(VexokivDebug::TrapClass(r.code), r.cls) << r.code;
}

TEST(VexokivDebug, ReportNameIsTheLocalDateAndTime) {
  EXPECT_EQ(VexokivDebug::ReportName({2024, 1, 31, 23, 5, 9, 42}), u"20240131-230509");
  // The year is padded to four digits and the milliseconds are left out.
  EXPECT_EQ(VexokivDebug::ReportName({987, 12, 1, 0, 0, 0, 0}), u"09871201-000000");
}

TEST_F(VexokivDebugTest, WritesOneReportPerTrapInTraps) {
  std::u16string first = VexokivDebug::Write(Ruduzedo::Trap(21, "precondition violated"));
  std::u16string second = VexokivDebug::Write(Ruduzedo::Trap(202, "index out of range"));
  EXPECT_EQ(first, u"Traps/20240131-230509.txt");
  EXPECT_EQ(second, u"Traps/20240131-230509-1.txt") << "a second trap in the same second";
  std::string text = FileText(dir / "Traps" / "20240131-230509.txt");
  // A report starts with "Trap <code>: <class>", then the trap's message, then the time with
  // milliseconds, each line ending in CR LF.
  EXPECT_EQ(text.substr(0, text.find("Program: ")),
            "Trap 21: precondition violated\r\n"
            "precondition violated\r\n"
            "Time: 2024-01-31 23:05:09.042\r\n");
  EXPECT_EQ(FileText(dir / "Traps" / "20240131-230509-1.txt").substr(0, 31),
            "Trap 202: index out of range\r\ni");

  VexohostUtil::SetClock(nullptr);
  EXPECT_EQ(VexokivDebug::Write(Ruduzedo::Trap(21, "x")), u"") << "no clock, no name";
}

// Where the trap below is made: the report must name this function and this file.
[[gnu::noinline]] void OverfillField(std::size_t len) {
  // Capacity 16; called with 40, Set raises trap 200, whose values the report lists as length 40
  // and capacity 16.
  Ruduzedo::Chars<16> field;
  field.Set(std::u16string(len, u'x'));
}

TEST_F(VexokivDebugTest, ReportHoldsTheValuesOfTheTrapSiteAndTheStack) {
  // Install must run first so the trap made in OverfillField carries a stack.
  VexokivDebug::Install();
  std::u16string name;
  try {
    OverfillField(40);
  } catch (const Ruduzedo::Trap& t) {
    name = VexokivDebug::Write(t);
  }
  ASSERT_EQ(name, u"Traps/20240131-230509.txt");
  const std::string text = FileText(dir / "Traps" / "20240131-230509.txt");
  // rfind from position 0 checks that the report starts with this text.
  EXPECT_EQ(text.rfind("Trap 200: string too long\r\nstring too long\r\nTime: ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nValues:\r\n  length = 40\r\n  capacity = 16\r\nStack:\r\n  #0 0x"),
            std::string::npos)
      << text;
  // Function, source file and line of the frame that overfilled the field.
  const std::size_t frame = text.find(" in (anonymous namespace)::OverfillField(unsigned long)");
  ASSERT_NE(frame, std::string::npos) << text;
  // Cuts out the single line of that frame, up to its CR LF, to check that it names the source
  // file and line.
  const std::string line = text.substr(frame, text.find("\r\n", frame) - frame);
  EXPECT_NE(line.find(" at "), std::string::npos) << line;
  EXPECT_NE(line.find("VexokivDebug_test.cpp:"), std::string::npos) << line;
  // Each frame also gives the address's offset in the file that holds it, which is all a
  // program without debug information can show.
  EXPECT_NE(text.find(" VexokivDebug_test+0x"), std::string::npos) << text;

  // A trap without values has no "Values:" part; one made without an installed capture
  // has an empty stack.
  Ruduzedo::SetStackCapture(nullptr);
  name = VexokivDebug::Write(Ruduzedo::Trap(21, "precondition violated"));
  const std::string bare = FileText(dir / "Traps" / "20240131-230509-1.txt");
  EXPECT_EQ(bare.find("Values:"), std::string::npos) << bare;
  // The bare report ends right after its "Stack:" heading.
  EXPECT_EQ(bare.substr(bare.size() - 8), "Stack:\r\n") << bare;
}

TEST_F(VexokivDebugTest, PruneDeletesTheOldestWhileOverTheLimit) {
  PutSized("a-oldest.txt", 400, 300);
  PutSized("b-old.txt", 400, 200);
  PutSized("c-new.txt", 400, 100);
  // Three 400-byte files make 1200 bytes; deleting the oldest leaves 800, within 1000, so the
  // other two stay.
  VexokivDebug::Prune(u"Traps", 1000);
  EXPECT_FALSE(fs::exists(dir / "Traps" / "a-oldest.txt"));
  EXPECT_TRUE(fs::exists(dir / "Traps" / "b-old.txt"));
  EXPECT_TRUE(fs::exists(dir / "Traps" / "c-new.txt"));
  // With a limit of 300 both remaining files go, since 400 alone is still over.
  VexokivDebug::Prune(u"Traps", 300);
  EXPECT_TRUE(fs::is_empty(dir / "Traps"));
  // A folder that does not exist must be passed over without an exception.
  VexokivDebug::Prune(u"NoSuchFolder", 0);
}

TEST_F(VexokivDebugTest, ReportMakesRoomUnderSixteenMebibytes) {
  // Before the report the folder holds maxFolderBytes plus 10 bytes; deleting the oldest, the
  // 10-byte older.bin, brings it down to exactly the limit.
  PutSized("old.bin", static_cast<std::size_t>(VexokivDebug::maxFolderBytes), 100);
  PutSized("older.bin", 10, 200);
  ASSERT_FALSE(VexokivDebug::Write(Ruduzedo::Trap(21, "x")).empty());
  EXPECT_FALSE(fs::exists(dir / "Traps" / "older.bin"));
  EXPECT_TRUE(fs::exists(dir / "Traps" / "old.bin")) << "exactly 16 MiB is allowed";
}

TEST_F(VexokivDebugTest, InstalledReporterTakesTrapsOfTheLoopAndTheLoopGoesOn) {
  VexokivDebug::Install();
  struct Trapping : EventLoop::Action {
    // Pre(false, 23) always fails, so this action traps with code 23 on each run.
    void Do() override { Ruduzedo::Pre(false, 23); }
  };
  struct Counting : EventLoop::Action {
    int runs = 0;
    void Do() override { ++runs; }
  };
  auto after = std::make_shared<Counting>();
  EventLoop::Schedule(std::make_shared<Trapping>(), 0);
  EventLoop::Schedule(after, 0);
  // RunDue counts both actions: the trap is reported and logged, and the loop still runs the next
  // one.
  EXPECT_EQ(EventLoop::RunDue(), 2);
  EXPECT_EQ(after->runs, 1);
  EXPECT_TRUE(fs::exists(dir / "Traps" / "20240131-230509.txt"));
  // The notice names the code, the class and the report's path as Write returns it.
  EXPECT_EQ(err->text, u"Trap 23 (precondition violated): report Traps/20240131-230509.txt\n");
}

// Answers "/boom" with a trap and anything else with "fine".
class BoomServlet : public RuduzedoWebUtil::Servlet {
 public:
  void Do(const RuduzedoWebUtil::ServletMsgPtr& m) override {
    std::u16string stem;
    m->rq->UriStem(stem);
    // The stem of "/boom" is "boom", so that request fails the precondition with code 25.
    Ruduzedo::Pre(stem != u"boom", 25);
    auto text = RuduzedoTexts::MemTextNew();
    text->Insert(0, u"fine");
    m->Respond(RuduzedoWebHttp::ResponseText(text));
  }
};

using TestLoopback::FreePort;

// The status line of the answer to one request (the client runs on its own thread
// while this one drives the event loop).
std::string StatusOf(int port, const std::string& path) {
  std::string reply;
  bool done = false;
  std::thread client([&] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A 20-second receive timeout keeps a silent server from blocking the client, and with it the
    // join below, for ever.
    timeval tv{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      // Connection: close makes the server end the connection, which ends the recv loop.
      std::string rq = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
      send(fd, rq.data(), rq.size(), MSG_NOSIGNAL);
      char buf[1024];
      ssize_t n;
      while ((n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    // The flag is written here and read by the loop on the test thread, hence the release/acquire
    // pair.
    __atomic_store_n(&done, true, __ATOMIC_RELEASE);
  });
  // The loop runs in slices of 5 ms, each waiting on the sockets: the server runs its
  // cycles when they are ready, as in the program.
  struct EndSlice : EventLoop::Action {
    void Do() override { EventLoop::Stop(); }
  };
  auto slice = std::make_shared<EndSlice>();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!__atomic_load_n(&done, __ATOMIC_ACQUIRE) && std::chrono::steady_clock::now() < end) {
    // Each slice schedules EndSlice 5 ticks ahead and runs the loop until it stops, then checks
    // the flag and the deadline again.
    EventLoop::Schedule(slice, EventLoop::Ticks() + 5);
    EventLoop::Run();
  }
  // Removes the last EndSlice so no pending stop is left for a later Run.
  EventLoop::Remove(slice);
  client.join();
  // Only the status line is kept; if the connection failed, the reply is empty and so is the
  // result.
  return reply.substr(0, reply.find("\r\n"));
}

TEST_F(VexokivDebugTest, TrapInAServletIsReportedAndTheServerKeepsServing) {
  // The file, text and web modules are set up before the server starts.
  RuduzedoFiles::Init();
  RuduzedoTexts::Init();
  RuduzedoWebUtil::Init();
  VexokivDebug::Install();
  VexohostNet::Set(VexokivHostNet::New());
  // Server output goes to a throwaway Capture instead of the host's log.
  VexohostUtil::SetLogOut(std::make_shared<Capture>());
  VexokivWebServer::ActionStart(u"127.0.0.1", FreePort(), 0);
  ASSERT_NE(VexokivWebServer::action, nullptr);
  VexokivWebServer::action->s->ServletRegister(std::make_shared<BoomServlet>());
  // The trap in the servlet becomes a 500 answer and a report in Traps.
  EXPECT_EQ(StatusOf(VexokivWebServer::port, "/boom"), "HTTP/1.1 500 Internal Server Error");
  EXPECT_TRUE(fs::exists(dir / "Traps" / "20240131-230509.txt"));
  EXPECT_EQ(FileText(dir / "Traps" / "20240131-230509.txt").substr(0, 32),
            "Trap 25: precondition violated\r\n");
  // A request made after the trap is still answered normally.
  EXPECT_EQ(StatusOf(VexokivWebServer::port, "/other"), "HTTP/1.1 200 OK");
  // Stops the server and clears the host net and log so later tests start without them.
  VexokivWebServer::ActionStop();
  VexohostNet::Set(nullptr);
  VexohostUtil::SetLogOut(nullptr);
}

}  // namespace
