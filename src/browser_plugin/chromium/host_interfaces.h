#pragma once

// What the plugin needs from the window that shows its pages: somewhere to put frames and a
// way to take the keyboard. The desktop adapts its texture registry and keyboard route to
// these.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/runtime/event_loop.h"
#include "toolkit/ui/window_host.h"

namespace qv::browser_plugin {

// Byte order of one pixel in memory; the x forms are opaque. bgraOpaque8888 is B, G, R and an
// alpha byte of 0xff in every pixel, which the window draws with no pass over the pixels.
enum class PixelFormat { bgra8888, rgba8888, bgrx8888, rgbx8888, bgraOpaque8888 };

// When a frame passed each step on its way from the engine, on the steady clock; zero for a
// step it did not take.
struct FrameTimes {
  runtime::TimePoint arrived{};       // the message that carried it was read off the pipe
  runtime::TimePoint recognised{};    // it was found to be a frame, where it was read
  runtime::TimePoint acknowledged{};  // the engine was told it may send the next
  runtime::TimePoint decoded{};       // its pixels were ready
};

struct Frame {
  std::vector<std::uint8_t> pixels;  // height rows of stride bytes
  int width = 0;
  int height = 0;
  int stride = 0;
  PixelFormat format = PixelFormat::bgrx8888;
  FrameTimes times;
};

// Whether the window shows its pages at all.
enum class WindowShown { shown, minimised };
// Whether that window is the desktop's active one, the one that takes the keyboard.
enum class WindowFocus { focused, unfocused };

// Textures the window draws, by id.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // UI thread.
  virtual std::int64_t registerTexture() = 0;
  virtual void unregisterTexture(std::int64_t id) = 0;
  // Any thread: makes the frame the texture's newest.
  virtual void publish(std::int64_t id, Frame frame) = 0;
  // Any thread: storage of `bytes` bytes for a frame's pixels, contents unspecified; a window
  // gives back the pixels of a frame it no longer draws.
  virtual std::vector<std::uint8_t> buffer(std::size_t bytes) {
    return std::vector<std::uint8_t>(bytes);
  }
};

struct ClipboardContent {
  std::string text;
  std::string html;  // empty when there is none
};

// The desktop's clipboard. UI thread only.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void write(const ClipboardContent& content) = 0;
  virtual ClipboardContent read() = 0;
};

// Text being composed by an input method, not yet committed.
struct Composition {
  std::string text;  // UTF-8; empty when the composition ended without text
  int cursor = 0;    // caret position in the text, in UTF-16 units
};

// Where a page's caret is, in the page's CSS pixels from its top left.
struct CaretRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const CaretRect&) const = default;
};

// Takes the keyboard while it has claimed it.
class KeyboardSink {
 public:
  virtual ~KeyboardSink() = default;
  virtual void key(const ui::KeyEvent& event) = 0;
  virtual void commitText(const std::string& text) = 0;
  virtual void composition(const Composition& composition) = 0;
};

// Where a page that holds keyboard focus takes the keyboard from the window. UI thread only.
class KeyboardRoute {
 public:
  virtual ~KeyboardRoute() = default;
  // The sink replaces any earlier one and is borrowed until release().
  virtual void claim(KeyboardSink& sink) = 0;
  virtual void release() = 0;
  // The modifier keys (ui::k*Modifier bits) held with the window's latest input.
  virtual int heldModifiers() const = 0;
  // Where the caret of the claimant's page is, the page drawn into the texture `textureId`;
  // none while it has no caret. An input method shows its candidates there.
  virtual void showCaret(std::int64_t textureId, std::optional<CaretRect> caret) {
    (void)textureId;
    (void)caret;
  }
};

}  // namespace qv::browser_plugin
