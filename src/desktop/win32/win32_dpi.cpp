/*
 * Converts between DPI, scale and window sizes; the scale read from a DPI message divides or
 * multiplies in the two size conversions.
 */
#include "desktop/win32/win32_dpi.h"

#include <cmath>

namespace qv::desktop {

std::optional<double> scaleForDpi(UINT dpi) {
  // The last DPI accepted is 768, a scale of 8; 144 gives 1.5.
  if (dpi == 0 || dpi > 8 * kBaseDpi) return std::nullopt;
  return static_cast<double>(dpi) / kBaseDpi;
}

std::optional<DpiChange> describeDpiChanged(WPARAM wParam, LPARAM lParam) {
  const UINT x = LOWORD(wParam);
  const UINT y = HIWORD(wParam);
  const auto scale = scaleForDpi(x);
  const auto* rect = reinterpret_cast<const RECT*>(lParam);
  // The null test must stay ahead of the next line, which reads the rectangle.
  if (!scale || x != y || rect == nullptr) return std::nullopt;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return std::nullopt;
  return DpiChange{x, *scale, *rect};
}

graphics::Size logicalSize(SIZE clientPixels, double scale) {
  return {clientPixels.cx / scale, clientPixels.cy / scale};
}

SIZE devicePixels(graphics::Size logical, double scale) {
  // A hair below a whole pixel is that pixel: 1280 * 1.1 must not become 1409.
  constexpr double kSlack = 1e-6;
  // 101 * 1.25 = 126.25 becomes 127.
  return {static_cast<LONG>(std::ceil(logical.width * scale - kSlack)),
          static_cast<LONG>(std::ceil(logical.height * scale - kSlack))};
}

}  // namespace qv::desktop
