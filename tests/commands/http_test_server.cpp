/*
 * Implements the download-test HTTP server. LoopbackServer hands each accepted connection to
 * serve() on its own thread. serve() reads one request head, records it and picks a Route by the
 * target's path with any query dropped. The route then writes the answer through an HttpResponder
 * wrapped around the socket. Routes and recorded requests are shared between the test thread and
 * the connection threads, so every access goes through mutex_. The canned routes are lambdas that
 * capture their settings; generated() streams a fixed pseudo-random pattern one piece at a time.
 */
#include "http_test_server.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>

namespace kovra::testing {
namespace {

// Lowercases ASCII letters only and ignores the locale, so UTF-8 bytes in header names pass
// through unchanged.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return result;
}

// Only the statuses these tests send get a real phrase; any other status gets the generic word
// "Status".
std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Reads until the blank line that ends the head and parses no body. Gives nullopt if the peer
// closes, a receive fails, or more than 64 KiB has arrived without the end of the head.
std::optional<HttpRequest> read_request(int fd) {
  std::string received;
  char buffer[4096];
  while (received.find("\r\n\r\n") == std::string::npos) {
    const long got = receive(fd, buffer, sizeof buffer);
    if (got <= 0 || received.size() > 64 * 1024) return std::nullopt;
    received.append(buffer, static_cast<size_t>(got));
  }
  HttpRequest request;
  size_t line_end = received.find("\r\n");
  const std::string request_line = received.substr(0, line_end);
  const size_t first_space = request_line.find(' ');
  const size_t second_space = request_line.find(' ', first_space + 1);
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  // The loop above only exits once "\r\n\r\n" is present, so this scan always reaches the empty
  // line that ends it. Each header is split at its first colon, and leading spaces are dropped
  // from the value.
  for (size_t start = line_end + 2;; start = line_end + 2) {
    line_end = received.find("\r\n", start);
    if (line_end == start) break;
    const std::string line = received.substr(start, line_end - start);
    const size_t colon = line.find(':');
    const size_t value_start = line.find_first_not_of(' ', colon + 1);
    request.headers.emplace_back(line.substr(0, colon),
                                 value_start == std::string::npos ? "" : line.substr(value_start));
  }
  return request;
}

// 64 KiB plus a prime offset, so pieces never line up with the repeat.
const std::string& pattern() {
  // A xorshift32 generator with a fixed seed makes the same bytes in every run and every process,
  // so tests can hash the expected body on their own. Each output byte is the top byte of the
  // state. The static local is built once, even with several threads.
  static const std::string bytes = [] {
    std::string generated(65536 + 4099, '\0');
    std::uint32_t state = 2463534242u;
    for (char& byte : generated) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      byte = static_cast<char>(state >> 24);
    }
    return generated;
  }();
  return bytes;
}

}  // namespace

// A linear scan that compares lowercased names, so duplicate headers come back in the order they
// were sent.
std::vector<std::string> HttpRequest::values(std::string_view name) const {
  std::vector<std::string> found;
  for (const auto& [key, value] : headers)
    if (lower(key) == lower(name)) found.push_back(value);
  return found;
}

// Every response announces Connection: close because each connection carries exactly one request.
bool HttpResponder::head(int status, const Headers& headers) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  for (const auto& [name, value] : headers) text.append(name).append(": ").append(value).append("\r\n");
  text += "Connection: close\r\n\r\n";
  return raw(text);
}

bool HttpResponder::raw(std::string_view bytes) { return send_all(fd_, bytes); }

// Chunk framing is the size in hex, CRLF, the data, CRLF; a 65536-byte piece starts with
// "10000\r\n". An empty piece would write the same bytes as last_chunk().
bool HttpResponder::chunk(std::string_view bytes) {
  char size[32];
  const int length = std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  // The && chain stops writing at the first failed send.
  return raw(std::string_view(size, static_cast<size_t>(length))) && raw(bytes) && raw("\r\n");
}

bool HttpResponder::last_chunk() { return raw("0\r\n\r\n"); }

void HttpResponder::wait_until_closed() { drain_until_closed(fd_); }

