/*
 * Renders small display lists through the painter and checks the resulting images. The fixture
 * loads the icon font, writes a two-coloured asset and owns the asset store and texture registry
 * that the painter draws from. Most tests follow one path: build paint operations, call render(),
 * then compare with a golden picture, probe single pixels, or both. The probes state the geometry
 * exactly, where a golden comparison tolerates some differing pixels. Textures must be registered
 * and then published before they show up.
 */
#include "desktop/qt/painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <numbers>

#include "desktop/qt/asset_images.h"
#include "desktop/qt/resources.h"
#include "desktop/qt/texture_registry.h"
#include "golden.h"
#include "qt_app.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::desktop {
namespace {

using namespace graphics;

constexpr char32_t kWifiOff = 0xe648;
constexpr char32_t kRefresh = 0xe5d5;

class Painter : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qtApp();
    // A failed assertion in SetUp keeps the test body from running, so a missing icon font is
    // reported as such and not as a wrong picture.
    ASSERT_EQ(loadIconFont().status, IconFontStatus::loaded) << loadIconFont().message;
    // A 40x20 asset: left half red, right half blue.
    root_ = std::filesystem::path(::testing::TempDir()) / "painter_assets";
    std::filesystem::create_directories(root_ / "assets");
    QImage asset(40, 20, QImage::Format_ARGB32);
    asset.fill(Qt::red);
    // Overwrites columns 20 to 39 of the red image with blue. Two different halves let a test see
    // both the placement and the direction of the drawn image.
    for (int y = 0; y < 20; ++y)
      for (int x = 20; x < 40; ++x) asset.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(asset.save(QString::fromStdString((root_ / "assets/wide.png").string())));
  }

  // The size is in logical pixels and dpr scales it to the image: 140x60 at 2 gives 280x120.
  // Coordinates used to probe the result are therefore device pixels.
  QImage render(Size size, std::vector<PaintOp> ops, double dpr = 1) {
    DisplayList list{size, dpr, std::move(ops)};
    return painter_.render(list);
  }

  // A 4x4 checkerboard of black and white pixels.
  std::int64_t checkerTexture() {
    // The id comes first and the picture is attached to it by publish(); until then, drawing the
    // id leaves the background as it is.
    const std::int64_t id = textures_.registerTexture();
    host::Frame frame;
    frame.width = frame.height = 4;
    // Bytes per row: 4 pixels of 4 bytes.
    frame.stride = 16;
    frame.format = host::PixelFormat::bgrx8888;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // Neighbours differ in both directions: (0,0) has an even sum and is black, (1,0) and
        // (0,1) are white.
        const std::uint8_t v = (x + y) % 2 ? 0xff : 0x00;
        frame.pixels.insert(frame.pixels.end(), {v, v, v, 0xff});
      }
    textures_.publish(id, std::move(frame));
    return id;
  }

  std::filesystem::path root_;
  runtime::TestLoop loop_;
  // The registry takes the loop and the painter takes the registry and the images, so the
  // declaration order matters: members are built from top to bottom and destroyed in reverse.
  TextureRegistry textures_{loop_, [] {}};
  // Spells out the path again because root_ is still empty when the members are built; SetUp
  // assigns it later. The two expressions must stay the same, or the assets are written where this
  // store does not look.
  AssetImages images_{std::filesystem::path(::testing::TempDir()) / "painter_assets"};
  DisplayListPainter painter_{images_, textures_};
};

TEST_F(Painter, WrappedCentredText) {
  TextStyle style;
  style.size = 16;
  style.weight = 500;
  style.lineHeight = 24;
  style.letterSpacing = 0.15;
  style.color = Color{0xFF1B1B21};
  auto image = render({220, 100}, {DrawText{{10, 10, 200, 80},
                                            "Failed to load page (WebErrorStatus.timeout)",
                                            style,
                                            TextAlign::center}});
  testing::expectMatchesGolden(image, "text_wrapped_centred");
}

