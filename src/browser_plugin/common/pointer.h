#pragma once

#include <cstdint>

namespace qv::browser_plugin {

// The mouse buttons of "setPointerButton", by their number on the wire.
enum class PointerButton { none = 0, primary = 1, secondary = 2, tertiary = 3 };

enum class ButtonState { up, down };

// The phases of a touch contact in "setPointerUpdate", by their number on the wire.
enum class TouchPhase { down = 1, up = 4, update = 5 };

}  // namespace qv::browser_plugin
