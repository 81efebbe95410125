#pragma once

// How a connectivity source turns what it sees into reports, on every system.

#include <optional>
#include <span>
#include <vector>

#include "platform/connectivity.h"

namespace qv::platform {

using ConnectivityReport = std::vector<ConnectivityKind>;

// The kinds in `active`, each once, in the enumeration's order; {none} when nothing but none
// is active.
ConnectivityReport reportOf(std::span<const ConnectivityKind> active);

// Lets a report through only when it differs from the last one let through.
class ReportFilter {
 public:
  std::optional<ConnectivityReport> next(ConnectivityReport report);

 private:
  std::optional<ConnectivityReport> last_;
};

}  // namespace qv::platform
