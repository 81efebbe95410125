/*
 * Turns one touch command at a time into a pointer input, or into nothing. The tracker remembers
 * which contacts are down and which is primary, so each contact's down must come before its
 * updates and its up.
 */
#include "browser_plugin/webview2/channels/touch_input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "browser_plugin/webview2/channels/mouse_input.h"
#include "toolkit/runtime/errors.h"

namespace qv::browser_plugin::webview2 {
namespace {

constexpr double kFullPressure = 1024;

}  // namespace

std::optional<TouchInput> TouchTracker::update(const protocol::command::SetPointerUpdate& u) {
  // Checked before the cast, which would wrap: 4294967296 would become 0 and pass for another
  // contact.
  if (u.pointer < 0 || u.pointer > std::numeric_limits<std::uint32_t>::max()) {
    throw TypeError("setPointerUpdate: pointer id " + std::to_string(u.pointer) +
                    " is out of range");
  }
  auto id = static_cast<std::uint32_t>(u.pointer);
  TouchInput input;
  input.pointerId = id;
  switch (u.kind) {
    case protocol::WebviewPointerEventKind::down:
      // Must precede the insert, which would make the set non-empty. A finger landing beside
      // others never becomes primary, even once the primary has lifted.
      if (down_.empty()) primary_ = id;
      down_.insert(id);
      input.kind = PointerEventKind::down;
      input.pointerFlags = kPointerDown | kPointerInRange | kPointerInContact;
      break;
    case protocol::WebviewPointerEventKind::update:
      if (!down_.count(id)) return std::nullopt;
      input.kind = PointerEventKind::update;
      input.pointerFlags = kPointerUpdate | kPointerInRange | kPointerInContact;
      break;
    case protocol::WebviewPointerEventKind::up:
      if (!down_.erase(id)) return std::nullopt;
      input.kind = PointerEventKind::up;
      input.pointerFlags = kPointerUp;
      break;
  }
  // The flag is added before the reset, so the primary's own up still carries it.
  if (primary_ == id) {
    input.pointerFlags |= kPointerPrimary;
    if (u.kind == protocol::WebviewPointerEventKind::up) primary_.reset();
  }
  input.point = {devicePixels(u.x, scale_), devicePixels(u.y, scale_)};
  // The contact area, at least one pixel, centred on the point.
  std::int32_t side = std::max(devicePixels(u.size, scale_), 1);
  // An odd side puts its extra pixel right and below: x 100 with side 5 spans 98 to 103.
  std::int32_t half = side / 2;
  input.contact = {input.point.x - half, input.point.y - half, input.point.x - half + side,
                   input.point.y - half + side};
  input.pressure =
      static_cast<std::uint32_t>(std::lround(std::clamp(u.pressure, 0.0, 1.0) * kFullPressure));
  return input;
}

}  // namespace qv::browser_plugin::webview2
