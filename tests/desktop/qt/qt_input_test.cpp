/*
 * Builds Qt input events by hand and checks what the toolkit is given for them. Pointer events go
 * through describePointerEvent, which yields nothing for an event that is not to be passed on, and
 * a wheel description is also followed through PointerTranslator. Keys go through toKeyEvent, and
 * the mapping between physical key codes and Qt keys is checked in both directions. The clipboard
 * is written by QtClipboard and read back both from Qt and from QtClipboard itself.
 */
#include "desktop/qt/qt_input.h"
#include "desktop/qt/key_codes.h"
#include "desktop/qt/qt_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <memory>

#include "qt_app.h"

namespace qv::desktop {
namespace {

class QtInput : public ::testing::Test {
 protected:
  void SetUp() override { testing::qtApp(); }

  // Makes a device with id 42, up to 10 points and 3 buttons. An event keeps only a pointer to its
  // device, so the caller must hold the result for as long as it uses the event.
  static std::unique_ptr<QPointingDevice> device(QInputDevice::DeviceType type,
                                                 QPointingDevice::PointerType pointer) {
    return std::make_unique<QPointingDevice>("test device", 42, type, pointer,
                                             QInputDevice::Capability::Position, 10, 3);
  }
};

TEST_F(QtInput, MousePressCarriesHeldButtonsAsBits) {
  // The local and the global position differ by 100 each way, so the check shows that the local
  // one is taken. Back is the button that changed, yet the result must hold all three that are
  // down: 1 + 8 + 16 = 25.
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(12.5, 7), QPointF(112.5, 107), Qt::BackButton,
                Qt::LeftButton | Qt::BackButton | Qt::ForwardButton, Qt::NoModifier);
  auto in = describePointerEvent(e);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->kind, InputKind::mousePress);
  EXPECT_EQ(in->buttons, ui::kPrimaryButton | ui::kBackButton | ui::kForwardButton);
  EXPECT_EQ(in->position, (graphics::Offset{12.5, 7}));
  EXPECT_EQ(in->device, ui::PointerDeviceKind::mouse);
}

TEST_F(QtInput, ButtonBitsTable) {
  // Plain numbers pin the bits themselves: each button has its own power of two, so held buttons
  // can be joined with a bitwise or.
  EXPECT_EQ(toolkitButtons(Qt::NoButton), 0);
  EXPECT_EQ(toolkitButtons(Qt::LeftButton), 1);
  EXPECT_EQ(toolkitButtons(Qt::RightButton), 2);
  EXPECT_EQ(toolkitButtons(Qt::MiddleButton), 4);
  EXPECT_EQ(toolkitButtons(Qt::BackButton), 8);
  EXPECT_EQ(toolkitButtons(Qt::ForwardButton), 16);
  EXPECT_EQ(toolkitButtons(Qt::TaskButton), 0);  // no toolkit bit
}

TEST_F(QtInput, ReleaseAndMoveKinds) {
  // Qt's list of held buttons no longer has the one just released, so releasing the last button
  // gives 0.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 2), QPointF(1, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // A move has no button of its own; the right button held during it still has to show.
  QMouseEvent move(QEvent::MouseMove, QPointF(3, 4), QPointF(3, 4), Qt::NoButton, Qt::RightButton,
                   Qt::NoModifier);
  EXPECT_EQ(describePointerEvent(release)->kind, InputKind::mouseRelease);
  EXPECT_EQ(describePointerEvent(release)->buttons, 0);
  EXPECT_EQ(describePointerEvent(move)->kind, InputKind::mouseMove);
  EXPECT_EQ(describePointerEvent(move)->buttons, ui::kSecondaryButton);
}

TEST_F(QtInput, MouseEventsMadeFromTouchAreLeftToTheTouchEvents) {
  auto screen = device(QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger);
  // The touch screen given as the device is what marks this as a touch turned into a mouse press.
  // Passing it on would report one finger twice, once as touch and once as mouse.
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 2), QPointF(1, 2), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier, screen.get());
  EXPECT_FALSE(describePointerEvent(e));
}

TEST_F(QtInput, StylusAndEraserKinds) {
  auto pen = device(QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen);
  auto eraser = device(QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser);
  // Both events are plain mouse moves of a stylus device; only the pointer type, pen or eraser,
  // tells them apart.
  QMouseEvent a(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                pen.get());
  QMouseEvent b(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                eraser.get());
  EXPECT_EQ(describePointerEvent(a)->device, ui::PointerDeviceKind::stylus);
  EXPECT_EQ(describePointerEvent(b)->device, ui::PointerDeviceKind::invertedStylus);
}

