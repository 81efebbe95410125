/*
 * Translates between X11 keycodes, Qt key values, UI Events code strings and the toolkit's named
 * keys, using constant tables. codeOfX11Keycode works from the key's physical position;
 * codeOfQtKey works from what Qt calls the key and assumes a US layout. qtKeyOfCode runs the same
 * tables backwards, and namedKeyOfQtKey shares the named-key table. Searches take the first match,
 * so row order matters wherever a code or key appears twice. Returned views point at string
 * literals and stay valid for the whole run.
 */
#include "desktop/qt/key_codes.h"

#include <Qt>
#include <array>
#include <utility>

namespace qv::desktop {
namespace {

// Kernel input key numbers (linux/input-event-codes.h) to UI Events codes.
constexpr std::pair<std::uint32_t, std::string_view> kKernelKeys[] = {
    {1, "Escape"},
    {2, "Digit1"},
    {3, "Digit2"},
    {4, "Digit3"},
    {5, "Digit4"},
    {6, "Digit5"},
    {7, "Digit6"},
    {8, "Digit7"},
    {9, "Digit8"},
    {10, "Digit9"},
    {11, "Digit0"},
    {12, "Minus"},
    {13, "Equal"},
    {14, "Backspace"},
    {15, "Tab"},
    {16, "KeyQ"},
    {17, "KeyW"},
    {18, "KeyE"},
    {19, "KeyR"},
    {20, "KeyT"},
    {21, "KeyY"},
    {22, "KeyU"},
    {23, "KeyI"},
    {24, "KeyO"},
    {25, "KeyP"},
    {26, "BracketLeft"},
    {27, "BracketRight"},
    {28, "Enter"},
    {29, "ControlLeft"},
    {30, "KeyA"},
    {31, "KeyS"},
    {32, "KeyD"},
    {33, "KeyF"},
    {34, "KeyG"},
    {35, "KeyH"},
    {36, "KeyJ"},
    {37, "KeyK"},
    {38, "KeyL"},
    {39, "Semicolon"},
    {40, "Quote"},
    {41, "Backquote"},
    {42, "ShiftLeft"},
    {43, "Backslash"},
    {44, "KeyZ"},
    {45, "KeyX"},
    {46, "KeyC"},
    {47, "KeyV"},
    {48, "KeyB"},
    {49, "KeyN"},
    {50, "KeyM"},
    {51, "Comma"},
    {52, "Period"},
    {53, "Slash"},
    {54, "ShiftRight"},
    {55, "NumpadMultiply"},
    {56, "AltLeft"},
    {57, "Space"},
    {58, "CapsLock"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "NumLock"},
    {70, "ScrollLock"},
    {71, "Numpad7"},
    {72, "Numpad8"},
    {73, "Numpad9"},
    {74, "NumpadSubtract"},
    {75, "Numpad4"},
    {76, "Numpad5"},
    {77, "Numpad6"},
    {78, "NumpadAdd"},
    {79, "Numpad1"},
    {80, "Numpad2"},
    {81, "Numpad3"},
    {82, "Numpad0"},
    {83, "NumpadDecimal"},
    {86, "IntlBackslash"},
    {87, "F11"},
    {88, "F12"},
    {89, "IntlRo"},
    {96, "NumpadEnter"},
    {97, "ControlRight"},
    {98, "NumpadDivide"},
    {99, "PrintScreen"},
    {100, "AltRight"},
    {102, "Home"},
    {103, "ArrowUp"},
    {104, "PageUp"},
    {105, "ArrowLeft"},
    {106, "ArrowRight"},
    {107, "End"},
    {108, "ArrowDown"},
    {109, "PageDown"},
    {110, "Insert"},
    {111, "Delete"},
    {113, "AudioVolumeMute"},
    {114, "AudioVolumeDown"},
    {115, "AudioVolumeUp"},
    {117, "NumpadEqual"},
    {119, "Pause"},
    {121, "NumpadComma"},
    {124, "IntlYen"},
    {125, "MetaLeft"},
    {126, "MetaRight"},
    {127, "ContextMenu"},
    {158, "BrowserBack"},
    {159, "BrowserForward"},
    {163, "MediaTrackNext"},
    {164, "MediaPlayPause"},
    {165, "MediaTrackPrevious"},
    {166, "MediaStop"},
    {173, "BrowserRefresh"},
    {183, "F13"},
    {184, "F14"},
    {185, "F15"},
    {186, "F16"},
    {187, "F17"},
    {188, "F18"},
    {189, "F19"},
    {190, "F20"},
    {191, "F21"},
    {192, "F22"},
    {193, "F23"},
    {194, "F24"},
};

// X11 keycodes on Linux are the kernel's numbers plus 8: keycode 38 is kernel key 30, which is
// KeyA.
constexpr std::uint32_t kX11KeycodeOffset = 8;

// One row serves three lookups: Qt key to code, Qt key to toolkit key, and code back to Qt key.
// For the last, the first row with a code wins, so Tab must stay above Backtab and Key_Meta above
// Key_Super_L.
struct QtKeyRow {
  int qtKey;
  ui::Key key;
  std::string_view code;
};

// Named keys; the code is what a US keyboard's main block gives.
constexpr QtKeyRow kNamed[] = {
    {Qt::Key_Tab, ui::Key::tab, "Tab"},
    {Qt::Key_Backtab, ui::Key::tab, "Tab"},
    {Qt::Key_Return, ui::Key::enter, "Enter"},
    {Qt::Key_Enter, ui::Key::enter, "NumpadEnter"},
    {Qt::Key_Space, ui::Key::space, "Space"},
    {Qt::Key_Escape, ui::Key::escape, "Escape"},
    {Qt::Key_Backspace, ui::Key::backspace, "Backspace"},
    {Qt::Key_Left, ui::Key::left, "ArrowLeft"},
    {Qt::Key_Right, ui::Key::right, "ArrowRight"},
    {Qt::Key_Up, ui::Key::up, "ArrowUp"},
    {Qt::Key_Down, ui::Key::down, "ArrowDown"},
    {Qt::Key_Home, ui::Key::home, "Home"},
    {Qt::Key_End, ui::Key::end, "End"},
    {Qt::Key_Delete, ui::Key::del, "Delete"},
    {Qt::Key_Insert, ui::Key::insert, "Insert"},
    {Qt::Key_PageUp, ui::Key::pageUp, "PageUp"},
    {Qt::Key_PageDown, ui::Key::pageDown, "PageDown"},
    {Qt::Key_Shift, ui::Key::shift, "ShiftLeft"},
    {Qt::Key_Control, ui::Key::control, "ControlLeft"},
    {Qt::Key_Alt, ui::Key::alt, "AltLeft"},
    {Qt::Key_AltGr, ui::Key::alt, "AltRight"},
    {Qt::Key_Meta, ui::Key::meta, "MetaLeft"},
    {Qt::Key_Super_L, ui::Key::meta, "MetaLeft"},
    {Qt::Key_Super_R, ui::Key::meta, "MetaRight"},
    {Qt::Key_CapsLock, ui::Key::capsLock, "CapsLock"},
    {Qt::Key_NumLock, ui::Key::numLock, "NumLock"},
    {Qt::Key_ScrollLock, ui::Key::scrollLock, "ScrollLock"},
    {Qt::Key_Menu, ui::Key::contextMenu, "ContextMenu"},
    {Qt::Key_Print, ui::Key::printScreen, "PrintScreen"},
    {Qt::Key_Pause, ui::Key::pause, "Pause"},
    {Qt::Key_VolumeMute, ui::Key::audioVolumeMute, "AudioVolumeMute"},
    {Qt::Key_VolumeDown, ui::Key::audioVolumeDown, "AudioVolumeDown"},
    {Qt::Key_VolumeUp, ui::Key::audioVolumeUp, "AudioVolumeUp"},
    {Qt::Key_MediaTogglePlayPause, ui::Key::mediaPlayPause, "MediaPlayPause"},
    {Qt::Key_MediaPlay, ui::Key::mediaPlayPause, "MediaPlayPause"},
    {Qt::Key_MediaStop, ui::Key::mediaStop, "MediaStop"},
    {Qt::Key_MediaNext, ui::Key::mediaTrackNext, "MediaTrackNext"},
    {Qt::Key_MediaPrevious, ui::Key::mediaTrackPrevious, "MediaTrackPrevious"},
    {Qt::Key_Back, ui::Key::browserBack, "BrowserBack"},
    {Qt::Key_Forward, ui::Key::browserForward, "BrowserForward"},
    {Qt::Key_Refresh, ui::Key::browserRefresh, "BrowserRefresh"},
};

// Printable keys of a US keyboard by the character Qt names them with.
constexpr std::pair<char, std::string_view> kPunctuation[] = {
    {'-', "Minus"},       {'_', "Minus"},       {'=', "Equal"},        {'+', "Equal"},
    {'[', "BracketLeft"}, {'{', "BracketLeft"}, {']', "BracketRight"}, {'}', "BracketRight"},
    {'\\', "Backslash"},  {'|', "Backslash"},   {';', "Semicolon"},    {':', "Semicolon"},
    {'\'', "Quote"},      {'"', "Quote"},       {'`', "Backquote"},    {'~', "Backquote"},
    {',', "Comma"},       {'<', "Comma"},       {'.', "Period"},       {'>', "Period"},
    {'/', "Slash"},       {'?', "Slash"},       {'!', "Digit1"},       {'@', "Digit2"},
    {'#', "Digit3"},      {'$', "Digit4"},      {'%', "Digit5"},       {'^', "Digit6"},
    {'&', "Digit7"},      {'*', "Digit8"},      {'(', "Digit9"},       {')', "Digit0"},
};

// Kept apart from the punctuation because the same character names two keys: '+' is NumpadAdd here
// and Equal on the main block.
constexpr std::pair<char, std::string_view> kKeypad[] = {
    {'0', "Numpad0"},     {'1', "Numpad1"},        {'2', "Numpad2"},        {'3', "Numpad3"},
    {'4', "Numpad4"},     {'5', "Numpad5"},        {'6', "Numpad6"},        {'7', "Numpad7"},
    {'8', "Numpad8"},     {'9', "Numpad9"},        {'.', "NumpadDecimal"},  {',', "NumpadComma"},
    {'+', "NumpadAdd"},   {'-', "NumpadSubtract"}, {'*', "NumpadMultiply"}, {'/', "NumpadDivide"},
    {'=', "NumpadEqual"},
};

// Indexed by distance from Qt::Key_A, so the order must stay alphabetical with no gaps.
constexpr std::array<std::string_view, 26> kLetters = {
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
    "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
    "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
// Indexed by distance from Qt::Key_0, so zero comes first, unlike on the keyboard.
constexpr std::array<std::string_view, 10> kDigits = {"Digit0", "Digit1", "Digit2", "Digit3",
                                                      "Digit4", "Digit5", "Digit6", "Digit7",
                                                      "Digit8", "Digit9"};
// Entry i is the code of F(i + 1); both directions of the lookup rely on that order.
constexpr std::array<std::string_view, 24> kFunctionCodes = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

}  // namespace

std::string_view codeOfX11Keycode(std::uint32_t keycode) {
  // The subtraction below is unsigned: a keycode of 3 would wrap to a huge number instead of going
  // negative.
  if (keycode < kX11KeycodeOffset) return {};
  const std::uint32_t kernel = keycode - kX11KeycodeOffset;
  for (const auto& [number, code] : kKernelKeys) {
    if (number == kernel) return code;
  }
  // A kernel number without a row, such as 84, gives an empty view.
  return {};
}

// Works from the character, so it can differ from the physical key: on a French AZERTY layout the
// key typing A gives KeyA here, while its keycode 24 gives KeyQ through codeOfX11Keycode.
std::string_view codeOfQtKey(int qtKey, bool keypad) {
  // The keypad is tried first, or its 5 would be taken for Digit5 below. A keypad key missing from
  // the table falls through, so Home with Num Lock off gives plain Home.
  if (keypad) {
    for (const auto& [c, code] : kKeypad) {
      if (qtKey == c) return code;
    }
    if (qtKey == Qt::Key_Enter || qtKey == Qt::Key_Return) return "NumpadEnter";
  }
  // Qt names a letter key by its capital whether or not Shift is held. Key_C is 2 past Key_A and
  // picks KeyC.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return kLetters[qtKey - Qt::Key_A];
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kDigits[qtKey - Qt::Key_0];
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kFunctionCodes[qtKey - Qt::Key_F1];
  // Shifted characters have rows of their own because Qt reports the character typed: Shift+1 on a
  // US layout arrives as '!' and still gives Digit1.
  for (const auto& [c, code] : kPunctuation) {
    if (qtKey == c) return code;
  }
  for (const QtKeyRow& row : kNamed) {
    if (row.qtKey == qtKey) return row.code;
  }
  return {};
}

// Takes the tables in the order letters, digits, function keys, punctuation, named keys, and
// returns the unshifted key. The keypad table is not searched, so Numpad1 gives Key_unknown, while
// NumpadEnter is found among the named keys.
int qtKeyOfCode(std::string_view code) {
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    if (kLetters[i] == code) return Qt::Key_A + static_cast<int>(i);
  }
  // Digits must come before the punctuation, where Digit1 would give '!' instead of 1.
  for (std::size_t i = 0; i < kDigits.size(); ++i) {
    if (kDigits[i] == code) return Qt::Key_0 + static_cast<int>(i);
  }
  for (std::size_t i = 0; i < kFunctionCodes.size(); ++i) {
    if (kFunctionCodes[i] == code) return Qt::Key_F1 + static_cast<int>(i);
  }
  // The first row is the unshifted character; Digit rows are taken above.
  for (const auto& [c, name] : kPunctuation) {
    // Qt's values for these keys equal their ASCII codes, so the character can be returned as it
    // is: Minus gives '-', since that row stands before '_'.
    if (name == code) return c;
  }
  for (const QtKeyRow& row : kNamed) {
    // MediaPlayPause has two rows and gives Key_MediaTogglePlayPause, the first of them.
    if (row.code == code) return row.qtKey;
  }
  return Qt::Key_unknown;
}

ui::Key namedKeyOfQtKey(int qtKey) {
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
    // Relies on ui::Key listing f1 to f24 one after another, as Qt does: Key_F5 is 4 past Key_F1
    // and becomes f1 + 4.
    return static_cast<ui::Key>(static_cast<int>(ui::Key::f1) + (qtKey - Qt::Key_F1));
  }
  // Searched before the character range below. Space is a named key and falls outside that range,
  // whose lower bound is exclusive.
  for (const QtKeyRow& row : kNamed) {
    if (row.qtKey == qtKey) return row.key;
  }
  // Qt names keys that type by their character; its own keys start at Escape.
  if (qtKey > Qt::Key_Space && qtKey < Qt::Key_Escape) return ui::Key::character;
  // Left for keys of Qt's own without a row, and for values below Space.
  return ui::Key::unknown;
}

}  // namespace qv::desktop
