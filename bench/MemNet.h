#pragma once
// An in-memory network for benchmarks of the server: streams whose requests are set
// by the benchmark and whose answers are counted (and kept when asked), and a listener
// that hands out the streams queued in it.

#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "host/VexohostNet.h"

namespace BenchNet {

struct MemStream : VexohostNet::Stream {
  std::string toServer;
  std::size_t readPos = 0;
  std::size_t received = 0;  // bytes the server wrote
  bool keep = false;         // keep them in fromServer
  std::string fromServer;
  bool connected = true;

  void Close() override { connected = false; }
  bool IsConnected() override { return connected; }
  void Read(std::span<VexohostNet::Byte> buf, int beg, int len, int& read) override {
    read = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(len), toServer.size() - readPos));
    for (int i = 0; i < read; ++i) buf[static_cast<std::size_t>(beg + i)] = toServer[readPos++];
    if (readPos == toServer.size()) {
      toServer.clear();
      readPos = 0;
    }
  }
  void RemoteAdr(std::u16string& adr) override { adr = u"127.0.0.1:40000"; }
  void Write(std::span<const VexohostNet::Byte> buf, int beg, int len, int& written) override {
    written = connected ? len : 0;
    received += static_cast<std::size_t>(written);
    if (keep && written > 0) {
      fromServer.append(reinterpret_cast<const char*>(buf.data()) + beg,
                        static_cast<std::size_t>(written));
    }
  }
};
using MemStreamPtr = std::shared_ptr<MemStream>;

struct MemListener : VexohostNet::Listener {
  std::deque<MemStreamPtr> pending;
  VexohostNet::StreamPtr Accept() override {
    if (pending.empty()) return nullptr;
    MemStreamPtr s = pending.front();
    pending.pop_front();
    return s;
  }
  void Close() override {}
};

struct MemNet : VexohostNet::Factory {
  std::shared_ptr<MemListener> listener = std::make_shared<MemListener>();
  VexohostNet::ListenerPtr ListenerNew(std::u16string_view, int, int& res) override {
    res = 0;
    return listener;
  }
  VexohostNet::StreamPtr StreamNew(std::u16string_view, int, int& res) override {
    res = 1;
    return nullptr;
  }
};

}  // namespace BenchNet
