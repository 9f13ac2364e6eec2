#pragma once
// One discovery probe: "GET /health" on a TCP port, one short read, look for the marker.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "commands/discovery_candidates.h"

namespace kovra::commands {

struct ProbeTimeouts {
  std::chrono::milliseconds connect{120};
  std::chrono::milliseconds write{120};
  std::chrono::milliseconds read{250};
};

inline constexpr std::string_view kServerMarker = "kovra-server";
inline constexpr size_t kProbeReadLimit = 1024;

// True when the first read of the answer (at most 1024 bytes) contains the marker.
// Any failure along the way (refused, time-out, reset) means "not a server".
bool answers_as_kovra_server(Ipv4 address, std::uint16_t port, const ProbeTimeouts& timeouts = {});

}  // namespace kovra::commands
