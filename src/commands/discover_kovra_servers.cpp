/*
 * Gathers candidate addresses from the system's address listing, or loopback alone when no listing
 * is available. It then probes each address on every discovery port with a health check and
 * returns the servers found as JSON.
 */
#include <optional>
#include <string>

#include "commands/commands.h"
#include "commands/discovery_candidates.h"
#include "commands/health_probe.h"
#include "commands/server_discovery.h"
#include "platform/process_launcher.h"

namespace kovra::commands {

nlohmann::json discover_kovra_servers(const nlohmann::json& /*args: none*/) {
  const std::optional<std::string> listing = platform::ipconfig_output();
  const std::vector<Ipv4> addresses =
      candidate_addresses(listing ? std::optional<std::string_view>(*listing) : std::nullopt);
  const auto probe = [](Ipv4 address, std::uint16_t port) { return answers_as_kovra_server(address, port); };
  return to_json(discover_servers(addresses, discovery_ports(), probe));
}

}  // namespace kovra::commands
