#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/graphics/display_list.h"

namespace qv::desktop {

// Where in the window a caret shows that sits at `caret` in the picture of texture
// `textureId` (logical pixels from its top left), as `frame` draws it: kept inside the part of
// the texture the window shows. None when the frame does not draw the texture or draws
// something over it.
std::optional<graphics::Rect> caretInWindow(const graphics::DisplayList& frame,
                                            std::int64_t textureId, const graphics::Rect& caret);

}  // namespace qv::desktop