TEST_F(QtInput, WheelFromAMouse) {
  // Qt counts wheel angles in eighths of a degree, so 120 is 15 degrees, one notch of a common
  // mouse wheel. A negative y is a turn towards the user.
  QWheelEvent e(QPointF(5, 6), QPointF(5, 6), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  auto in = describePointerEvent(e);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->kind, InputKind::wheel);
  EXPECT_EQ(in->wheelSource, WheelSource::mouse);
  // The description keeps Qt's sign; the turn to a positive scroll distance happens in the
  // translator below.
  EXPECT_EQ(in->angleDelta, (graphics::Offset{0, -120}));
  EXPECT_EQ(in->phase, ScrollPhase::none);
  // And through the translator: one notch towards the user scrolls 100 pixels down.
  PointerTranslator t;
  auto out = t.translate(*in);
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].scrollDelta, (graphics::Offset{0, kWheelNotchPixels}));
}

TEST_F(QtInput, WheelFromATouchpadWithPhases) {
  auto pad = device(QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger);
  // The touchpad passed as the device makes the source a touchpad. It gives pixels as well as
  // angles, and the pixels must arrive unchanged with the phase of the gesture.
  QWheelEvent e(QPointF(5, 6), QPointF(5, 6), QPoint(-8, 3), QPoint(-64, 24), Qt::NoButton,
                Qt::NoModifier, Qt::ScrollUpdate, false, Qt::MouseEventNotSynthesized, pad.get());
  auto in = describePointerEvent(e);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->wheelSource, WheelSource::touchpad);
  EXPECT_EQ(in->pixelDelta, (graphics::Offset{-8, 3}));
  EXPECT_EQ(in->phase, ScrollPhase::update);
}

TEST_F(QtInput, TouchPointsKeepTheirIdsAndStates) {
  auto screen = device(QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger);
  // The ids 4 and 9 are neither in sequence nor equal to the positions 0 and 1, so an index used
  // in place of an id would show.
  QList<QEventPoint> points = {
      QEventPoint(4, QEventPoint::State::Pressed, QPointF(10, 11), QPointF(10, 11)),
      QEventPoint(9, QEventPoint::State::Stationary, QPointF(20, 21), QPointF(20, 21))};
  QTouchEvent e(QEvent::TouchBegin, screen.get(), Qt::NoModifier, points);
  auto in = describePointerEvent(e);
  ASSERT_TRUE(in);
  ASSERT_EQ(in->touches.size(), 2u);
  EXPECT_EQ(in->touches[0].contact, 4);
  EXPECT_EQ(in->touches[0].state, TouchState::pressed);
  EXPECT_EQ(in->touches[0].position, (graphics::Offset{10, 11}));
  EXPECT_EQ(in->touches[1].contact, 9);
  EXPECT_EQ(in->touches[1].state, TouchState::stationary);
}

TEST_F(QtInput, LosingFocusOrGrabOrTouchIsACancel) {
  // Three different events end in the same kind, since after each of them the window can no longer
  // count on seeing the release of a held button.
  QFocusEvent out(QEvent::FocusOut);
  QEvent deactivate(QEvent::WindowDeactivate);
  QEvent ungrab(QEvent::UngrabMouse);
  EXPECT_EQ(describePointerEvent(out)->kind, InputKind::pointerLost);
  EXPECT_EQ(describePointerEvent(deactivate)->kind, InputKind::pointerLost);
  EXPECT_EQ(describePointerEvent(ungrab)->kind, InputKind::pointerLost);
  auto screen = device(QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger);
  // A cancelled touch has a kind of its own, apart from the loss of the pointer, and needs no
  // touch points.
  QTouchEvent cancel(QEvent::TouchCancel, screen.get());
  EXPECT_EQ(describePointerEvent(cancel)->kind, InputKind::touchCancel);
  // An event of no interest gives no description at all, not an empty one.
  QEvent other(QEvent::Enter);
  EXPECT_FALSE(describePointerEvent(other));
}

// One row of the key table: what Qt reports, then the key event wanted from it. Both texts are
// UTF-8.
struct KeyCase {
  QEvent::Type type;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  const char* text;
  bool autoRepeat;
  ui::KeyEventType wantType;
  ui::Key wantKey;
  int wantModifiers;
  const char* wantText;
};

