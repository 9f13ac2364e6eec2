// Parsing where no HTTP library brings its own parser (Windows: WinHTTP only splits addresses).
// Kept to the rules the Linux build gets from libcurl: spaces and non-ASCII bytes percent-encoded,
// dot segments removed, control characters refused; the URL rule tests hold both to one table.
#include <string>

#include "commands/text.h"
#include "commands/url.h"

namespace kovra::commands {
namespace {

bool is_http(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// Host names are limited to ASCII letters, digits and "-._~"; any other byte, including "%", makes
// the address invalid.
bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Only hex digits, colons and dots are allowed, so a zone identifier with "%" is refused.
bool is_ipv6_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Spaces and bytes outside ASCII become %XX; false for a control character.
bool encode_path(std::string_view path, std::string& encoded) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab and other control bytes fail the whole parse instead of being encoded.
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte == ' ' || byte >= 0x80) {
      encoded += '%';
      // The high nibble comes first, then the low nibble, in upper-case hex: a space becomes %20
      // and the byte 0xC3 becomes %C3.
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return true;
}

// RFC 3986 5.2.4 on an absolute path.
std::string remove_dot_segments(std::string_view path) {
  std::string output;
  while (!path.empty()) {
    if (path.substr(0, 3) == "../") {
      path.remove_prefix(3);
    } else if (path.substr(0, 2) == "./") {
      path.remove_prefix(2);
    } else if (path.substr(0, 3) == "/./") {
      path.remove_prefix(2);
    } else if (path == "/.") {
      path = "/";
    } else if (path.substr(0, 4) == "/../" || path == "/..") {
      path = path.size() == 3 ? std::string_view("/") : path.substr(3);
      const size_t last = output.rfind('/');
      // With output empty or holding a single segment, output empties, so ".." never climbs above
      // the root.
      output.erase(last == std::string::npos ? 0 : last);
    } else if (path == "." || path == "..") {
      path = {};
    } else {
      const size_t next = path.find('/', 1);
      const size_t length = next == std::string_view::npos ? path.size() : next;
      output.append(path.substr(0, length));
      path.remove_prefix(length);
    }
  }
  return output;
}

}  // namespace

std::variant<Url, Url::Problem> Url::parse_http(std::string_view text) {
  const std::string scheme = leading_scheme(text);
  if (scheme.empty()) return Problem::invalid;
  if (!is_http(scheme)) return Problem::not_http;
  std::string_view rest = text.substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//") return Problem::invalid;
  rest.remove_prefix(2);
  rest = rest.substr(0, rest.find('#'));  // the fragment is never sent

  // The authority runs to the first "/" or "?"; when neither appears, everything left is authority
  // and the path is empty.
  const size_t authority_end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authority_end);
  const std::string_view path =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  Url url;
  url.scheme_ = scheme;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    // "[]" with nothing inside is refused, and so is a bracket that is never closed.
    if (close == std::string_view::npos || close == 1) return Problem::invalid;
    const std::string_view host = authority.substr(1, close - 1);
    for (const char c : host)
      if (!is_ipv6_character(c)) return Problem::invalid;
    url.host_ = to_lower_ascii(host);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return Problem::invalid;
    if (!after.empty()) port = after.substr(1);
  } else {
    const size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty()) return Problem::invalid;
    for (const char c : host)
      if (!is_host_character(c)) return Problem::invalid;
    url.host_ = to_lower_ascii(host);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }

  unsigned long number = scheme == "https" ? 443 : 80;
  if (!port.empty()) {
    // More than five digits is refused before the number can grow; the 65535 check catches
    // five-digit values such as 70000.
    if (port.size() > 5) return Problem::invalid;
    number = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return Problem::invalid;
      number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (number > 65535) return Problem::invalid;
  }
  url.port_ = static_cast<std::uint16_t>(number);

  std::string encoded;
  if (!encode_path(path, encoded)) return Problem::invalid;
  const size_t query = encoded.find('?');
  // Dot segments are removed only before the query; the query is kept exactly as encoded.
  std::string clean = remove_dot_segments(std::string_view(encoded).substr(0, query));
  if (clean.empty() || clean.front() != '/') clean.insert(0, "/");
  if (query != std::string::npos) clean += encoded.substr(query);
  url.path_ = std::move(clean);

  const bool v6 = url.host_.find(':') != std::string::npos;
  url.text_ = scheme + "://" + (v6 ? "[" + url.host_ + "]" : url.host_) +
              (port.empty() ? std::string() : ":" + std::to_string(url.port_)) + url.path_;
  return url;
}

}  // namespace kovra::commands
