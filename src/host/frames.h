#pragma once

// Frames between the browser that draws pages and the window that shows them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/runtime/event_loop.h"

namespace qv::host {

// Byte order of one pixel in memory. The x forms are opaque, whatever their x byte holds;
// alpha is straight (not premultiplied). bgraOpaque8888 (B, G, R and an alpha byte that is
// 0xff in every pixel, as a JPEG decoder writes it) is drawn as it is, with no pass over its
// pixels, and is the cheapest to publish; bgrx8888 needs one pass to make its x bytes 0xff.
enum class PixelFormat { bgra8888, rgba8888, bgrx8888, rgbx8888, rgb888, bgraOpaque8888 };

// When a frame passed each step on its way from the engine, on the steady clock; zero for a
// step it did not take.
struct FrameTimes {
  runtime::TimePoint arrived{};       // the message that carried it was read
  runtime::TimePoint recognised{};    // it was found to be a frame, where it was read
  runtime::TimePoint acknowledged{};  // the engine was told it may send the next
  runtime::TimePoint decoded{};       // its pixels were ready
};

struct Frame {
  std::vector<std::uint8_t> pixels;  // height rows of stride bytes
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row, at least width times the format's bytes per pixel
  PixelFormat format = PixelFormat::bgrx8888;
  FrameTimes times;
};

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

}  // namespace qv::host
