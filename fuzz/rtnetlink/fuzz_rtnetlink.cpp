// Any datagram: decoding stays in bounds, and whatever it yields keeps the interface table's
// report well formed (never empty, no-connection only alone, each kind once).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "platform/linux/interface_table.h"
#include "platform/linux/rtnetlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::platform;
  const auto decoded = rtnl::decode(std::as_bytes(std::span(data, size)));
  InterfaceTable table([](std::string_view) { return SysfsFacts{}; });
  for (const auto& event : decoded.events) {
    if (const auto* link = std::get_if<rtnl::LinkUpdate>(&event)) table.apply(*link);
    if (const auto* address = std::get_if<rtnl::AddressUpdate>(&event)) table.apply(*address);
  }
  const ConnectivityReport report = table.report();
  if (report.empty()) std::abort();
  if (report.size() > 1 && std::count(report.begin(), report.end(), ConnectivityKind::none) > 0) {
    std::abort();
  }
  if (!std::is_sorted(report.begin(), report.end()) ||
      std::adjacent_find(report.begin(), report.end()) != report.end()) {
    std::abort();
  }
  return 0;
}