Route reply(int status, std::string body, Headers headers) {
  return [status, body = std::move(body), headers = std::move(headers)](const HttpRequest&, HttpResponder& out) {
    Headers all = headers;
    all.emplace_back("Content-Length", std::to_string(body.size()));
    // The result is dropped because a failure only means the client has left.
    out.head(status, all) && out.raw(body);
  };
}

Route redirect(std::string location) {
  return [location = std::move(location)](const HttpRequest&, HttpResponder& out) {
    out.head(302, {{"Location", location}, {"Content-Length", "0"}});
  };
}

// Each position wraps modulo the pattern size, and each append takes whichever is shorter, the
// rest of the pattern or the rest of the request. Example: the pattern is 69635 bytes, so offset
// 69630 with length 10 takes 5 bytes from 69630 and then 5 from 0.
std::string generated_bytes(std::uint64_t offset, std::size_t length) {
  const std::string& bytes = pattern();
  std::string result;
  result.reserve(length);
  while (result.size() < length) {
    const size_t at = static_cast<size_t>((offset + result.size()) % bytes.size());
    result.append(bytes, at, std::min(length - result.size(), bytes.size() - at));
  }
  return result;
}

Route generated(GeneratedBody body) {
  return [body = std::move(body)](const HttpRequest&, HttpResponder& out) {
    Headers headers;
    if (body.content_type) headers.emplace_back("Content-Type", *body.content_type);
    headers.emplace_back(body.chunked ? "Transfer-Encoding" : "Content-Length",
                         body.chunked ? "chunked" : std::to_string(body.size));
    if (!out.head(200, headers)) return;
    // With cut_after below size, the body stops early while the header still announces size.
    // Returning makes the connection close, because the handler's end closes the socket. A chunked
    // cut body also gets no terminating chunk.
    const std::uint64_t end = std::min(body.size, body.cut_after.value_or(body.size));
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::uint64_t offset = 0; offset < end; offset += kPiece) {
      // The pause comes only between pieces, never before the first one.
      if (offset > 0 && body.pause_between_pieces.count() > 0) std::this_thread::sleep_for(body.pause_between_pieces);
      const std::string piece =
          generated_bytes(offset, static_cast<size_t>(std::min<std::uint64_t>(kPiece, end - offset)));
      if (!(body.chunked ? out.chunk(piece) : out.raw(piece))) return;
    }
    if (body.chunked && !body.cut_after) out.last_chunk();
  };
}

// Every connection thread runs serve(); the stopping flag is not consulted here.
HttpTestServer::HttpTestServer()
    : server_(std::make_unique<LoopbackServer>([this](int fd, const std::atomic<bool>&) { serve(fd); })) {}

// The reset joins all connection threads while mutex_, routes_ and requests_ still exist, so no
// serve() call can touch freed state.
HttpTestServer::~HttpTestServer() { server_.reset(); }

// Replacing a route only affects requests that arrive later.
void HttpTestServer::route(const std::string& path, Route route) {
  const std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

std::string HttpTestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(server_->port()) + std::string(path);
}

std::uint16_t HttpTestServer::port() const { return server_->port(); }

std::vector<HttpRequest> HttpTestServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

// Takes a locked copy through requests(), then filters it without the lock, comparing the path
// before any '?'.
std::vector<HttpRequest> HttpTestServer::requests_for(std::string_view path) const {
  std::vector<HttpRequest> matching;
  for (HttpRequest& request : requests())
    if (request.target.substr(0, request.target.find('?')) == path) matching.push_back(std::move(request));
  return matching;
}

// The Route is copied under the lock and run after the lock is released. A slow or blocking route
// therefore never stalls other connections or calls to route() and requests().
void HttpTestServer::serve(int fd) {
  const std::optional<HttpRequest> request = read_request(fd);
  if (!request) return;
  Route route;
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(*request);
    const auto found = routes_.find(request->target.substr(0, request->target.find('?')));
    if (found != routes_.end()) route = found->second;
  }
  HttpResponder out(fd);
  if (route)
    route(*request, out);
  else
    reply(404, "not found", {{"Content-Type", "text/plain"}})(*request, out);
}

}  // namespace kovra::testing
