// Candidate addresses from address listings, and probing, on loopback only.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "commands/commands.h"
#include "commands/discovery_candidates.h"
#include "commands/health_probe.h"
#include "commands/server_discovery.h"
#include "loopback_server.h"
#include "platform/process_launcher.h"

namespace kovra::commands {
namespace {

using testing::LoopbackServer;

// Dereferences without a check, so it is given only literals that parse_ipv4 accepts.
Ipv4 ip(const char* dotted) { return *parse_ipv4(dotted); }

TEST(ParseIpv4, TakesPlainDottedQuadsOnly) {
  EXPECT_EQ(parse_ipv4("192.168.1.23"), 0xC0A80117u);
  EXPECT_EQ(parse_ipv4("0.0.0.0"), 0u);
  EXPECT_EQ(parse_ipv4("255.255.255.255"), 0xFFFFFFFFu);
  // Rejected in turn: a part above 255, too few or too many parts, a leading zero, an empty part,
  // a dot at either end, a four-digit part and empty input.
  for (const char* bad :
       {"256.1.1.1", "1.2.3", "1.2.3.4.5", "01.2.3.4", "1..2.3", "1.2.3.4.", ".1.2.3.4", "1234.1.1.1", ""})
    EXPECT_EQ(parse_ipv4(bad), std::nullopt) << bad;
  EXPECT_EQ(format_ipv4(0xC0A80117u), "192.168.1.23");
}

// Non-English labels, an IPv6 address with a zone, a suffix glued to the first address and a
// timestamp surround the addresses, so they must be found by their dotted shape rather than by
// label.
const char* const kWindowsListing = R"(
Windows IP 配置

以太网适配器 以太网:

