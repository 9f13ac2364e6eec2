#pragma once
// Absolute URLs as the download commands accept them.
#include <memory>
#include <string>
#include <string_view>
#include <variant>

using CURLU = struct Curl_URL;

namespace kovra::commands {

class Url {
 public:
  enum class Problem { invalid, not_http };

  // Parses an absolute URL (the caller trims it). Spaces and non-ASCII characters
  // are percent-encoded; only http and https addresses are accepted.
  static std::variant<Url, Problem> parse_http(std::string_view text);

  // The last segment of the path in its encoded form; empty when the path has none.
  std::string last_path_segment() const;
  // "scheme://host:port", lower-cased, with the scheme's default port filled in: two addresses
  // are of one origin exactly when these are equal.
  std::string origin() const;
  CURLU* handle() const { return handle_.get(); }

 private:
  struct Cleanup {
    void operator()(CURLU* url) const;
  };
  explicit Url(CURLU* handle) : handle_(handle) {}

  std::unique_ptr<CURLU, Cleanup> handle_;
};

}  // namespace kovra::commands
