// A browser's side of the loopback return trip, in plain sockets: connect
// to the listener, send some bytes (or none), read what it answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace signin_test {

// A connection to 127.0.0.1:{port}, or -1 with errno set when refused.
inline int connect_to(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

inline void send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Everything the other side sends until it closes; "<reset>" when it ends
// the connection with a reset instead.
inline std::string read_to_end(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return out + "<reset>";
    if (n == 0) return out;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// A connection that has sent `request` (complete or not) and is waiting.
struct BrowserConnection {
  int fd = -1;
  explicit BrowserConnection(uint16_t port, const std::string& request = {}) : fd(connect_to(port)) {
    if (fd >= 0 && !request.empty()) send_all(fd, request);
  }
  ~BrowserConnection() {
    if (fd >= 0) ::close(fd);
  }
  std::string answer() { return fd >= 0 ? read_to_end(fd) : "<not connected>"; }
};

inline std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\nAccept: */*\r\n\r\n";
}

}  // namespace signin_test
