#pragma once

#include <windows.h>

#include "toolkit/graphics/display_list.h"

namespace qv::desktop {

// What draws the toolkit's frames on the Win32 window: the seam for the Direct2D painter.
class WindowPainter {
 public:
  virtual ~WindowPainter() = default;
  // Draws the frame on the window's client area and shows it: the list's size times its
  // pixel ratio in device pixels. Throws Error when drawing fails.
  virtual void paint(const graphics::DisplayList& frame, HWND window) = 0;
};

}  // namespace qv::desktop
