#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/wire_enums.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/ui/window_host.h"

namespace qv::browser_plugin {

using json = nlohmann::json;

// The engine's modifier bits for the window's (Alt 1, Ctrl 2, Meta 4, Shift 8).
int engineModifiers(int uiModifiers);

// Where a key sits on the keyboard, with the DOM's numbers.
enum class KeyLocation { standard = 0, left = 1, right = 2, numpad = 3 };
KeyLocation keyLocation(std::string_view code);

// Input.dispatchKeyEvent parameters for one key of the keyboard route. A key the tables do
// not know goes as "Unidentified" with its native code.
json keyEventParams(const ui::KeyEvent& event);

// The engine's name of a mouse button.
std::string mouseButtonName(protocol::PointerButton button);
// The engine's bit for a mouse button (0 when none).
int mouseButtonBit(protocol::PointerButton button);

}  // namespace qv::browser_plugin
