// The keyboard from end to end: what Qt delivers to the window, through the toolkit's key
// event, to the engine's key event, so neither side's table can drift from the other.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <string>

#include "browser_plugin/chromium/input_mapping.h"
#include "desktop/qt/qt_input.h"
#include "qt_app.h"

namespace qv::desktop {
namespace {

using browser_plugin::json;

// One key event as Qt would deliver it, with the part of the engine's event that matters for it.
// The want object is a subset: fields left out of it are not compared, which lets each row stay
// short.
struct Case {
  const char* what;
  QEvent::Type type;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  quint32 scanCode;  // X11 key code, as a real keyboard gives it
  const char* text;  // as Qt gives it, control characters included
  bool autoRepeat;
  json want;  // the fields the engine's event must carry
};

// Runs one case through both conversions: a QKeyEvent becomes the toolkit's key event, and that
// becomes the engine's JSON. The result is JSON null when the first step yields no event, which
// callers notice because null is not an object.
json engineEvent(const Case& c) {
  // The scan code is the only native value given; the native virtual key and native modifiers are
  // 0. The expected codes thus have to come from the scan code, the Qt key, the modifiers and the
  // text.
  QKeyEvent e(c.type, c.qtKey, c.modifiers, c.scanCode, 0, 0, QString::fromUtf8(c.text),
              c.autoRepeat);
  auto k = toKeyEvent(e);
  if (!k) return nullptr;
  return browser_plugin::keyEventParams(*k);
}

// The rows pin down several rules. A press that types is a keyDown with text, one that does not is
// a rawKeyDown, and a release is a keyUp. Modifiers add up as bits: Ctrl is 2 and Shift is 8, so
// Ctrl+Shift+Z gives 10. The code names the physical key while key names what it produces: scan
// code 24 stays KeyQ although AltGr makes it "@", and scan code 11 stays Digit2 although it types
// "é".
TEST(KeysToEngine, EditingShortcutsNavigationAndTypingKeys) {
  testing::qtApp();
  const auto press = QEvent::KeyPress;
  const auto release = QEvent::KeyRelease;
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  // Qt supplies control characters as text for some keys, such as "\x01" for Ctrl+A and "\x7f" for
  // Delete. The rows keep them so that the conversion has to ignore them: Ctrl+A must still report
  // the key "a", and both are rawKeyDown. Enter is the exception, since its "\r" is passed on as
  // text. Keypad rows differ from the main keys by location 3 and their own codes: keypad 7 has
  // virtual key 103, not the 55 of the digit character.
  const Case cases[] = {
      {"a",
       press,
       Qt::Key_A,
       none,
       38,
       "a",
       false,
       {{"type", "keyDown"},
        {"key", "a"},
        {"code", "KeyA"},
        {"text", "a"},
        {"windowsVirtualKeyCode", 65},
        {"nativeVirtualKeyCode", 38},
        {"modifiers", 0}}},
      {"Shift+A",
       press,
       Qt::Key_A,
       shift,
       38,
       "A",
       false,
       {{"type", "keyDown"},
        {"key", "A"},
        {"text", "A"},
        {"windowsVirtualKeyCode", 65},
        {"modifiers", 8}}},
      {"Ctrl+A",
       press,
       Qt::Key_A,
       ctrl,
       38,
       "\x01",
       false,
       {{"type", "rawKeyDown"},
        {"key", "a"},
        {"code", "KeyA"},
        {"windowsVirtualKeyCode", 65},
        {"modifiers", 2}}},
      {"Ctrl+C",
       press,
       Qt::Key_C,
       ctrl,
       54,
       "\x03",
       false,
       {{"type", "rawKeyDown"}, {"key", "c"}, {"code", "KeyC"}, {"windowsVirtualKeyCode", 67}}},
      {"Ctrl+V",
       press,
       Qt::Key_V,
       ctrl,
       55,
       "\x16",
       false,
       {{"type", "rawKeyDown"}, {"key", "v"}, {"windowsVirtualKeyCode", 86}}},
      {"Ctrl+X",
       press,
       Qt::Key_X,
       ctrl,
       53,
       "\x18",
       false,
       {{"type", "rawKeyDown"}, {"key", "x"}, {"windowsVirtualKeyCode", 88}}},
      {"Ctrl+Z",
       press,
       Qt::Key_Z,
       ctrl,
       52,
       "\x1a",
       false,
       {{"type", "rawKeyDown"}, {"key", "z"}, {"windowsVirtualKeyCode", 90}, {"modifiers", 2}}},
      {"Ctrl+Shift+Z",
       press,
       Qt::Key_Z,
       ctrl | shift,
       52,
       "\x1a",
       false,
       {{"type", "rawKeyDown"}, {"key", "Z"}, {"windowsVirtualKeyCode", 90}, {"modifiers", 10}}},
      {"Ctrl+Left",
       press,
       Qt::Key_Left,
       ctrl,
       113,
       "",
       false,
       {{"type", "rawKeyDown"},
        {"key", "ArrowLeft"},
        {"code", "ArrowLeft"},
        {"windowsVirtualKeyCode", 37},
        {"modifiers", 2}}},
      {"Ctrl+Shift+Right",
       press,
       Qt::Key_Right,
       ctrl | shift,
       114,
       "",
       false,
       {{"key", "ArrowRight"}, {"windowsVirtualKeyCode", 39}, {"modifiers", 10}}},
      {"Delete",
       press,
       Qt::Key_Delete,
       none,
       119,
       "\x7f",
       false,
       {{"type", "rawKeyDown"},
        {"key", "Delete"},
        {"code", "Delete"},
        {"windowsVirtualKeyCode", 46},
        {"nativeVirtualKeyCode", 119}}},
      {"Delete held",
       press,
       Qt::Key_Delete,
       none,
       119,
       "\x7f",
       true,
       {{"type", "rawKeyDown"}, {"key", "Delete"}, {"autoRepeat", true}}},
      {"Delete up",
       release,
       Qt::Key_Delete,
       none,
       119,
       "\x7f",
       false,
       {{"type", "keyUp"}, {"key", "Delete"}, {"windowsVirtualKeyCode", 46}}},
      {"PageUp",
       press,
       Qt::Key_PageUp,
       none,
       112,
       "",
       false,
       {{"key", "PageUp"}, {"code", "PageUp"}, {"windowsVirtualKeyCode", 33}}},
      {"PageDown",
       press,
       Qt::Key_PageDown,
       none,
       117,
       "",
       false,
       {{"key", "PageDown"}, {"windowsVirtualKeyCode", 34}}},
      {"Shift+Home",
       press,
       Qt::Key_Home,
       shift,
       110,
       "",
       false,
       {{"key", "Home"}, {"windowsVirtualKeyCode", 36}, {"modifiers", 8}}},
      {"End",
       press,
       Qt::Key_End,
       none,
       115,
       "",
       false,
       {{"key", "End"}, {"windowsVirtualKeyCode", 35}}},
      {"Insert",
       press,
       Qt::Key_Insert,
       none,
       118,
       "",
       false,
       {{"key", "Insert"}, {"windowsVirtualKeyCode", 45}}},
      {"F5",
       press,
       Qt::Key_F5,
       none,
       71,
       "",
       false,
       {{"type", "rawKeyDown"}, {"key", "F5"}, {"code", "F5"}, {"windowsVirtualKeyCode", 116}}},
      {"Enter",
       press,
       Qt::Key_Return,
       none,
       36,
       "\r",
       false,
       {{"type", "keyDown"}, {"key", "Enter"}, {"text", "\r"}, {"windowsVirtualKeyCode", 13}}},
      {"keypad Enter",
       press,
       Qt::Key_Enter,
       Qt::KeypadModifier,
       104,
       "\r",
       false,
       {{"key", "Enter"}, {"code", "NumpadEnter"}, {"location", 3}, {"isKeypad", true}}},
      {"keypad 7",
       press,
       Qt::Key_7,
       Qt::KeypadModifier,
       79,
       "7",
       false,
       {{"key", "7"},
        {"code", "Numpad7"},
        {"text", "7"},
        {"windowsVirtualKeyCode", 103},
        {"location", 3}}},
      {"right Shift",
       press,
       Qt::Key_Shift,
       shift,
       62,
       "",
       false,
       {{"type", "rawKeyDown"},
        {"key", "Shift"},
        {"code", "ShiftRight"},
        {"windowsVirtualKeyCode", 16},
        {"location", 2}}},
      {"left Control",
       press,
       Qt::Key_Control,
       ctrl,
       37,
       "",
       false,
       {{"key", "Control"},
        {"code", "ControlLeft"},
        {"windowsVirtualKeyCode", 17},
        {"location", 1}}},
      {"Space",
       press,
       Qt::Key_Space,
       none,
       65,
       " ",
       false,
       {{"type", "keyDown"}, {"key", " "}, {"code", "Space"}, {"text", " "}}},
      {"AltGr+Q on a German keyboard",
       press,
       Qt::Key_At,
       Qt::GroupSwitchModifier,
       24,
       "@",
       false,
       {{"type", "keyDown"}, {"key", "@"}, {"code", "KeyQ"}, {"text", "@"}}},
      {"é",
       press,
       Qt::Key_Eacute,
       none,
       11,
       "\xc3\xa9",
       false,
       {{"key", "\xc3\xa9"}, {"text", "\xc3\xa9"}, {"code", "Digit2"}}},
      {"a key no table knows",
       press,
       Qt::Key_unknown,
       none,
       250,
       "",
       false,
       {{"type", "rawKeyDown"}, {"key", "Unidentified"}, {"nativeVirtualKeyCode", 250}}},
  };
  for (const Case& c : cases) {
    // Names the row in every failure below, since all rows share the same assertions.
    SCOPED_TRACE(c.what);
    const json got = engineEvent(c);
    // A null result stops the test here, before its fields are looked up.
    ASSERT_TRUE(got.is_object());
    // Walks the expected fields only, so additional ones in the engine's event are accepted. What
    // must be absent needs a check of its own, as for text below or in the next test.
    for (const auto& [field, value] : c.want.items()) {
      // Indexing a const JSON object with a missing key is undefined, so presence has to be
      // asserted before the value is read.
      ASSERT_TRUE(got.contains(field)) << field << " in " << got.dump();
      EXPECT_EQ(got[field], value) << field << " in " << got.dump();
    }
    // A shortcut never types.
    if (c.modifiers & Qt::ControlModifier) {
      // Text would make the engine insert a character besides running the shortcut. The check
      // covers each row with Ctrl held, including Ctrl+Left, which has no text to begin with, and
      // the press of Ctrl itself.
      EXPECT_FALSE(got.contains("text")) << got.dump();
    }
  }
}

// The table above can only ask for fields that are present; this test covers those that must be
// left out. The want objects are empty because engineEvent() does not read them.
TEST(KeysToEngine, StandardKeysHaveNoLocationAndUnknownOnesNoCode) {
  testing::qtApp();
  const json a =
      engineEvent({"a", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, "a", false, {}});
  // The counterpart of the keypad rows, where location is 3 and isKeypad is true: an ordinary key
  // carries neither field, not even as 0 or false.
  EXPECT_FALSE(a.contains("location"));
  EXPECT_FALSE(a.contains("isKeypad"));
  const json unknown =
      engineEvent({"?", QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 250, "", false, {}});
  // A key that cannot be mapped leaves these fields out instead of sending a made-up value. The
  // table's last row shows what remains for the same key: "Unidentified" and the native code 250.
  EXPECT_FALSE(unknown.contains("code"));
  EXPECT_FALSE(unknown.contains("windowsVirtualKeyCode"));
}

}  // namespace
}  // namespace qv::desktop