TEST_F(Painter, IconGlyph) {
  auto image = render({64, 64}, {DrawIcon{{8, 8, 48, 48}, kWifiOff, 48, Color{0xFFBA1A1A}}});
  testing::expectMatchesGolden(image, "icon_wifi_off");
  // Something was drawn in the icon's colour near its middle.
  int red = 0;
  // Counts pixels close to the icon's colour, whose red is 186 and green 26. The white background
  // has high red too, so the limit on green is what excludes it.
  for (int y = 8; y < 56; ++y)
    for (int x = 8; x < 56; ++x)
      red += qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 100;
  EXPECT_GT(red, 200);
}

TEST_F(Painter, AnOutlineLiesInsideItsEdgeAndLeavesTheMiddle) {
  auto image = render({100, 80}, {StrokeRoundedRect{{10, 10, 80, 60}, 10, 4, Color{0xFF1030C0}}});
  const QRgb blue = qRgb(0x10, 0x30, 0xC0);
  // The rectangle covers x 10 to 89 and y 10 to 69, and the 4 pixel stroke lies inside it. The top
  // edge is thus rows 10 to 13, the right edge columns 86 to 89, and the bottom edge rows 66 to
  // 69.
  for (const auto& [x, y] : {std::pair{50, 11}, {50, 13}, {88, 40}, {12, 40}, {50, 68}}) {
    EXPECT_EQ(image.pixel(x, y), blue) << x << "," << y;
  }
  // In order: just above the outline, just below its top edge, the middle, the corner cut off by
  // the radius of 10, and just right of the outline.
  for (const auto& [x, y] : {std::pair{50, 9}, {50, 16}, {50, 40}, {11, 11}, {91, 40}}) {
    EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  }
}

TEST_F(Painter, FilledButton) {
  TextStyle label;
  label.size = 14;
  label.weight = 500;
  label.lineHeight = 20;
  label.letterSpacing = 0.1;
  label.color = Color{0xFFFFFFFF};
  auto image = render({140, 60},
                      {FillRoundedRect{{10, 10, 120, 40}, 20, Color{0xFF4A5C92}},
                       DrawIcon{{34, 21, 18, 18}, kRefresh, 18, Color{0xFFFFFFFF}},
                       DrawText{{60, 20, 50, 20}, "Retry", label, TextAlign::start}},
                      2);
  EXPECT_EQ(image.size(), QSize(280, 120));
  testing::expectMatchesGolden(image, "filled_button");
}

TEST_F(Painter, ProgressIndicatorFrame) {
  // The sweep of 1.2 pi is 216 degrees, and the 28x28 list at 4 pixels each gives a 112x112 image.
  auto image = render({28, 28},
                      {DrawArc{{1.25, 1.25, 25.5, 25.5},
                               -std::numbers::pi / 2,
                               std::numbers::pi * 1.2,
                               2.5,
                               Color{0xFF2F6BFF}}},
                      4);
  testing::expectMatchesGolden(image, "progress_arc");
  // Clockwise from 12 o'clock by more than half a turn: the right edge is painted, the left
  // edge's upper part is not.
  EXPECT_LT(qRed(image.pixel(image.width() - 6, image.height() / 2)), 128);
  EXPECT_EQ(image.pixel(6, image.height() / 4), qRgb(255, 255, 255));
}

TEST_F(Painter, TextureWithoutSmoothingKeepsHardPixels) {
  const auto id = checkerTexture();
  auto image = render({64, 64}, {DrawTexture{{0, 0, 64, 64}, id, FilterQuality::none}});
  testing::expectMatchesGolden(image, "texture_unsmoothed");
  // Each texture pixel covers 16x16 image pixels, so any value between black and white means that
  // neighbours were mixed.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = qRed(image.pixel(x, y));
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y << " is " << v;
    }
}

