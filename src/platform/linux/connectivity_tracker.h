#pragma once

// The monitor's logic without its socket: which dump to ask for next, when the table can be
// trusted, and which reports go out. The monitor sends the requests it returns and passes on
// every datagram it decodes.

#include <cstdint>
#include <optional>

#include "platform/linux/interface_table.h"
#include "platform/linux/rtnetlink.h"

namespace qv::platform {

struct DumpRequest {
  std::uint16_t type = 0;  // RTM_GETLINK or RTM_GETADDR
  std::uint32_t sequence = 0;
};

class ConnectivityTracker {
 public:
  struct Outcome {
    std::optional<DumpRequest> request;  // to send now
    std::optional<int> failure;          // errno of a refused dump: watching cannot go on
  };

  explicit ConnectivityTracker(InterfaceTable::FactsReader readFacts)
      : table_(std::move(readFacts)) {}

  // Reads everything: links first, then addresses (one dump at a time per socket).
  DumpRequest start();
  // Notifications were dropped; the table cannot be trusted until it has been read again.
  std::optional<DumpRequest> lostEvents();
  Outcome handle(const rtnl::Decoded& decoded);
  // The report to send, if the table can be trusted and it differs from the last one sent.
  std::optional<ConnectivityReport> nextReport();

 private:
  enum class Phase { idle, links, addresses };

  DumpRequest request(std::uint16_t type);

  InterfaceTable table_;
  ReportFilter filter_;
  Phase phase_ = Phase::idle;
  std::uint32_t sequence_ = 0;
  bool synced_ = false;
  bool resyncWanted_ = false;
};

}  // namespace qv::platform
