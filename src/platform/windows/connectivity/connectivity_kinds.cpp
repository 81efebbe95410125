/*
 * Turns adapter facts and network list flags into a connectivity report. adapterReport lets a
 * disconnected reach overrule the adapters, then keeps those that are up with a usable address and
 * asks classifyAdapter for the kind of each. The interface type decides first; the description is
 * searched only when the type leaves the kind open. The functions keep no state between calls.
 */
#include "platform/windows/connectivity/connectivity_kinds.h"

#include <windows.h>

#include <ifdef.h>
#include <ipifcons.h>
#include <netlistmgr.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace qv::platform {
namespace {

wchar_t lowerAscii(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
}

// Only the text is folded, and only its ASCII letters, so needles must be written in lower case; a
// capital A to Z in one would never match.
bool containsAnyFolded(std::wstring_view text, std::initializer_list<std::wstring_view> needles) {
  std::wstring folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), lowerAscii);
  for (auto needle : needles) {
    if (folded.find(needle) != std::wstring::npos) return true;
  }
  return false;
}

// Many VPN clients install an Ethernet-typed miniport; only the description gives them away.
bool describesVpn(std::wstring_view description) {
  return containsAnyFolded(description, {L"vpn", L"virtual private", L"tap-windows", L"wireguard",
                                         L"wintun", L"anyconnect"});
}

// IPv6 transition tunnels ride on another connection and are no connection of their own.
bool isTransitionTunnel(std::uint32_t tunnelType) {
  return tunnelType == TUNNEL_TYPE_6TO4 || tunnelType == TUNNEL_TYPE_ISATAP ||
         tunnelType == TUNNEL_TYPE_TEREDO;
}

}  // namespace

std::optional<ConnectivityKind> classifyAdapter(const AdapterFacts& f) {
  switch (f.ifType) {
    case IF_TYPE_SOFTWARE_LOOPBACK:
      return std::nullopt;
    case IF_TYPE_IEEE80211:
      return ConnectivityKind::wifi;
    case kIfTypeWwanPp:
    case kIfTypeWwanPp2:
      return ConnectivityKind::mobile;
    case IF_TYPE_TUNNEL:
      if (isTransitionTunnel(f.tunnelType)) return std::nullopt;
      return ConnectivityKind::vpn;
    case IF_TYPE_PPP:
    case IF_TYPE_PROP_VIRTUAL:
      return ConnectivityKind::vpn;
    default:
      break;
  }
  // The description comes before the Ethernet test: an Ethernet-typed adapter described as
  // "WireGuard Tunnel" folds to "wireguard tunnel" and gives vpn, not ethernet.
  if (describesVpn(f.description)) return ConnectivityKind::vpn;
  // A personal area network over Bluetooth shows as Ethernet.
  if (containsAnyFolded(f.description, {L"bluetooth"})) return ConnectivityKind::bluetooth;
  if (f.ifType == IF_TYPE_ETHERNET_CSMACD) return ConnectivityKind::ethernet;
  return ConnectivityKind::other;
}

NetworkReach networkReach(std::uint32_t flags) {
  // The flags for an interface without traffic are left out, so a computer with only those set
  // counts as disconnected.
  constexpr std::uint32_t kReaching =
      NLM_CONNECTIVITY_IPV4_SUBNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK |
      NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_SUBNET |
      NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_INTERNET;
  return (flags & kReaching) != 0 ? NetworkReach::connected : NetworkReach::disconnected;
}

ConnectivityReport adapterReport(std::span<const AdapterFacts> adapters, NetworkReach reach) {
  // Windows knows better than the adapters when none of them reaches a network.
  if (reach == NetworkReach::disconnected) return reportOf({});
  std::vector<ConnectivityKind> active;
  for (const auto& adapter : adapters) {
    if (adapter.state != AdapterState::up || !adapter.usableAddress) continue;
    // Kinds can repeat: two active Ethernet adapters add ethernet twice, in list order.
    if (auto kind = classifyAdapter(adapter)) active.push_back(*kind);
  }
  return reportOf(active);
}

}  // namespace qv::platform
