#pragma once
// Which addresses server discovery probes: loopback, plus every neighbour on the
// private /24 networks that the address listing mentions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::commands {

using Ipv4 = std::uint32_t;  // host byte order: 127.0.0.1 is 0x7F000001

inline constexpr Ipv4 kLoopback = 0x7F000001;

// Dotted-quad without leading zeros, as "192.168.1.23".
std::optional<Ipv4> parse_ipv4(std::string_view text);
std::string format_ipv4(Ipv4 address);

// Every maximal run of digits and dots in `text` that reads as an address, in order.
std::vector<Ipv4> ipv4_addresses_in(std::string_view text);

// Ascending and without duplicates: 127.0.0.1, and for each private address
// (10/8, 172.16/12, 192.168/16) in `listing` the other hosts .1-.254 of its /24.
std::vector<Ipv4> candidate_addresses(std::optional<std::string_view> listing);

}  // namespace kovra::commands
