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

#include "base/Trap.h"
#include "platform/Process.h"

namespace VexokivHostNet {

namespace {

using VexohostNet::Byte;

constexpr int listenBacklog = 64;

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

void CheckBlock(std::size_t size, int beg, int len) {
  Ruduzedo::Pre(beg >= 0 && len >= 0 && static_cast<std::size_t>(beg) + len <= size, 20);
}

class Stream : public VexohostNet::Stream {
 public:
  Stream(int fd, bool connecting) : fd_(fd), connecting_(connecting) {}
  ~Stream() override { Close(); }

  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  bool IsConnected() override {
    if (fd_ < 0) return false;
    if (connecting_) CheckConnect();
    return fd_ >= 0;
  }

  bool AtEnd() override { return atEnd_; }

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
};

class Listener : public VexohostNet::Listener {
 public:
  explicit Listener(int fd) : fd_(fd) {}
  ~Listener() override { Close(); }

  VexohostNet::StreamPtr Accept() override {
    if (fd_ < 0) return nullptr;
    int c;
    do {
      c = accept(fd_, nullptr, nullptr);
    } while (c < 0 && errno == EINTR);
    if (c < 0) return nullptr;
    if (!NonBlocking(c)) {
      close(c);
      return nullptr;
    }
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_shared<Stream>(c, false);
  }

  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class Factory : public VexohostNet::Factory {
 public:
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
