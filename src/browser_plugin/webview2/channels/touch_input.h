#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "browser_plugin/webview2/channels/browser_instance.h"
#include "protocol/commands.h"

namespace qv::browser_plugin::webview2 {

// Turns the view's touch-contact updates into the runtime's pointer input. Updates and ends
// of contacts that never went down are dropped, as the system would never send them; the
// first contact while none is down is the primary one.
class TouchTracker {
 public:
  void setScale(double scale) { scale_ = scale; }

  // Throws TypeError for a pointer id the system's pointer ids cannot hold.
  std::optional<TouchInput> update(const protocol::command::SetPointerUpdate& update);

 private:
  double scale_ = 1;
  std::set<std::uint32_t> down_;
  std::optional<std::uint32_t> primary_;
};

}  // namespace qv::browser_plugin::webview2
