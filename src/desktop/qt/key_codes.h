#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/ui/window_host.h"

namespace qv::desktop {

// The UI Events code name of the physical key behind an X11 key code (the kernel's key number
// plus 8); empty for key codes a standard keyboard does not have.
std::string_view codeOfX11Keycode(std::uint32_t keycode);

// The code a US keyboard gives the Qt key (keypad keys apart); the stand-in when the window
// system names no physical key, as for synthesised events.
std::string_view codeOfQtKey(int qtKey, bool keypad);

// The Qt key a US keyboard gives for the key of this code, unshifted and off the keypad;
// Qt::Key_unknown for a code the tables do not have.
int qtKeyOfCode(std::string_view code);

// The toolkit's named key for a Qt key; character for keys that type, unknown for the rest.
ui::Key namedKeyOfQtKey(int qtKey);

}  // namespace qv::desktop
