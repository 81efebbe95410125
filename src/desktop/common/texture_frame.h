#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// Byte order of one pixel in memory. The x forms are opaque, whatever their x byte holds;
// alpha is straight (not premultiplied). bgraOpaque8888 (B, G, R and an alpha byte that is
// 0xff in every pixel, as a JPEG decoder writes it) is drawn as it is, with no pass over its
// pixels, and is the cheapest to publish; bgrx8888 needs one pass to make its x bytes 0xff.
enum class PixelFormat { bgra8888, rgba8888, bgrx8888, rgbx8888, rgb888, bgraOpaque8888 };

int bytesPerPixel(PixelFormat format);

struct TextureFrame {
  std::vector<std::uint8_t> pixels;  // height rows of stride bytes
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row, at least width * bytesPerPixel
  PixelFormat format = PixelFormat::bgrx8888;
  // When the producer got the frame, on the steady clock; zero when unknown.
  runtime::TimePoint arrived{};
};

enum class Alpha { opaque, premultiplied };

// A frame as both painters draw it: B, G, R, A bytes, rows a multiple of four bytes long.
// Opaque frames have every alpha byte 0xff.
struct BgraFrame {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  int stride = 0;
  Alpha alpha = Alpha::opaque;
  runtime::TimePoint arrived{};
  std::uint64_t serial = 0;  // set by the store: differs between frames of a process
};

// Throws TypeError naming the texture when the frame's size does not match its buffer.
void validateFrame(std::int64_t id, const TextureFrame& frame);

// Converts in place where the layout allows; the frame must be valid.
BgraFrame toBgra(TextureFrame frame);

}  // namespace qv::desktop
