/*
 * Builds mouse events from remembered state: moves store the logical position, presses and
 * releases change the held mask, and the events carry both. The position is converted to device
 * pixels only when an event is made, so a new scale applies from the next event on without another
 * move.
 */
#include "browser_plugin/webview2/channels/mouse_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::browser_plugin::webview2 {
namespace {

struct ButtonKinds {
  std::uint32_t held;
  MouseEventKind down;
  MouseEventKind up;
  MouseEventKind doubleClick;
};

// "none" shares the left button's entry only to complete the switch; MouseTracker::button turns it
// away before asking.
ButtonKinds kindsOf(protocol::PointerButton button) {
  switch (button) {
    case protocol::PointerButton::secondary:
      return {kRightButtonHeld, MouseEventKind::rightButtonDown, MouseEventKind::rightButtonUp,
              MouseEventKind::rightButtonDoubleClick};
    case protocol::PointerButton::tertiary:
      return {kMiddleButtonHeld, MouseEventKind::middleButtonDown, MouseEventKind::middleButtonUp,
              MouseEventKind::middleButtonDoubleClick};
    case protocol::PointerButton::primary:
    case protocol::PointerButton::none:
      break;
  }
  return {kLeftButtonHeld, MouseEventKind::leftButtonDown, MouseEventKind::leftButtonUp,
          MouseEventKind::leftButtonDoubleClick};
}

// Rounds halves away from zero (2.5 gives 3) and clamps before the cast, because casting a double
// outside the integer's range is undefined.
std::int32_t clamped(double value) {
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::round(value), kMin, kMax));
}

}  // namespace

std::int32_t devicePixels(double logical, double scale) {
  return clamped(logical * scale);
}

PixelPoint MouseTracker::point() const {
  return {devicePixels(x_, scale_), devicePixels(y_, scale_)};
}

MouseInput MouseTracker::moveTo(double x, double y) {
  x_ = x;
  y_ = y;
  return {MouseEventKind::move, held_, 0, point()};
}

std::optional<MouseInput> MouseTracker::button(protocol::PointerButton button,
                                               protocol::ButtonState state, runtime::TimePoint at) {
  // Leaves the held mask and the click count untouched.
  if (button == protocol::PointerButton::none) return std::nullopt;
  ButtonKinds kinds = kindsOf(button);
  if (state == protocol::ButtonState::up) {
    // The mask changes before the event is built: releasing left while right is held reports right
    // alone, and a press below reports itself as held.
    held_ &= ~kinds.held;
    return MouseInput{kinds.up, held_, 0, point()};
  }
  held_ |= kinds.held;
  // The system sends the second press of a double click as its own message, and the third
  // as a plain press again.
  int count = clicks_.press(button, x_, y_, at);
  return MouseInput{count == 2 ? kinds.doubleClick : kinds.down, held_, 0, point()};
}

// 100 pixels down give 120 units, one notch; 50 pixels right give -60. A delta that rounds to no
// units sends nothing, and its remainder is not kept: 0.4 pixels is 0.48 units, so 0.
std::vector<MouseInput> MouseTracker::scroll(double dx, double dy) {
  std::vector<MouseInput> inputs;
  // Content moving down is the wheel turning up (positive); content moving right is the
  // horizontal wheel turning left (negative).
  if (std::int32_t units = clamped(dy * kWheelUnitsPerPixel); units != 0) {
    inputs.push_back({MouseEventKind::wheel, held_, units, point()});
  }
  if (std::int32_t units = clamped(-dx * kWheelUnitsPerPixel); units != 0) {
    inputs.push_back({MouseEventKind::horizontalWheel, held_, units, point()});
  }
  return inputs;
}

}  // namespace qv::browser_plugin::webview2
