/*
 * Checks two answers worked out from a frame's list of paint operations: where each texture is
 * visible and whether something lies over it, and which texture is seen at a point. The order of
 * the list decides both, since an operation can cover only what was drawn before it, and a pushed
 * clip narrows what follows until it is popped. texturePlacements answers for the whole frame at
 * once, while TextureHits is built from a frame and then asked point by point.
 */
#include "desktop/common/texture_placements.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::desktop {
namespace {

using graphics::Color;
using graphics::DisplayList;
using graphics::DrawTexture;
using graphics::FillRect;
using graphics::PopClip;
using graphics::PushClip;
using graphics::Rect;

// The same size as the frame made by frameOf, so a texture with this box reaches every edge of the
// window.
constexpr Rect kView{0, 0, 800, 600};

DisplayList frameOf(std::vector<graphics::PaintOp> ops) {
  return DisplayList{{800, 600}, 1, std::move(ops)};
}

TEST(TexturePlacements, AViewIsCoveredOnlyByWhatIsDrawnOverItAfterwards) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* why;
    std::vector<graphics::PaintOp> ops;
    TextureCover cover;
    Rect rect;
  };
  // Any shared area counts as cover: the box at 790,590 overlaps the view by only 10 by 10 and
  // still covers it. Sharing an edge does not, as with a view that ends at x 400 and a box that
  // starts there. The expected box is what is left after the clips and the window: a view at
  // 400,300 of 800 by 600 keeps 400 by 300.
  const Case cases[] = {
      {"alone", {DrawTexture{kView, 7}}, TextureCover::uncovered, kView},
      {"background drawn before it", {FillRect{kView, Color{0xFFFFFFFF}}, DrawTexture{kView, 7}},
       TextureCover::uncovered, kView},
      {"an overlay over it", {DrawTexture{kView, 7}, FillRect{kView, Color{0xFFFFFFFF}}},
       TextureCover::covered, kView},
      {"a small box over a corner",
       {DrawTexture{kView, 7}, FillRect{{790, 590, 20, 20}, Color{0xFF000000}}},
       TextureCover::covered, kView},
      {"a box beside it, touching its edge",
       {DrawTexture{{0, 0, 400, 600}, 7}, FillRect{{400, 0, 400, 600}, Color{0xFF000000}}},
       TextureCover::uncovered, {0, 0, 400, 600}},
      {"an overlay clipped away from it",
       {DrawTexture{{0, 0, 400, 600}, 7}, PushClip{{400, 0, 400, 600}},
        FillRect{kView, Color{0xFF000000}}, PopClip{}},
       TextureCover::uncovered, {0, 0, 400, 600}},
      {"itself clipped to a part", {PushClip{{0, 100, 800, 200}}, DrawTexture{kView, 7}, PopClip{}},
       TextureCover::uncovered, {0, 100, 800, 200}},
      {"clipped away entirely", {PushClip{{0, 0, 0, 0}}, DrawTexture{kView, 7}, PopClip{}},
       TextureCover::covered, {}},
      {"past the window's edge", {DrawTexture{{400, 300, 800, 600}, 7}}, TextureCover::uncovered,
       {400, 300, 400, 300}},
      {"a later op whose box is not a number",
       {DrawTexture{kView, 7}, FillRect{{nan, 0, 10, 10}, Color{0xFF000000}}},
       TextureCover::uncovered, kView},
      {"more pops than pushes", {PopClip{}, PopClip{}, DrawTexture{kView, 7}},
       TextureCover::uncovered, kView},
  };
  for (const auto& c : cases) {
    const auto placements = texturePlacements(frameOf(c.ops));
    // A view that is clipped away entirely still gets its entry, as covered with an empty box, so
    // one placement is expected in every row.
    ASSERT_EQ(placements.size(), 1u) << c.why;
    EXPECT_EQ(placements[0].textureId, 7) << c.why;
    EXPECT_EQ(placements[0].cover, c.cover) << c.why;
    EXPECT_EQ(placements[0].rect, c.rect) << c.why;
  }
}

TEST(TexturePlacements, EachTextureIsPlacedInDrawingOrder) {
  // The first view ends at x 400 and the second starts at 300, so they share 100 columns and the
  // earlier one is covered.
  const auto placements = texturePlacements(frameOf(
      {DrawTexture{{0, 0, 400, 600}, 1}, DrawTexture{{300, 0, 500, 600}, 2}, FillRect{}}));
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(placements[0].textureId, 1);
  EXPECT_EQ(placements[0].cover, TextureCover::covered) << "the second view overlaps it";
  EXPECT_EQ(placements[1].textureId, 2);
  EXPECT_EQ(placements[1].cover, TextureCover::uncovered) << "an empty box covers nothing";
  EXPECT_TRUE(texturePlacements(frameOf({FillRect{kView, Color{0xFF000000}}})).empty());
}

TEST(TextureHits, APointFindsTheViewSeenThereAndNotOneUnderThePaintingOnTop) {
  const Rect left{0, 0, 400, 600};
  const Rect right{400, 0, 400, 600};
  // The clip cuts texture 8 from x 300 to 800 down to 400 to 800, so texture 7 shows between 300
  // and 400. The notice runs from x 350 to 450 and so lies over both.
  const DisplayList frame = frameOf({
      FillRect{kView, Color{0xFFFFFFFF}},
      DrawTexture{left, 7},
      PushClip{right},
      DrawTexture{{300, 0, 500, 600}, 8},
      PopClip{},
      FillRect{{350, 500, 100, 50}, Color{0xFF000000}},  // a notice over both
  });
  struct Case {
    const char* why;
    graphics::Offset point;
    std::optional<std::int64_t> texture;
    Rect rect;
  };
  // The box returned is the clipped one, so texture 8 answers with the right half and not with the
  // box it was drawn with. On the notice there is no answer, even though texture 7 lies
  // underneath.
  const Case cases[] = {
      {"on the left view", {10, 10}, 7, left},
      {"on the right view, clipped to its half", {410, 10}, 8, right},
      {"where the right view is clipped away shows the left", {350, 10}, 7, left},
      {"on the notice over the views", {390, 520}, std::nullopt, {}},
      {"past the window", {900, 10}, std::nullopt, {}},
      {"at the left view's right edge, which belongs to the next", {400, 10}, 8, right},
  };
  const TextureHits hits(frame);
  for (const auto& c : cases) {
    const auto hit = hits.at(c.point);
    ASSERT_EQ(hit.has_value(), c.texture.has_value()) << c.why;
    // Both sides are empty here, and reading c.texture below would be undefined.
    if (!hit) continue;
    EXPECT_EQ(hit->textureId, *c.texture) << c.why;
    EXPECT_EQ(hit->rect, c.rect) << c.why;
  }
  EXPECT_FALSE(TextureHits{}.at({1, 1})) << "before any frame";
}

}  // namespace
}  // namespace qv::desktop
