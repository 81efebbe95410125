#pragma once

#include <windows.h>

#include "toolkit/graphics/mouse_cursor.h"

namespace qv::desktop {

// The system cursors the window shows.
enum class SystemCursor {
  hidden,
  arrow,
  hand,
  iBeam,
  wait,
  appStarting,
  help,
  no,
  cross,
  sizeAll,
  sizeWestEast,
  sizeNorthSouth,
  sizeNorthWestSouthEast,
  sizeNorthEastSouthWest,
};

// The system cursor that shows a toolkit cursor; a value outside the enumeration shows the
// arrow.
SystemCursor systemCursor(graphics::MouseCursor cursor);

// The IDC_* resource of a system cursor; null for hidden (and for a value outside the
// enumeration).
LPCWSTR cursorResource(SystemCursor cursor);

}  // namespace qv::desktop
