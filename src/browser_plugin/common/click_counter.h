#pragma once

#include "browser_plugin/common/pointer.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// Counts presses that make double and triple clicks: the same button again, soon and close.
// Engines fed synthetic input cannot tell a double click from two clicks by themselves.
class ClickCounter {
 public:
  static constexpr runtime::Duration kInterval = std::chrono::milliseconds(500);
  static constexpr double kSlop = 4.0;  // logical pixels

  int press(PointerButton button, double x, double y, runtime::TimePoint at);
  // The count of the press the next release ends.
  int current() const { return count_; }

 private:
  PointerButton button_ = PointerButton::none;
  double x_ = 0;
  double y_ = 0;
  runtime::TimePoint at_{};
  int count_ = 0;
};

}  // namespace qv::browser_plugin
