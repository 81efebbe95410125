/*
 * Converts a caret from a texture's own coordinates to the window's: finds where the frame draws
 * the texture, finds which part of it shows, then shifts the caret and clamps it.
 */
#include "desktop/common/caret_placement.h"

#include <algorithm>
#include <variant>

#include "desktop/common/texture_placements.h"

namespace qv::desktop {

std::optional<graphics::Rect> caretInWindow(const graphics::DisplayList& frame,
                                            std::int64_t textureId, const graphics::Rect& caret) {
  const graphics::DrawTexture* drawn = nullptr;
  for (const auto& op : frame.ops) {
    const auto* texture = std::get_if<graphics::DrawTexture>(&op);
    // No early exit: the last draw wins, matching the reverse search of the placements below.
    if (texture != nullptr && texture->textureId == textureId) drawn = texture;
  }
  if (drawn == nullptr) return std::nullopt;
  const auto placements = texturePlacements(frame);
  const auto shown = std::find_if(placements.rbegin(), placements.rend(),
                                  [&](const auto& p) { return p.textureId == textureId; });
  if (shown == placements.rend() || shown->cover == TextureCover::covered) return std::nullopt;
  const graphics::Rect& visible = shown->rect;
  graphics::Rect at = caret.translated(drawn->rect.topLeft());
  // An input method's window beside a caret scrolled out of sight would point at nothing.
  at.height = std::min(at.height, visible.height);
  // Sizes shrink before the clamps, whose lower bound must not exceed the upper. With 0 to 100
  // visible, a caret 20 high at 130 moves to 80.
  at.width = std::min(at.width, visible.width);
  at.left = std::clamp(at.left, visible.left, visible.right() - at.width);
  at.top = std::clamp(at.top, visible.top, visible.bottom() - at.height);
  return at;
}

}  // namespace qv::desktop
