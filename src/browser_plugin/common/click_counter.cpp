/*
 * Numbers presses in a row by comparing each with the one before.
 */
#include "browser_plugin/common/click_counter.h"

#include <cmath>

namespace qv::browser_plugin {

int ClickCounter::press(protocol::PointerButton button, double x, double y, runtime::TimePoint at) {
  // Presses at 0, 400 and 800 ms in one spot count 1, 2, 3.
  bool continues = count_ > 0 && button == button_ && at - at_ <= kInterval &&
                   std::abs(x - x_) <= kSlop && std::abs(y - y_) <= kSlop;
  count_ = continues ? count_ + 1 : 1;
  button_ = button;
  x_ = x;
  y_ = y;
  at_ = at;
  return count_;
}

}  // namespace qv::browser_plugin
