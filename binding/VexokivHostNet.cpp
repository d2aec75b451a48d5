/*
 * Provides IPv4 TCP for the host net interface. `Factory` makes non-blocking listening and
 * connecting sockets; `Listener` accepts connections, and `Stream` moves bytes with non-blocking
 * `recv` and `send`. Readiness comes from the platform `EventLoop`. A listener's wake hook sits in
 * a `shared_ptr` shared with each stream it accepts, so `WakeSet` on the listener changes what
 * those streams call as well. Streams from `StreamNew` have no hook and are never watched.
 */
#include "binding/VexokivHostNet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/core/RuduzedoFiles.h"
#include "base/core/Trap.h"
#include "platform/EventLoop.h"
#include "platform/Process.h"

namespace VexokivHostNet {

namespace {

using VexohostNet::Byte;

constexpr int listenBacklog = 64;
// After an accept that failed for want of resources, the listener is watched again this
// many ms later (the server's former cycle period), rather than waking the loop without
// end.
constexpr int acceptRetryMs = 50;

// Sets `O_NONBLOCK` and close-on-exec on the descriptor; returns false if any of the `fcntl` calls
// fails.
bool NonBlocking(int fd) {
  int fl = fcntl(fd, F_GETFL);
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// "a.b.c.d" or a host name; an empty text is any address. False when unknown.
bool Address(std::u16string_view host, int port, sockaddr_in& sa) {
  sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (host.empty()) {
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  std::string h = Process::ToUtf8(host);
  // A dotted address is taken as is. Otherwise the name is resolved, and the first IPv4 result is
  // used. The port is cast without checking, so callers check its range.
  if (inet_pton(AF_INET, h.c_str(), &sa.sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(h.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
  sa.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

// The wake hook a listener shares with the streams it accepts.
using WakeHolder = std::shared_ptr<VexohostNet::Wake>;

// Watches `fd` for `events`, calling the hook; events 0 or no hook: not watched.
void WatchFor(int fd, unsigned events, const WakeHolder& hook) {
  if (fd < 0) return;
  // The callback captures the holder rather than the wake itself, so it calls whichever wake is
  // stored when the event arrives.
  if (events == 0 || !hook || !*hook) {
    EventLoop::Unwatch(fd);
    return;
  }
  EventLoop::Watch(fd, events, [hook] {
    if (*hook) (*hook)();
  });
}

void CheckBlock(std::size_t size, int beg, int len) {
  Ruduzedo::Pre(RuduzedoFiles::BlockArgsOk(size, beg, len), 20);
}

class Stream : public VexohostNet::Stream {
 public:
  Stream(int fd, bool connecting, WakeHolder hook = nullptr)
      : fd_(fd), connecting_(connecting), hook_(std::move(hook)) {}
  ~Stream() override { Close(); }

  // Unwatches only when something is watched. Repeated calls do nothing once `fd_` is -1.
  void Close() override {
    if (fd_ >= 0) {
      if (events_ != 0) EventLoop::Unwatch(fd_);
      close(fd_);
    }
    fd_ = -1;
    events_ = 0;
  }

  void Interest(bool read, bool write) override {
    unsigned events = (read ? EventLoop::readable : 0u) | (write ? EventLoop::writable : 0u);
    // Does nothing without a hook, on a closed stream, or when the events are unchanged. Reading
    // only, for example, watches for `readable`.
    if (!hook_ || !*hook_ || fd_ < 0 || events == events_) return;
    events_ = events;
    WatchFor(fd_, events, hook_);
  }

  // A pending connection is checked first. A connect that failed closes the stream, so this then
  // returns false.
  bool IsConnected() override {
    if (fd_ < 0) return false;
    if (connecting_) CheckConnect();
    return fd_ >= 0;
  }

  bool AtEnd() override { return atEnd_; }

  // `read` stays 0 for a zero length, at the end, before the connection completes, and when
  // nothing is waiting. A zero from `recv` marks the end for good; any other error closes the
  // stream.
  void Read(std::span<Byte> buf, int beg, int len, int& read) override {
    CheckBlock(buf.size(), beg, len);
    read = 0;
    if (len == 0 || atEnd_ || !Ready()) return;
    ssize_t n;
    do {
      n = recv(fd_, buf.data() + beg, static_cast<std::size_t>(len), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      read = static_cast<int>(n);
      return;
    }
    if (n == 0) {
      atEnd_ = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Close();
    }
  }

  void RemoteAdr(std::u16string& adr) override {
    adr.clear();
    sockaddr_in sa{};
    socklen_t l = sizeof sa;
    if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&sa), &l) != 0) return;
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sa.sin_addr, ip, sizeof ip);
    adr = Process::FromUtf8(std::string(ip) + ":" + std::to_string(ntohs(sa.sin_port)));
  }

  void Write(std::span<const Byte> buf, int beg, int len, int& written) override {
    CheckBlock(buf.size(), beg, len);
    written = 0;
    if (len == 0 || !Ready()) return;
    ssize_t n;
    do {
      // `MSG_NOSIGNAL` turns a write to a closed peer into an error that closes the stream,
      // instead of a SIGPIPE. A partial send is reported through `written`.
      n = send(fd_, buf.data() + beg, static_cast<std::size_t>(len), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      written = static_cast<int>(n);
      return;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Close();
  }

 private:
  // An outgoing connection completes later; until then reads and writes move nothing.
  bool Ready() {
    if (fd_ >= 0 && connecting_) CheckConnect();
    return fd_ >= 0 && !connecting_;
  }

  void CheckConnect() {
    int err = 0;
    socklen_t l = sizeof err;
    // Any pending socket error other than EINPROGRESS closes the stream. The connection counts as
    // complete only once `getpeername` succeeds.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &l) != 0 || (err != 0 && err != EINPROGRESS)) {
      Close();
      return;
    }
    sockaddr_in sa{};
    socklen_t sl = sizeof sa;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&sa), &sl) == 0) connecting_ = false;
  }

  int fd_;
  bool connecting_;
  bool atEnd_ = false;
  WakeHolder hook_;      // nil: nobody waits on this stream's readiness
  unsigned events_ = 0;  // what the event loop watches for
};

class Listener : public VexohostNet::Listener {
 public:
  explicit Listener(int fd) : fd_(fd) {}
  ~Listener() override {
    Close();
    // Not run on a destroyed listener, however the retry outlives it.
    retry_->listener = nullptr;
  }

  // EAGAIN means no connection is waiting, so watching continues. Any other failure stops watching
  // and schedules `retry_` 50 ms later. A successful accept turns watching back on and returns a
  // non-blocking stream with `TCP_NODELAY` set. That stream shares the listener's hook and is
  // watched for reading.
  VexohostNet::StreamPtr Accept() override {
    if (fd_ < 0) return nullptr;
    int c;
    do {
      c = accept(fd_, nullptr, nullptr);
    } while (c < 0 && errno == EINTR);
    if (c < 0) {
      // Out of descriptors, say: the pending connection stays ready and would wake the
      // loop without end, so it is watched again a little later, until accepting works.
      const bool none = errno == EAGAIN || errno == EWOULDBLOCK;
      Watched(none);
      if (!none) EventLoop::Schedule(retry_, EventLoop::Ticks() + acceptRetryMs);
      return nullptr;
    }
    Watched(true);
    if (!NonBlocking(c)) {
      close(c);
      return nullptr;
    }
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto st = std::make_shared<Stream>(c, false, hook_);
    st->Interest(true, false);
    return st;
  }

  // Also removes a scheduled retry, so no retry fires for a closed listener.
  void Close() override {
    if (fd_ >= 0) {
      EventLoop::Unwatch(fd_);
      close(fd_);
    }
    fd_ = -1;
    EventLoop::Remove(retry_);
  }

  void WakeSet(VexohostNet::Wake wake) override {
    *hook_ = std::move(wake);
    watched_ = false;
    Watched(true);
  }

 private:
  void Watched(bool on) {
    if (on == watched_ || fd_ < 0) return;
    watched_ = on;
    WatchFor(fd_, on ? EventLoop::readable : 0u, hook_);
  }

  // Holds a raw pointer, which the listener's destructor sets to null, since the scheduled action
  // can outlive the listener.
  struct Retry : EventLoop::Action {
    Listener* listener;
    explicit Retry(Listener* l) : listener(l) {}
    void Do() override {
      if (listener) listener->Watched(true);
    }
  };

  int fd_;
  // Always allocated, so `*hook_` can be read before any `WakeSet`; it starts empty.
  WakeHolder hook_ = std::make_shared<VexohostNet::Wake>();
  bool watched_ = false;
  std::shared_ptr<Retry> retry_ = std::make_shared<Retry>(this);
};

class Factory : public VexohostNet::Factory {
 public:
  // `res` is 0 on success, EADDRNOTAVAIL for a port outside 0–65535 or an unknown address, and
  // errno otherwise. Port 0 is accepted. `SO_REUSEADDR` lets a port that was recently closed be
  // bound again.
  VexohostNet::ListenerPtr ListenerNew(std::u16string_view bindAddr, int port, int& res) override {
    sockaddr_in sa{};
    if (port < 0 || port > 65535 || !Address(bindAddr, port, sa)) {
      res = EADDRNOTAVAIL;
      return nullptr;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
      res = errno;
      return nullptr;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (!NonBlocking(fd) || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(fd, listenBacklog) != 0) {
      res = errno;
      close(fd);
      return nullptr;
    }
    res = 0;
    return std::make_shared<Listener>(fd);
  }

  // A host and a port from 1 to 65535 are required. A connect still in progress yields a stream
  // marked connecting; one that completes at once yields a connected stream.
  VexohostNet::StreamPtr StreamNew(std::u16string_view host, int port, int& res) override {
    sockaddr_in sa{};
    if (host.empty() || port <= 0 || port > 65535 || !Address(host, port, sa)) {
      res = EADDRNOTAVAIL;
      return nullptr;
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || !NonBlocking(fd)) {
      res = errno;
      if (fd >= 0) close(fd);
      return nullptr;
    }
    int r = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno != EINPROGRESS) {
      res = errno;
      close(fd);
      return nullptr;
    }
    res = 0;
    return std::make_shared<Stream>(fd, r != 0);
  }
};

}  // namespace

VexohostNet::FactoryPtr New() { return std::make_shared<Factory>(); }

}  // namespace VexokivHostNet
