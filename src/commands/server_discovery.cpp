/*
 * Lays every address and port pair into one locked queue that worker threads drain; each pair the
 * probe accepts is recorded under a second mutex. The result is sorted only after all workers have
 * joined, so the order in which threads finish never shows in the output.
 */
#include "commands/server_discovery.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace kovra::commands {
namespace {

class ProbeQueue {
 public:
  // Pairs are queued address by address: addresses A, B with ports 1, 2 give (A,1), (A,2), (B,1),
  // (B,2).
  ProbeQueue(const std::vector<Ipv4>& addresses, const std::vector<std::uint16_t>& ports) {
    for (const Ipv4 address : addresses)
      for (const std::uint16_t port : ports) pairs_.emplace_back(address, port);
  }

  // Copies and pops the front under the lock, so each pair goes to exactly one worker; false once
  // the queue is empty, which ends that worker's loop.
  bool take(std::pair<Ipv4, std::uint16_t>& pair) {
    const std::lock_guard lock(mutex_);
    if (pairs_.empty()) return false;
    pair = pairs_.front();
    pairs_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<Ipv4, std::uint16_t>> pairs_;
};

}  // namespace

std::vector<std::uint16_t> discovery_ports() {
  std::vector<std::uint16_t> ports;
  for (unsigned port = kFirstDiscoveryPort; port <= kLastDiscoveryPort; ++port)
    ports.push_back(static_cast<std::uint16_t>(port));
  return ports;
}

std::vector<DiscoveredServer> discover_servers(const std::vector<Ipv4>& addresses,
                                               const std::vector<std::uint16_t>& ports, const ServerProbe& probe,
                                               unsigned threads) {
  ProbeQueue queue(addresses, ports);
  std::mutex found_mutex;
  std::vector<DiscoveredServer> found;

  const auto work = [&] {
    std::pair<Ipv4, std::uint16_t> pair;
    while (queue.take(pair)) {
      // The probe runs while no lock is held, so slow probes on different threads overlap.
      if (!probe(pair.first, pair.second)) continue;
      const std::string host = format_ipv4(pair.first);
      const std::lock_guard lock(found_mutex);
      found.push_back({"http://" + host + ":" + std::to_string(pair.second), host, pair.second});
    }
  };

  std::vector<std::thread> workers;
  workers.reserve(threads);
  try {
    while (workers.size() < threads) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads only make the search slower; it still covers every pair.
  }
  // When threads is 0 or no thread could be started, the calling thread does all the probing
  // itself.
  if (workers.empty()) work();
  for (std::thread& worker : workers) worker.join();

  std::sort(found.begin(), found.end(),
            [](const DiscoveredServer& a, const DiscoveredServer& b) { return a.base_url < b.base_url; });
  return found;
}

nlohmann::json to_json(const std::vector<DiscoveredServer>& servers) {
  nlohmann::json list = nlohmann::json::array();
  for (const DiscoveredServer& server : servers)
    list.push_back({{"base_url", server.base_url}, {"host", server.host}, {"port", server.port}});
  return list;
}

}  // namespace kovra::commands
