#pragma once

#include <cstdint>
#include <vector>

#include "host/frames.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

int bytesPerPixel(host::PixelFormat format);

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
void validateFrame(std::int64_t id, const host::Frame& frame);

// Converts in place where the layout allows; the frame must be valid.
BgraFrame toBgra(host::Frame frame);

}  // namespace qv::desktop
