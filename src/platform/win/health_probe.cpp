// The discovery probe on Winsock: the same request, time-outs and single read as on Linux.
#include "commands/health_probe.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

namespace kovra::commands {
namespace {

bool start_winsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

class Socket {
 public:
  Socket() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
  ~Socket() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return socket_; }

 private:
  SOCKET socket_;
};

bool connect_within(const Socket& socket, Ipv4 address, std::uint16_t port, std::chrono::milliseconds timeout) {
  u_long non_blocking = 1;
  if (::ioctlsocket(socket.get(), FIONBIO, &non_blocking) != 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(address);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    return false;

  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket.get(), &writable);
  FD_SET(socket.get(), &failed);
  timeval wait{static_cast<long>(timeout.count() / 1000), static_cast<long>(timeout.count() % 1000 * 1000)};
  // Winsock reports a refused connection in the exception set, not as writable.
  if (::select(0, nullptr, &writable, &failed, &wait) <= 0 || FD_ISSET(socket.get(), &failed)) return false;
  int error = 0;
  int length = sizeof error;
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0)
    return false;
  u_long blocking = 0;
  return ::ioctlsocket(socket.get(), FIONBIO, &blocking) == 0;
}

bool send_all(const Socket& socket, std::string_view data) {
  while (!data.empty()) {
    const int sent = ::send(socket.get(), data.data(), static_cast<int>(data.size()), 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace

bool answers_as_kovra_server(Ipv4 address, std::uint16_t port, const ProbeTimeouts& timeouts) {
  if (!start_winsock()) return false;
  Socket socket;
  if (socket.get() == INVALID_SOCKET || !connect_within(socket, address, port, timeouts.connect)) return false;

  // Blocking I/O bounded by the socket time-outs (milliseconds on Windows); failing to set them is harmless.
  const DWORD read_timeout = static_cast<DWORD>(timeouts.read.count());
  const DWORD write_timeout = static_cast<DWORD>(timeouts.write.count());
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&read_timeout),
               sizeof read_timeout);
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&write_timeout),
               sizeof write_timeout);

  const std::string host = format_ipv4(address) + ":" + std::to_string(port);
  if (!send_all(socket, "GET /health HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n")) return false;

  char answer[kProbeReadLimit];
  const int received = ::recv(socket.get(), answer, sizeof answer, 0);
  if (received <= 0) return false;
  // The marker is ASCII, so finding it in the raw bytes equals finding it in the decoded text.
  return std::string_view(answer, static_cast<size_t>(received)).find(kServerMarker) != std::string_view::npos;
}

}  // namespace kovra::commands
