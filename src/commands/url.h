#pragma once
// Absolute URLs as the download commands accept them. Parsed by the platform's HTTP library's
// rules (libcurl on Linux; on Windows our own, which the same rule tests hold to).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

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

  // The whole address, encoded, without a fragment.
  const std::string& text() const { return text_; }
  const std::string& scheme() const { return scheme_; }  // lower-case
  const std::string& host() const { return host_; }      // lower-case, IPv6 without brackets
  std::uint16_t port() const { return port_; }           // the scheme's default when none is given
  const std::string& path() const { return path_; }      // encoded, with the query, never empty

 private:
  Url() = default;

  std::string text_;
  std::string scheme_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string path_;
};

// The scheme `text` starts with ("name:"), lower-cased; empty when it starts with none.
std::string leading_scheme(std::string_view text);

}  // namespace kovra::commands
