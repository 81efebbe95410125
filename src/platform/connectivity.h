#pragma once

// The computer's network connectivity, as the list of active connection kinds.

#include <ostream>
#include <string_view>
#include <vector>

#include "toolkit/runtime/stream.h"

namespace qv::platform {

enum class ConnectivityKind { none, wifi, ethernet, mobile, vpn, bluetooth, satellite, other };

constexpr std::string_view connectivityKindName(ConnectivityKind kind) {
  switch (kind) {
    case ConnectivityKind::none:
      return "none";
    case ConnectivityKind::wifi:
      return "wifi";
    case ConnectivityKind::ethernet:
      return "ethernet";
    case ConnectivityKind::mobile:
      return "mobile";
    case ConnectivityKind::vpn:
      return "vpn";
    case ConnectivityKind::bluetooth:
      return "bluetooth";
    case ConnectivityKind::satellite:
      return "satellite";
    case ConnectivityKind::other:
      return "other";
  }
  return "unknown";
}

inline std::ostream& operator<<(std::ostream& out, ConnectivityKind kind) {
  return out << "ConnectivityKind." << connectivityKindName(kind);
}

// Reports arrive on the UI thread. A report is never empty: with nothing active it is {none}.
// Two reports in a row are never equal (same kinds in the same order).
class ConnectivitySource {
 public:
  virtual ~ConnectivitySource() = default;
  virtual runtime::Stream<std::vector<ConnectivityKind>> changes() = 0;
};

}  // namespace qv::platform
