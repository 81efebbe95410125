#pragma once

// The commands of an instance channel, decoded strictly from their method call: a wrong type,
// a missing key or a number out of range is a TypeError naming the method and what was wrong;
// a method no instance has is a MissingHandlerError.

#include <cstdint>
#include <string>
#include <variant>

#include "browser_plugin/common/pointer.h"
#include "browser_plugin/common/popup_policy.h"
#include "toolkit/channels/codec.h"

namespace qv::browser_plugin {

enum class ContextMenus { hidden, shown };

namespace command {

struct LoadUrl {
  std::string url;
  bool operator==(const LoadUrl&) const = default;
};
struct AddScript {
  std::string source;
  bool operator==(const AddScript&) const = default;
};
struct SetBackgroundColor {
  std::uint32_t argb = 0;  // alpha in the top byte
  bool operator==(const SetBackgroundColor&) const = default;
};
struct SetContextMenus {
  ContextMenus menus = ContextMenus::shown;
  bool operator==(const SetContextMenus&) const = default;
};
struct SetPopupPolicy {
  PopupPolicy policy = kDefaultPopupPolicy;
  bool operator==(const SetPopupPolicy&) const = default;
};
struct GoBack {
  bool operator==(const GoBack&) const = default;
};
// Logical pixels, and device pixels per logical pixel.
struct SetSize {
  double width = 0;
  double height = 0;
  double scale = 1;
  bool operator==(const SetSize&) const = default;
};
// Logical pixels from the view's top left.
struct SetCursorPos {
  double x = 0;
  double y = 0;
  bool operator==(const SetCursorPos&) const = default;
};
struct SetPointerButton {
  PointerButton button = PointerButton::none;
  ButtonState state = ButtonState::up;
  bool operator==(const SetPointerButton&) const = default;
};
struct SetPointerUpdate {
  std::int64_t pointer = 0;
  TouchPhase phase = TouchPhase::update;
  double x = 0;
  double y = 0;
  double size = 0;
  double pressure = 0;
  bool operator==(const SetPointerUpdate&) const = default;
};
// Positive values move the content right and down.
struct SetScrollDelta {
  double dx = 0;
  double dy = 0;
  bool operator==(const SetScrollDelta&) const = default;
};

}  // namespace command

using InstanceCommand =
    std::variant<command::LoadUrl, command::AddScript, command::SetBackgroundColor,
                 command::SetContextMenus, command::SetPopupPolicy, command::GoBack,
                 command::SetSize, command::SetCursorPos, command::SetPointerButton,
                 command::SetPointerUpdate, command::SetScrollDelta>;

InstanceCommand decodeInstanceCommand(const channels::MethodCall& call);

// The texture id that "dispose" names.
std::int64_t decodeTextureId(const channels::MethodCall& call);

}  // namespace qv::browser_plugin
