// What every platform's URL parser shares: the scheme test and the parts derived from a parse.
#include "commands/text.h"
#include "commands/url.h"

namespace kovra::commands {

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

std::string Url::last_path_segment() const {
  const std::string path = path_.substr(0, path_.find('?'));
  const size_t slash = path.rfind('/');
  // The query is cut off first, so "/dir/a.msi?v=1" gives "a.msi", and "/dir/" gives an empty
  // segment.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Url::origin() const {
  const bool v6 = host_.find(':') != std::string::npos;
  return scheme_ + "://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

}  // namespace kovra::commands
