/*
 * Translates Qt input events into the toolkit's own pointer and key descriptions. Pointer events
 * are sorted by type and passed to a converter for mouse, wheel or touch; events with no toolkit
 * meaning give no result. Key events are built in steps that depend on each other: the named key
 * comes first, then the modifiers and the physical code, and last the typed text, which may still
 * turn an unknown key into a character. Nothing is kept between events.
 */
#include "desktop/qt/qt_input.h"

#include "desktop/qt/key_codes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>

namespace qv::desktop {
namespace {

graphics::Offset toOffset(QPointF p) {
  return {p.x(), p.y()};
}

// Without a device the event counts as mouse input. For pens the pointer type decides, so the
// eraser end of a stylus is reported as an inverted one.
ui::PointerDeviceKind deviceKind(const QPointingDevice* device) {
  if (device == nullptr) return ui::PointerDeviceKind::mouse;
  switch (device->type()) {
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      return device->pointerType() == QPointingDevice::PointerType::Eraser
                 ? ui::PointerDeviceKind::invertedStylus
                 : ui::PointerDeviceKind::stylus;
    default:
      // A touchpad's pointer moves like a mouse; its scrolling is handled as pan-zoom.
      return ui::PointerDeviceKind::mouse;
  }
}

ScrollPhase toPhase(Qt::ScrollPhase phase) {
  switch (phase) {
    case Qt::ScrollBegin:
      return ScrollPhase::begin;
    case Qt::ScrollUpdate:
      return ScrollPhase::update;
    case Qt::ScrollEnd:
      return ScrollPhase::end;
    case Qt::ScrollMomentum:
      return ScrollPhase::momentum;
    case Qt::NoScrollPhase:
      break;
  }
  return ScrollPhase::none;
}

PointerInput fromMouse(const QMouseEvent& e, InputKind kind) {
  PointerInput in;
  in.kind = kind;
  in.device = deviceKind(e.pointingDevice());
  in.position = toOffset(e.position());
  in.buttons = toolkitButtons(e.buttons());
  // An event without points has no pressure to read, and first() on an empty list is not allowed.
  in.pressure = e.points().isEmpty() ? 0 : e.points().first().pressure();
  return in;
}

PointerInput fromWheel(const QWheelEvent& e) {
  PointerInput in;
  in.kind = InputKind::wheel;
  in.position = toOffset(e.position());
  in.buttons = toolkitButtons(e.buttons());
  const QPointingDevice* device = e.pointingDevice();
  // Only a device known to be a touchpad counts as one; a missing device is treated as a mouse
  // wheel.
  in.wheelSource = device != nullptr && device->type() == QInputDevice::DeviceType::TouchPad
                       ? WheelSource::touchpad
                       : WheelSource::mouse;
  // Qt gives angles in eighths of a degree, so a usual 15-degree notch arrives as 120. The pixel
  // delta may be zero, as not every device reports it; both are passed on.
  in.angleDelta = toOffset(QPointF(e.angleDelta()));
  in.pixelDelta = toOffset(QPointF(e.pixelDelta()));
  in.phase = toPhase(e.phase());
  return in;
}

PointerInput fromTouch(const QTouchEvent& e) {
  PointerInput in;
  in.kind = InputKind::touch;
  // One event lists several contacts, including fingers that did not move, which fall to the
  // stationary default below.
  for (const QEventPoint& p : e.points()) {
    TouchPoint t;
    t.contact = p.id();
    switch (p.state()) {
      case QEventPoint::State::Pressed:
        t.state = TouchState::pressed;
        break;
      case QEventPoint::State::Updated:
        t.state = TouchState::moved;
        break;
      case QEventPoint::State::Released:
        t.state = TouchState::released;
        break;
      default:
        t.state = TouchState::stationary;
        break;
    }
    // For a top-level window the scene is the window: the same as position() once delivered.
    t.position = toOffset(p.scenePosition());
    const QSizeF d = p.ellipseDiameters();
    // The contact ellipse is reduced to its longer diameter: 12 by 8 gives 12.
    t.size = std::max(d.width(), d.height());
    t.pressure = p.pressure();
    in.touches.push_back(t);
  }
  return in;
}

}  // namespace

// Several held buttons combine into one mask; buttons beyond these five are dropped.
int toolkitButtons(Qt::MouseButtons buttons) {
  int bits = 0;
  if (buttons & Qt::LeftButton) bits |= ui::kPrimaryButton;
  if (buttons & Qt::RightButton) bits |= ui::kSecondaryButton;
  if (buttons & Qt::MiddleButton) bits |= ui::kTertiaryButton;
  if (buttons & Qt::BackButton) bits |= ui::kBackButton;
  if (buttons & Qt::ForwardButton) bits |= ui::kForwardButton;
  return bits;
}

// The keypad flag has no counterpart here, so toKeyEvent reads it from Qt's own modifiers.
int toolkitModifiers(Qt::KeyboardModifiers m) {
  int bits = 0;
  if (m & Qt::ShiftModifier) bits |= ui::kShiftModifier;
  if (m & Qt::ControlModifier) bits |= ui::kControlModifier;
  if (m & Qt::AltModifier) bits |= ui::kAltModifier;
  if (m & Qt::MetaModifier) bits |= ui::kMetaModifier;
  return bits;
}

std::optional<PointerInput> describePointerEvent(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      const auto& e = static_cast<const QMouseEvent&>(event);
      // Qt's stand-ins for touch carry the touch screen as their device.
      if (e.pointingDevice() != nullptr &&
          e.pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen) {
        // The same contact also arrives as a touch event, so reporting it here too would count one
        // finger twice.
        return std::nullopt;
      }
      const InputKind kind = event.type() == QEvent::MouseButtonPress     ? InputKind::mousePress
                             : event.type() == QEvent::MouseButtonRelease ? InputKind::mouseRelease
                                                                          : InputKind::mouseMove;
      return fromMouse(e, kind);
    }
    case QEvent::Wheel:
      return fromWheel(static_cast<const QWheelEvent&>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return fromTouch(static_cast<const QTouchEvent&>(event));
    case QEvent::TouchCancel:
      return PointerInput::of(InputKind::touchCancel);
    // After these the release of a held button may go elsewhere, so the pointer is reported as
    // lost instead of waiting for it.
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
      return PointerInput::of(InputKind::pointerLost);
    default:
      return std::nullopt;
  }
}

