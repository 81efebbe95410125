#include "desktop/win32/direct2d_window_painter.h"

#include "toolkit/runtime/errors.h"

namespace qv::desktop {

void Direct2DWindowPainter::paint(const graphics::DisplayList& frame, HWND window) {
  if (!target_ || targetWindow_ != window) {
    target_ = std::make_unique<direct2d::WindowPaintTarget>(factories_, window);
    targetWindow_ = window;
  }
  // A lost device (a driver update, a sleeping adapter) is made again once; twice in a row
  // is a failure.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (painter_.paint(*target_, frame) == direct2d::PaintOutcome::painted) return;
  }
  throw Error("the window's Direct2D device was lost twice in a row");
}

}  // namespace qv::desktop
