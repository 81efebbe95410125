/*
 * Turns raw mouse, pointer, key and character messages into toolkit input, with positions in
 * logical pixels relative to the client area. Mouse messages are sorted by number and built by
 * button or wheel, while touch and pen samples take their own path to the same PointerInput. A
 * caller tests isPromotedFromTouchOrPen before describing a mouse message, or one contact would
 * count twice. Only CharacterDecoder keeps state between calls, so one decoder must get a window's
 * characters in the order they arrive.
 */
#include "desktop/win32/win32_input.h"

#include <windowsx.h>

#include "platform/windows/wide_text.h"

namespace qv::desktop {
namespace {

graphics::Offset clientPosition(LPARAM lParam, const MessageContext& c) {
  // The coordinates are signed: a drag held by capture left of or above the client area gives
  // negative positions.
  return {GET_X_LPARAM(lParam) / c.scale, GET_Y_LPARAM(lParam) / c.scale};
}

graphics::Offset screenPosition(POINT screen, const MessageContext& c) {
  // The origin is in device pixels, so it is subtracted before scaling: x 1100 with origin 800 at
  // scale 1.5 is 200.
  return {(screen.x - c.clientOrigin.x) / c.scale, (screen.y - c.clientOrigin.y) / c.scale};
}

int toolkitButtons(WPARAM keys) {
  int bits = 0;
  if (keys & MK_LBUTTON) bits |= ui::kPrimaryButton;
  if (keys & MK_RBUTTON) bits |= ui::kSecondaryButton;
  if (keys & MK_MBUTTON) bits |= ui::kTertiaryButton;
  if (keys & MK_XBUTTON1) bits |= ui::kBackButton;
  if (keys & MK_XBUTTON2) bits |= ui::kForwardButton;
  return bits;
}

std::optional<PointerInput> button(InputKind kind, const WindowMessage& m,
                                   const MessageContext& c) {
  PointerInput in = PointerInput::of(kind);
  in.position = clientPosition(m.lParam, c);
  // Only the low word holds the MK_* bits; X button messages put the button's number in the high
  // word. The bits show the state after the event, so the release of the last button gives 0.
  in.buttons = toolkitButtons(LOWORD(m.wParam));
  return in;
}

std::optional<PointerInput> wheel(const WindowMessage& m, const MessageContext& c) {
  const int delta = GET_WHEEL_DELTA_WPARAM(m.wParam);
  if (delta == 0) return std::nullopt;
  PointerInput in = PointerInput::of(InputKind::wheel);
  // Wheel messages carry screen coordinates, unlike the other mouse messages, hence screenPosition
  // here.
  POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  in.position = screenPosition(screen, c);
  in.buttons = toolkitButtons(GET_KEYSTATE_WPARAM(m.wParam));
  // A horizontal delta is positive to the right, the angle delta positive to the left.
  in.angleDelta = m.message == WM_MOUSEWHEEL ? graphics::Offset{0, double(delta)}
                                             : graphics::Offset{-double(delta), 0};
  // A delta of -240 is two whole notches, so a mouse; 40 leaves a remainder, so a touchpad.
  in.wheelSource = delta % kWheelDelta == 0 ? WheelSource::mouse : WheelSource::touchpad;
  return in;
}

bool isControl(wchar_t unit) {
  return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f);
}

ui::Key toolkitKey(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_TAB:
      return ui::Key::tab;
    case VK_RETURN:
      return ui::Key::enter;
    case VK_SPACE:
      return ui::Key::space;
    case VK_ESCAPE:
      return ui::Key::escape;
    case VK_BACK:
      return ui::Key::backspace;
    case VK_LEFT:
      return ui::Key::left;
    case VK_RIGHT:
      return ui::Key::right;
    case VK_UP:
      return ui::Key::up;
    case VK_DOWN:
      return ui::Key::down;
    case VK_HOME:
      return ui::Key::home;
    case VK_END:
      return ui::Key::end;
    default:
      // The key event is still made for such a key; KeyMessage::virtualKey tells which one it was.
      return ui::Key::unknown;
  }
}

}  // namespace

