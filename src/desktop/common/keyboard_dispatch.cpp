/*
 * Routes keys, committed text and compositions to the sink while it has claimed the keyboard,
 * otherwise to the client, which gets no compositions. Keys first pass the back shortcut and the
 * Escape handler. Without a client nothing is delivered, not even to a sink.
 */
#include "desktop/common/keyboard_dispatch.h"

namespace qv::desktop {

bool isBackShortcut(const ui::KeyEvent& event) {
  constexpr int kAll =
      ui::kShiftModifier | ui::kControlModifier | ui::kAltModifier | ui::kMetaModifier;
  return event.type != ui::KeyEventType::up && event.key == ui::Key::left &&
         (event.modifiers & kAll) == ui::kAltModifier;
}

void KeyboardDispatch::key(const ui::KeyEvent& event) {
  if (client_ == nullptr) return;
  if (isBackShortcut(event)) {
    client_->requestBack();
    return;
  }
  if (event.key == ui::Key::escape) {
    // Once taken, Escape stays swallowed across calls until its release clears the flag, so nobody
    // sees a release without its press.
    if (event.type == ui::KeyEventType::down && escape_ && escape_()) escapeTaken_ = true;
    if (escapeTaken_) {
      if (event.type == ui::KeyEventType::up) escapeTaken_ = false;
      return;
    }
  }
  if (claimed()) {
    sink_->key(event);
  } else {
    client_->dispatchKey(event);
  }
}

void KeyboardDispatch::commitText(const std::string& text) {
  if (text.empty() || client_ == nullptr) return;
  if (claimed()) {
    sink_->commitText(text);
    return;
  }
  ui::KeyEvent k{ui::KeyEventType::down, ui::Key::character, 0, text};
  client_->dispatchKey(k);
  k.type = ui::KeyEventType::up;
  client_->dispatchKey(k);
}

void KeyboardDispatch::composition(const host::Composition& composition) {
  if (claimed() && client_ != nullptr) sink_->composition(composition);
}

}  // namespace qv::desktop
