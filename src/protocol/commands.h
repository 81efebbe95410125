#pragma once

// The commands the shell sends a browser plugin: on the global channel, and on an instance's
// own channel. Both ends use this file, the shell to encode and the plugins to decode, so the
// two cannot disagree. Decoding is strict: a wrong type, a missing key or a number out of
// range is a TypeError naming the method and what was wrong; a method nobody has is a
// MissingHandlerError.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "protocol/wire_enums.h"
#include "toolkit/channels/codec.h"

namespace qv::protocol {

namespace command {

// ---- On the global channel ----

struct GetWebViewVersion {
  bool operator==(const GetWebViewVersion&) const = default;
};
// Creates an instance; the reply names its texture id.
struct Initialize {
  bool operator==(const Initialize&) const = default;
};
struct Dispose {
  std::int64_t textureId = 0;
  bool operator==(const Dispose&) const = default;
};
// Gives keyboard focus back to the shell's window.
struct ReclaimFocus {
  bool operator==(const ReclaimFocus&) const = default;
};

// ---- On an instance's channel ----

struct LoadUrl {
  std::string url;
  bool operator==(const LoadUrl&) const = default;
};
// The reply is the script's identifier, text or absent.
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
// The shell passes the number through unchanged; what it means is the plugin's reading.
struct SetPopupPolicy {
  std::int64_t number = wireNumber(kDefaultPopupPolicy);
  PopupPolicy policy() const { return popupPolicyFromNumber(number); }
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
  WebviewPointerEventKind kind = WebviewPointerEventKind::update;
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

using GlobalCommand = std::variant<command::GetWebViewVersion, command::Initialize,
                                   command::Dispose, command::ReclaimFocus>;

using InstanceCommand =
    std::variant<command::LoadUrl, command::AddScript, command::SetBackgroundColor,
                 command::SetContextMenus, command::SetPopupPolicy, command::GoBack,
                 command::SetSize, command::SetCursorPos, command::SetPointerButton,
                 command::SetPointerUpdate, command::SetScrollDelta>;

// The method name and argument the command travels as. The names are built once: the
// pointer commands run at input rate.
const std::string& methodOf(const GlobalCommand& command);
const std::string& methodOf(const InstanceCommand& command);
channels::Value argumentsOf(const GlobalCommand& command);
channels::Value argumentsOf(const InstanceCommand& command);

GlobalCommand decodeGlobalCommand(const channels::MethodCall& call);
InstanceCommand decodeInstanceCommand(const channels::MethodCall& call);

// The reply to "initialize".
channels::Value encodeInitialized(std::int64_t textureId);
std::int64_t decodeInitialized(const channels::Value& reply);

// The replies to "getWebViewVersion" and "addScriptToExecuteOnDocumentCreated": text or absent.
std::optional<std::string> decodeOptionalText(const channels::Value& reply,
                                              const std::string& method);

}  // namespace qv::protocol
