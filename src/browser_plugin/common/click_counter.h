#pragma once

#include "protocol/wire_enums.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// Counts presses that make double and triple clicks: the same button again, soon and close.
// Engines fed synthetic input cannot tell a double click from two clicks by themselves.
class ClickCounter {
 public:
  static constexpr runtime::Duration kInterval = std::chrono::milliseconds(500);
  static constexpr double kSlop = 4.0;  // logical pixels

  int press(protocol::PointerButton button, double x, double y, runtime::TimePoint at);
  // The count of the press the next release ends.
  int current() const { return count_; }

 private:
  protocol::PointerButton button_ = protocol::PointerButton::none;
  double x_ = 0;
  double y_ = 0;
  runtime::TimePoint at_{};
  int count_ = 0;
};

}  // namespace qv::browser_plugin