std::optional<ui::KeyEvent> toKeyEvent(const QKeyEvent& event) {
  ui::KeyEvent k;
  if (event.type() == QEvent::KeyRelease) {
    // Auto-repeat can come as pairs of release and press. Dropping the repeated releases makes a
    // held key read as down, repeat, repeat, up.
    if (event.isAutoRepeat()) return std::nullopt;
    k.type = ui::KeyEventType::up;
  } else {
    k.type = event.isAutoRepeat() ? ui::KeyEventType::repeat : ui::KeyEventType::down;
  }
  const Qt::KeyboardModifiers m = event.modifiers();
  k.modifiers = toolkitModifiers(m);
  const int qtKey = event.key();
  k.key = namedKeyOfQtKey(qtKey);
  // A modifier key counts itself as held while it is down, as the web expects; Qt leaves it out.
  const int own = k.key == ui::Key::shift     ? ui::kShiftModifier
                  : k.key == ui::Key::control ? ui::kControlModifier
                  : k.key == ui::Key::alt     ? ui::kAltModifier
                  : k.key == ui::Key::meta    ? ui::kMetaModifier
                                              : 0;
  // Pressing Shift alone adds the Shift bit. Releasing it while Control is held clears Shift and
  // keeps Control. For other keys the mask is 0, and both branches leave the modifiers as they
  // are.
  k.modifiers = k.type == ui::KeyEventType::up ? k.modifiers & ~own : k.modifiers | own;
  k.nativeCode = static_cast<int>(event.nativeScanCode());
  // The scan code is read as an X11 key code: the A key is 30 in the kernel, arrives as 38 and
  // gives "KeyA". When that lookup finds nothing, the code is derived from the Qt key.
  k.code = std::string(codeOfX11Keycode(event.nativeScanCode()));
  if (k.code.empty()) k.code = std::string(codeOfQtKey(qtKey, m & Qt::KeypadModifier));
  // Printable text only: control characters (Ctrl+A gives \x01) are not typing.
  const QString text = event.text();
  const bool printable = !text.isEmpty() && !text.front().isNull() && text.front().isPrint();
  if (printable) {
    k.text = text.toStdString();
    // Only an unknown key is promoted to a character; a named key that yields printable text keeps
    // its name and carries the text as well.
    if (k.key == ui::Key::unknown) k.key = ui::Key::character;
  }
  if (k.key == ui::Key::character) {
    if (printable) {
      k.character = k.text;
    } else {
      // Qt names letters in upper case whatever the Shift key says.
      QChar c(static_cast<char16_t>(qtKey));
      // Ctrl+A has no printable text, so the letter comes from the key value 0x41, "A", lowered to
      // "a"; with Shift held it stays "A".
      if (!(m & Qt::ShiftModifier)) c = c.toLower();
      k.character = QString(c).toStdString();
    }
  }
  return k;
}

}  // namespace qv::desktop
