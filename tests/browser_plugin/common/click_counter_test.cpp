/*
 * Checks how presses are grouped into single, double and triple clicks: the count grows while the
 * same button is pressed again soon and close by, and any other press starts again at 1. Times are
 * passed in, so no test waits.
 */
#include <gtest/gtest.h>

#include "browser_plugin/common/click_counter.h"

namespace qv::browser_plugin {
namespace {

TEST(ClickCounter, CountsQuickNearbyPressesOfOneButton) {
  ClickCounter clicks;
  runtime::TimePoint t{};
  using std::chrono::milliseconds;
  const auto primary = protocol::PointerButton::primary;
  const auto secondary = protocol::PointerButton::secondary;
  EXPECT_EQ(clicks.press(primary, 10, 10, t), 1);
  EXPECT_EQ(clicks.press(primary, 12, 11, t + milliseconds(200)), 2);
  EXPECT_EQ(clicks.press(primary, 12, 11, t + milliseconds(400)), 3);
  EXPECT_EQ(clicks.current(), 3);
  EXPECT_EQ(clicks.press(secondary, 12, 11, t + milliseconds(500)), 1);   // another button
  EXPECT_EQ(clicks.press(secondary, 30, 11, t + milliseconds(600)), 1);   // too far
  EXPECT_EQ(clicks.press(secondary, 30, 11, t + milliseconds(1200)), 1);  // too late
}

// A button of none might match a counter's untouched state; even so the first press must count as
// 1, not 2.
TEST(ClickCounter, TheFirstPressIsASingleClickWhateverItsButton) {
  for (auto button : {protocol::PointerButton::none, protocol::PointerButton::primary}) {
    ClickCounter clicks;
    EXPECT_EQ(clicks.press(button, 0, 0, runtime::TimePoint{}), 1);
  }
}

}  // namespace
}  // namespace qv::browser_plugin
