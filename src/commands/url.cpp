// Parsing by libcurl's rules, the library that fetches the address on Linux.
#include "commands/url.h"

#include <curl/curl.h>

#include <memory>

#include "commands/text.h"

namespace kovra::commands {
namespace {

// Yields an empty string when the part is absent or the call fails; libcurl's copy is freed once
// it has been copied.
std::string get_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

bool is_http(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

}  // namespace

std::variant<Url, Url::Problem> Url::parse_http(std::string_view text) {
  const std::unique_ptr<CURLU, UrlCleanup> handle(curl_url());
  if (!handle) return Problem::invalid;
  const std::string copy(text);
  // NON_SUPPORT_SCHEME makes libcurl accept any scheme, so a non-http address is told apart from a
  // malformed one below; URLENCODE percent-encodes spaces and bytes outside ASCII.
  const CURLUcode parsed =
      curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (parsed != CURLUE_OK) {
    // "mailto:x" and the like are absolute addresses too, just not ones we fetch.
    const std::string scheme = leading_scheme(text);
    return scheme.empty() || is_http(scheme) ? Problem::invalid : Problem::not_http;
  }
  Url url;
  url.scheme_ = to_lower_ascii(get_part(handle.get(), CURLUPART_SCHEME));
  if (!is_http(url.scheme_)) return Problem::not_http;
  std::string host = to_lower_ascii(get_part(handle.get(), CURLUPART_HOST));
  // host() holds IPv6 addresses without brackets, so "[::1]" becomes "::1".
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  url.host_ = std::move(host);
  // DEFAULT_PORT fills in 80 or 443 when the address names no port.
  url.port_ = static_cast<std::uint16_t>(std::stoul(get_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)));
  url.path_ = get_part(handle.get(), CURLUPART_PATH);
  if (url.path_.empty()) url.path_ = "/";
  const std::string query = get_part(handle.get(), CURLUPART_QUERY);
  if (!query.empty()) url.path_ += "?" + query;
  // Without the fragment, which is never sent.
  curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
  // Read after the fragment is cleared, so text() is exactly the address that is requested.
  url.text_ = get_part(handle.get(), CURLUPART_URL);
  return url;
}

}  // namespace kovra::commands