TEST_F(QtInput, KeyEventsTable) {
  using K = ui::Key;
  using KT = ui::KeyEventType;
  // Control characters never count as text: Ctrl+A comes with \x01 and Delete with \x7f, and both
  // give "". Space and the two bytes of an accented letter stay. A modifier key's own bit follows
  // the state after the event: pressing Control gives the control bit though Qt lists none, and
  // releasing Shift while Qt lists Shift and Alt leaves only Alt. Backtab is Tab with Shift, the
  // keypad's Enter is the same key as Return, and the keypad flag has no bit here.
  const KeyCase cases[] = {
      {QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", false, KT::down, K::character, 0, "a"},
      {QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", true, KT::repeat, K::character,
       ui::kShiftModifier, "A"},
      {QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", false, KT::up, K::character, 0, "a"},
      {QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01", false, KT::down, K::character,
       ui::kControlModifier, ""},
      {QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t", false, KT::down, K::tab, 0, ""},
      {QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, "", false, KT::down, K::tab,
       ui::kShiftModifier, ""},
      {QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false, KT::down, K::enter, 0, ""},
      {QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r", false, KT::down, K::enter, 0, ""},
      {QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", false, KT::down, K::space, 0, " "},
      {QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b", false, KT::down, K::escape, 0, ""},
      {QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b", false, KT::down, K::backspace, 0,
       ""},
      {QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, "", false, KT::down, K::left, 0, ""},
      {QEvent::KeyPress, Qt::Key_Right, Qt::MetaModifier, "", false, KT::down, K::right,
       ui::kMetaModifier, ""},
      {QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, "", false, KT::down, K::up, 0, ""},
      {QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, "", false, KT::down, K::down, 0, ""},
      {QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier, "", false, KT::down, K::home, 0, ""},
      {QEvent::KeyPress, Qt::Key_End, Qt::AltModifier, "", false, KT::down, K::end,
       ui::kAltModifier, ""},
      {QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, "", false, KT::down, K::f5, 0, ""},
      {QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier, "", false, KT::down, K::f24, 0, ""},
      {QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "\x7f", false, KT::down, K::del, 0, ""},
      {QEvent::KeyPress, Qt::Key_PageDown, Qt::ShiftModifier, "", false, KT::down, K::pageDown,
       ui::kShiftModifier, ""},
      {QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, "", false, KT::down, K::control,
       ui::kControlModifier, ""},
      {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier, "", false, KT::up,
       K::shift, ui::kAltModifier, ""},
      {QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "", false, KT::down, K::unknown, 0, ""},
      {QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", false, KT::down, K::character,
       0, "\xc3\xa9"},
  };
  for (const KeyCase& c : cases) {
    QKeyEvent e(c.type, c.qtKey, c.modifiers, QString::fromUtf8(c.text), c.autoRepeat);
    // Names the Qt key of the row in a failure message, as the checks are shared by all rows.
    SCOPED_TRACE(c.qtKey);
    auto k = toKeyEvent(e);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->type, c.wantType);
    EXPECT_EQ(k->key, c.wantKey);
    EXPECT_EQ(k->modifiers, c.wantModifiers);
    EXPECT_EQ(k->text, c.wantText);
  }
}

TEST_F(QtInput, PhysicalKeysComeFromTheKeyCodeOrElseFromAUsKeyboard) {
  // The scan code is the X11 key code of the physical key, with 0 where the platform gives none.
  // wantCode names the place on the keyboard, wantCharacter what the key types.
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    const char* text;
    const char* wantCode;
    const char* wantCharacter;
  };
  // A known scan code decides the place, whatever letter Qt reports. With scan code 0 the place is
  // worked out from the Qt key on a US layout, so an exclamation mark is Digit1, and the keypad
  // flag turns 1 into Numpad1. The character does not suffer from Control: Ctrl+A has the text
  // \x01 but the character "a", and "A" with Shift. Keys that type nothing, such as Delete, have
  // none.
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, 38, "a", "KeyA", "a"},
      // An AZERTY keyboard's A sits where a US keyboard has Q.
      {Qt::Key_A, Qt::NoModifier, 24, "a", "KeyQ", "a"},
      {Qt::Key_A, Qt::ControlModifier, 38, "\x01", "KeyA", "a"},
      {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 0, "", "KeyA", "A"},
      {Qt::Key_1, Qt::KeypadModifier, 87, "1", "Numpad1", "1"},
      {Qt::Key_1, Qt::KeypadModifier, 0, "1", "Numpad1", "1"},
      {Qt::Key_Exclam, Qt::ShiftModifier, 0, "!", "Digit1", "!"},
      {Qt::Key_Shift, Qt::ShiftModifier, 62, "", "ShiftRight", ""},
      {Qt::Key_Delete, Qt::NoModifier, 119, "\x7f", "Delete", ""},
      {Qt::Key_F12, Qt::NoModifier, 0, "", "F12", ""},
      // Key codes past the table, and below the X11 offset.
      {Qt::Key_unknown, Qt::NoModifier, 250, "", "", ""},
      {Qt::Key_unknown, Qt::NoModifier, 3, "", "", ""},
  };
  for (const Case& c : cases) {
    // This constructor also takes the native scan code, virtual key and modifiers; only the first
    // is given a value.
    QKeyEvent e(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0,
                QString::fromUtf8(c.text));
    SCOPED_TRACE(c.wantCode);
    auto k = toKeyEvent(e);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->code, c.wantCode);
    EXPECT_EQ(k->character, c.wantCharacter);
    // The scan code is passed on as it came, even where it has no name: 250 and 3 give an empty
    // code but keep their number.
    EXPECT_EQ(k->nativeCode, static_cast<int>(c.scanCode));
  }
}

TEST_F(QtInput, CodesNameTheirKeysBackAsAUsKeyboardTypesThem) {
  // The names must match exactly: "Keya" with a small a, an empty name and F25, one past the last
  // function key, all give Key_unknown.
  const std::pair<const char*, int> cases[] = {
      {"KeyA", Qt::Key_A},
      {"KeyZ", Qt::Key_Z},
      {"Digit0", Qt::Key_0},
      {"Digit9", Qt::Key_9},
      {"F1", Qt::Key_F1},
      {"F24", Qt::Key_F24},
      {"Minus", Qt::Key_Minus},
      {"Slash", Qt::Key_Slash},
      {"Enter", Qt::Key_Return},
      {"NumpadEnter", Qt::Key_Enter},
      {"Delete", Qt::Key_Delete},
      {"Insert", Qt::Key_Insert},
      {"PageDown", Qt::Key_PageDown},
      {"ArrowLeft", Qt::Key_Left},
      {"ShiftLeft", Qt::Key_Shift},
      {"Keya", Qt::Key_unknown},
      {"", Qt::Key_unknown},
      {"F25", Qt::Key_unknown},
  };
  for (const auto& [code, key] : cases) {
    EXPECT_EQ(qtKeyOfCode(code), key) << code;
    // And the code of that key is the same code again.
    if (key != Qt::Key_unknown) {
      // The flag says that the key is on the keypad. It is true just for Key_Enter, which is Qt's
      // name for the keypad's Enter, while Return is the main one. Both Shift keys share one Qt
      // key, so the way back from it gives ShiftLeft.
      EXPECT_EQ(codeOfQtKey(key, key == Qt::Key_Enter), code) << code;
    }
  }
}

TEST_F(QtInput, ClipboardTakesTextAndHtmlWhenThereIsSome) {
  QtClipboard clipboard;
  // The accented letter takes two bytes in UTF-8, so bytes read as single characters would come
  // out as two wrong letters.
  clipboard.write({"b\xc3\xa9", "<b>b\xc3\xa9</b>"});
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QString::fromUtf8("b\xc3\xa9"));
  EXPECT_EQ(data->html(), QString::fromUtf8("<b>b\xc3\xa9</b>"));
  EXPECT_EQ(clipboard.read().html, "<b>b\xc3\xa9</b>");
  // The second write has to replace the first as a whole. With empty HTML the clipboard offers no
  // HTML format at all, so a program that prefers HTML does not paste an empty string.
  clipboard.write({"plain", ""});
  // The mime data is asked for again, because it belongs to the clipboard and the pointer from
  // before this write may no longer be valid.
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), "plain");
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
  EXPECT_EQ(clipboard.read().text, "plain");
  EXPECT_EQ(clipboard.read().html, "");
}

TEST_F(QtInput, AutoRepeatReleasesAreDropped) {
  // While a key is held, Qt may send a release and a press for each repeat, both marked as
  // repeats. The press becomes a repeat event and the release nothing, so a held key goes up only
  // once, at its real release.
  QKeyEvent e(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true);
  EXPECT_FALSE(toKeyEvent(e));
}

}  // namespace
}  // namespace qv::desktop
