/*
 * Turns raw mouse, wheel and touch input into toolkit pointer events; one input may yield none,
 * one or several. The mouse press, the trackpad pan and the touch contacts are remembered
 * separately between calls, so that whatever was begun can later be ended or cancelled. Losing the
 * pointer closes all three.
 */
#include "desktop/common/pointer_translator.h"

namespace qv::desktop {
namespace {

using ui::PointerDeviceKind;
using ui::PointerEvent;
using ui::PointerEventType;

bool isZero(graphics::Offset o) {
  return o.x == 0 && o.y == 0;
}

graphics::Offset scaled(graphics::Offset o, double by) {
  return {o.x * by, o.y * by};
}

}  // namespace

Translation PointerTranslator::translate(const PointerInput& in) {
  Translation out;
  switch (in.kind) {
    case InputKind::mousePress:
    case InputKind::mouseMove:
    case InputKind::mouseRelease:
      mouse(in, out);
      break;
    case InputKind::wheel:
      wheel(in, out);
      break;
    case InputKind::touch:
      touch(in, out);
      break;
    case InputKind::touchCancel:
      cancelTouches(out);
      break;
    case InputKind::pointerLost:
      // The cancel is built from the remembered device and position, not from this input.
      if (mouseDown_) {
        PointerEvent e;
        e.type = PointerEventType::cancel;
        e.pointer = kMousePointer;
        e.kind = mouseDevice_;
        e.position = mousePosition_;
        out.events.push_back(e);
        mouseDown_ = false;
        mouseButtons_ = 0;
      }
      cancelTouches(out);
      endPan(out);
      break;
    case InputKind::scrollIdle:
      // Only a pan that came without phases ends on idleness; one with phases waits for its own
      // end.
      if (panPhaseless_) endPan(out);
      break;
  }
  return out;
}

void PointerTranslator::mouse(const PointerInput& in, Translation& out) {
  PointerEvent e;
  e.pointer = kMousePointer;
  e.kind = in.device;
  e.position = in.position;
  e.buttons = in.buttons;
  e.pressure = in.pressure;
  // Buttons that were not held after the last event: 1 held before and 3 now leaves 2.
  const int pressed = in.buttons & ~mouseButtons_;

  switch (in.kind) {
    case InputKind::mousePress:
      // All buttons share one press: a further button going down is a move with more buttons, and
      // the up comes when the last is released.
      e.type = mouseDown_ ? PointerEventType::move : PointerEventType::down;
      mouseDown_ = true;
      out.backRequested = (pressed & ui::kBackButton) != 0;
      break;
    case InputKind::mouseMove:
      if (mouseDown_ && in.buttons == 0) {
        // The release happened where we could not see it: end the press first.
        PointerEvent up = e;
        up.type = PointerEventType::up;
        out.events.push_back(up);
        mouseDown_ = false;
      }
      e.type = mouseDown_ ? PointerEventType::move : PointerEventType::hover;
      // Buttons may be held from a press this translator never saw; such a drag hovers as if none
      // were.
      if (!mouseDown_) {
        e.buttons = 0;
        e.pressure = 0;
      }
      break;
    case InputKind::mouseRelease:
      if (!mouseDown_) return;  // pressed outside the window
      e.type = in.buttons != 0 ? PointerEventType::move : PointerEventType::up;
      mouseDown_ = in.buttons != 0;
      break;
    default:
      return;
  }
  mouseButtons_ = mouseDown_ ? in.buttons : 0;
  mouseDevice_ = in.device;
  mousePosition_ = in.position;
  out.events.push_back(e);
}

void PointerTranslator::wheel(const PointerInput& in, Translation& out) {
  // Any one of the three signs is enough, so pixel deltas without a named source still count as a
  // touchpad.
  const bool touchpad = in.wheelSource == WheelSource::touchpad || in.phase != ScrollPhase::none ||
                        !isZero(in.pixelDelta);
  if (!touchpad) {
    if (isZero(in.angleDelta)) return;
    PointerEvent e;
    e.type = PointerEventType::signal;
    e.signalKind = ui::PointerSignalKind::scroll;
    e.pointer = kMousePointer;
    e.kind = PointerDeviceKind::mouse;
    e.position = in.position;
    e.buttons = in.buttons;
    // The sign flips: a positive angle gives a negative scroll delta.
    e.scrollDelta = scaled(in.angleDelta, -kWheelNotchPixels / kWheelNotchUnits);
    out.events.push_back(e);
    return;
  }

  // Pixel deltas win; the angle is converted only when there are none.
  const graphics::Offset moved = !isZero(in.pixelDelta)
                                     ? in.pixelDelta
                                     : scaled(in.angleDelta, kWheelNotchPixels / kWheelNotchUnits);
  // Only x changes sign: a movement of (3, 5) pans by (-3, 5).
  const graphics::Offset delta{-moved.x, moved.y};
  // Reads the pan state when called, not when defined, so an update's total already includes its
  // own delta.
  auto event = [&](PointerEventType type) {
    PointerEvent e;
    e.type = type;
    e.pointer = kTrackpadPointer;
    e.kind = PointerDeviceKind::trackpad;
    e.position = panPosition_;
    e.pan = pan_;
    return e;
  };
  // A begin during an open pan means its end never came; closing it first keeps starts and ends
  // paired.
  if (in.phase == ScrollPhase::begin && panActive_) endPan(out);
  if (!panActive_) {
    if (in.phase == ScrollPhase::end) return;  // nothing to end
    panActive_ = true;
    // Remembered from the pan's first input, so that scrollIdle knows whether it may end this pan.
    panPhaseless_ = in.phase == ScrollPhase::none;
    pan_ = {};
    panPosition_ = in.position;
    out.events.push_back(event(PointerEventType::panZoomStart));
  }
  // A phase change without movement sends no update. An end that still carries movement sends the
  // update first, then the end.
  if (!isZero(delta)) {
    pan_ = pan_ + delta;
    PointerEvent e = event(PointerEventType::panZoomUpdate);
    e.panDelta = delta;
    out.events.push_back(e);
  }
  if (in.phase == ScrollPhase::end) endPan(out);
}

// Does nothing without an open pan, so callers need not check. The event takes the total before it
// is cleared.
void PointerTranslator::endPan(Translation& out) {
  if (!panActive_) return;
  PointerEvent e;
  e.type = PointerEventType::panZoomEnd;
  e.pointer = kTrackpadPointer;
  e.kind = PointerDeviceKind::trackpad;
  e.position = panPosition_;
  e.pan = pan_;
  out.events.push_back(e);
  panActive_ = false;
  panPhaseless_ = false;
  pan_ = {};
}

void PointerTranslator::touch(const PointerInput& in, Translation& out) {
  for (const TouchPoint& point : in.touches) {
    PointerEvent e;
    e.kind = PointerDeviceKind::touch;
    e.position = point.position;
    e.size = point.size;
    e.pressure = point.pressure;
    auto it = contacts_.find(point.contact);
    switch (point.state) {
      case TouchState::pressed:
        if (it != contacts_.end()) continue;  // already down: a repeated press changes nothing
        e.type = PointerEventType::down;
        // Each press gets a fresh pointer number, so a contact id the system reuses is not
        // mistaken for the earlier finger.
        e.pointer = nextTouch_++;
        e.buttons = ui::kPrimaryButton;
        contacts_.emplace(point.contact, Contact{e.pointer, point.position});
        break;
      case TouchState::moved:
        if (it == contacts_.end()) continue;  // its down was never seen
        e.type = PointerEventType::move;
        e.pointer = it->second.pointer;
        e.buttons = ui::kPrimaryButton;
        // Kept for cancelTouches, which has no touch point to read a position from.
        it->second.position = point.position;
        break;
      case TouchState::stationary:
        continue;
      case TouchState::released:
        if (it == contacts_.end()) continue;
        e.type = PointerEventType::up;
        // Read before the erase, which invalidates the iterator.
        e.pointer = it->second.pointer;
        contacts_.erase(it);
        break;
    }
    out.events.push_back(e);
  }
}

// Sends one cancel for each contact still down, at its last known position. Later moves or
// releases of those contacts are then ignored, until a new press.
void PointerTranslator::cancelTouches(Translation& out) {
  for (const auto& [contact, c] : contacts_) {
    PointerEvent e;
    e.type = PointerEventType::cancel;
    e.pointer = c.pointer;
    e.kind = PointerDeviceKind::touch;
    e.position = c.position;
    out.events.push_back(e);
  }
  contacts_.clear();
}

}  // namespace qv::desktop
