#pragma once
// The host's TCP service: listeners and byte streams that never block the event-loop
// thread. Results `res` are 0 for success, else an operating-system error number.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/core/RuduzedoFiles.h"

namespace VexohostNet {

using Byte = RuduzedoFiles::Byte;

class Stream {
 public:
  virtual ~Stream() = default;
  virtual void Close() = 0;
  // False once an error has happened (writing to a peer that has gone is one) or after
  // `Close`.
  virtual bool IsConnected() = 0;
  // True once the peer has finished sending: reads bring nothing more, but what is
  // written may still reach it (a client may half-close after its request).
  virtual bool AtEnd() { return false; }
  // Reads what is available, up to `len` bytes, into buf[beg ..]; `read` may be 0.
  // Pre: 0 <= beg, 0 <= len, beg + len <= buf.size() (20).
  virtual void Read(std::span<Byte> buf, int beg, int len, int& read) = 0;
  // The peer's address as "a.b.c.d:port".
  virtual void RemoteAdr(std::u16string& adr) = 0;
  // Offers buf[beg .. beg+len); `written` says how many bytes were taken (maybe fewer,
  // maybe 0). Pre as for Read (20).
  virtual void Write(std::span<const Byte> buf, int beg, int len, int& written) = 0;
  // Which readiness of this stream should call the wake hook of its listener (see
  // `Listener::WakeSet`): bytes to read, room to write. A stream accepted from a
  // listener starts with `read` only. A host that cannot watch streams ignores it.
  virtual void Interest(bool read, bool write) {
    (void)read;
    (void)write;
  }
};
using StreamPtr = std::shared_ptr<Stream>;

// Called by the host, outside any cycle, when a watched socket has become ready.
using Wake = std::function<void()>;

class Listener {
 public:
  virtual ~Listener() = default;
  // A pending connection, or nil at once when there is none.
  virtual StreamPtr Accept() = 0;
  virtual void Close() = 0;
  // Installs the hook the host calls when a connection is pending or a stream accepted
  // from this listener is ready as its `Interest` says; nil removes it. A host without
  // readiness (the hook is never called) leaves the caller to poll.
  virtual void WakeSet(Wake wake) { (void)wake; }
};
using ListenerPtr = std::shared_ptr<Listener>;

class Factory {
 public:
  virtual ~Factory() = default;
  // Listens on "bindAddr:port"; an empty address means all interfaces. Nil when res != 0.
  virtual ListenerPtr ListenerNew(std::u16string_view bindAddr, int port, int& res) = 0;
  // Connects to "host:port" (the connection may complete later). Nil when res != 0.
  virtual StreamPtr StreamNew(std::u16string_view host, int port, int& res) = 0;
};
using FactoryPtr = std::shared_ptr<Factory>;

extern FactoryPtr factory;
void Set(FactoryPtr f);

}  // namespace VexohostNet
