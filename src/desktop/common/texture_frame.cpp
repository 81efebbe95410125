/*
 * Checks a producer's frame against its buffer and turns it into the byte order and alpha that the
 * painters draw. Validation has to come first: the conversion walks the pixels by width, height
 * and stride without checking them again. Four-byte formats with aligned rows are rewritten within
 * the producer's own buffer, and others are copied into a new, tightly packed one.
 */
#include "desktop/common/texture_frame.h"

#include <string>

#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

// Larger than any screen; keeps every size computation far from overflow.
constexpr int kMaxSide = 16384;

std::string describe(std::int64_t id, const host::Frame& f) {
  return "texture " + std::to_string(id) + ": frame of " + std::to_string(f.width) + "x" +
         std::to_string(f.height) + " pixels at " + std::to_string(f.stride) + " bytes per row";
}

// For these formats the fourth byte, if there is one, carries no alpha and is not read as such.
bool opaque(host::PixelFormat format) {
  return format != host::PixelFormat::bgra8888 && format != host::PixelFormat::rgba8888;
}

// Already as the painters draw it: nothing to change in any pixel.
bool asDrawn(host::PixelFormat format) {
  return format == host::PixelFormat::bgraOpaque8888;
}

bool redFirst(host::PixelFormat format) {
  return format == host::PixelFormat::rgba8888 || format == host::PixelFormat::rgbx8888 ||
         format == host::PixelFormat::rgb888;
}

// Adding 127 rounds the division to the nearest value: 200 at alpha 128 is (25600 + 127) / 255 =
// 100. The product is computed as int, so it does not overflow the byte.
std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}

}  // namespace

int bytesPerPixel(host::PixelFormat format) {
  return format == host::PixelFormat::rgb888 ? 3 : 4;
}

void validateFrame(std::int64_t id, const host::Frame& f) {
  const std::string refused = "; frame refused, the last good frame stays";
  if (f.width <= 0 || f.height <= 0 || f.width > kMaxSide || f.height > kMaxSide) {
    throw TypeError(describe(id, f) + " has an impossible size" + refused);
  }
  // The fewest bytes a row can have; a longer stride is padding. Five rgb888 pixels need 15 bytes,
  // so a stride of 16 passes and one of 14 does not.
  const std::int64_t row = std::int64_t{f.width} * bytesPerPixel(f.format);
  if (f.stride < row) {
    throw TypeError(describe(id, f) + ": rows need at least " + std::to_string(row) + " bytes" +
                    refused);
  }
  // In 64 bits, as the stride has no upper limit of its own. The size must match exactly, with the
  // last row's padding included.
  const std::int64_t needed = std::int64_t{f.stride} * f.height;
  if (static_cast<std::int64_t>(f.pixels.size()) != needed) {
    throw TypeError(describe(id, f) + " needs " + std::to_string(needed) +
                    " bytes, the buffer holds " + std::to_string(f.pixels.size()) + refused);
  }
}

BgraFrame toBgra(host::Frame f) {
  const int bpp = bytesPerPixel(f.format);
  BgraFrame out;
  out.width = f.width;
  out.height = f.height;
  out.alpha = opaque(f.format) ? Alpha::opaque : Alpha::premultiplied;
  out.arrived = f.times.arrived;
  // The common case (four bytes a pixel, aligned rows) keeps the producer's buffer.
  const bool inPlace = bpp == 4 && f.stride % 4 == 0;
  // Rows that are copied lose their padding: five rgb888 pixels at a stride of 16 become rows of
  // 20 bytes.
  out.stride = inPlace ? f.stride : f.width * 4;
  if (inPlace) {
    out.pixels = std::move(f.pixels);
    if (asDrawn(f.format)) return out;
  } else {
    out.pixels.resize(static_cast<std::size_t>(out.stride) * f.height);
  }
  const bool swap = redFirst(f.format);
  for (int y = 0; y < f.height; ++y) {
    // After the move f.pixels no longer holds the frame, so in place the source is the output
    // buffer itself.
    const std::uint8_t* src =
        (inPlace ? out.pixels.data() : f.pixels.data()) + static_cast<std::size_t>(y) * f.stride;
    std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * out.stride;
    for (int x = 0; x < f.width; ++x) {
      const std::uint8_t* s = src + x * bpp;
      std::uint8_t* d = dst + x * 4;
      // All channels are read before any is written: in place s and d are the same bytes, and
      // swapping red and blue directly would lose one of them.
      const std::uint8_t c0 = s[0];
      const std::uint8_t c1 = s[1];
      const std::uint8_t c2 = s[2];
      const std::uint8_t a = out.alpha == Alpha::opaque ? 0xff : s[3];
      d[0] = swap ? c2 : c0;
      d[1] = c1;
      d[2] = swap ? c0 : c2;
      d[3] = a;
      // Full alpha would leave the channels as they are, so opaque pixels skip the arithmetic. At
      // alpha 0 all three become 0.
      if (a != 0xff) {
        d[0] = premultiply(d[0], a);
        d[1] = premultiply(d[1], a);
        d[2] = premultiply(d[2], a);
      }
    }
  }
  return out;
}

}  // namespace qv::desktop
