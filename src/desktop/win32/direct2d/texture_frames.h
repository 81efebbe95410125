#pragma once

#include <cstdint>
#include <optional>

namespace qv::direct2d {

// What the fourth byte of a pixel holds.
enum class FrameAlpha {
  premultiplied,
  ignored,  // opaque, whatever the byte holds (the browser's usual frames)
};

// One frame of an external texture as the painter reads it.
struct BgraFrame {
  const std::uint8_t* pixels = nullptr;  // B, G, R, then alpha; rows top first
  int width = 0;
  int height = 0;
  int stride = 0;            // bytes per row, at least width * 4
  std::uint64_t serial = 0;  // differs between frames whose pixels differ
  FrameAlpha alpha = FrameAlpha::premultiplied;
};

// The host's store of external textures (the browser's frames). UI thread.
class TextureFrames {
 public:
  virtual ~TextureFrames() = default;
  // The newest frame of a texture, its pixels kept alive until the paint ends; absent
  // before the texture's first frame or for an unknown id.
  virtual std::optional<BgraFrame> newestFrame(std::int64_t textureId) const = 0;
};

}  // namespace qv::direct2d
