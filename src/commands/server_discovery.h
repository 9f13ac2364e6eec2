#pragma once
// Probing many address and port pairs in parallel for kovra servers.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/discovery_candidates.h"

namespace kovra::commands {

struct DiscoveredServer {
  std::string base_url;  // "http://" + address + ":" + port
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const DiscoveredServer&) const = default;
};

using ServerProbe = std::function<bool(Ipv4, std::uint16_t)>;

inline constexpr std::uint16_t kFirstDiscoveryPort = 38110;
inline constexpr std::uint16_t kLastDiscoveryPort = 38130;
inline constexpr unsigned kProbeThreads = 64;

std::vector<std::uint16_t> discovery_ports();

// Probes every address (in order) with every port on `threads` threads and returns
// the pairs that answered, sorted by base_url as text.
std::vector<DiscoveredServer> discover_servers(const std::vector<Ipv4>& addresses,
                                               const std::vector<std::uint16_t>& ports, const ServerProbe& probe,
                                               unsigned threads = kProbeThreads);

nlohmann::json to_json(const std::vector<DiscoveredServer>& servers);

}  // namespace kovra::commands
