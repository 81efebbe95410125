/*
 * Works out which part of the window each paint op reaches after clipping, and from that where
 * textures show. Both the placement list and the point lookup start from the same per-op boxes,
 * whose indexes match those of the frame's ops. Paint order decides what is on top: a later box
 * hides an earlier one wherever they overlap. Only boxes are compared, so a rounded or translucent
 * shape counts with its whole rectangle.
 */
#include "desktop/common/texture_placements.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace qv::desktop {
namespace {

using graphics::Rect;

bool finite(const Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

// Boxes that merely touch do not intersect: 0 to 100 and 100 to 200 give left = right = 100, hence
// none.
std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const double left = std::max(a.left, b.left);
  const double top = std::max(a.top, b.top);
  const double right = std::min(a.right(), b.right());
  const double bottom = std::min(a.bottom(), b.bottom());
  if (!(right > left && bottom > top)) return std::nullopt;
  return Rect{left, top, right - left, bottom - top};
}

// The box an op paints into; none for the clip ops.
std::optional<Rect> paintedBox(const graphics::PaintOp& op) {
  return std::visit(
      [](const auto& o) -> std::optional<Rect> {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, graphics::FillRect> ||
                      std::is_same_v<T, graphics::FillRoundedRect> ||
                      std::is_same_v<T, graphics::StrokeRoundedRect> ||
                      std::is_same_v<T, graphics::DrawTexture>) {
          return o.rect;
        } else if constexpr (std::is_same_v<T, graphics::PushClip> ||
                             std::is_same_v<T, graphics::PopClip>) {
          return std::nullopt;
        } else {
          // Any other op lands here and must have a member named box; a new kind without one does
          // not compile until it gets a branch of its own.
          return o.box;
        }
      },
      op);
}

// Per op, the part of the window it paints after clipping; none for clips and for ops that
// paint nothing that lands.
std::vector<std::optional<Rect>> landedBoxes(const graphics::DisplayList& frame) {
  // The window itself is the lowest clip. It is never popped, so clips.back() is valid throughout.
  std::vector<Rect> clips{Rect{0, 0, frame.size.width, frame.size.height}};
  std::vector<std::optional<Rect>> landed;
  landed.reserve(frame.ops.size());
  for (const graphics::PaintOp& op : frame.ops) {
    if (const auto* push = std::get_if<graphics::PushClip>(&op)) {
      // Each entry is already cut to the clips around it, so only the last one matters: 50 to 150
      // pushed inside 0 to 100 is kept as 50 to 100. A clip that is not finite or leaves nothing
      // is still pushed, as an empty one, so that its pop does not remove an outer clip.
      const auto inner = finite(push->rect) ? intersection(clips.back(), push->rect) : std::nullopt;
      clips.push_back(inner.value_or(Rect{}));
      // The empty entry keeps landed in step with frame.ops; callers use one index for both.
      landed.emplace_back();
      continue;
    }
    if (std::holds_alternative<graphics::PopClip>(op)) {
      // A pop without a push is ignored.
      if (clips.size() > 1) clips.pop_back();
      landed.emplace_back();
      continue;
    }
    const auto box = paintedBox(op);
    landed.push_back(box && finite(*box) ? intersection(clips.back(), *box) : std::nullopt);
  }
  return landed;
}

}  // namespace

std::vector<TexturePlacement> texturePlacements(const graphics::DisplayList& frame) {
  std::vector<TexturePlacement> placements;
  const std::vector<std::optional<Rect>> landed = landedBoxes(frame);
  for (std::size_t i = 0; i < frame.ops.size(); ++i) {
    const auto* texture = std::get_if<graphics::DrawTexture>(&frame.ops[i]);
    if (texture == nullptr) continue;
    TexturePlacement placement{texture->textureId, landed[i].value_or(Rect{}),
                               landed[i] ? TextureCover::uncovered : TextureCover::covered};
    // Only later ops can cover the texture, other textures among them, and one overlap settles it.
    // A texture that landed nowhere skips the loop and stays covered.
    for (std::size_t later = i + 1; later < frame.ops.size() && landed[i]; ++later) {
      if (landed[later] && intersection(*landed[i], *landed[later])) {
        placement.cover = TextureCover::covered;
        break;
      }
    }
    placements.push_back(placement);
  }
  return placements;
}

TextureHits::TextureHits(const graphics::DisplayList& frame) {
  const std::vector<std::optional<Rect>> landed = landedBoxes(frame);
  for (std::size_t i = 0; i < frame.ops.size(); ++i) {
    // Leaving out what did not land keeps the rest in paint order, which at() needs for its search
    // from the end.
    if (!landed[i]) continue;
    const auto* texture = std::get_if<graphics::DrawTexture>(&frame.ops[i]);
    boxes_.push_back({texture != nullptr ? std::optional(texture->textureId) : std::nullopt,
                      *landed[i]});
  }
}

std::optional<TexturePlacement> TextureHits::at(graphics::Offset point) const {
  // The last box painted at the point is what the user sees there.
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
    if (!it->rect.contains(point)) continue;
    // The window's own painting is on top here, so a texture further down must not be reported.
    if (!it->textureId) return std::nullopt;
    // The rectangle is all that the texture paints after clipping, and other parts of it may be
    // hidden; uncovered speaks for this point alone.
    return TexturePlacement{*it->textureId, it->rect, TextureCover::uncovered};
  }
  return std::nullopt;
}

}  // namespace qv::desktop
