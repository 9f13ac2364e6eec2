// Address, origin and header rules: what a page passes as a download address or a credential
// header, and the page addresses the bridge tells apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "bridge/sender.h"
#include "commands/commands.h"
#include "commands/update_installer.h"
#include "commands/url.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = commands::Url::parse_http(text);
  if (const auto* url = std::get_if<commands::Url>(&parsed)) {
    (void)url->last_path_segment();
    const std::string origin = url->origin();
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) __builtin_trap();
  }
  if (bridge::is_panel_address(text) && text.rfind("kovra://localhost", 0) != 0) __builtin_trap();
  (void)bridge::nesting_within(text, bridge::kMaxNesting);

  // "name\nvalue" pairs, one per line pair.
  std::vector<commands::UpdateHeader> headers;
  for (std::size_t at = 0; at < text.size();) {
    const auto name_end = text.find('\n', at);
    if (name_end == std::string::npos) break;
    const auto value_end = std::min(text.find('\n', name_end + 1), text.size());
    headers.push_back({text.substr(at, name_end - at), text.substr(name_end + 1, value_end - name_end - 1)});
    at = value_end + 1;
  }
  try {
    for (const auto& line : commands::credential_header_lines(headers))
      if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();  // no header splitting
  } catch (const commands::CommandError&) {
  }
  (void)commands::normalized_sha256(text);
  return 0;
}
