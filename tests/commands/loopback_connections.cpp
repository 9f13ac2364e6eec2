// What the loopback test server does the same on every platform: one thread per connection.
#include "loopback_server.h"

namespace kovra::testing {

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    const int fd = accept_connection(listener_);
    if (fd < 0) return;
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      close_connection(fd);
      return;
    }
    open_.insert(fd);
    connections_.emplace_back([this, fd] {
      handler_(fd, stopping_);
      const std::lock_guard closing(mutex_);
      open_.erase(fd);
      close_connection(fd);
    });
  }
}

void drain_until_closed(int fd) {
  char buffer[4096];
  while (receive(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace kovra::testing
