#pragma once

// The keyboard between the window and a browser whose page holds keyboard focus.

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/graphics/geometry.h"
#include "toolkit/ui/window_host.h"

namespace qv::host {

// Text being composed by an input method, not yet committed.
struct Composition {
  std::string text;  // UTF-8; empty when the composition ended without text
  int cursor = 0;    // caret position in the text, in UTF-16 units as the input method gives it
};

// Takes the keyboard while it has claimed it.
class KeyboardSink {
 public:
  virtual ~KeyboardSink() = default;
  virtual void key(const ui::KeyEvent& event) = 0;
  // Text an input method committed (typing through an input method, dead keys, pastes).
  virtual void commitText(const std::string& text) = 0;
  virtual void composition(const Composition& composition) = 0;
};

// Where a browser whose page holds keyboard focus takes the keyboard from the window. While
// claimed, keys, committed text and compositions go to the sink instead of the toolkit;
// Alt+Left still makes a back request. UI thread only.
class KeyboardRoute {
 public:
  virtual ~KeyboardRoute() = default;
  // The sink replaces any earlier one and is borrowed until release().
  virtual void claim(KeyboardSink& sink) = 0;
  // Gives the keyboard back to the toolkit.
  virtual void release() = 0;
  // The modifier keys (ui::k*Modifier bits) held with the window's latest input, for the
  // pointer events a browser makes; a host whose browser reads the keyboard itself says none.
  virtual int heldModifiers() const { return 0; }
  // Where the claimant's caret is, in the picture of texture `textureId` (logical pixels from
  // its top left); none while it has none. Input methods show their candidates there.
  virtual void showCaret(std::int64_t textureId, std::optional<graphics::Rect> caret) {
    (void)textureId;
    (void)caret;
  }
};

}  // namespace qv::host
