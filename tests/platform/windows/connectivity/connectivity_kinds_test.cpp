/*
 * Feeds hand-made adapter facts and network manager flags to the functions that classify adapters,
 * judge reach and build reports, so the results do not depend on the machine's own network. The
 * tables follow the data upwards: one adapter to an optional kind, one flag word to a reach, then
 * a list of adapters plus a reach to a sorted report. The last test drives a stateful reporter
 * through a sequence of readings and expects output only when the report differs from the one
 * before. The small builders and shared constants supply the facts for all but the flags table.
 */
#include "platform/windows/connectivity/connectivity_kinds.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ifdef.h>
#include <ipifcons.h>
#include <netlistmgr.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace qv::platform {
namespace {

using K = ConnectivityKind;
using S = AdapterState;

// Builds an adapter that is up and has a usable address, so a case fails or passes on its type,
// tunnel type and description alone. The description is the second parameter here but the last
// field of the aggregate.
AdapterFacts adapter(std::uint32_t ifType, std::wstring description = L"",
                     std::uint32_t tunnelType = TUNNEL_TYPE_NONE) {
  return {ifType, tunnelType, S::up, true, std::move(description)};
}

struct ClassifyCase {
  const char* name;
  AdapterFacts facts;
  // Empty means the adapter is left out of a report altogether, which differs from K::other, a
  // kind that is reported.
  std::optional<ConnectivityKind> expected;
};

// The rows also fix which fact wins. A loopback type beats a VPN-like description, while on the
// Ethernet type a VPN or Bluetooth marker beats the type. The word "Virtual" alone is no marker,
// so the Hyper-V adapter stays ethernet. A Bluetooth description counts even on the unknown type
// 40000. The row with a NUL passes the length 5 explicitly, so the text keeps "vpn" after the NUL;
// a search that stopped at the NUL would see only "a" and answer ethernet.
TEST(WindowsAdapterClassify, Table) {
  const std::vector<ClassifyCase> cases = {
      {"loopback", adapter(IF_TYPE_SOFTWARE_LOOPBACK, L"Software Loopback Interface 1"),
       std::nullopt},
      {"loopback named like a VPN", adapter(IF_TYPE_SOFTWARE_LOOPBACK, L"VPN loopback"),
       std::nullopt},
      {"wired", adapter(IF_TYPE_ETHERNET_CSMACD, L"Intel(R) Ethernet Connection I219-V"),
       K::ethernet},
      {"Hyper-V switch", adapter(IF_TYPE_ETHERNET_CSMACD, L"Hyper-V Virtual Ethernet Adapter"),
       K::ethernet},
      {"wireless", adapter(IF_TYPE_IEEE80211, L"Intel(R) Wi-Fi 6 AX201 160MHz"), K::wifi},
      {"Wi-Fi Direct", adapter(IF_TYPE_IEEE80211, L"Microsoft Wi-Fi Direct Virtual Adapter"),
       K::wifi},
      {"mobile broadband", adapter(kIfTypeWwanPp, L"Generic Mobile Broadband Adapter"), K::mobile},
      {"mobile broadband, CDMA", adapter(kIfTypeWwanPp2, L""), K::mobile},
      {"dial-in VPN", adapter(IF_TYPE_PPP, L"WAN Miniport (IKEv2)"), K::vpn},
      {"WireGuard tunnel", adapter(IF_TYPE_PROP_VIRTUAL, L"WireGuard Tunnel"), K::vpn},
      {"virtual without description", adapter(IF_TYPE_PROP_VIRTUAL), K::vpn},
      {"IP-HTTPS", adapter(IF_TYPE_TUNNEL, L"iphttpsinterface", TUNNEL_TYPE_IPHTTPS), K::vpn},
      {"other tunnel", adapter(IF_TYPE_TUNNEL, L"", TUNNEL_TYPE_OTHER), K::vpn},
      {"Teredo", adapter(IF_TYPE_TUNNEL, L"Teredo Tunneling Pseudo-Interface", TUNNEL_TYPE_TEREDO),
       std::nullopt},
      {"6to4", adapter(IF_TYPE_TUNNEL, L"6TO4 Adapter", TUNNEL_TYPE_6TO4), std::nullopt},
      {"ISATAP", adapter(IF_TYPE_TUNNEL, L"isatap.{GUID}", TUNNEL_TYPE_ISATAP), std::nullopt},
      {"TAP driver", adapter(IF_TYPE_ETHERNET_CSMACD, L"TAP-Windows Adapter V9"), K::vpn},
      {"VPN miniport on Ethernet",
       adapter(IF_TYPE_ETHERNET_CSMACD,
               L"Cisco AnyConnect Secure Mobility Client Virtual Miniport Adapter for Windows x64"),
       K::vpn},
      {"VPN marker in any case", adapter(IF_TYPE_ETHERNET_CSMACD, L"Corporate vPn adapter"),
       K::vpn},
      {"Wintun", adapter(IF_TYPE_ETHERNET_CSMACD, L"WINTUN Userspace Tunnel"), K::vpn},
      {"Bluetooth PAN",
       adapter(IF_TYPE_ETHERNET_CSMACD, L"Bluetooth Device (Personal Area Network)"), K::bluetooth},
      {"Bluetooth on an unknown type", adapter(40000, L"bluetooth thing"), K::bluetooth},
      {"FireWire", adapter(IF_TYPE_IEEE1394, L"1394 Net Adapter"), K::other},
      {"token ring", adapter(IF_TYPE_ISO88025_TOKENRING, L""), K::other},
      {"unknown type", adapter(9999, L"Something new"), K::other},
      {"largest type number", adapter(0xffffffffu, L""), K::other},
      {"zero type", adapter(0, L""), K::other},
      {"description with a NUL inside",
       adapter(IF_TYPE_ETHERNET_CSMACD, std::wstring(L"a\0vpn", 5)), K::vpn},
      {"non-ASCII description",
       adapter(IF_TYPE_ETHERNET_CSMACD, L"Carte r\u00e9seau \u00c9THERNET"), K::ethernet},
  };
  for (const auto& c : cases) {
    // All rows share one expectation, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    // Both sides are compared as optionals, so an empty expectation matches only an empty answer;
    // K::other for Teredo would fail.
    EXPECT_EQ(classifyAdapter(c.facts), c.expected);
  }
}

// The flags combine as bits, and one address family with real reach is enough. IPv4 no-traffic
// (0x1) with IPv6 internet (0x400) gives 0x401, which is connected, while the two no-traffic bits
// alone (0x3) are disconnected. Testing for a nonzero value would therefore be wrong, as the
// unknown top bit alone also shows.
TEST(WindowsNetworkReach, FlagsTable) {
  const std::vector<std::pair<std::uint32_t, NetworkReach>> cases = {
      {NLM_CONNECTIVITY_DISCONNECTED, NetworkReach::disconnected},
      {NLM_CONNECTIVITY_IPV4_NOTRAFFIC, NetworkReach::disconnected},
      {NLM_CONNECTIVITY_IPV4_NOTRAFFIC | NLM_CONNECTIVITY_IPV6_NOTRAFFIC,
       NetworkReach::disconnected},
      {NLM_CONNECTIVITY_IPV4_SUBNET, NetworkReach::connected},
      {NLM_CONNECTIVITY_IPV4_LOCALNETWORK, NetworkReach::connected},
      {NLM_CONNECTIVITY_IPV4_INTERNET, NetworkReach::connected},
      {NLM_CONNECTIVITY_IPV6_SUBNET, NetworkReach::connected},
      {NLM_CONNECTIVITY_IPV6_LOCALNETWORK, NetworkReach::connected},
      {NLM_CONNECTIVITY_IPV4_NOTRAFFIC | NLM_CONNECTIVITY_IPV6_INTERNET, NetworkReach::connected},
      {0x8000'0000u, NetworkReach::disconnected},  // unknown bit alone
      {0xffff'ffffu, NetworkReach::connected},
  };
  for (const auto& [flags, expected] : cases) {
    // The trace prints the flags in decimal, so a failure for 0x401 shows as 1025.
    SCOPED_TRACE(flags);
    EXPECT_EQ(networkReach(flags), expected);
  }
}

// Works on its own copy, so the shared constants below stay as they are and a case can vary one
// adapter without touching the others.
AdapterFacts with(AdapterFacts facts, AdapterState state, bool usable) {
  facts.state = state;
  facts.usableAddress = usable;
  return facts;
}

// These are all up with a usable address, as the builder makes them. The loopback and Teredo
// adapters classify to nothing, so adding them to a list must never change a report.
const AdapterFacts kLoopback = adapter(IF_TYPE_SOFTWARE_LOOPBACK, L"Loopback");
const AdapterFacts kWired = adapter(IF_TYPE_ETHERNET_CSMACD, L"Realtek PCIe GbE");
const AdapterFacts kWireless = adapter(IF_TYPE_IEEE80211, L"Wireless");
const AdapterFacts kVpn = adapter(IF_TYPE_PPP, L"WAN Miniport (SSTP)");
const AdapterFacts kTeredo = adapter(IF_TYPE_TUNNEL, L"Teredo", TUNNEL_TYPE_TEREDO);
// A type number with no kind of its own, so it is reported as K::other.
const AdapterFacts kOdd = adapter(31337, L"Unknown");

struct ReportCase {
  const char* name;
  std::vector<AdapterFacts> adapters;
  // Only disconnected overrides the adapters and turns the report into none. Unknown and connected
  // leave the adapters' own answer, so connected with no adapters still gives none.
  NetworkReach reach;
  // Kinds are listed once each in a fixed order, wifi, ethernet, vpn, other in these cases,
  // whatever the order of the adapters. K::none stands alone and takes the place of an empty list.
  ConnectivityReport expected;
};

// An adapter counts only when it is up and also has a usable address; lacking either one gives
// none, even if the manager says connected. Duplicates are judged one by one, so a wired adapter
// that is down does not hide a second one that is up, and two that are up still give a single
// ethernet.
TEST(WindowsAdapterReport, Table) {
  using R = NetworkReach;
  const std::vector<ReportCase> cases = {
      {"no adapters", {}, R::unknown, {K::none}},
      {"no adapters, manager says connected", {}, R::connected, {K::none}},
      {"loopback only", {kLoopback}, R::unknown, {K::none}},
      {"wired", {kLoopback, kWired}, R::unknown, {K::ethernet}},
      {"wired, manager agrees", {kWired}, R::connected, {K::ethernet}},
      {"wired, manager says disconnected", {kWired}, R::disconnected, {K::none}},
      {"wired down", {with(kWired, S::down, true)}, R::unknown, {K::none}},
      {"wired up without a usable address", {with(kWired, S::up, false)}, R::unknown, {K::none}},
      {"wired down without an address", {with(kWired, S::down, false)}, R::connected, {K::none}},
      {"Teredo beside wireless", {kTeredo, kWireless}, R::unknown, {K::wifi}},
      {"Teredo alone", {kTeredo}, R::connected, {K::none}},
      {"unknown type", {kOdd}, R::unknown, {K::other}},
      {"every kind, enumeration order",
       {kOdd, kVpn, kWired, kLoopback, kWireless},
       R::connected,
       {K::wifi, K::ethernet, K::vpn, K::other}},
      {"two wired adapters count once",
       {kWired, adapter(IF_TYPE_ETHERNET_CSMACD, L"USB LAN"), kWired},
       R::unknown,
       {K::ethernet}},
      {"one of two wired up", {with(kWired, S::down, true), kWired}, R::unknown, {K::ethernet}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(adapterReport(c.adapters, c.reach), c.expected);
  }
}

// Tries all 720 orders of six adapters. Loopback and Teredo have no kind and the wireless adapter
// is down, which leaves ethernet, vpn and other.
TEST(WindowsAdapterReport, AnyOrderOfAdaptersGivesOneReport) {
  const std::vector<AdapterFacts> adapters = {kLoopback, kWired, with(kWireless, S::down, true),
                                              kVpn,      kOdd,   kTeredo};
  std::vector<std::size_t> order(adapters.size());
  // The indices are permuted rather than the facts, which then need no ordering of their own. They
  // must start ascending, because next_permutation returns false once it wraps round to the sorted
  // order; another start would skip orders.
  std::iota(order.begin(), order.end(), 0);
  const ConnectivityReport expected = {K::ethernet, K::vpn, K::other};
  do {
    std::vector<AdapterFacts> shuffled;
    for (auto i : order) shuffled.push_back(adapters[i]);
    // Asserting ends the test at the first bad order instead of repeating the same failure for
    // hundreds of others.
    ASSERT_EQ(adapterReport(shuffled, NetworkReach::unknown), expected);
  } while (std::next_permutation(order.begin(), order.end()));
}

struct Snapshot {
  std::vector<AdapterFacts> adapters;
  NetworkReach reach = NetworkReach::unknown;
};

// Thirteen readings give six reports. The first four all amount to none, and only the first of
// them is reported, since nothing was reported before it. The fourth has a working wired adapter,
// but the manager still says disconnected, so ethernet appears with the fifth. Near the end the
// reach moves from disconnected to unknown while both adapters are down; the report stays none, so
// nothing is said.
TEST(WindowsAdapterReporter, RepeatedNotificationsReportOnlyChanges) {
  using R = NetworkReach;
  // What the source reads after each notification; Windows often notifies many times for one
  // change and lists the adapters in another order.
  const std::vector<Snapshot> readings = {
      {{kLoopback, with(kWired, S::down, false)}, R::disconnected},
      {{with(kWired, S::down, false), kLoopback}, R::disconnected},
      {{kLoopback, with(kWired, S::up, false)}, R::disconnected},  // carrier, no address yet
      {{kLoopback, kWired}, R::disconnected},                      // manager not yet aware
      {{kLoopback, kWired}, R::connected},
      {{kWired, kLoopback}, R::connected},  // same, other order
      {{kWired, kLoopback, kWireless}, R::connected},
      {{kWireless, kWired, kLoopback}, R::connected},
      {{kWireless, with(kWired, S::down, true), kLoopback}, R::connected},  // cable out
      {{kWireless, with(kWired, S::down, true)}, R::connected},
      {{with(kWireless, S::down, false), with(kWired, S::down, true)}, R::disconnected},
      {{with(kWireless, S::down, false), with(kWired, S::down, true)}, R::unknown},
      {{kWireless, kWired}, R::connected},  // back up
  };
  // One reporter must serve the whole sequence, because it holds the last report that the next
  // reading is compared with. A new one for each reading would report all thirteen.
  AdapterReporter reporter;
  std::vector<ConnectivityReport> reports;
  for (const auto& r : readings) {
    // An empty result means the reading changed nothing, so only real changes are collected.
    if (auto report = reporter.next(r.adapters, r.reach)) reports.push_back(*report);
  }
  EXPECT_EQ(reports, (std::vector<ConnectivityReport>{{K::none},
                                                      {K::ethernet},
                                                      {K::wifi, K::ethernet},
                                                      {K::wifi},
                                                      {K::none},
                                                      {K::wifi, K::ethernet}}));
}

}  // namespace
}  // namespace qv::platform
