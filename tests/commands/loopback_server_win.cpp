// The loopback test server on Winsock, for the Windows test programs (run under wine).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <system_error>

#include "loopback_server.h"

namespace kovra::testing {
namespace {

// Narrowing a SOCKET to int relies on the header's statement that Winsock socket values fit in an
// int.
SOCKET as_socket(int fd) { return static_cast<SOCKET>(fd); }

// WSAStartup runs once per process through the static initializer. Its result is cached, so a
// failure is rethrown on every later construction.
void start_winsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw std::system_error(started, std::system_category(), "WSAStartup");
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, const std::string& address, std::uint16_t port)
    : handler_(std::move(handler)), address_(address) {
  start_winsock();
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  // This is the same loopback-only rule as on POSIX, checked before any socket is made.
  if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 || address.rfind("127.", 0) != 0)
    throw std::invalid_argument("test servers listen on loopback only: " + address);

  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
      ::listen(listener, 64) != 0) {
    const int error = WSAGetLastError();
    if (listener != INVALID_SOCKET) ::closesocket(listener);
    throw std::system_error(error, std::system_category(), "listen on " + address);
  }
  // Stored as an int so the shared accept_loop() code can use the same type on both platforms.
  listener_ = static_cast<int>(listener);
  int length = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  ::closesocket(as_socket(listener_));  // wakes accept()
  acceptor_.join();
  {
    const std::lock_guard lock(mutex_);
    // SD_BOTH makes a handler blocked in recv return, so its thread finishes and can be joined
    // below.
    for (const int fd : open_) ::shutdown(as_socket(fd), SD_BOTH);
  }
  for (std::thread& connection : connections_) connection.join();
}

int accept_connection(int listener) {
  // The listener's close ends the wait with an error: the server is stopping.
  const SOCKET accepted = ::accept(as_socket(listener), nullptr, nullptr);
  return accepted == INVALID_SOCKET ? -1 : static_cast<int>(accepted);
}

void close_connection(int fd) { ::closesocket(as_socket(fd)); }

// Winsock has no EINTR retry to do here; the size is narrowed to the int that recv takes.
long receive(int fd, char* buffer, std::size_t size) {
  return ::recv(as_socket(fd), buffer, static_cast<int>(size), 0);
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // No MSG_NOSIGNAL is needed because Winsock raises no SIGPIPE; a send to a closed peer simply
    // fails.
    const int sent = ::send(as_socket(fd), data.data(), static_cast<int>(data.size()), 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace kovra::testing
