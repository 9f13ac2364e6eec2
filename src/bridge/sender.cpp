/*
 * Free functions that check bridge messages: an origin test on the view's address, a depth scan of
 * the raw text before it is parsed, the page script with key and platform written in, and a key
 * comparison.
 */
#include "bridge/sender.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kovra::bridge {

bool is_panel_address(std::string_view uri) {
  if (uri.substr(0, kPanelOrigin.size()) != kPanelOrigin) return false;
  const auto rest = uri.substr(kPanelOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool nesting_within(std::string_view json, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        // With limit 1, "[[1]]" fails at the second bracket, where depth reaches 2.
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        // A stray closer leaves depth at zero instead of wrapping the unsigned count.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

std::string keyed_bridge_script(std::string_view script, std::string_view key, std::string_view platform) {
  std::string out(script);
  for (const auto& [placeholder, value] :
       {std::pair{kPageKeyPlaceholder, key}, std::pair{kPlatformPlaceholder, platform}}) {
    const auto at = out.find(placeholder);
    // Only the first occurrence is replaced, and the value goes in as a quoted, escaped JSON
    // string literal, so linux is written as "linux", quotes included.
    if (at != std::string::npos) out.replace(at, placeholder.size(), nlohmann::json(value).dump());
  }
  return out;
}

bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // There is no early exit: every byte pair is XORed into `diff`, whatever the first mismatch.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace kovra::bridge
