/*
 * Probes a port with a non-blocking connect bounded by poll. It then switches the socket to
 * blocking I/O limited by send and receive time-outs, sends one GET /health request, and scans a
 * single recv for the marker. Every failure returns false, and the Socket closes its descriptor on
 * each path.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "commands/health_probe.h"

namespace kovra::commands {
namespace {

class Socket {
 public:
  // fd_ is -1 when socket() fails; callers check fd() before using it.
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

timeval to_timeval(std::chrono::milliseconds duration) {
  // Splits milliseconds into seconds and microseconds: 1500 ms gives {1, 500000}.
  return {static_cast<time_t>(duration.count() / 1000), static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

bool connect_within(const Socket& socket, Ipv4 address, std::uint16_t port, std::chrono::milliseconds timeout) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(address);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return true;
  // A non-blocking connect normally returns EINPROGRESS; any other error fails at once.
  if (errno != EINPROGRESS) return false;

  pollfd waiting{socket.fd(), POLLOUT, 0};
  int ready = 0;
  do {
    // An interrupted poll starts again with the full timeout.
    ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  // A result of 0 means the timeout passed.
  if (ready <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // Writability only shows that the attempt ended; SO_ERROR holds whether it succeeded.
  return ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool send_all(const Socket& socket, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
    const ssize_t sent = ::send(socket.fd(), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // Zero or an error, the send time-out included, counts as a failure.
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace

bool answers_as_kovra_server(Ipv4 address, std::uint16_t port, const ProbeTimeouts& timeouts) {
  Socket socket;
  if (socket.fd() < 0 || !connect_within(socket, address, port, timeouts.connect)) return false;

  // Back to blocking I/O bounded by the socket time-outs; failing to set them is harmless.
  ::fcntl(socket.fd(), F_SETFL, ::fcntl(socket.fd(), F_GETFL) & ~O_NONBLOCK);
  const timeval read_timeout = to_timeval(timeouts.read);
  const timeval write_timeout = to_timeval(timeouts.write);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &read_timeout, sizeof read_timeout);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &write_timeout, sizeof write_timeout);

  const std::string host = format_ipv4(address) + ":" + std::to_string(port);
  if (!send_all(socket, "GET /health HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n")) return false;

  char answer[kProbeReadLimit];
  ssize_t received = 0;
  do {
    // Only one recv is made, so a marker beyond the first chunk received is not seen.
    received = ::recv(socket.fd(), answer, sizeof answer, 0);
  } while (received < 0 && errno == EINTR);
  // A result of 0 means the peer closed without answering.
  if (received <= 0) return false;
  // The marker is ASCII, so finding it in the raw bytes equals finding it in the decoded text.
  return std::string_view(answer, static_cast<size_t>(received)).find(kServerMarker) != std::string_view::npos;
}

}  // namespace kovra::commands
