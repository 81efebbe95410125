#pragma once

// Where a frame shows each external texture, for a browser that draws its view itself (above
// the window's own painting) instead of handing frames to the painter: the view may show only
// while nothing else of the frame paints over its rectangle.

#include <cstdint>
#include <optional>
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

// Which view a point of the window shows, for input that the window gets on behalf of a view
// (files dropped on it, the page's own cursor): the texture painted last at the point, unless
// something painted over it there.
class TextureHits {
 public:
  TextureHits() = default;
  explicit TextureHits(const graphics::DisplayList& frame);
  // The texture seen at the point, with the part of the window it shows in; none where the
  // window's own painting is on top, or nothing is.
  std::optional<TexturePlacement> at(graphics::Offset point) const;

 private:
  struct Box {
    std::optional<std::int64_t> textureId;
    graphics::Rect rect;
  };
  std::vector<Box> boxes_;
};

}  // namespace qv::desktop
