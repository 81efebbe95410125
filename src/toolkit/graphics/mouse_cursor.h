/*
 * Pairs an enumeration of cursor shapes with a table of their names, looked up by the enumerator's
 * numeric value. The lookup is constexpr and returns views of string literals, so the names need
 * no owner.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv::graphics {

// The system mouse cursors a view can ask for.
enum class MouseCursor {
  none,
  basic,
  click,
  forbidden,
  wait,
  progress,
  contextMenu,
  help,
  text,
  verticalText,
  cell,
  precise,
  move,
  grab,
  grabbing,
  noDrop,
  alias,
  copy,
  disappearing,
  allScroll,
  resizeLeftRight,
  resizeUpDown,
  resizeUpLeftDownRight,
  resizeUpRightDownLeft,
  resizeUp,
  resizeDown,
  resizeLeft,
  resizeRight,
  resizeUpLeft,
  resizeUpRight,
  resizeDownLeft,
  resizeDownRight,
  resizeColumn,
  resizeRow,
  zoomIn,
  zoomOut,
};

// Must keep the order of MouseCursor: click has value 2, and index 2 holds "click". An enumerator
// added in the middle needs its name at the same place and a larger array size, or later names
// shift.
inline constexpr std::array<std::string_view, 36> kMouseCursorNames = {
    "none",          "basic",           "click",
    "forbidden",     "wait",            "progress",
    "contextMenu",   "help",            "text",
    "verticalText",  "cell",            "precise",
    "move",          "grab",            "grabbing",
    "noDrop",        "alias",           "copy",
    "disappearing",  "allScroll",       "resizeLeftRight",
    "resizeUpDown",  "resizeUpLeftDownRight", "resizeUpRightDownLeft",
    "resizeUp",      "resizeDown",      "resizeLeft",
    "resizeRight",   "resizeUpLeft",    "resizeUpRight",
    "resizeDownLeft", "resizeDownRight", "resizeColumn",
    "resizeRow",     "zoomIn",          "zoomOut",
};

// The index is not range-checked, so c must be a declared enumerator.
constexpr std::string_view mouseCursorName(MouseCursor c) {
  return kMouseCursorNames[static_cast<std::size_t>(c)];
}

}  // namespace qv::graphics
