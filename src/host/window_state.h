#pragma once

namespace qv::host {

// Whether the window shows its pages at all.
enum class WindowShown { shown, minimised };
// Whether that window is the desktop's active one, the one that takes the keyboard.
enum class WindowFocus { focused, unfocused };

}  // namespace qv::host
