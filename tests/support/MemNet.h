#pragma once
// An in-memory network for tests and benchmarks of the server: what a client sends is
// put into a stream's `toServer` and is readable at once, what the server writes lands
// in `toClient`, and the listener hands out the streams queued in it.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "host/VexohostNet.h"

namespace TestNet {

struct Stream : VexohostNet::Stream {
  std::string toServer;
  std::size_t readPos = 0;
  std::string toClient;
  bool keep = true;     // false: the server's output is dropped (long benchmark runs)
  int writeLimit = -1;  // most bytes taken per write; -1: all
  bool connected = true;
  bool atEnd = false;  // the client has finished sending
  // The readiness the server last asked to be woken for.
  bool wantRead = false, wantWrite = false;

  void Close() override { connected = false; }
  bool IsConnected() override { return connected; }
  bool AtEnd() override { return atEnd && readPos == toServer.size(); }
  void Interest(bool read, bool write) override {
    wantRead = read;
    wantWrite = write;
  }
  void Read(std::span<VexohostNet::Byte> buf, int beg, int len, int& read) override {
    read = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(len), toServer.size() - readPos));
    for (int i = 0; i < read; ++i) buf[static_cast<std::size_t>(beg + i)] = toServer[readPos++];
    if (readPos == toServer.size()) {  // all read: start again, so that it does not grow
      toServer.clear();
      readPos = 0;
    }
  }
  void RemoteAdr(std::u16string& adr) override { adr = u"127.0.0.1:1"; }
  void Write(std::span<const VexohostNet::Byte> buf, int beg, int len, int& written) override {
    written = !connected ? 0 : writeLimit < 0 ? len : std::min(len, writeLimit);
    if (keep) {
      toClient.append(reinterpret_cast<const char*>(buf.data()) + beg,
                      static_cast<std::size_t>(written));
    }
  }
  // What the server wrote since the last call.
  std::string Take() {
    std::string s;
    s.swap(toClient);
    return s;
  }
};
using StreamPtr = std::shared_ptr<Stream>;

struct Listener : VexohostNet::Listener {
  std::deque<StreamPtr> pending;
  bool closed = false;
  VexohostNet::StreamPtr Accept() override {
    if (pending.empty()) return nullptr;
    StreamPtr s = pending.front();
    pending.pop_front();
    return s;
  }
  void Close() override { closed = true; }
};

// Listens on every address and port; connecting out fails.
struct Net : VexohostNet::Factory {
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  VexohostNet::ListenerPtr ListenerNew(std::u16string_view, int, int& res) override {
    res = 0;
    return listener;
  }
  VexohostNet::StreamPtr StreamNew(std::u16string_view, int, int& res) override {
    res = 1;
    return nullptr;
  }
};

}  // namespace TestNet
