#pragma once

#include <windows.h>

#include <optional>

#include "toolkit/graphics/geometry.h"

namespace qv::desktop {

// The DPI at which one logical pixel is one device pixel.
inline constexpr UINT kBaseDpi = 96;

// Device pixels per logical pixel; none for a DPI no display has (zero, or past 8 times 96).
std::optional<double> scaleForDpi(UINT dpi);

struct DpiChange {
  UINT dpi = kBaseDpi;
  double scale = 1;
  RECT suggested{};  // the window's new outer rectangle on the screen, device pixels
};

// WM_DPICHANGED: the new DPI in wParam (the same for x and y) and the suggested rectangle
// lParam points at. None when the DPI is impossible, the axes differ, the rectangle is
// missing or empty.
std::optional<DpiChange> describeDpiChanged(WPARAM wParam, LPARAM lParam);

// The window's size in logical pixels for a client area in device pixels, and back (rounded
// up, so a logical size always fits).
graphics::Size logicalSize(SIZE clientPixels, double scale);
SIZE devicePixels(graphics::Size logical, double scale);

}  // namespace qv::desktop
