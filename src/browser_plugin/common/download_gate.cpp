/*
 * Refuses downloads without a fresh activation or beyond its quota.
 */
#include "browser_plugin/common/download_gate.h"

#include "browser_plugin/common/new_window_rule.h"

namespace qv::browser_plugin {

std::optional<std::string> DownloadGate::refusal(std::optional<runtime::TimePoint> activatedAt,
                                                 runtime::TimePoint now) {
  if (!activatedAt || now < *activatedAt || now - *activatedAt > UserActivation::kLifetime) {
    return kWithoutActivation;
  }
  // Activations are told apart by their time alone; a new one restarts the count.
  if (activation_ != activatedAt) {
    activation_ = activatedAt;
    count_ = 0;
  }
  // The fourth download from one activation is refused.
  if (++count_ > kMaxPerActivation) return kTooMany;
  return std::nullopt;
}

}  // namespace qv::browser_plugin
