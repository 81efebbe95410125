#include "browser_plugin/chromium/input_mapping.h"

#include <cctype>
#include <cmath>

namespace qv::browser_plugin {
namespace {

struct NamedKey {
  const char* key;
  const char* code;
  int keyCode;
  const char* text;
};

std::optional<NamedKey> namedKey(ui::Key key) {
  switch (key) {
    case ui::Key::tab:
      return NamedKey{"Tab", "Tab", 9, ""};
    case ui::Key::enter:
      return NamedKey{"Enter", "Enter", 13, "\r"};
    case ui::Key::space:
      return NamedKey{" ", "Space", 32, " "};
    case ui::Key::escape:
      return NamedKey{"Escape", "Escape", 27, ""};
    case ui::Key::backspace:
      return NamedKey{"Backspace", "Backspace", 8, ""};
    case ui::Key::left:
      return NamedKey{"ArrowLeft", "ArrowLeft", 37, ""};
    case ui::Key::right:
      return NamedKey{"ArrowRight", "ArrowRight", 39, ""};
    case ui::Key::up:
      return NamedKey{"ArrowUp", "ArrowUp", 38, ""};
    case ui::Key::down:
      return NamedKey{"ArrowDown", "ArrowDown", 40, ""};
    case ui::Key::home:
      return NamedKey{"Home", "Home", 36, ""};
    case ui::Key::end:
      return NamedKey{"End", "End", 35, ""};
    case ui::Key::character:
    case ui::Key::unknown:
      break;
  }
  return std::nullopt;
}

}  // namespace

int engineModifiers(int m) {
  int out = 0;
  if (m & ui::kAltModifier) out |= 1;
  if (m & ui::kControlModifier) out |= 2;
  if (m & ui::kMetaModifier) out |= 4;
  if (m & ui::kShiftModifier) out |= 8;
  return out;
}

json keyEventParams(const ui::KeyEvent& event) {
  json p;
  std::string key;
  std::string code;
  int keyCode = 0;
  std::string text;
  if (auto named = namedKey(event.key)) {
    key = named->key;
    code = named->code;
    keyCode = named->keyCode;
    text = named->text;
  } else {
    key = event.text.empty() ? "Unidentified" : event.text;
    text = event.text;
    if (event.text.size() == 1) {
      unsigned char c = static_cast<unsigned char>(event.text[0]);
      if (std::isalpha(c)) {
        keyCode = std::toupper(c);
        code = std::string("Key") + static_cast<char>(std::toupper(c));
      } else if (std::isdigit(c)) {
        keyCode = c;
        code = std::string("Digit") + static_cast<char>(c);
      }
    }
  }
  // With Ctrl, Alt or Meta held a key is a shortcut, not typing.
  if (event.modifiers & (ui::kControlModifier | ui::kAltModifier | ui::kMetaModifier)) text.clear();
  switch (event.type) {
    case ui::KeyEventType::down:
    case ui::KeyEventType::repeat:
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
  if (!code.empty()) p["code"] = code;
  if (keyCode) {
    p["windowsVirtualKeyCode"] = keyCode;
    p["nativeVirtualKeyCode"] = keyCode;
  }
  p["modifiers"] = engineModifiers(event.modifiers);
  return p;
}

std::string mouseButtonName(PointerButton button) {
  switch (button) {
    case PointerButton::primary:
      return "left";
    case PointerButton::secondary:
      return "right";
    case PointerButton::tertiary:
      return "middle";
    case PointerButton::none:
      break;
  }
  return "none";
}

int mouseButtonBit(PointerButton button) {
  switch (button) {
    case PointerButton::primary:
      return 1;
    case PointerButton::secondary:
      return 2;
    case PointerButton::tertiary:
      return 4;
    case PointerButton::none:
      break;
  }
  return 0;
}

}  // namespace qv::browser_plugin
