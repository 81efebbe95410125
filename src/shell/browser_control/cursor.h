#pragma once

#include <string_view>

#include "toolkit/graphics/mouse_cursor.h"

namespace qv::shell {

// The system cursor of that exact name (case included); the basic arrow for any other text.
graphics::MouseCursor getCursorByName(std::string_view name);

}  // namespace qv::shell
