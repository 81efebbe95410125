#pragma once

#include <cstdint>

#include "toolkit/graphics/geometry.h"

namespace qv::ui {

enum class PointerDeviceKind { touch, mouse, stylus, invertedStylus, trackpad, unknown };

enum class PointerEventType {
  down,
  move,  // while down
  up,
  hover,  // moves without contact
  cancel,
  signal,  // see PointerSignalKind
  panZoomStart,
  panZoomUpdate,
  panZoomEnd,
};

enum class PointerSignalKind { none, scroll, scale, unknown };

// Held-button bits.
inline constexpr int kPrimaryButton = 1;
inline constexpr int kSecondaryButton = 2;
inline constexpr int kTertiaryButton = 4;
inline constexpr int kBackButton = 8;
inline constexpr int kForwardButton = 16;

struct PointerEvent {
  PointerEventType type = PointerEventType::hover;
  std::int64_t pointer = 0;  // stable per contact (touch) or per device (mouse)
  PointerDeviceKind kind = PointerDeviceKind::mouse;
  int buttons = 0;                 // held-button bit field
  graphics::Offset position;       // window coordinates, logical pixels
  graphics::Offset localPosition;  // the receiving element's coordinates (set on delivery)
  double size = 0;                 // contact size
  double pressure = 0;
  // signal: scroll delta in logical pixels; positive y scrolls the content down (wheel
  // turned towards the user), positive x scrolls right.
  PointerSignalKind signalKind = PointerSignalKind::none;
  graphics::Offset scrollDelta;
  // panZoomUpdate: the change of the pan since the previous update, in logical pixels;
  // the fingers' movement (content follows the fingers).
  graphics::Offset panDelta;
  graphics::Offset pan;  // total pan since the start
  double scale = 1;
  double rotation = 0;
};

}  // namespace qv::ui
