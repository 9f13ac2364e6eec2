#include "commands/url.h"

#include <curl/curl.h>

#include "commands/text.h"

namespace kovra::commands {
namespace {

std::string get_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

// The scheme of `text` when it starts with one ("name:"), lower-cased; empty otherwise.
std::string leading_scheme(std::string_view text) {
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || !is_alpha(text[0])) return {};
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return to_lower_ascii(text.substr(0, i));
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

bool is_http(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

void Url::Cleanup::operator()(CURLU* url) const { curl_url_cleanup(url); }

std::variant<Url, Url::Problem> Url::parse_http(std::string_view text) {
  Url url(curl_url());
  if (!url.handle_) return Problem::invalid;
  const std::string copy(text);
  const CURLUcode parsed =
      curl_url_set(url.handle(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (parsed != CURLUE_OK) {
    // "mailto:x" and the like are absolute addresses too, just not ones we fetch.
    const std::string scheme = leading_scheme(text);
    return scheme.empty() || is_http(scheme) ? Problem::invalid : Problem::not_http;
  }
  if (!is_http(to_lower_ascii(get_part(url.handle(), CURLUPART_SCHEME)))) return Problem::not_http;
  return url;
}

std::string Url::last_path_segment() const {
  const std::string path = get_part(handle(), CURLUPART_PATH);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Url::origin() const {
  return to_lower_ascii(get_part(handle(), CURLUPART_SCHEME)) + "://" +
         to_lower_ascii(get_part(handle(), CURLUPART_HOST)) + ":" +
         get_part(handle(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

}  // namespace kovra::commands
