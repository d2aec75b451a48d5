#include "binding/VexokivHostNet.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/core/Trap.h"
#include "platform/EventLoop.h"
#include "tests/support/Loopback.h"

namespace {

using VexohostNet::Byte;
using VexohostNet::StreamPtr;

using TestLoopback::FreePort;

// Retries a non-blocking step until it yields; the bound only guards against a hang.
template <class F>
bool Eventually(F step) {
  for (int i = 0; i < 5000; ++i) {
    if (step()) return true;
    usleep(1000);
  }
  return false;
}

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = FreePort();
    int res = -1;
    listener = net->ListenerNew(u"127.0.0.1", port, res);
    ASSERT_EQ(res, 0);
    ASSERT_NE(listener, nullptr);
  }
  // A connected pair: client side and server side.
  void Connect() {
    int res = -1;
    client = net->StreamNew(u"127.0.0.1", port, res);
    ASSERT_EQ(res, 0);
    ASSERT_TRUE(Eventually([&] { return (server = listener->Accept()) != nullptr; }));
  }

  VexohostNet::FactoryPtr net = VexokivHostNet::New();
  int port = 0;
  VexohostNet::ListenerPtr listener;
  StreamPtr client, server;
};

TEST_F(NetTest, AcceptReturnsNothingAtOnceWithoutAPendingConnection) {
  EXPECT_EQ(listener->Accept(), nullptr);
  Connect();
  EXPECT_EQ(listener->Accept(), nullptr);  // only one was pending
}

// Out of descriptors, a pending connection cannot be accepted and would keep the loop
// awake: the listener stops being watched and a timer watches it again a little later.
TEST_F(NetTest, AnAcceptOutOfDescriptorsIsRetriedByATimer) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers check memory through a pipe of their own, which they cannot open
  // while no descriptor is free, and then report sound code as broken.
  GTEST_SKIP() << "needs descriptors the sanitizers take";
#endif
  listener->WakeSet([] {});
  const int watched = EventLoop::Watched(), pending = EventLoop::Pending();
  int res = -1;
  client = net->StreamNew(u"127.0.0.1", port, res);
  ASSERT_EQ(res, 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  usleep(20000);  // the connection completes on loopback
  StreamPtr refused = listener->Accept();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(EventLoop::Watched(), watched - 1);
  EXPECT_EQ(EventLoop::Pending(), pending + 1);
  ASSERT_TRUE(Eventually([] { return EventLoop::RunDue() > 0; }));
  EXPECT_EQ(EventLoop::Watched(), watched);
  EXPECT_TRUE(Eventually([&] { return (server = listener->Accept()) != nullptr; }));
  listener->Close();
  EXPECT_EQ(EventLoop::Pending(), pending);
}

TEST_F(NetTest, ReadAndWriteNeverBlock) {
  Connect();
  std::vector<Byte> buf(16, 0);
  int read = -1;
  server->Read(buf, 0, 16, read);  // nothing sent yet
  EXPECT_EQ(read, 0);
  EXPECT_TRUE(server->IsConnected());

  const std::string hello = "GET / HTTP/1.1\r\n";
  std::vector<Byte> out(hello.begin(), hello.end());
  int written = 0;
  ASSERT_TRUE(Eventually([&] {
    client->Write(out, 0, static_cast<int>(out.size()), written);
    return written > 0;
  }));
  EXPECT_EQ(written, static_cast<int>(out.size()));
  std::vector<Byte> in(64, 0);
  ASSERT_TRUE(Eventually([&] {
    server->Read(in, 3, 60, read);
    return read > 0;
  }));
  EXPECT_EQ(std::string(in.begin() + 3, in.begin() + 3 + read), hello);

  std::u16string adr;
  client->RemoteAdr(adr);
  EXPECT_EQ(
      adr, u"127.0.0.1:" + [&] {
        std::string p = std::to_string(port);
        return std::u16string(p.begin(), p.end());
      }());
  server->RemoteAdr(adr);
  EXPECT_EQ(adr.rfind(u"127.0.0.1:", 0), 0u);
}

