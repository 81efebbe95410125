/*
 * Checks how a caret given in a view's own coordinates is moved into the window. Each case builds
 * a display list, asks for the caret of texture 7, and expects either a rectangle kept within the
 * part of that view that shows, or nothing when the texture is absent or painted over.
 */
#include "desktop/common/caret_placement.h"

#include <gtest/gtest.h>

namespace qv::desktop {
namespace {

using graphics::Color;
using graphics::DisplayList;
using graphics::DrawTexture;
using graphics::FillRect;
using graphics::PopClip;
using graphics::PushClip;
using graphics::Rect;

TEST(CaretPlacement, TheCaretFollowsItsViewIntoTheWindowAndStaysInWhatShows) {
  const Rect view{100, 50, 400, 300};
  const Color white{0xFFFFFFFF};
  struct Case {
    const char* why;
    std::vector<graphics::PaintOp> ops;
    Rect caret;
    std::optional<Rect> expected;
  };
  // The caret is moved before it is shortened: 50 + 900 is pulled up to 350 - 18 = 332, and with
  // the clip ending at 150, to 132. Only the caret taller than the view loses height.
  const Case cases[] = {
      {"moved by the view's place", {DrawTexture{view, 7}}, {10, 20, 1, 18}, Rect{110, 70, 1, 18}},
      {"another texture only", {DrawTexture{view, 8}}, {10, 20, 1, 18}, std::nullopt},
      {"an overlay over the view",
       {DrawTexture{view, 7}, FillRect{view, white}},
       {10, 20, 1, 18},
       std::nullopt},
      {"drawn before the app's own background",
       {FillRect{{0, 0, 800, 600}, white}, DrawTexture{view, 7}},
       {10, 20, 1, 18},
       Rect{110, 70, 1, 18}},
      {"scrolled out below", {DrawTexture{view, 7}}, {10, 900, 1, 18}, Rect{110, 332, 1, 18}},
      {"left of the view", {DrawTexture{view, 7}}, {-40, 20, 1, 18}, Rect{100, 70, 1, 18}},
      {"taller than the view", {DrawTexture{view, 7}}, {10, 0, 1, 1000}, Rect{110, 50, 1, 300}},
      {"the view half clipped: kept in its shown half",
       {PushClip{{100, 50, 400, 100}}, DrawTexture{view, 7}, PopClip{}},
       {10, 200, 1, 18},
       Rect{110, 132, 1, 18}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caretInWindow(DisplayList{{800, 600}, 1, c.ops}, 7, c.caret), c.expected) << c.why;
  }
}

}  // namespace
}  // namespace qv::desktop
