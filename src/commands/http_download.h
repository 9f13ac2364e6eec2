#pragma once
// One HTTP client per command call: libcurl on Linux, WinHTTP on Windows; 120 s per request
// (redirects and body included),
// redirects followed between http and https only, the body handed over as it arrives.
// Extra headers (the server credential) go only to the first address's origin: a redirect to
// another host, port or scheme (an https -> http downgrade included) arrives without them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/url.h"

namespace kovra::commands {

struct ResponseHead {
  long status = 0;
  std::optional<std::string> content_type;  // raw header value, white space trimmed
};

class BodyReceiver {
 public:
  virtual ~BodyReceiver() = default;
  // Called once with the final answer's head, as soon as its headers are in (or
  // when the transfer ends, for answers whose headers came with nothing after).
  virtual void begin(const ResponseHead& head) = 0;
  virtual void write(const char* data, size_t size) = 0;
  // Called whenever data moves and about once a second while nothing does (waiting for the
  // answer or a stalled body): a receiver that wants the transfer to stop throws here.
  virtual void check() {}
};

// Bounds of one transfer. A body larger than `max_body_bytes` (announced or arriving) ends it; so
// does a rate below `low_speed_bytes` per second for `low_speed_seconds`, so a hung server
// frees its thread long before the overall time-out.
struct TransferLimits {
  std::uint64_t max_body_bytes = 4ull << 30;
  long low_speed_bytes = 1024;
  long low_speed_seconds = 30;
  long timeout_ms = 120'000;
};

struct TransferOutcome {
  enum class Failure { none, before_body, in_body, too_large };
  Failure failure = Failure::none;
  std::string error;  // the HTTP library's (or the system's) text when failed
};

class HttpClient {
 public:
  // Throws std::runtime_error with the library's text when no client can be created.
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GETs `url` with extra `header_lines` ("Name: value") for its origin only. Exceptions thrown
  // by the receiver end the transfer and are rethrown from here.
  TransferOutcome get(const Url& url, const std::vector<std::string>& header_lines, BodyReceiver& receiver,
                      const TransferLimits& limits = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

inline constexpr long kRequestTimeoutMs = 120'000;
inline constexpr long kMaxRedirects = 10;

}  // namespace kovra::commands
