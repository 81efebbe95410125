#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "browser_plugin/chromium/host_interfaces.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/ui/window_host.h"

namespace qv::browser_plugin {

using json = nlohmann::json;

// The engine's modifier bits for the window's (Alt 1, Ctrl 2, Meta 4, Shift 8).
int engineModifiers(int uiModifiers);

// Input.dispatchKeyEvent parameters for one key of the keyboard route.
json keyEventParams(const ui::KeyEvent& event);

// The engine's name of a mouse button number of the channel (0 none, 1 primary,
// 2 secondary, 3 tertiary); absent for any other number.
std::optional<std::string> mouseButtonName(std::int64_t button);
// The engine's bit for a mouse button number (0 when none).
int mouseButtonBit(std::int64_t button);

// Counts presses that make double and triple clicks: the same button again, soon and close.
class ClickCounter {
 public:
  static constexpr runtime::Duration kInterval = std::chrono::milliseconds(500);
  static constexpr double kSlop = 4.0;  // logical pixels

  int press(std::int64_t button, double x, double y, runtime::TimePoint at);
  // The count of the press the next release ends.
  int current() const { return count_; }

 private:
  std::int64_t button_ = -1;
  double x_ = 0;
  double y_ = 0;
  runtime::TimePoint at_{};
  int count_ = 0;
};

}  // namespace qv::browser_plugin
