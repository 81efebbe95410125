#pragma once

// What the connectivity monitor knows of the network interfaces, and the report it makes of
// them. Pure logic: the monitor feeds it decoded netlink updates and facts read from sysfs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/connectivity.h"
#include "platform/connectivity_report.h"
#include "platform/linux/rtnetlink.h"

namespace qv::platform {

// What sysfs tells about an interface beyond netlink.
struct SysfsFacts {
  bool wireless = false;  // has wireless/ or phy80211
  std::string devType;    // DEVTYPE of its uevent ("wlan", "wwan", "bluetooth", ...)
};

// Reads the facts of `name` below `classNetDir` (normally /sys/class/net). Missing files
// leave the defaults; a name that is not a plain file name yields the defaults.
SysfsFacts readSysfsFacts(const std::filesystem::path& classNetDir, std::string_view name);

struct InterfaceFacts {
  std::string name;
  std::uint16_t type = 0;  // ARPHRD_*
  std::string linkKind;    // IFLA_INFO_KIND, empty for hardware
  bool loopback = false;   // IFF_LOOPBACK
  SysfsFacts sysfs;
};

// The kind an interface gives when active; absent for an interface that never counts.
std::optional<ConnectivityKind> classify(const InterfaceFacts& facts);

class InterfaceTable {
 public:
  // Reads sysfs for a link it has not seen under this name.
  using FactsReader = std::function<SysfsFacts(std::string_view name)>;

  explicit InterfaceTable(FactsReader readFacts) : readFacts_(std::move(readFacts)) {}

  void apply(const rtnl::LinkUpdate& update);
  void apply(const rtnl::AddressUpdate& update);
  void clear();

  // What the active interfaces give, as reportOf() orders it.
  ConnectivityReport report() const;

 private:
  // Identifies an address the way the kernel does, so a removal finds what was added.
  using AddressKey =
      std::tuple<std::uint8_t, std::uint8_t, std::vector<std::uint8_t>, std::vector<std::uint8_t>>;

  struct Link {
    InterfaceFacts facts;
    std::optional<ConnectivityKind> kind;
    bool active = false;  // up and running
  };

  FactsReader readFacts_;
  std::map<int, Link> links_;
  // Addresses are kept per index even before their link is known; usable = global scope and
  // past duplicate address detection.
  std::map<int, std::map<AddressKey, bool>> addresses_;
};

}  // namespace qv::platform
