/*
 * Scans a rendered image for pixels that stand out from a known background and boxes them, so
 * drawing tests can compare where ink landed with where layout said it would.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "desktop/win32/direct2d/image_files.h"
#include "support/golden_pixels.h"
#include "toolkit/graphics/geometry.h"

namespace qv::direct2d::testing {

// The smallest rect holding every pixel that differs from background, in device pixels.
inline std::optional<graphics::Rect> inkBounds(const BgraImage& image, std::uint32_t background,
                                               int tolerance = 24) {
  // Starts inverted, so the first ink pixel sets all four edges; right stays -1 when there is
  // none.
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (qv::testing::channelDistance(image.at(x, y), background) <= tolerance) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  // The edges are inclusive, hence the + 1: ink in columns 3 to 5 is 3 wide.
  return graphics::Rect{static_cast<double>(left), static_cast<double>(top),
                        static_cast<double>(right - left + 1),
                        static_cast<double>(bottom - top + 1)};
}

}  // namespace qv::direct2d::testing
