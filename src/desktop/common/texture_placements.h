#pragma once

// Where a frame shows each external texture, for a browser that draws its view itself (above
// the window's own painting) instead of handing frames to the painter: the view may show only
// while nothing else of the frame paints over its rectangle.

#include <cstdint>
#include <vector>

#include "toolkit/graphics/display_list.h"

namespace qv::desktop {

enum class TextureCover { uncovered, covered };

struct TexturePlacement {
  std::int64_t textureId = 0;
  graphics::Rect rect;  // logical pixels, clipped to the clips in force
  TextureCover cover = TextureCover::uncovered;
  bool operator==(const TexturePlacement&) const = default;
};

// In the order the frame draws them. A texture clipped away entirely is covered. Ops with
// boxes that are not finite count as covering nothing.
std::vector<TexturePlacement> texturePlacements(const graphics::DisplayList& frame);

}  // namespace qv::desktop
