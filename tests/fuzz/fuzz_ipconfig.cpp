// The address listing reader of server discovery, over any program output.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/discovery_candidates.h"

using namespace kovra::commands;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const Ipv4 address : ipv4_addresses_in(text))
    if (parse_ipv4(format_ipv4(address)) != address) __builtin_trap();
  const auto candidates = candidate_addresses(text);
  // Loopback, plus at most 253 neighbours for each /24 the listing names.
  if (candidates.empty() || candidates.size() > 1 + 253 * (text.size() / 7 + 1)) __builtin_trap();
  for (std::size_t i = 1; i < candidates.size(); ++i)
    if (candidates[i - 1] >= candidates[i]) __builtin_trap();
  return 0;
}
