/*
 * Turns an address listing into probe targets. A scan picks dotted quads out of free text, and a
 * strict parser accepts only their plain form. Each private address is then expanded into its /24
 * neighbours, collected in a set that keeps them sorted and unique.
 */
#include "commands/discovery_candidates.h"

#include <set>

namespace kovra::commands {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The shifts compare the top 8, 12 and 16 bits with 10, 172.16 and 192.168.
bool is_private(Ipv4 address) { return (address >> 24) == 10 || (address >> 20) == 0xAC1 || (address >> 16) == 0xC0A8; }

}  // namespace

std::optional<Ipv4> parse_ipv4(std::string_view text) {
  Ipv4 address = 0;
  int parts = 0;
  size_t pos = 0;
  while (parts < 4) {
    const size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && is_digit(text[pos]) && pos - start < 3) value = value * 10 + (text[pos++] - '0');
    const size_t length = pos - start;
    if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) return std::nullopt;
    address = (address << 8) | value;
    if (++parts < 4) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
  }
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::string format_ipv4(Ipv4 address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::vector<Ipv4> ipv4_addresses_in(std::string_view text) {
  std::vector<Ipv4> found;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!is_digit(text[pos]) && text[pos] != '.') {
      ++pos;
      continue;
    }
    const size_t start = pos;
    while (pos < text.size() && (is_digit(text[pos]) || text[pos] == '.')) ++pos;
    if (const auto address = parse_ipv4(text.substr(start, pos - start))) found.push_back(*address);
  }
  return found;
}

std::vector<Ipv4> candidate_addresses(std::optional<std::string_view> listing) {
  std::set<Ipv4> candidates{kLoopback};
  if (listing) {
    for (const Ipv4 address : ipv4_addresses_in(*listing)) {
      if (!is_private(address)) continue;
      const Ipv4 network = address & 0xFFFFFF00;
      for (Ipv4 host = 1; host <= 254; ++host) {
        if ((network | host) != address) candidates.insert(network | host);
      }
    }
  }
  return {candidates.begin(), candidates.end()};
}

}  // namespace kovra::commands
