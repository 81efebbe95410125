#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/common/pointer_translator.h"
#include "toolkit/ui/window_host.h"

namespace qv::desktop {

// Window messages as the toolkit's input, as pure functions of the message so that tests can
// feed made-up ones. A message these do not know, or one whose parameters are out of range,
// describes nothing.

struct WindowMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct MessageContext {
  double scale = 1;      // device pixels per logical pixel: the window's DPI / 96
  POINT clientOrigin{};  // the client area's top left on the screen, in device pixels
  // The window the messages are for: the keyboard moving into a window inside it (the page's
  // view, which takes it on a press) loses no pointer.
  HWND window = nullptr;
};

// One notch of a wheel in a message's delta.
inline constexpr int kWheelDelta = 120;

// Mouse buttons, moves, both wheels, and the losses (capture, focus leaving the window,
// the pointer leaving it).
// A wheel whose delta is not a whole number of notches comes from a precision touchpad and
// is a touchpad scroll without phases; wheel deltas are converted to the angle deltas the
// translator documents (positive: away from the user, or tilted left), so both hosts scroll
// the same way for the same hand movement.
std::optional<PointerInput> describeMouseMessage(const WindowMessage& m, const MessageContext& c);

// Mouse messages the system made up from touch or pen carry this in their extra information;
// the WM_POINTER messages of the contact are used instead.
bool isPromotedFromTouchOrPen(LPARAM messageExtraInfo);

enum class PointerSource { touch, pen, other };

// What the host reads about one WM_POINTER* message with GetPointerType and
// GetPointerTouchInfo or GetPointerPenInfo.
struct PointerSample {
  UINT message = 0;  // WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP, WM_POINTERCAPTURECHANGED
  PointerSource source = PointerSource::other;
  std::uint32_t id = 0;
  std::uint32_t flags = 0;     // POINTER_FLAG_*
  POINT screen{};              // device pixels
  double pressure = 0;         // 0 to 1
  double contactSize = 0;      // device pixels
  std::uint32_t penFlags = 0;  // PEN_FLAG_*
};

// Touch contacts and pens; a mouse through WM_POINTER describes nothing (its mouse messages
// are used). A pen moves the one mouse pointer as a stylus; the barrel button is secondary.
std::optional<PointerInput> describePointerSample(const PointerSample& s, const MessageContext& c);

// A key message with what the window system says of the key beside the toolkit's event.
struct KeyMessage {
  ui::KeyEvent event;
  int virtualKey = 0;
  int scanCode = 0;
  bool extended = false;  // the right-hand Alt and Ctrl, the arrows beside the keypad, ...
};

// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP; modifiers as the key state shows them
// (ui::k*Modifier bits). Text comes separately, from the characters the key makes.
std::optional<KeyMessage> describeKeyMessage(const WindowMessage& m, int modifiers);

// Characters of WM_CHAR, one UTF-16 unit a message, as UTF-8 text to commit. A surrogate
// pair is one character; a lone half and control characters (Enter, Tab, Ctrl+A) are not
// text.
class CharacterDecoder {
 public:
  std::optional<std::string> feed(WPARAM unit);

 private:
  wchar_t high_ = 0;
};

}  // namespace qv::desktop