TEST_F(Painter, TextureWithSmoothingBlends) {
  const auto id = checkerTexture();
  auto image = render({64, 64}, {DrawTexture{{0, 0, 64, 64}, id, FilterQuality::low}});
  testing::expectMatchesGolden(image, "texture_smoothed");
  // Counts clearly mixed pixels, leaving out those near pure black or white; more than 500 of the
  // 4096 have to be blended.
  int grey = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      grey += qRed(image.pixel(x, y)) > 40 && qRed(image.pixel(x, y)) < 215;
  EXPECT_GT(grey, 500);
}

TEST_F(Painter, TextureOfTheDeviceSizeLandsPixelForPixel) {
  // 5x5 device pixels in a 4x4 logical rect at 1.25 pixels per logical pixel.
  const auto id = textures_.registerTexture();
  // The bytes are blue, green, red and an unused one. The unused byte is 0 here, yet the expected
  // colours are opaque, so it must not be taken as alpha.
  host::Frame frame;
  frame.width = frame.height = 5;
  frame.stride = 20;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      frame.pixels.insert(frame.pixels.end(), {std::uint8_t(x * 50), std::uint8_t(y * 50), 7, 0});
  textures_.publish(id, std::move(frame));
  // The filter must not matter when no scaling is needed. The 8x8 list becomes 10x10 pixels and
  // the rectangle's corner moves from 4 to 5, so the texture fills pixels 5 to 9 and (4,4) stays
  // background. A shift by a fraction of a pixel would blur the steps of 50.
  for (auto filter : {FilterQuality::none, FilterQuality::high}) {
    auto image = render({8, 8}, {DrawTexture{{4, 4, 4, 4}, id, filter}}, 1.25);
    ASSERT_EQ(image.size(), QSize(10, 10));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(image.pixel(5 + x, 5 + y), qRgb(7, y * 50, x * 50));
    EXPECT_EQ(image.pixel(4, 4), qRgb(255, 255, 255));
  }
}

TEST_F(Painter, ImageFittedWholeAndCentred) {
  auto image = render({60, 60}, {DrawImage{{0, 0, 60, 60}, "assets/wide.png"}});
  testing::expectMatchesGolden(image, "image_fitted");
  // 40x20 into 60x60: 60x30 centred, rows 15 to 44.
  EXPECT_EQ(image.pixel(5, 30), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(55, 30), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(30, 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(30, 50), qRgb(255, 255, 255));
  // The asset's own size is reported, not the 60x30 it was fitted to.
  EXPECT_EQ(images_.imageSize("assets/wide.png"), (Size{40, 20}));
}

TEST_F(Painter, MissingAssetDrawsNothing) {
  auto image = render({10, 10}, {DrawImage{{0, 0, 10, 10}, "assets/none.png"}});
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_FALSE(images_.imageSize("assets/none.png"));
  // Joined to the asset root, this path leads back to the file that SetUp wrote, so the refusal is
  // for leaving the root and not for a missing file.
  EXPECT_FALSE(images_.imageSize("../painter_assets/assets/wide.png"));
}

// The last PopClip has no matching push and must do no harm. Both rectangles are 20 wide, so the
// clip alone decides whether x = 15 is painted.
TEST_F(Painter, ClipLimitsUntilPopped) {
  auto image =
      render({20, 10}, {PushClip{{0, 0, 10, 10}}, FillRect{{0, 0, 20, 5}, Color{0xFF000000}},
                        PopClip{}, FillRect{{0, 5, 20, 5}, Color{0xFF00FF00}}, PopClip{}});
  EXPECT_EQ(image.pixel(5, 2), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(15, 2), qRgb(255, 255, 255));  // clipped away
  EXPECT_EQ(image.pixel(15, 7), qRgb(0, 255, 0));      // after the pop
}

TEST_F(Painter, UnpublishedTextureDrawsNothing) {
  const auto id = textures_.registerTexture();
  // Two ways to have no picture: an id that is registered but has no frame yet, and one this test
  // never registered.
  auto image = render({8, 8}, {DrawTexture{{0, 0, 8, 8}, id, FilterQuality::none},
                               DrawTexture{{0, 0, 8, 8}, 999, FilterQuality::none}});
  EXPECT_EQ(image.pixel(4, 4), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace qv::desktop
