#include "browser_plugin/chromium/page_input.h"

#include <algorithm>

#include "browser_plugin/chromium/input_mapping.h"
#include "browser_plugin/chromium/page_clipboard.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// ---- Keyboard ----

void PageKeyboard::key(const ui::KeyEvent& event) {
  if (event.type == ui::KeyEventType::down && hooks_.activated) hooks_.activated();
  json params = keyEventParams(event);
  if (hooks_.paste && isPasteShortcut(event)) {
    if (auto script = hooks_.paste()) {
      // The page sees the key; the engine must not paste from its own clipboard as well.
      params.erase("windowsVirtualKeyCode");
      // The engine answers a key once the page has handled it and every key before it, so
      // that a Tab just before has moved the focus where the paste goes.
      hooks_.sendThen("Input.dispatchKeyEvent", std::move(params),
                      [send = hooks_.send, script = std::move(*script)] {
                        send("Runtime.evaluate", {{"expression", script}, {"userGesture", true}});
                      });
      return;
    }
  }
  hooks_.send("Input.dispatchKeyEvent", std::move(params));
}

void PageKeyboard::commitText(const std::string& text) {
  composing_ = false;
  hooks_.send("Input.insertText", {{"text", text}});
}

void PageKeyboard::composition(const host::Composition& composition) {
  if (composition.text.empty() && !composing_) return;
  composing_ = !composition.text.empty();
  hooks_.send("Input.imeSetComposition", {{"text", composition.text},
                                          {"selectionStart", composition.cursor},
                                          {"selectionEnd", composition.cursor}});
}

// ---- Pointer ----

void PagePointer::dispatchMouse(const std::string& type, protocol::PointerButton button,
                                int clickCount) {
  json p = {{"type", type},
            {"x", x_},
            {"y", y_},
            {"button", mouseButtonName(button)},
            {"buttons", buttons_},
            {"modifiers", modifiers()}};
  if (clickCount > 0) p["clickCount"] = clickCount;
  hooks_.send("Input.dispatchMouseEvent", std::move(p));
}

void PagePointer::moveTo(double x, double y) {
  x_ = x;
  y_ = y;
  dispatchMouse("mouseMoved", pressedButton_, 0);
}

void PagePointer::button(protocol::PointerButton button, protocol::ButtonState state) {
  if (button == protocol::PointerButton::none) return;
  if (state == protocol::ButtonState::down) {
    buttons_ |= mouseButtonBit(button);
    pressedButton_ = button;
    int count = clicks_.press(button, x_, y_, runtime::EventLoop::current().now());
    dispatchMouse("mousePressed", button, count);
    if (hooks_.pressed) hooks_.pressed();
  } else {
    buttons_ &= ~mouseButtonBit(button);
    if (pressedButton_ == button) pressedButton_ = protocol::PointerButton::none;
    dispatchMouse("mouseReleased", button, std::max(clicks_.current(), 1));
  }
}

void PagePointer::touch(const protocol::command::SetPointerUpdate& update) {
  const std::int64_t pointer = update.pointer;
  json point = {{"x", update.x},
                {"y", update.y},
                {"radiusX", std::max(update.size / 2, 1.0)},
                {"radiusY", std::max(update.size / 2, 1.0)},
                {"force", std::clamp(update.pressure, 0.0, 1.0)},
                {"id", pointer}};
  std::string type;
  switch (update.kind) {
    case protocol::WebviewPointerEventKind::down:
      touches_[pointer] = point;
      type = "touchStart";
      if (hooks_.pressed) hooks_.pressed();
      break;
    case protocol::WebviewPointerEventKind::update:
      if (!touches_.count(pointer)) return;
      touches_[pointer] = point;
      type = "touchMove";
      break;
    case protocol::WebviewPointerEventKind::up:
      if (!touches_.erase(pointer)) return;
      // The engine releases the contacts a move no longer lists; an end releases them all.
      type = touches_.empty() ? "touchEnd" : "touchMove";
      break;
  }
  json points = json::array();
  for (const auto& [id, p] : touches_) points.push_back(p);
  hooks_.send("Input.dispatchTouchEvent",
              {{"type", type}, {"touchPoints", points}, {"modifiers", modifiers()}});
}

void PagePointer::scroll(double dx, double dy) {
  // dx, dy > 0 move the content right and down (scroll towards the top left); the engine
  // takes wheel deltas as the page sees them, positive towards the bottom right.
  hooks_.send("Input.dispatchMouseEvent", {{"type", "mouseWheel"},
                                           {"x", x_},
                                           {"y", y_},
                                           {"deltaX", -dx},
                                           {"deltaY", -dy},
                                           {"modifiers", modifiers()}});
}

void PagePointer::left() {
  // A move to a point outside the page is what makes the engine leave what was hovered; a
  // drag keeps its hold on the page.
  if (buttons_ != 0) return;
  x_ = -1;
  y_ = -1;
  dispatchMouse("mouseMoved", protocol::PointerButton::none, 0);
}

}  // namespace qv::browser_plugin
