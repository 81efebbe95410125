/*
 * Stands between a real connectivity source and its listeners, so that a forced state can replace
 * what the source says. Real reports are remembered even while a forced state hides them, so
 * lifting it can return to the latest one at once. Both kinds of report pass through report(),
 * which drops repeats.
 */
#include "hooks/common/connectivity_override.h"

#include <exception>
#include <string>
#include <utility>

#include "toolkit/runtime/errors.h"

namespace qv::hooks {

ConnectivityOverride::ConnectivityOverride(ConnectivitySource& real) : real_(real) {}

ConnectivityOverride::~ConnectivityOverride() {
  subscription_.cancel().ignore();
}

runtime::Stream<std::vector<ConnectivityKind>> ConnectivityOverride::changes() {
  // The first call starts listening to the real source; later calls share that subscription.
  if (!subscription_.valid()) {
    subscription_ = real_.changes().listen(
        [this](const std::vector<ConnectivityKind>& kinds) {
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
  if (kinds && kinds->empty()) kinds = std::vector{ConnectivityKind::none};
  forced_ = std::move(kinds);
  if (forced_) {
    report(*forced_);
  } else if (latestReal_) {
    report(*latestReal_);
  }
}

void ConnectivityOverride::report(const std::vector<ConnectivityKind>& kinds) {
  // Vectors compare in order, so the same kinds in another order count as a change.
  if (out_.isClosed() || lastReported_ == kinds) return;
  lastReported_ = kinds;
  out_.add(kinds);
}

void forceFromWords(ConnectivityOverride& connectivity, std::string_view words) {
  if (words == "system") {
    connectivity.force(std::nullopt);
    return;
  }
  std::vector<ConnectivityKind> kinds;
  while (!words.empty()) {
    const auto end = words.find(' ');
    const std::string_view word = words.substr(0, end);
    // Two spaces in a row give an empty word, skipped below: "a  b" yields "a", "", "b".
    words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
    if (word.empty()) continue;
    bool known = false;
    // Tries the values from 0 to other, so a kind declared after other would not be recognised.
    for (int k = 0; k <= static_cast<int>(ConnectivityKind::other); ++k) {
      const auto kind = static_cast<ConnectivityKind>(k);
      if (platform::connectivityKindName(kind) == word) {
        kinds.push_back(kind);
        known = true;
      }
    }
    if (!known) throw Error("unknown connectivity kind '" + std::string(word) + "'");
  }
  // Errors are thrown before force() is called, so bad words leave the current state as it was.
  if (kinds.empty()) throw Error("name the kinds, or system");
  connectivity.force(std::move(kinds));
}

}  // namespace qv::hooks
