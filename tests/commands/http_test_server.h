#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: routes by path, records
// every request, answers 404 for unknown paths. One request per connection.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loopback_server.h"

namespace kovra::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string target;  // path and query as sent
  Headers headers;
  // Every value sent under `name` (compared case-insensitively), in order.
  std::vector<std::string> values(std::string_view name) const;
};

class HttpResponder {
 public:
  explicit HttpResponder(int fd) : fd_(fd) {}
  // Each returns false once the client is gone.
  bool head(int status, const Headers& headers);
  bool raw(std::string_view bytes);
  bool chunk(std::string_view bytes);
  bool last_chunk();
  // Sends nothing more and returns once the client has gone (or the server stops).
  void wait_until_closed();

 private:
  int fd_;
};

using Route = std::function<void(const HttpRequest&, HttpResponder&)>;

// Canned answers.
Route reply(int status, std::string body, Headers headers = {});
Route redirect(std::string location);

struct GeneratedBody {
  std::uint64_t size = 0;
  std::optional<std::string> content_type;
  bool chunked = false;
  std::chrono::milliseconds pause_between_pieces{0};
  // Close the connection once this many body bytes are out (announced size stays `size`).
  std::optional<std::uint64_t> cut_after;
};
// A body made on the fly from generated_bytes(), never held whole in memory.
Route generated(GeneratedBody body);

// The deterministic content generated() serves, from `offset` on.
std::string generated_bytes(std::uint64_t offset, std::size_t length);

class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();

  void route(const std::string& path, Route route);
  std::string url(std::string_view path) const;
  std::uint16_t port() const;
  std::vector<HttpRequest> requests() const;
  std::vector<HttpRequest> requests_for(std::string_view path) const;

 private:
  void serve(int fd);

  mutable std::mutex mutex_;
  std::map<std::string, Route, std::less<>> routes_;
  std::vector<HttpRequest> requests_;
  std::unique_ptr<LoopbackServer> server_;  // last: stops before the state above goes
};

}  // namespace kovra::testing
