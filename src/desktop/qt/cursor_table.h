#pragma once

#include <Qt>

#include "toolkit/graphics/mouse_cursor.h"

namespace qv::desktop {

// The Qt shape that shows a toolkit cursor; a value outside the enumeration shows the arrow.
Qt::CursorShape qtCursorShape(graphics::MouseCursor cursor);

}  // namespace qv::desktop