std::optional<PointerInput> describeMouseMessage(const WindowMessage& m, const MessageContext& c) {
  switch (m.message) {
    case WM_MOUSEMOVE:
      return button(InputKind::mouseMove, m, c);
    case WM_LBUTTONDOWN:
    // A double-click message takes the place of the second press, so it counts as a press and the
    // release after it has its partner.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return button(InputKind::mousePress, m, c);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      return button(InputKind::mouseRelease, m, c);
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_XBUTTONUP: {
      const WORD which = GET_XBUTTON_WPARAM(m.wParam);
      if (which != XBUTTON1 && which != XBUTTON2) return std::nullopt;
      return button(m.message == WM_XBUTTONUP ? InputKind::mouseRelease : InputKind::mousePress, m,
                    c);
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return wheel(m, c);
    case WM_KILLFOCUS: {
      const auto gaining = reinterpret_cast<HWND>(m.wParam);
      // wParam names the window gaining the keyboard and is null when there is none; that case
      // falls through to the loss.
      if (c.window != nullptr && gaining != nullptr && IsChild(c.window, gaining)) {
        return std::nullopt;
      }
      return PointerInput::of(InputKind::pointerLost);
    }
    case WM_MOUSELEAVE:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      return PointerInput::of(InputKind::pointerLost);
    default:
      return std::nullopt;
  }
}

bool isPromotedFromTouchOrPen(LPARAM messageExtraInfo) {
  constexpr LPARAM kMask = 0xFFFFFF00;
  constexpr LPARAM kSignature = 0xFF515700;
  // The low byte is left out of the comparison, so values that differ only there all match.
  return (messageExtraInfo & kMask) == kSignature;
}

std::optional<PointerInput> describePointerSample(const PointerSample& s, const MessageContext& c) {
  const bool down = s.message == WM_POINTERDOWN;
  const bool update = s.message == WM_POINTERUPDATE;
  const bool up = s.message == WM_POINTERUP;
  const bool lost = s.message == WM_POINTERCAPTURECHANGED;
  if (!down && !update && !up && !lost) return std::nullopt;
  const bool inContact = (s.flags & POINTER_FLAG_INCONTACT) != 0;
  const bool canceled = (s.flags & POINTER_FLAG_CANCELED) != 0;
  const graphics::Offset position = screenPosition(s.screen, c);
  const double pressure = s.pressure < 0 ? 0 : s.pressure > 1 ? 1 : s.pressure;

  if (s.source == PointerSource::touch) {
    // Tested before the state is chosen, so an up flagged as canceled cancels the touch and does
    // not release it.
    if (lost || canceled) return PointerInput::of(InputKind::touchCancel);
    if (update && !inContact) return std::nullopt;  // hovering over a screen is not touch
    TouchPoint t;
    t.contact = static_cast<int>(s.id);
    t.state = down ? TouchState::pressed : up ? TouchState::released : TouchState::moved;
    t.position = position;
    t.size = s.contactSize / c.scale;
    t.pressure = pressure;
    PointerInput in = PointerInput::of(InputKind::touch);
    in.touches.push_back(t);
    return in;
  }
  if (s.source == PointerSource::pen) {
    if (lost || canceled) return PointerInput::of(InputKind::pointerLost);
    // A hovering pen is a move too; it differs from a drag only in having no buttons or pressure
    // set below.
    PointerInput in = PointerInput::of(down ? InputKind::mousePress
                                       : up ? InputKind::mouseRelease
                                            : InputKind::mouseMove);
    const bool erasing = (s.penFlags & (PEN_FLAG_INVERTED | PEN_FLAG_ERASER)) != 0;
    in.device = erasing ? ui::PointerDeviceKind::invertedStylus : ui::PointerDeviceKind::stylus;
    in.position = position;
    if (inContact && !up) {
      // The barrel button replaces the primary one, so a pen in contact holds exactly one button.
      in.buttons = (s.penFlags & PEN_FLAG_BARREL) != 0 ? ui::kSecondaryButton : ui::kPrimaryButton;
      in.pressure = pressure;
    }
    return in;
  }
  return std::nullopt;
}

std::optional<KeyMessage> describeKeyMessage(const WindowMessage& m, int modifiers) {
  const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  const bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
  if (!down && !up) return std::nullopt;
  // Virtual keys run from 1 to 0xFE.
  if (m.wParam == 0 || m.wParam > 0xFE) return std::nullopt;
  const auto bits = static_cast<std::uint32_t>(m.lParam);
  KeyMessage k;
  k.virtualKey = static_cast<int>(m.wParam);
  k.scanCode = static_cast<int>((bits >> 16) & 0xff);
  k.extended = (bits & (1u << 24)) != 0;
  const bool wasDown = (bits & (1u << 30)) != 0;
  // A key-up has bit 30 set as well, so up must be tested before repeat.
  k.event.type = up        ? ui::KeyEventType::up
                 : wasDown ? ui::KeyEventType::repeat
                           : ui::KeyEventType::down;
  k.event.key = toolkitKey(m.wParam);
  k.event.modifiers = modifiers;
  // The system keys carry Alt in their context bit even when the key state missed it.
  const bool sys = m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP;
  if (sys && (bits & (1u << 29)) != 0) k.event.modifiers |= ui::kAltModifier;
  return k;
}

// Keeps a high surrogate in high_ until the next unit, with 0 meaning none: 0xD83D returns
// nothing, then 0xDE00 returns the four UTF-8 bytes of U+1F600. A second high surrogate replaces
// the first.
std::optional<std::string> CharacterDecoder::feed(WPARAM unit) {
  // Tested before the cast, which would cut the value down to some other character.
  if (unit > 0xFFFF) {
    high_ = 0;
    return std::nullopt;
  }
  const auto u = static_cast<wchar_t>(unit);
  if (IS_HIGH_SURROGATE(u)) {
    high_ = u;
    return std::nullopt;
  }
  if (IS_LOW_SURROGATE(u)) {
    if (high_ == 0) return std::nullopt;
    const wchar_t pair[] = {high_, u};
    high_ = 0;
    return platform::windows_platform::utf8FromWide(std::wstring_view(pair, 2));
  }
  // A unit that is no surrogate drops a waiting high half, so that half cannot pair with a later
  // low one.
  high_ = 0;
  if (isControl(u)) return std::nullopt;
  return platform::windows_platform::utf8FromWide(std::wstring_view(&u, 1));
}

}  // namespace qv::desktop
