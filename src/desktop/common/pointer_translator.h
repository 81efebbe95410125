#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "toolkit/graphics/geometry.h"
#include "toolkit/ui/pointer_event.h"

namespace qv::desktop {

// What the window saw, without Qt's types, so that the translation is one testable table.

enum class InputKind {
  mousePress,
  mouseMove,
  mouseRelease,
  wheel,
  touch,
  touchCancel,
  pointerLost,  // the window lost the mouse grab, its focus or its activation
  scrollIdle,   // no wheel event for a while (ends a touchpad scroll that has no phases)
};
enum class ScrollPhase { none, begin, update, end, momentum };
enum class WheelSource { mouse, touchpad };
enum class TouchState { pressed, moved, stationary, released };

struct TouchPoint {
  int contact = 0;  // the system's id of the contact, reused by later contacts
  TouchState state = TouchState::pressed;
  graphics::Offset position;
  double size = 0;
  double pressure = 0;
};

struct PointerInput {
  InputKind kind = InputKind::mouseMove;
  ui::PointerDeviceKind device = ui::PointerDeviceKind::mouse;  // mouse events only
  graphics::Offset position;                                    // logical pixels in the window
  int buttons = 0;                                              // toolkit bits held after the event
  double pressure = 0;
  // wheel
  WheelSource wheelSource = WheelSource::mouse;
  graphics::Offset angleDelta;  // eighths of a degree, 120 a notch; positive: away from the user
  graphics::Offset pixelDelta;  // logical pixels, the direction the content moves
  ScrollPhase phase = ScrollPhase::none;
  // touch
  std::vector<TouchPoint> touches;

  static PointerInput of(InputKind kind) {
    PointerInput in;
    in.kind = kind;
    return in;
  }
};

struct Translation {
  std::vector<ui::PointerEvent> events;
  bool backRequested = false;  // the mouse's back button went down
};

// One notch of a mouse wheel (120 units of angle delta) scrolls this many logical pixels.
inline constexpr double kWheelNotchPixels = 100;
inline constexpr double kWheelNotchUnits = 120;

// Pointer ids: the mouse and the touchpad have one each; every touch contact gets a new one,
// never reused, that stays the same from its down to its up or cancel.
inline constexpr std::int64_t kMousePointer = 1;
inline constexpr std::int64_t kTrackpadPointer = 2;
inline constexpr std::int64_t kFirstTouchPointer = 3;

// Turns window input into toolkit pointer events.
//
// Mouse: the first button down is a down, further presses and releases while a button is
// held are moves with the new bit field, the last release is an up; moves with no button
// held are hovers.
//
// Wheel of a mouse: a scroll signal of -angleDelta / 120 * kWheelNotchPixels on both axes.
// Qt's angle delta is positive when the wheel turns away from the user (or tilts left), which
// shows content above (to the left); the toolkit's scroll delta is positive when the content
// scrolls down (right), hence the minus. A high-resolution wheel's fractions scale the same.
//
// Touchpad: a pan-zoom start, updates and an end. panDelta.y is Qt's pixelDelta.y: the
// distance the content should move, which Qt delivers already turned by the user's system
// setting. With natural scrolling that is the fingers' movement (fingers down: panDelta.y
// > 0); with traditional scrolling it is the reverse of it. panDelta.x is pixelDelta.x
// negated: the browser view passes a pan's vertical delta on as it is but negates the
// horizontal one, so only a horizontal delta with the wheel's sign scrolls the way the fingers
// go. A touchpad event that carries only an angle delta uses the wheel's conversion without
// its minus (then the same turn of x). Events without phases (X11) start a pan at the first
// and end it at scrollIdle.
class PointerTranslator {
 public:
  Translation translate(const PointerInput& input);
  // A touchpad scroll without phases is going on: the window should send scrollIdle soon.
  bool awaitingScrollIdle() const { return panActive_ && panPhaseless_; }

 private:
  void mouse(const PointerInput& in, Translation& out);
  void wheel(const PointerInput& in, Translation& out);
  void touch(const PointerInput& in, Translation& out);
  void cancelTouches(Translation& out);
  void endPan(Translation& out);

  bool mouseDown_ = false;
  int mouseButtons_ = 0;
  ui::PointerDeviceKind mouseDevice_ = ui::PointerDeviceKind::mouse;
  graphics::Offset mousePosition_;

  bool panActive_ = false;
  bool panPhaseless_ = false;
  graphics::Offset pan_;
  graphics::Offset panPosition_;

  struct Contact {
    std::int64_t pointer;
    graphics::Offset position;
  };
  std::map<int, Contact> contacts_;
  std::int64_t nextTouch_ = kFirstTouchPointer;
};

}  // namespace qv::desktop
