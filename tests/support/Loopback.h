#pragma once
// Plain TCP on the loopback interface: a free port to listen on, one request on a fresh
// connection with the whole answer, and a raw client that sends and reads bytes as told.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace TestLoopback {

// A loopback port that is free right now.
inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t l = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &l);
  close(fd);
  return ntohs(sa.sin_port);
}

// Sends `request` to 127.0.0.1:`port` and reads until the server closes or `patience`
// passes; what came back, "" when no connection was made.
inline std::string Exchange(
    int port, const std::string& request,
    std::chrono::steady_clock::duration patience = std::chrono::seconds(20)) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return {};
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string raw;
  auto end = std::chrono::steady_clock::now() + patience;
  char buf[8192];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    raw.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return raw;
}

// One connection to 127.0.0.1:`port`; `rcvBuf` > 0 sets a small receive buffer.
class Client {
 public:
  using Clock = std::chrono::steady_clock;
  // No single exchange may take longer; generous for a loaded machine.
  static constexpr Clock::duration patience = std::chrono::seconds(20);

  explicit Client(int port, int rcvBuf = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (rcvBuf > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvBuf, sizeof rcvBuf);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~Client() { close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return connected_; }
  int Fd() const { return fd_; }

  // Sends all bytes unless the server closes first (which may be its answer to them);
  // the number sent.
  std::size_t Send(std::string_view bytes) {
    std::size_t sent = 0;
    auto end = Clock::now() + patience;
    while (sent < bytes.size() && Clock::now() < end) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    return sent;
  }

  // Tells the server that nothing more will be sent (a half-close).
  void ShutdownSending() { shutdown(fd_, SHUT_WR); }

  // What has arrived, up to `max` bytes, after waiting for the first byte when `wait`
  // is set (the wait only guards against a hang); `eof` tells that the server closed.
  std::string Recv(bool wait = true, std::size_t max = SIZE_MAX) {
    std::string got;
    if (wait) {
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 2000);
    }
    char buf[65536];
    while (got.size() < max) {
      ssize_t n = recv(fd_, buf, std::min(sizeof buf, max - got.size()), MSG_DONTWAIT);
      if (n == 0) eof = true;
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Reads until `done` holds for what arrived, the server closes, or `wait` passes.
  std::string RecvUntil(const std::function<bool(const std::string&)>& done,
                        Clock::duration wait = patience) {
    std::string got;
    auto end = Clock::now() + wait;
    char buf[65536];
    while (!done(got) && Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) {
        eof = true;
        break;
      }
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        eof = true;  // reset by the server
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  // One whole response (head and Content-Length body), or what came before the close.
  std::string RecvResponse(Clock::duration wait = patience) {
    return RecvUntil([](const std::string& s) { return Complete(s) > 0; }, wait);
  }

  // The length of the first complete response in `s`, 0 when it is incomplete.
  static std::size_t Complete(const std::string& s) {
    std::size_t head = s.find("\r\n\r\n");
    if (head == std::string::npos) return 0;
    std::size_t at = s.find("\r\nContent-Length: ");
    std::size_t len = 0;
    if (at != std::string::npos && at < head) len = std::strtoul(s.c_str() + at + 18, nullptr, 10);
    return s.size() >= head + 4 + len ? head + 4 + len : 0;
  }

  bool eof = false;

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace TestLoopback
