/*
 * Passes the real source's reports on through a stream of its own, unless a forced list stands in
 * for them. The first changes() subscribes to the real source, and both kinds of report leave
 * through report(), which drops repeats.
 */
#include "platform/connectivity_override.h"

#include <exception>
#include <utility>

namespace qv::platform {

ConnectivityOverride::ConnectivityOverride(ConnectivitySource& real) : real_(real) {}

ConnectivityOverride::~ConnectivityOverride() {
  subscription_.cancel().ignore();
}

runtime::Stream<std::vector<ConnectivityKind>> ConnectivityOverride::changes() {
  if (!subscription_.valid()) {
    subscription_ = real_.changes().listen(
        [this](const std::vector<ConnectivityKind>& kinds) {
          // Kept even while a forced list hides it, so that lifting the override can report the
          // latest real state at once.
          latestReal_ = kinds;
          if (!forced_) report(kinds);
        },
        [this](std::exception_ptr error) {
          if (!out_.isClosed()) out_.addError(std::move(error));
        },
        [this] { out_.close(); });
  }
  return out_.stream();
}

void ConnectivityOverride::force(std::optional<std::vector<ConnectivityKind>> kinds) {
  // A report is never empty, so an empty list is forced as {none}.
  if (kinds && kinds->empty()) kinds = std::vector{ConnectivityKind::none};
  forced_ = std::move(kinds);
  if (forced_) {
    report(*forced_);
  } else if (latestReal_) {
    report(*latestReal_);
  }
}

void ConnectivityOverride::report(const std::vector<ConnectivityKind>& kinds) {
  if (out_.isClosed() || lastReported_ == kinds) return;
  lastReported_ = kinds;
  out_.add(kinds);
}

}  // namespace qv::platform
