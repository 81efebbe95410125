// The painter presents into a window through the same seam as offscreen.

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "paint_rig.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace {

// A plain top-level window of the system's static class, destroyed with the fixture.
class Window {
 public:
  explicit Window(int width, int height)
      : handle_(CreateWindowExW(0, L"STATIC", L"painter test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {
    if (handle_ == nullptr) throw Error("could not create a window");
  }
  ~Window() { DestroyWindow(handle_); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND handle() const { return handle_; }

 private:
  HWND handle_;
};

// Each size makes the target resize; a failure of Direct2D would throw.
TEST(WindowTarget, PaintsAndFollowsTheFrameSize) {
  testing::PaintRig rig;
  Window window(200, 100);
  WindowPaintTarget target(rig.factories, window.handle());
  const std::vector<graphics::PaintOp> ops{
      graphics::FillRect{{0, 0, 50, 50}, graphics::Color{0xFFD01010}},
      graphics::DrawText{{0, 50, 200, 20}, "Retry", graphics::TextStyle{}}};
  for (const auto& [size, ratio] :
       {std::pair{graphics::Size{200, 100}, 1.0}, std::pair{graphics::Size{160, 90}, 1.25}}) {
    EXPECT_EQ(rig.painter.paint(target, {size, ratio, ops}), PaintOutcome::painted)
        << size.width << "x" << size.height << " at " << ratio;
  }
}

}  // namespace
}  // namespace qv::direct2d
