#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/connectivity.h"
#include "toolkit/runtime/stream.h"

namespace qv::hooks {

using platform::ConnectivityKind;
using platform::ConnectivitySource;

// Passes on a real source's reports until told to report something else instead, and back
// to the real reports when the override ends: for soak runs and demos that need the computer
// "offline" without touching its network. Keeps the rule that two reports in a row differ.
class ConnectivityOverride final : public ConnectivitySource {
 public:
  // `real` is borrowed and must outlive this.
  explicit ConnectivityOverride(ConnectivitySource& real);
  ~ConnectivityOverride() override;
  ConnectivityOverride(const ConnectivityOverride&) = delete;
  ConnectivityOverride& operator=(const ConnectivityOverride&) = delete;

  runtime::Stream<std::vector<ConnectivityKind>> changes() override;

  // Reports `kinds` from now on ({none} when empty); none ends the override and reports the
  // real source's latest state again.
  void force(std::optional<std::vector<ConnectivityKind>> kinds);

 private:
  void report(const std::vector<ConnectivityKind>& kinds);

  ConnectivitySource& real_;
  runtime::StreamSource<std::vector<ConnectivityKind>> out_;
  runtime::Subscription subscription_;
  std::optional<std::vector<ConnectivityKind>> latestReal_;
  std::optional<std::vector<ConnectivityKind>> forced_;
  std::optional<std::vector<ConnectivityKind>> lastReported_;
};

// Forces what the words name, as a driver's command says it: the kinds' names separated by
// spaces ("wifi vpn"; "none" is offline), or "system" to end the override. Throws Error for an
// unknown name and for no words.
void forceFromWords(ConnectivityOverride& connectivity, std::string_view words);

}  // namespace qv::hooks
