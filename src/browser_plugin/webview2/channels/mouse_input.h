#pragma once

#include <optional>
#include <vector>

#include "browser_plugin/common/click_counter.h"
#include "browser_plugin/webview2/channels/browser_instance.h"
#include "protocol/wire_enums.h"

namespace qv::browser_plugin::webview2 {

// Turns the view's mouse commands into the runtime's mouse input: it remembers where the
// cursor is and which buttons are held, which the runtime wants with every event, and tells
// double clicks, which the runtime does not work out from synthetic input.
class MouseTracker {
 public:
  // Wheel units per logical pixel: a notch (120) scrolls about 100 pixels.
  static constexpr double kWheelUnitsPerPixel = 1.2;

  void setScale(double scale) { scale_ = scale; }

  MouseInput moveTo(double x, double y);
  // Nothing for the button "none".
  std::optional<MouseInput> button(protocol::PointerButton button, protocol::ButtonState state,
                                   runtime::TimePoint at);
  // Positive deltas move the content right and down; one event per axis that moves.
  std::vector<MouseInput> scroll(double dx, double dy);
  // The pointer left the window.
  MouseInput leave() const { return {MouseEventKind::leave, held_, 0, point()}; }

 private:
  PixelPoint point() const;

  double scale_ = 1;
  double x_ = 0;
  double y_ = 0;
  std::uint32_t held_ = 0;
  ClickCounter clicks_;
};

// Device pixels for logical ones at this scale, rounded to the nearest.
std::int32_t devicePixels(double logical, double scale);

}  // namespace qv::browser_plugin::webview2
