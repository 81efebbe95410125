#pragma once

#include <memory>

#include "desktop/win32/direct2d/paint_target.h"
#include "desktop/win32/direct2d/painter.h"
#include "desktop/win32/window_painter.h"

namespace qv::desktop {

// The Direct2D painter drawing on the window. Borrows the painter and its factories.
class Direct2DWindowPainter final : public WindowPainter {
 public:
  Direct2DWindowPainter(const direct2d::Factories& factories, direct2d::Painter& painter)
      : factories_(factories), painter_(painter) {}

  // Throws Error when Direct2D fails, or when the device is lost again at once.
  void paint(const graphics::DisplayList& frame, HWND window) override;

 private:
  const direct2d::Factories& factories_;
  direct2d::Painter& painter_;
  HWND targetWindow_ = nullptr;
  std::unique_ptr<direct2d::WindowPaintTarget> target_;
};

}  // namespace qv::desktop
