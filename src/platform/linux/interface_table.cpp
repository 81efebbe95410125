/*
 * Turns decoded link and address updates into a connectivity report. The two apply() overloads
 * fill separate maps, both keyed by interface index, and either kind of update may come first;
 * report() joins them on that index. A link's kind is worked out when its update is applied, from
 * netlink fields and sysfs facts together, so report() only reads stored results. An interface
 * counts once it has a kind, is up and running, and holds a usable address.
 */
#include "platform/linux/interface_table.h"

// Before the kernel headers, which give way to it.
#include <net/if.h>

#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <fstream>
#include <initializer_list>
#include <system_error>

namespace qv::platform {
namespace {

bool startsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  for (auto prefix : prefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> values) {
  for (auto v : values) {
    if (value == v) return true;
  }
  return false;
}

// Requires global scope, so an interface with nothing but a link-local address such as fe80::1
// does not count as connected.
bool usable(const rtnl::AddressUpdate& address) {
  if (address.scope != RT_SCOPE_UNIVERSE || (address.flags & IFA_F_DADFAILED)) return false;
  // A tentative address carries no traffic until duplicate detection has passed, unless it
  // was made optimistic, which exists to be used during the detection.
  return (address.flags & IFA_F_TENTATIVE) == 0 || (address.flags & IFA_F_OPTIMISTIC) != 0;
}

}  // namespace

SysfsFacts readSysfsFacts(const std::filesystem::path& classNetDir, std::string_view name) {
  SysfsFacts facts;
  // The name becomes one path component below classNetDir; a slash or a dot-dot would lead the
  // reads into another directory.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return facts;
  }
  const auto dir = classNetDir / std::string(name);
  // The error_code overload of exists() returns false instead of throwing, so an interface that
  // vanishes meanwhile simply reads as not wireless.
  std::error_code ignored;
  facts.wireless = std::filesystem::exists(dir / "wireless", ignored) ||
                   std::filesystem::exists(dir / "phy80211", ignored);
  std::ifstream uevent(dir / "uevent");
  std::string line;
  constexpr std::string_view kDevType = "DEVTYPE=";
  while (std::getline(uevent, line)) {
    if (line.starts_with(kDevType)) facts.devType = line.substr(kDevType.size());
  }
  return facts;
}

// The order decides, because many special devices also report ARPHRD_ETHER: a "tap0" of that type
// must meet the vpn test before the ethernet one. Only loopback gives no kind; whatever matches
// nothing becomes other.
std::optional<ConnectivityKind> classify(const InterfaceFacts& f) {
  if (f.loopback || f.type == ARPHRD_LOOPBACK) return std::nullopt;
  if (f.sysfs.wireless || f.sysfs.devType == "wlan") return ConnectivityKind::wifi;
  if (f.sysfs.devType == "wwan" || f.type == ARPHRD_RAWIP ||
      startsWithAny(f.name, {"ww", "rmnet", "cdc"})) {
    return ConnectivityKind::mobile;
  }
  if (f.sysfs.devType == "bluetooth" || startsWithAny(f.name, {"bnep"})) {
    return ConnectivityKind::bluetooth;
  }
  if (isOneOf(f.linkKind, {"tun", "wireguard", "xfrm", "vti", "vti6", "ppp"}) ||
      f.type == ARPHRD_PPP || f.type == ARPHRD_NONE ||
      startsWithAny(f.name, {"tun", "tap", "wg", "ppp", "vpn", "ipsec"})) {
    return ConnectivityKind::vpn;
  }
  if (f.type == ARPHRD_ETHER) return ConnectivityKind::ethernet;
  return ConnectivityKind::other;
}

void InterfaceTable::apply(const rtnl::LinkUpdate& update) {
  if (update.change == rtnl::Change::removed) {
    links_.erase(update.index);
    // Addresses go with their link, or a later link given the same index would inherit them.
    addresses_.erase(update.index);
    return;
  }
  auto [it, inserted] = links_.try_emplace(update.index);
  Link& link = it->second;
  // Sysfs is read only for a new index or a changed name, so updates that merely change flags cost
  // no file access. A rename needs a fresh read because the sysfs directory is found by name.
  if (inserted || link.facts.name != update.name) {
    link.facts.name = update.name;
    link.facts.sysfs = readFacts_ ? readFacts_(update.name) : SysfsFacts{};
  }
  link.facts.type = update.type;
  link.facts.linkKind = update.kind;
  link.facts.loopback = (update.flags & IFF_LOOPBACK) != 0;
  // Must follow the assignments above, since classify() reads them all.
  link.kind = classify(link.facts);
  link.active = (update.flags & IFF_UP) && (update.flags & IFF_RUNNING);
}

void InterfaceTable::apply(const rtnl::AddressUpdate& update) {
  AddressKey key{update.family, update.prefixLength, update.local, update.address};
  if (update.change == rtnl::Change::removed) {
    auto it = addresses_.find(update.index);
    if (it == addresses_.end()) return;
    it->second.erase(key);
    if (it->second.empty()) addresses_.erase(it);
    return;
  }
  // Scope and flags are not part of the key, so a repeated update overwrites the old verdict: an
  // address first stored as false while tentative becomes true when it is announced again without
  // that flag.
  addresses_[update.index][std::move(key)] = usable(update);
}

void InterfaceTable::clear() {
  links_.clear();
  addresses_.clear();
}

ConnectivityReport InterfaceTable::report() const {
  // Holds one entry per counted interface, so two Ethernet links put ethernet in twice.
  std::vector<ConnectivityKind> active;
  for (const auto& [index, link] : links_) {
    if (!link.kind || !link.active) continue;
    auto addresses = addresses_.find(index);
    if (addresses == addresses_.end()) continue;
    bool hasUsable = false;
    for (const auto& [key, isUsable] : addresses->second) hasUsable = hasUsable || isUsable;
    if (hasUsable) active.push_back(*link.kind);
  }
  return reportOf(active);
}

}  // namespace qv::platform