TEST_F(NetTest, AWriteMayTakeFewerBytesThanOfferedAndAllArriveInOrder) {
  Connect();
  std::vector<Byte> big(32 * 1024 * 1024);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<Byte>(i * 7 + i / 251);
  int written = 0;
  ASSERT_TRUE(Eventually([&] {
    client->Write(big, 0, static_cast<int>(big.size()), written);
    return written > 0;
  }));
  ASSERT_LT(written, static_cast<int>(big.size()));  // the peer reads nothing yet

  // Drain on one side while offering the rest on the other.
  std::vector<Byte> got;
  std::vector<Byte> buf(65536);
  int sent = written;
  ASSERT_TRUE(Eventually([&] {
    if (sent < static_cast<int>(big.size())) {
      int w = 0;
      client->Write(big, sent, static_cast<int>(big.size()) - sent, w);
      sent += w;
    }
    int r = 0;
    do {
      server->Read(buf, 0, static_cast<int>(buf.size()), r);
      got.insert(got.end(), buf.begin(), buf.begin() + r);
    } while (r > 0);
    return got.size() == big.size();
  }));
  EXPECT_TRUE(got == big);
}

// The end of what a peer sends shows as AtEnd; that it has gone shows once a write
// to it fails.
TEST_F(NetTest, PeerCloseIsSeenAndTheListenerRebindsAtOnce) {
  Connect();
  client->Close();
  EXPECT_FALSE(client->IsConnected());
  std::vector<Byte> buf(8);
  int read = 0;
  ASSERT_TRUE(Eventually([&] {
    server->Read(buf, 0, 8, read);
    return server->AtEnd();
  }));
  EXPECT_EQ(read, 0);
  EXPECT_TRUE(Eventually([&] {
    int written = 0;
    server->Write(buf, 0, 8, written);
    return !server->IsConnected();
  }));

  int res = -1;
  EXPECT_EQ(net->ListenerNew(u"127.0.0.1", port, res), nullptr);  // still held
  EXPECT_NE(res, 0);
  listener->Close();
  server->Close();
  auto again = net->ListenerNew(u"", port, res);  // all interfaces, same port
  EXPECT_EQ(res, 0);
  EXPECT_NE(again, nullptr);
}

// A peer that half-closes after sending still gets what is written back.
TEST_F(NetTest, AHalfClosedPeerStillReceives) {
  int peer = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_TRUE(Eventually([&] { return (server = listener->Accept()) != nullptr; }));
  EXPECT_FALSE(server->AtEnd());
  ASSERT_EQ(send(peer, "req", 3, 0), 3);
  ASSERT_EQ(shutdown(peer, SHUT_WR), 0);

  std::vector<Byte> buf(8);
  std::string got;
  ASSERT_TRUE(Eventually([&] {
    int read = 0;
    server->Read(buf, 0, 8, read);
    got.append(buf.begin(), buf.begin() + read);
    return server->AtEnd();
  }));
  EXPECT_EQ(got, "req");
  EXPECT_TRUE(server->IsConnected());
  std::vector<Byte> answer{'o', 'k'};
  int written = 0;
  server->Write(answer, 0, 2, written);
  EXPECT_EQ(written, 2);
  server->Close();
  char in[8] = {};
  EXPECT_EQ(recv(peer, in, sizeof in, MSG_WAITALL), 2);
  EXPECT_EQ(std::string(in, 2), "ok");
  close(peer);
}

TEST_F(NetTest, BadAddressesAreResultsNotTraps) {
  int res = 0;
  EXPECT_EQ(net->ListenerNew(u"no.such.host.invalid", port, res), nullptr);
  EXPECT_NE(res, 0);
  EXPECT_EQ(net->ListenerNew(u"127.0.0.1", 70000, res), nullptr);
  EXPECT_NE(res, 0);
  EXPECT_EQ(net->StreamNew(u"", port, res), nullptr);
  EXPECT_NE(res, 0);
  std::vector<Byte> buf(4);
  int read = 0;
  Connect();
  EXPECT_THROW(server->Read(buf, 2, 3, read), Ruduzedo::Trap);  // past the buffer
}

}  // namespace
