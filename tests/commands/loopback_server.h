#pragma once
// A TCP listener on a loopback address for tests: every accepted connection is
// handed to the handler on its own thread. Destruction unblocks and joins them all.
// A connection is an int: the descriptor on Linux, the Winsock socket on Windows
// (loopback_server_win.cpp), whose values fit.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kovra::testing {

class LoopbackServer {
 public:
  // `stopping` turns true when the server shuts down; the socket is shut down then too.
  using Handler = std::function<void(int fd, const std::atomic<bool>& stopping)>;

  // Binds `address` (127.x.x.x only) on `port`, 0 for any free one.
  explicit LoopbackServer(Handler handler, const std::string& address = "127.0.0.1", std::uint16_t port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  const std::string& address() const { return address_; }
  std::uint16_t port() const { return port_; }

 private:
  void accept_loop();

  Handler handler_;
  std::string address_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::set<int> open_;
  std::vector<std::thread> connections_;
};

// One receive of at most `size` bytes: what arrived, 0 once the peer closed, negative on failure.
long receive(int fd, char* buffer, std::size_t size);

// Sends all of `data`; false once the peer is gone.
bool send_all(int fd, std::string_view data);

// Reads and drops whatever arrives until the peer closes or the server stops.
void drain_until_closed(int fd);

// The platform's half of the accept loop: the next connection, -1 once the listener is closed;
// and closing one.
int accept_connection(int listener);
void close_connection(int fd);

}  // namespace kovra::testing
