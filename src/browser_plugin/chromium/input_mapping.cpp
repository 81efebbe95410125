/*
 * Turns the window's key and mouse input into the values the engine's input messages carry.
 * keyEventParams does the main work: a key that has a name takes its DOM name, Windows key code
 * and text from namedKey, while a character or unknown key takes its code from the physical
 * position first and from the character it types second. The helpers keep no state, and a key they
 * do not know comes out as 0 or "Unidentified" rather than as an error.
 */
#include "browser_plugin/chromium/input_mapping.h"

#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>

namespace qv::browser_plugin {
namespace {

// The pointers refer to string literals, so a row may be copied and kept freely. An empty text
// marks a key that types nothing, which later decides between rawKeyDown and keyDown.
struct NamedKey {
  const char* key;  // the DOM key value
  int keyCode;      // the Windows virtual key code
  const char* text;
};

NamedKey namedKey(ui::Key key) {
  using K = ui::Key;
  if (key >= K::f1 && key <= K::f24) {
    static constexpr const char* kNames[] = {
        "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
        "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
    // Needs f1 to f24 to be consecutive in ui::Key, in the order of kNames: F5 gives n = 4, the
    // name "F5" and the code 0x70 + 4 = 0x74.
    const int n = static_cast<int>(key) - static_cast<int>(K::f1);
    return {kNames[n], 0x70 + n, ""};
  }
  switch (key) {
    case K::tab:
      return {"Tab", 0x09, ""};
    case K::enter:
      // Enter and Space are the named keys with text, so pressed alone they go as typing; Tab and
      // Backspace go as raw key presses.
      return {"Enter", 0x0D, "\r"};
    case K::space:
      return {" ", 0x20, " "};
    case K::escape:
      return {"Escape", 0x1B, ""};
    case K::backspace:
      return {"Backspace", 0x08, ""};
    case K::left:
      return {"ArrowLeft", 0x25, ""};
    case K::up:
      return {"ArrowUp", 0x26, ""};
    case K::right:
      return {"ArrowRight", 0x27, ""};
    case K::down:
      return {"ArrowDown", 0x28, ""};
    case K::home:
      return {"Home", 0x24, ""};
    case K::end:
      return {"End", 0x23, ""};
    case K::del:
      return {"Delete", 0x2E, ""};
    case K::insert:
      return {"Insert", 0x2D, ""};
    case K::pageUp:
      return {"PageUp", 0x21, ""};
    case K::pageDown:
      return {"PageDown", 0x22, ""};
    case K::shift:
      return {"Shift", 0x10, ""};
    case K::control:
      return {"Control", 0x11, ""};
    case K::alt:
      return {"Alt", 0x12, ""};
    case K::meta:
      return {"Meta", 0x5B, ""};
    case K::capsLock:
      return {"CapsLock", 0x14, ""};
    case K::numLock:
      return {"NumLock", 0x90, ""};
    case K::scrollLock:
      return {"ScrollLock", 0x91, ""};
    case K::contextMenu:
      return {"ContextMenu", 0x5D, ""};
    case K::printScreen:
      return {"PrintScreen", 0x2C, ""};
    case K::pause:
      return {"Pause", 0x13, ""};
    case K::audioVolumeMute:
      return {"AudioVolumeMute", 0xAD, ""};
    case K::audioVolumeDown:
      return {"AudioVolumeDown", 0xAE, ""};
    case K::audioVolumeUp:
      return {"AudioVolumeUp", 0xAF, ""};
    case K::mediaTrackNext:
      return {"MediaTrackNext", 0xB0, ""};
    case K::mediaTrackPrevious:
      return {"MediaTrackPrevious", 0xB1, ""};
    case K::mediaStop:
      return {"MediaStop", 0xB2, ""};
    case K::mediaPlayPause:
      return {"MediaPlayPause", 0xB3, ""};
    case K::browserBack:
      return {"BrowserBack", 0xA6, ""};
    case K::browserForward:
      return {"BrowserForward", 0xA7, ""};
    case K::browserRefresh:
      return {"BrowserRefresh", 0xA8, ""};
    default:
      break;
  }
  // Code 0 makes keyEventParams leave windowsVirtualKeyCode out; the native code, if there is one,
  // still tells the key.
  return {"Unidentified", 0, ""};
}

// Virtual key codes of the keys that type, by physical key (what the engine on Linux derives
// from a US layout's positions).
int keyCodeOfCode(std::string_view code) {
  // The length is tested first, so the index stays inside the view. The virtual key code of a
  // letter or digit is its ASCII value: "KeyA" gives 0x41 and "Digit1" gives 0x31.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return code[3];
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9') {
    return 0x60 + (code[6] - '0');
  }
  static constexpr std::pair<std::string_view, int> kOthers[] = {
      {"Space", 0x20},        {"NumpadMultiply", 0x6A}, {"NumpadAdd", 0x6B},
      {"NumpadComma", 0x6C},  {"NumpadSubtract", 0x6D}, {"NumpadDecimal", 0x6E},
      {"NumpadDivide", 0x6F}, {"Semicolon", 0xBA},      {"Equal", 0xBB},
      {"NumpadEqual", 0xBB},  {"Comma", 0xBC},          {"Minus", 0xBD},
      {"Period", 0xBE},       {"Slash", 0xBF},          {"Backquote", 0xC0},
      {"BracketLeft", 0xDB},  {"Backslash", 0xDC},      {"BracketRight", 0xDD},
      {"Quote", 0xDE},        {"IntlBackslash", 0xE2},  {"IntlRo", 0xC1},
      {"IntlYen", 0xFF},
  };
  for (const auto& [name, keyCode] : kOthers) {
    if (name == code) return keyCode;
  }
  return 0;
}

// Without a physical key: the one a US keyboard types the character with.
int keyCodeOfCharacter(std::string_view character) {
  // The size is in bytes, so a character outside ASCII, such as "é" with its two bytes in UTF-8,
  // has no code here.
  if (character.size() != 1) return 0;
  // The cast matters: isalpha and its kin are undefined for a negative char.
  const auto c = static_cast<unsigned char>(character[0]);
  if (std::isalpha(c)) return std::toupper(c);
  if (std::isdigit(c)) return c;
  return 0;
}

}  // namespace

int engineModifiers(int m) {
  // Each bit is moved on its own, as the two sets need not agree; Ctrl with Shift gives 2 | 8 =
  // 10.
  int out = 0;
  if (m & ui::kAltModifier) out |= 1;
  if (m & ui::kControlModifier) out |= 2;
  if (m & ui::kMetaModifier) out |= 4;
  if (m & ui::kShiftModifier) out |= 8;
  return out;
}

KeyLocation keyLocation(std::string_view code) {
  if (code.substr(0, 6) == "Numpad") return KeyLocation::numpad;
  static constexpr std::string_view kSided[] = {"Shift", "Control", "Alt", "Meta"};
  for (std::string_view side : kSided) {
    // "ShiftRight" passes with Shift and leaves "Right". What passes without a side after it, such
    // as "Shift" alone, ends as standard.
    if (code.substr(0, side.size()) != side) continue;
    const std::string_view rest = code.substr(side.size());
    if (rest == "Left") return KeyLocation::left;
    if (rest == "Right") return KeyLocation::right;
  }
  return KeyLocation::standard;
}

json keyEventParams(const ui::KeyEvent& event) {
  json p;
  std::string key;
  int keyCode = 0;
  std::string text;
  if (event.key == ui::Key::character || event.key == ui::Key::unknown) {
    const std::string& character = event.character.empty() ? event.text : event.character;
    key = character.empty() ? "Unidentified" : character;
    text = event.text;
    keyCode = keyCodeOfCode(event.code);
    // The position wins over the character: where the key at KeyQ types "a", as on a French
    // layout, key is "a" and the code is 0x51. The character decides only when the position is
    // missing or not in the tables.
    if (keyCode == 0) keyCode = keyCodeOfCharacter(character);
  } else {
    const NamedKey named = namedKey(event.key);
    key = named.key;
    keyCode = named.keyCode;
    text = named.text;
    // The right-hand Meta key has a code of its own.
    if (event.key == ui::Key::meta && keyLocation(event.code) == KeyLocation::right) keyCode = 0x5C;
  }
  // With Ctrl, Alt or Meta held a key is a shortcut, not typing.
  if (event.modifiers & (ui::kControlModifier | ui::kAltModifier | ui::kMetaModifier)) text.clear();
  switch (event.type) {
    case ui::KeyEventType::down:
    case ui::KeyEventType::repeat:
      // A press without text goes as rawKeyDown. Ctrl+C arrives here with its text cleared, so it
      // is sent that way, with key "c", code 0x43 and modifiers 2.
      p["type"] = text.empty() ? "rawKeyDown" : "keyDown";
      if (!text.empty()) {
        p["text"] = text;
        p["unmodifiedText"] = text;
      }
      if (event.type == ui::KeyEventType::repeat) p["autoRepeat"] = true;
      break;
    case ui::KeyEventType::up:
      p["type"] = "keyUp";
      break;
  }
  p["key"] = key;
  if (!event.code.empty()) p["code"] = event.code;
  if (keyCode != 0) p["windowsVirtualKeyCode"] = keyCode;
  if (event.nativeCode != 0) p["nativeVirtualKeyCode"] = event.nativeCode;
  const KeyLocation location = keyLocation(event.code);
  if (location != KeyLocation::standard) p["location"] = static_cast<int>(location);
  if (location == KeyLocation::numpad) p["isKeypad"] = true;
  p["modifiers"] = engineModifiers(event.modifiers);
  return p;
}

std::string mouseButtonName(protocol::PointerButton button) {
  switch (button) {
    case protocol::PointerButton::primary:
      return "left";
    case protocol::PointerButton::secondary:
      return "right";
    case protocol::PointerButton::tertiary:
      return "middle";
    case protocol::PointerButton::none:
      break;
  }
  return "none";
}

// The bits are distinct powers of two, so buttons held together can be joined with |: primary and
// secondary make 3.
int mouseButtonBit(protocol::PointerButton button) {
  switch (button) {
    case protocol::PointerButton::primary:
      return 1;
    case protocol::PointerButton::secondary:
      return 2;
    case protocol::PointerButton::tertiary:
      return 4;
    case protocol::PointerButton::none:
      break;
  }
  return 0;
}

}  // namespace qv::browser_plugin
