// Each display-list operation drawn offscreen, checked at chosen pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "paint_rig.h"
#include "pixels.h"

namespace qv::direct2d {
namespace {

using graphics::Color;
using qv::testing::channelDistance;
using testing::FakeTextures;
using testing::PaintRig;

// Colours are 0xAARRGGBB words, the same layout the fake texture frames use.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFD01010;
constexpr std::uint32_t kBlue = 0xFF1030C0;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kMidGrey = 0xFF7F7F7F;
constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A pixel to look at, in bitmap pixels and not in the display list's units. At a pixel ratio of 2,
// a rectangle from 10 to 20 covers pixels 20 to 39.
struct Probe {
  int x;
  int y;
  std::uint32_t argb;
  // Leaves room for small rounding differences; cases that blend or smooth set their own value.
  int tolerance = 8;
};

struct OpCase {
  std::string name;
  std::vector<graphics::PaintOp> ops;
  std::vector<Probe> probes;
  double devicePixelRatio = 1;
};

// A 2x2 checker, black at top left, scaled into 100x100 at the origin.
FakeTextures::Frame checker() {
  // The stride of 8 is two pixels of four bytes, and the last value is the frame's serial.
  return {{kBlack, kWhite, kWhite, kBlack}, 2, 2, 8, 1};
}

// All cases share one rig, built on first use and kept until the process ends, so fonts load only
// once. Cases must not rely on a fresh painter, and one case ends with its clip still pushed, so
// state carried from one paint to the next can show up in another case.
class PainterOps : public ::testing::TestWithParam<OpCase> {
 protected:
  static PaintRig& rig() {
    static PaintRig* shared = [] {
      auto* r = new PaintRig;
      r->textures.frames[7] = checker();
      // Two pixels need 8 bytes a row but the stride says 4, so the painter has to skip this
      // frame.
      r->textures.frames[8] = {{kRed, kRed}, 2, 1, 4, 1};  // stride shorter than a row
      // Opaque frames whose fourth byte is not alpha: red, whatever that byte says.
      r->textures.frames[9] = {{0x00D01010, 0x12D01010}, 2, 1, 8, 1, FrameAlpha::ignored};
      return r;
    }();
    return *shared;
  }
};

TEST_P(PainterOps, DrawsTheExpectedPixels) {
  const OpCase& c = GetParam();
  const BgraImage image = rig().render({{100, 100}, c.devicePixelRatio, c.ops});
  // Stops here on a wrong size, which also covers a paint that failed, because the probes below
  // would otherwise read outside the image.
  ASSERT_EQ(image.width, static_cast<int>(100 * c.devicePixelRatio));
  for (const Probe& p : c.probes) {
    EXPECT_LE(channelDistance(image.at(p.x, p.y), p.argb), p.tolerance)
        << "at " << p.x << "," << p.y << ": " << std::hex << image.at(p.x, p.y) << " instead of "
        << p.argb;
  }
}

// The middle of a quarter arc on a circle of radius 40 about (50, 50): 50 + 40 * cos(45°) is about
// 78.3, used as pixel 78. With y growing downwards, a positive sweep from three o'clock passes
// (78, 78), and a negative one passes its mirror image (78, 22).
const double kQuarterArcProbe = 50 + 40 * std::cos(kPi / 4);

// Some expected values follow from arithmetic. Black with alpha 0x80 over white leaves 255 - 128 =
// 127, the mid grey. The outline of width 4 starts at y = 10 and reaches inwards to 14, so rows 11
// and 13 are blue while 9 and 16 stay white. A sweep of 9 radians is more than a full turn of
// about 6.28. The checker's texels each cover 50 pixels, so 48 and 52 lie on either side of the
// seam: sharp without smoothing, near the average of black and white with it.
INSTANTIATE_TEST_SUITE_P(
    EveryOp, PainterOps,
    ::testing::Values(
        OpCase{"FillRect",
               {graphics::FillRect{{20, 30, 40, 20}, Color{kRed}}},
               {{21, 31, kRed}, {58, 48, kRed}, {19, 40, kWhite}, {40, 51, kWhite}}},
        OpCase{"FillRectAtTwiceThePixelRatio",
               {graphics::FillRect{{10, 10, 10, 10}, Color{kRed}}},
               {{21, 21, kRed}, {38, 38, kRed}, {41, 41, kWhite}, {19, 19, kWhite}},
               2},
        OpCase{"TranslucentFillBlends",
               {graphics::FillRect{{0, 0, 100, 100}, Color{0x80000000}}},
               {{50, 50, kMidGrey, 2}}},
        OpCase{"RoundedRectLeavesItsCornersOut",
               {graphics::FillRoundedRect{{10, 10, 80, 80}, 30, Color{kBlue}}},
               {{12, 12, kWhite},
                {87, 87, kWhite},
                {50, 11, kBlue},
                {11, 50, kBlue},
                {50, 50, kBlue}}},
        OpCase{"RoundedRectRadiusBeyondHalfIsACircle",
               {graphics::FillRoundedRect{{0, 0, 100, 100}, 500, Color{kBlue}}},
               {{50, 50, kBlue}, {10, 10, kWhite}, {50, 2, kBlue}}},
        OpCase{"OutlineIsInsideItsEdgeAndLeavesTheMiddle",
               {graphics::StrokeRoundedRect{{10, 10, 80, 60}, 10, 4, Color{kBlue}}},
               {{50, 11, kBlue},
                {50, 13, kBlue},
                {88, 40, kBlue},
                {50, 9, kWhite},
                {50, 16, kWhite},
                {50, 40, kWhite},
                {11, 11, kWhite}}},
        OpCase{"QuarterArcClockwiseFromThreeOClock",
               {graphics::DrawArc{{10, 10, 80, 80}, 0, kPi / 2, 6, Color{kRed}}},
               {{static_cast<int>(kQuarterArcProbe), static_cast<int>(kQuarterArcProbe), kRed},
                {88, 50, kRed},
                {50, 88, kRed},
                {12, 50, kWhite},
                {50, 12, kWhite},
                {50, 50, kWhite}}},
        OpCase{
            "ArcSweptBackwardsGoesAnticlockwise",
            {graphics::DrawArc{{10, 10, 80, 80}, 0, -kPi / 2, 6, Color{kRed}}},
            {{static_cast<int>(kQuarterArcProbe), 100 - static_cast<int>(kQuarterArcProbe), kRed},
             {50, 88, kWhite}}},
        OpCase{"ArcOfMoreThanATurnIsACircle",
               {graphics::DrawArc{{10, 10, 80, 80}, 1, 9, 6, Color{kRed}}},
               {{12, 50, kRed}, {50, 12, kRed}, {88, 50, kRed}, {50, 88, kRed}, {50, 50, kWhite}}},
        OpCase{
            "ClipKeepsDrawingInside",
            {graphics::PushClip{{0, 0, 50, 100}}, graphics::FillRect{{0, 0, 100, 100}, Color{kRed}},
             graphics::PopClip{}, graphics::FillRect{{80, 0, 20, 20}, Color{kBlue}}},
            {{25, 50, kRed}, {75, 50, kWhite}, {90, 10, kBlue}}},
        OpCase{"NestedClipsIntersect",
               {graphics::PushClip{{0, 0, 60, 100}}, graphics::PushClip{{40, 0, 60, 100}},
                graphics::FillRect{{0, 0, 100, 100}, Color{kRed}}, graphics::PopClip{},
                graphics::PopClip{}},
               {{50, 50, kRed}, {30, 50, kWhite}, {70, 50, kWhite}}},
        OpCase{
            "UnbalancedPopsAndUnusableValuesAreSkipped",
            {graphics::PopClip{}, graphics::FillRect{{kNaN, 0, 10, 10}, Color{kBlue}},
             graphics::DrawArc{{0, 0, 100, 100}, kNaN, 1, 4, Color{kBlue}},
             graphics::PushClip{{0, 0, 50, 50}}, graphics::FillRect{{0, 0, 100, 100}, Color{kRed}}},
            {{10, 10, kRed}, {75, 75, kWhite}, {0, 5, kRed}}},
        OpCase{"TextureUnsmoothedKeepsTexelsSharp",
               {graphics::DrawTexture{{0, 0, 100, 100}, 7, graphics::FilterQuality::none}},
               {{10, 10, kBlack}, {48, 48, kBlack}, {52, 48, kWhite}, {52, 52, kBlack}}},
        OpCase{"TextureSmoothedBlendsNeighbours",
               {graphics::DrawTexture{{0, 0, 100, 100}, 7, graphics::FilterQuality::low}},
               {{48, 48, kMidGrey, 24}, {52, 52, kMidGrey, 24}, {2, 98, kWhite, 24}}},
        OpCase{"TextureWithoutAlphaIsOpaque",
               {graphics::DrawTexture{{0, 0, 100, 100}, 9, graphics::FilterQuality::none}},
               {{25, 50, kRed}, {75, 50, kRed}}},
        OpCase{"TextureWithoutAFrameOrWithABadStrideDrawsNothing",
               {graphics::DrawTexture{{0, 0, 50, 100}, 99},
                graphics::DrawTexture{{50, 0, 50, 100}, 8}},
               {{25, 50, kWhite}, {75, 50, kWhite}}},
        OpCase{"UnknownImageAssetDrawsNothing",
               {graphics::DrawImage{{0, 0, 100, 100}, "assets/branding/no_such_logo.png"},
                graphics::FillRect{{90, 90, 10, 10}, Color{kRed}}},
               {{50, 50, kWhite}, {95, 95, kRed}}}),
    [](const auto& info) { return info.param.name; });

// A premultiplied pixel laid over an opaque one.
std::uint32_t over(std::uint32_t top, std::uint32_t below) {
  // The top colour is already multiplied by its alpha, so only the lower one is scaled, by 255
  // minus that alpha. For 0x80400000 over opaque green, keep is 127, the red stays 0x40 and the
  // green becomes 255 * 127 / 255 = 127, giving 0xFF407F00.
  const std::uint32_t keep = 255 - (top >> 24);
  std::uint32_t out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t c = ((top >> shift) & 0xFF) + ((below >> shift) & 0xFF) * keep / 255;
    // The cap keeps a sum above 255 from spilling into the next channel's bits.
    out |= std::min<std::uint32_t>(c, 255) << shift;
  }
  return out;
}

// The branding logo, fitted whole into a square: centred, its aspect ratio kept, its own
// pixels at its centre.
TEST(PainterImages, FitsTheImageWholeAndCentred) {
  PaintRig rig;
  const std::string logo = "assets/branding/logo_dark.png";
  rig.images.load(logo);
  // The optional is filled only once load has run, so the load has to come first.
  const graphics::Size pixels = *rig.images.pixelSize(logo);
  const BgraImage source = readPixels(*rig.images.bitmap(logo));
  // A pixel ratio that makes the box the image's own width, so the centre maps one to one.
  const double side = 200;
  // The ratio makes the bitmap as wide as the logo itself: 200 units times width / 200. The green
  // background shows wherever the logo leaves the square uncovered, and through its transparent
  // pixels.
  const BgraImage image = rig.render(
      {{side, side}, pixels.width / side, {graphics::DrawImage{{0, 0, side, side}, logo}}},
      Color{kGreen});
  // For a logo of 400x100 the bitmap is 400x400, the fitted height is 100 and top is 150, so the
  // two probes fall in rows 75 and 325, the middle of each empty band. This needs a logo wider
  // than it is tall.
  const double fittedHeight = pixels.height * image.width / pixels.width;
  const int top = static_cast<int>((image.height - fittedHeight) / 2);
  EXPECT_EQ(image.at(image.width / 2, top / 2), kGreen) << "above the image";
  EXPECT_EQ(image.at(image.width / 2, image.height - top / 2), kGreen) << "below it";
  // Resampling may shift the picture by a fraction of a pixel: a neighbour may match.
  const auto matchesNear = [&](int x, int y) {
    // Tries the source pixel and its eight neighbours, clamped at the borders, each laid over the
    // green as the painter would do. The y passed in counts from the top of the logo, so top is
    // added for the rendered image only.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int sx = std::clamp(x + dx, 0, source.width - 1);
        const int sy = std::clamp(y + dy, 0, source.height - 1);
        if (channelDistance(image.at(x, top + y), over(source.at(sx, sy), kGreen)) <= 24) {
          return true;
        }
      }
    }
    return false;
  };
  int matching = 0;
  const int cy = static_cast<int>(pixels.height / 2);
  // Samples every eighth column of the middle row.
  for (int x = 0; x < source.width; x += 8) {
    if (matchesNear(x, cy)) ++matching;
  }
  // More than nine tenths of the samples must match: with a width of 400 there are 50 samples and
  // at least 46 have to agree. The slack allows for fine detail that resampling alters.
  EXPECT_GT(matching, source.width / 8 * 9 / 10) << "the middle row is the image's own";
}

TEST(PainterIcons, DrawsTheIconFontGlyphCentredInItsBox) {
  PaintRig rig;
  // wifi_off of the rounded Material icons.
  const BgraImage image = rig.render(
      {{100, 100}, 1, {graphics::DrawIcon{{20, 20, 60, 60}, 0xe648, 48, Color{kBlack}}}});
  // Finds the area that differs from the white background, so the test needs no golden picture of
  // the glyph.
  const auto ink = testing::inkBounds(image, kWhite);
  ASSERT_TRUE(ink.has_value()) << "the icon drew nothing";
  // A glyph of size 48 should be well over 30 pixels each way; a much smaller mark would not be
  // the full icon.
  EXPECT_GT(ink->width, 30);
  EXPECT_GT(ink->height, 30);
  // The box runs from 20 to 80, so its centre is 50. The allowance of 3 covers a glyph whose ink
  // is not quite centred in its own cell.
  EXPECT_NEAR(ink->center().x, 50, 3);
  EXPECT_NEAR(ink->center().y, 50, 3);
}

}  // namespace
}  // namespace qv::direct2d