   连接特定的 DNS 后缀 . . . . . . . :
   本地链接 IPv6 地址. . . . . . . . : fe80::1c2d:3e4f:5a6b:7c8d%12
   IPv4 地址 . . . . . . . . . . . . : 192.168.1.23(首选)
   子网掩码  . . . . . . . . . . . . : 255.255.255.0
   默认网关. . . . . . . . . . . . . : 192.168.1.1
   DNS 服务器  . . . . . . . . . . . : 8.8.8.8
   获得租约的时间  . . . . . . . . . : 2024年5月1日 9:30:12
)";

TEST(IpAddressesIn, FindsEveryDottedRunThatIsAnAddress) {
  // The mask and the public DNS server are found too: this step only extracts addresses, and
  // filtering is left to candidate_addresses.
  EXPECT_EQ(ipv4_addresses_in(kWindowsListing),
            (std::vector<Ipv4>{ip("192.168.1.23"), ip("255.255.255.0"), ip("192.168.1.1"), ip("8.8.8.8")}));
  // A run is taken whole: a trailing dot or a fifth part spoils it.
  EXPECT_TRUE(ipv4_addresses_in("at 10.0.0.5. or 10.0.0.6.7").empty());
}

TEST(CandidateAddresses, LoopbackAloneWithoutPrivateNetworks) {
  const std::vector<Ipv4> loopback_only{kLoopback};
  // 172.32 and 172.15 sit just outside 172.16/12, 192.169 is outside 192.168/16, and 11.x is
  // outside 10/8, so nothing but loopback remains.
  EXPECT_EQ(candidate_addresses(std::nullopt), loopback_only);
  EXPECT_EQ(candidate_addresses("127.0.0.1 8.8.8.8 172.32.0.1 172.15.255.1 192.169.0.1 11.0.0.1"), loopback_only);
}

TEST(CandidateAddresses, AddressAndGatewayCoverTheirWholeNetworkOnce) {
  const std::vector<Ipv4> candidates = candidate_addresses(kWindowsListing);
  std::vector<Ipv4> expected{kLoopback};
  for (Ipv4 host = 1; host <= 254; ++host) expected.push_back(ip("192.168.1.0") + host);
  EXPECT_EQ(candidates, expected);
}

TEST(CandidateAddresses, LeavesOutTheMachineItselfAndCoversEveryPrivateRange) {
  // 10/8, both ends of 172.16/12 and 192.168/16 give four /24 networks of 253 neighbours each,
  // since the machine's own host is left out: 1 + 4 * 253 = 1013.
  const std::vector<Ipv4> candidates = candidate_addresses("10.1.2.3 172.31.0.9 172.16.5.5 192.168.0.254");
  const std::set<Ipv4> set(candidates.begin(), candidates.end());
  EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
  EXPECT_EQ(candidates.size(), 1u + 4 * 253);
  for (const char* own : {"10.1.2.3", "172.31.0.9", "172.16.5.5", "192.168.0.254"})
    EXPECT_FALSE(set.count(ip(own))) << own;
  for (const char* neighbour : {"10.1.2.1", "10.1.2.254", "172.31.0.1", "172.16.5.254", "192.168.0.1"})
    EXPECT_TRUE(set.count(ip(neighbour))) << neighbour;
  for (const char* outside : {"10.1.2.0", "10.1.2.255", "10.1.3.1"}) EXPECT_FALSE(set.count(ip(outside))) << outside;
}

// Windows (wine included) has a real ipconfig, which lists the machine's own networks: a test
// there reads captured listings instead (tests/windows) and never probes what the system lists.
#ifdef _WIN32
constexpr bool kSystemListsNetworks = true;
#else
constexpr bool kSystemListsNetworks = false;
#endif

TEST(CandidateAddresses, TheRealAddressSourceStaysOnLoopbackHere) {
  if (kSystemListsNetworks) GTEST_SKIP() << "the system's listing names real networks here";
  // Off Windows, whatever the real listing source returns must reduce to loopback alone, so the
  // suite never probes a real network.
  const std::optional<std::string> listing = platform::ipconfig_output();
  EXPECT_EQ(candidate_addresses(listing ? std::optional<std::string_view>(*listing) : std::nullopt),
            std::vector<Ipv4>{kLoopback});
}

TEST(DiscoverServers, ProbesEveryPairOnceAndSortsByAddressText) {
  // The probe here is an in-process function: nothing goes on the network.
  std::mutex mutex;
  std::map<std::pair<Ipv4, std::uint16_t>, int> probed;
  const std::vector<Ipv4> addresses = candidate_addresses(kWindowsListing);
  // The lock guards the shared count map against probes running at the same time. Only three
  // (address, port) pairs answer true.
  const auto probe = [&](Ipv4 address, std::uint16_t port) {
    const std::lock_guard lock(mutex);
    ++probed[{address, port}];
    return (address == kLoopback && port == 38110) || (address == ip("192.168.1.5") && port == 38111) ||
           (address == ip("192.168.1.10") && port == 38130);
  };

  const auto found = discover_servers(addresses, discovery_ports(), probe);

  // 255 addresses (loopback plus 254 hosts) times 21 ports, 38110 through 38130, each probed
  // exactly once.
  EXPECT_EQ(probed.size(), 255u * 21u);
  EXPECT_TRUE(std::all_of(probed.begin(), probed.end(), [](const auto& entry) { return entry.second == 1; }));
  EXPECT_EQ(probed.begin()->first, std::make_pair(kLoopback, std::uint16_t{38110}));
  EXPECT_EQ(probed.rbegin()->first, std::make_pair(ip("192.168.1.254"), std::uint16_t{38130}));
  EXPECT_EQ(to_json(found), nlohmann::json::parse(R"([
    {"base_url": "http://127.0.0.1:38110", "host": "127.0.0.1", "port": 38110},
    {"base_url": "http://192.168.1.10:38130", "host": "192.168.1.10", "port": 38130},
    {"base_url": "http://192.168.1.5:38111", "host": "192.168.1.5", "port": 38111}
  ])"));
  EXPECT_EQ(to_json(found)[0].begin().key(), "base_url");
}

// Listeners that behave like servers and non-servers, on loopback addresses only.
LoopbackServer::Handler answer(std::vector<std::string> parts) {
  // Parts go out 150 ms apart, so a probe that reads once sees only the first. Draining afterwards
  // keeps the connection open until the probe closes it.
  return [parts = std::move(parts)](int fd, const std::atomic<bool>&) {
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(150));
      if (!testing::send_all(fd, parts[i])) return;
    }
    testing::drain_until_closed(fd);
  };
}

const std::string kHealthAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"service\":\"kovra-server\"}";

