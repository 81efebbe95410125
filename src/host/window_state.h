#pragma once

namespace qv::host {

// Whether the window shows its pages at all.
enum class WindowShown { shown, minimised };
// Whether that window is the desktop's active one, the one that takes the keyboard.
enum class WindowFocus { focused, unfocused };
// Whether the window fills its monitor, without a frame and above the desktop's panels, for a
// page in full screen; windowed is the size, place and maximised state it had before.
enum class WindowFill { windowed, fullScreen };

}  // namespace qv::host
