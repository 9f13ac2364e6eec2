/*
 * The POSIX half of the loopback server. The constructor accepts only an IPv4 address beginning
 * "127.", then binds, listens, reads back the port and starts the acceptor thread running
 * accept_loop(). The destructor unblocks and joins that thread and then every connection thread.
 * The socket helpers retry calls that a signal interrupted (EINTR).
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace kovra::testing {

LoopbackServer::LoopbackServer(Handler handler, const std::string& address, std::uint16_t port)
    : handler_(std::move(handler)), address_(address) {
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  // The address must both parse as IPv4 and start with "127.", so a hostname or a non-loopback
  // address throws before any socket exists.
  if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 || address.rfind("127.", 0) != 0)
    throw std::invalid_argument("test servers listen on loopback only: " + address);

  // SOCK_CLOEXEC keeps the listener out of child processes the tests start, so a child cannot keep
  // the port open.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
      ::listen(listener_, 64) != 0) {
    const int error = errno;
    if (listener_ >= 0) ::close(listener_);
    throw std::system_error(error, std::generic_category(), "listen on " + address);
  }
  // Reads back the bound address so that port 0 yields the free port the kernel picked.
  socklen_t length = sizeof bound;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. Shutting the listener makes the blocked accept fail, and joining the acceptor
// guarantees no new fd enters open_. Only then are the open connections shut, so handlers blocked
// in recv get 0 and their threads can be joined.
LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
  acceptor_.join();
  ::close(listener_);
  {
    const std::lock_guard lock(mutex_);
    for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& connection : connections_) connection.join();
}

int accept_connection(int listener) {
  for (;;) {
    // A signal interruption or a client that left before the accept was taken is retried; any
    // other error, including the listener being shut, ends the loop with -1.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0 || (errno != EINTR && errno != ECONNABORTED)) return fd;
  }
}

void close_connection(int fd) { ::close(fd); }

long receive(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, size, 0);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure instead of a SIGPIPE that
    // would kill the test process.
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace kovra::testing