TEST(HealthProbe, FindsTheMarkerOnlyInTheFirstReadOfAtMost1024Bytes) {
  const LoopbackServer marker(answer({kHealthAnswer}));
  const LoopbackServer silent([](int fd, const std::atomic<bool>&) { testing::drain_until_closed(fd); });
  // The 19-byte status line and blank line plus 1024 spaces push the marker past a single read of
  // at most 1024 bytes.
  const LoopbackServer late(answer({"HTTP/1.1 200 OK\r\n\r\n" + std::string(1024, ' ') + "kovra-server"}));
  // The marker's second half arrives 150 ms later, after the probe's one read.
  const LoopbackServer split(answer({"HTTP/1.1 200 OK\r\n\r\n{\"service\":", "\"kovra-server\"}"}));
  const LoopbackServer other(answer({"HTTP/1.1 200 OK\r\n\r\n{\"service\":\"something-else\"}"}));
  std::uint16_t closed_port = 0;
  { closed_port = LoopbackServer(answer({})).port(); }

  EXPECT_TRUE(answers_as_kovra_server(kLoopback, marker.port()));
  EXPECT_FALSE(answers_as_kovra_server(kLoopback, silent.port()));
  EXPECT_FALSE(answers_as_kovra_server(kLoopback, late.port()));
  EXPECT_FALSE(answers_as_kovra_server(kLoopback, split.port()));
  EXPECT_FALSE(answers_as_kovra_server(kLoopback, other.port()));
  EXPECT_FALSE(answers_as_kovra_server(kLoopback, closed_port));
}

TEST(HealthProbe, SendsTheHealthRequestWithHostAndClose) {
  std::mutex mutex;
  std::string received;
  const LoopbackServer recorder(
      [&](int fd, const std::atomic<bool>&) {
        char buffer[512];
        const long got = testing::receive(fd, buffer, sizeof buffer);
        {
          const std::lock_guard lock(mutex);
          received.assign(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        }
        testing::send_all(fd, kHealthAnswer);
      },
      "127.0.0.3");
  ASSERT_TRUE(answers_as_kovra_server(ip("127.0.0.3"), recorder.port()));
  const std::lock_guard lock(mutex);
  EXPECT_EQ(received, "GET /health HTTP/1.1\r\nHost: 127.0.0.3:" + std::to_string(recorder.port()) +
                          "\r\nConnection: close\r\n\r\n");
}

TEST(DiscoverServers, FindsRealListenersOnInjectedLoopbackAddresses) {
  const LoopbackServer nine(answer({kHealthAnswer}), "127.0.0.9");
  const LoopbackServer ten(answer({kHealthAnswer}), "127.0.0.10", nine.port());
  const LoopbackServer silent([](int fd, const std::atomic<bool>&) { testing::drain_until_closed(fd); }, "127.0.0.9");

  const auto probe = [](Ipv4 address, std::uint16_t port) { return answers_as_kovra_server(address, port); };
  const auto found =
      discover_servers({ip("127.0.0.9"), ip("127.0.0.10"), ip("127.0.0.11")}, {nine.port(), silent.port()}, probe);

  const std::string port = std::to_string(nine.port());
  EXPECT_EQ(found, (std::vector<DiscoveredServer>{{"http://127.0.0.10:" + port, "127.0.0.10", nine.port()},
                                                  {"http://127.0.0.9:" + port, "127.0.0.9", nine.port()}}));
}

}  // namespace
}  // namespace kovra::commands

namespace kovra::commands {
namespace {

TEST(DiscoverKovraServersCommand, ProbesLoopbackOnTheDiscoveryPorts) {
  if (kSystemListsNetworks) GTEST_SKIP() << "the command would probe the networks the system lists";
  std::unique_ptr<LoopbackServer> listener;
  try {
    // The port lies inside the discovery range. A port already in use makes the test skip rather
    // than fail.
    listener = std::make_unique<LoopbackServer>(answer({kHealthAnswer}), "127.0.0.1", kLastDiscoveryPort - 1);
  } catch (const std::system_error&) {
    GTEST_SKIP() << "port " << kLastDiscoveryPort - 1 << " is in use on this machine";
  }
  const nlohmann::json found = discover_kovra_servers(nlohmann::json::object());
  ASSERT_TRUE(found.is_array());
  for (const auto& server : found) EXPECT_EQ(server["host"], "127.0.0.1") << server.dump();
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const auto& server) {
    // 38129 is kLastDiscoveryPort - 1, which pins the range's last port at 38130.
    return server["base_url"] == "http://127.0.0.1:38129" && server["port"] == 38129;
  })) << found.dump();
}

}  // namespace
}  // namespace kovra::commands
