#pragma once

// What Windows tells about network adapters and the network list, turned into connection
// kinds. Pure logic: the source feeds it what it reads on every notification.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/connectivity.h"
#include "platform/connectivity_report.h"

namespace qv::platform {

// Mobile broadband types (IANA ifType) that older Windows SDK headers lack.
inline constexpr std::uint32_t kIfTypeWwanPp = 243;
inline constexpr std::uint32_t kIfTypeWwanPp2 = 244;

enum class AdapterState { up, down };

// The facts of one adapter that decide its kind and whether it counts.
struct AdapterFacts {
  std::uint32_t ifType = 0;      // IF_TYPE_*, any number
  std::uint32_t tunnelType = 0;  // TUNNEL_TYPE_*
  AdapterState state = AdapterState::down;
  bool usableAddress = false;  // a unicast address that carries traffic beyond the link
  std::wstring description;
};

// The kind an adapter gives when active; absent for one that never counts.
std::optional<ConnectivityKind> classifyAdapter(const AdapterFacts& facts);

// What the network list manager says of the computer as a whole.
enum class NetworkReach { unknown, disconnected, connected };

// Decodes NLM_CONNECTIVITY flags; bits it does not know are ignored.
NetworkReach networkReach(std::uint32_t connectivityFlags);

ConnectivityReport adapterReport(std::span<const AdapterFacts> adapters, NetworkReach reach);

// One step of the source per notification: the report to send, if it differs from the last.
class AdapterReporter {
 public:
  std::optional<ConnectivityReport> next(std::span<const AdapterFacts> adapters,
                                         NetworkReach reach) {
    return filter_.next(adapterReport(adapters, reach));
  }

 private:
  ReportFilter filter_;
};

}  // namespace qv::platform
