/*
 * Publishes small frames of one colour to a texture registry and reads them back as QImage, to
 * check colour order, alpha, row padding and image lifetime. A texture must be registered before a
 * frame is published under its id, and the newest frame is then fetched by that id.
 */
#include "desktop/qt/texture_registry.h"

#include <gtest/gtest.h>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::desktop {
namespace {

// Only the first bpp bytes of px are used, so a three-byte format ignores the fourth. Padding
// bytes of zero follow each row: 3 pixels of 4 bytes with padding 5 give a stride of 17.
host::Frame solid(int w, int h, host::PixelFormat format, std::array<std::uint8_t, 4> px,
                  int padding = 0) {
  host::Frame f;
  f.width = w;
  f.height = h;
  f.format = format;
  const int bpp = bytesPerPixel(format);
  f.stride = w * bpp + padding;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f.pixels.insert(f.pixels.end(), px.begin(), px.begin() + bpp);
    f.pixels.insert(f.pixels.end(), padding, 0);
  }
  return f;
}

// The registry's store is tested on its own; these check the images QPainter gets.
class Textures : public ::testing::Test {
 protected:
  runtime::TestLoop loop_;
  int requests_ = 0;
  // Declared last because it is built from the loop and its callback counts into requests_.
  TextureRegistry registry_{loop_, [this] { ++requests_; }};
};

TEST_F(Textures, PixelFormatsArriveAsTheirColours) {
  struct Row {
    host::PixelFormat format;
    std::array<std::uint8_t, 4> bytes;
    QRgb want;
  };
  const Row rows[] = {
      {host::PixelFormat::bgrx8888, {0x30, 0x20, 0x10, 0x00}, qRgb(0x10, 0x20, 0x30)},
      {host::PixelFormat::rgbx8888, {0x10, 0x20, 0x30, 0x00}, qRgb(0x10, 0x20, 0x30)},
      {host::PixelFormat::rgb888, {0x10, 0x20, 0x30, 0}, qRgb(0x10, 0x20, 0x30)},
      {host::PixelFormat::bgra8888, {0x30, 0x20, 0x10, 0xff}, qRgba(0x10, 0x20, 0x30, 0xff)},
      {host::PixelFormat::rgba8888, {0x10, 0x20, 0x30, 0x80}, qRgba(0x10, 0x20, 0x30, 0x80)},
  };
  for (const Row& row : rows) {
    const auto id = registry_.registerTexture();
    registry_.publish(id, solid(3, 2, row.format, row.bytes, 5));
    const QImage frame = registry_.newestFrame(id);
    ASSERT_EQ(frame.size(), QSize(3, 2));
    // The last pixel of the second row is read because a reader that took rows as tightly packed
    // would land on the wrong bytes there.
    const QRgb got = frame.convertToFormat(QImage::Format_ARGB32).pixel(2, 1);
    // Premultiplying by 0x80 and back may move a channel by one.
    EXPECT_NEAR(qRed(got), qRed(row.want), 1) << static_cast<int>(row.format);
    EXPECT_NEAR(qGreen(got), qGreen(row.want), 1);
    EXPECT_NEAR(qBlue(got), qBlue(row.want), 1);
    // Alpha must match exactly. The x formats come out opaque although their fourth byte is 0.
    EXPECT_EQ(qAlpha(got), qAlpha(row.want));
  }
}

TEST_F(Textures, AnImageBeingDrawnOutlivesItsTexture) {
  const auto id = registry_.registerTexture();
  registry_.publish(id, solid(2, 2, host::PixelFormat::bgrx8888, {1, 2, 3, 0}));
  QImage drawing = registry_.newestFrame(id);  // as the painter holds it during a frame
  registry_.unregisterTexture(id);
  EXPECT_TRUE(registry_.newestFrame(id).isNull());
  // The bytes 1, 2, 3 are blue, green, red in this format, hence red 3, green 2, blue 1.
  EXPECT_EQ(drawing.pixel(0, 0), qRgb(3, 2, 1));  // still whole until the frame is done
}

}  // namespace
}  // namespace qv::desktop
