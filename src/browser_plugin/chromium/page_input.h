#pragma once

// The user's input to one page, turned into the engine's input events: the keyboard while the
// page holds focus, and the pointer (mouse, wheel, touch) over it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "browser_plugin/common/click_counter.h"
#include "host/keyboard.h"
#include "protocol/commands.h"
#include "protocol/wire_enums.h"

namespace qv::browser_plugin {

using json = nlohmann::json;

// Posts one command to the page's session.
using PageCommand = std::function<void(const std::string& method, json params)>;
// Posts one command and runs `then` once the engine has answered it, if the page is still
// there; a failure is logged.
using PageCommandThen =
    std::function<void(const std::string& method, json params, std::function<void()> then)>;

class PageKeyboard {
 public:
  struct Hooks {
    PageCommand send;
    // A key went down: the user acted on the page.
    std::function<void()> activated;
    // The script of a paste from the desktop's clipboard, if there is one to make.
    std::function<std::optional<std::string>()> paste;
    PageCommandThen sendThen;
  };
  explicit PageKeyboard(Hooks hooks) : hooks_(std::move(hooks)) {}

  void key(const ui::KeyEvent& event);
  void commitText(const std::string& text);
  void composition(const host::Composition& composition);

 private:
  Hooks hooks_;
  bool composing_ = false;
};

class PagePointer {
 public:
  struct Hooks {
    PageCommand send;
    // The engine's modifier bits held with the window's latest input.
    std::function<int()> modifiers;
    // A press (mouse or touch) on the page.
    std::function<void()> pressed;
  };
  explicit PagePointer(Hooks hooks) : hooks_(std::move(hooks)) {}

  void moveTo(double x, double y);
  void button(protocol::PointerButton button, protocol::ButtonState state);
  void touch(const protocol::command::SetPointerUpdate& update);
  void scroll(double dx, double dy);
  // The mouse went off the page's view.
  void left();

 private:
  void dispatchMouse(const std::string& type, protocol::PointerButton button, int clickCount);
  int modifiers() const { return hooks_.modifiers ? hooks_.modifiers() : 0; }

  Hooks hooks_;
  double x_ = 0;
  double y_ = 0;
  int buttons_ = 0;
  protocol::PointerButton pressedButton_ = protocol::PointerButton::none;
  ClickCounter clicks_;
  std::map<std::int64_t, json> touches_;
};

}  // namespace qv::browser_plugin
