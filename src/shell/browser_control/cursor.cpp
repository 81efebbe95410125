/*
 * Finds a name's position in the toolkit's cursor table and casts it, so table and enumeration
 * must share one order.
 */
#include "shell/browser_control/cursor.h"

namespace qv::shell {

graphics::MouseCursor getCursorByName(std::string_view name) {
  for (std::size_t i = 0; i < graphics::kMouseCursorNames.size(); ++i) {
    if (graphics::kMouseCursorNames[i] == name) return static_cast<graphics::MouseCursor>(i);
  }
  return graphics::MouseCursor::basic;
}

}  // namespace qv::shell
