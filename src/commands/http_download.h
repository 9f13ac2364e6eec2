#pragma once
// One HTTP client per command call: libcurl, 120 s per request (body included),
// redirects followed between http and https only, the body handed over as it arrives.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/url.h"

using CURL = void;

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
};

struct TransferOutcome {
  enum class Failure { none, before_body, in_body };
  Failure failure = Failure::none;
  std::string error;  // libcurl's text when failed
};

class HttpClient {
 public:
  // Throws std::runtime_error with libcurl's text when no client can be created.
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GETs `url` with extra `header_lines` ("Name: value"). Exceptions thrown by the
  // receiver end the transfer and are rethrown from here.
  TransferOutcome get(const Url& url, const std::vector<std::string>& header_lines,
                      BodyReceiver& receiver);

 private:
  CURL* curl_;
};

inline constexpr long kRequestTimeoutMs = 120'000;

}  // namespace kovra::commands
