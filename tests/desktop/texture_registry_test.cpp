/*
 * Publishes small single-colour frames to a texture registry and reads them back as QImage to
 * check colours, refusals, lifetimes and frame requests. A frame goes in under an id from
 * registerTexture and comes out through newestFrame, with its arrival time kept beside it. The
 * registry reports new frames by a callback that goes through the test loop, so the request
 * counter moves only after a test drains the loop with runUntilIdle. Publishing may happen on
 * another thread, while the callback waits for the loop.
 */
#include "desktop/texture_registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::desktop {
namespace {

// Fills every pixel with the leading bytes of px, as many as the format needs, so a three-byte
// format leaves the fourth value unused. Padding adds zero bytes after each row and counts in the
// stride: a 3x2 bgrx8888 frame with padding 5 has a stride of 3 * 4 + 5 = 17 and a buffer of 34
// bytes.
TextureFrame solid(int w, int h, PixelFormat format, std::array<std::uint8_t, 4> px,
                   int padding = 0) {
  TextureFrame f;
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

class Textures : public ::testing::Test {
 protected:
  runtime::TestLoop loop_;
  int requests_ = 0;
  // Declared last so that it is destroyed first, while the loop it posts to and the counter its
  // callback raises still exist.
  TextureRegistry registry_{loop_, [this] { ++requests_; }};
};

// The padding of 5 and the probe in the last pixel of the second row make the stride matter: rows
// read as if tightly packed would begin in the padding and give shifted bytes.
TEST_F(Textures, PixelFormatsArriveAsTheirColours) {
  struct Row {
    PixelFormat format;
    std::array<std::uint8_t, 4> bytes;
    QRgb want;
  };
  // The filler byte of the x formats is 0 here, yet the wanted colour comes from qRgb, which has
  // alpha 255. A filler byte taken for alpha would therefore show as a transparent pixel.
  const Row rows[] = {
      {PixelFormat::bgrx8888, {0x30, 0x20, 0x10, 0x00}, qRgb(0x10, 0x20, 0x30)},
      {PixelFormat::rgbx8888, {0x10, 0x20, 0x30, 0x00}, qRgb(0x10, 0x20, 0x30)},
      {PixelFormat::rgb888, {0x10, 0x20, 0x30, 0}, qRgb(0x10, 0x20, 0x30)},
      {PixelFormat::bgra8888, {0x30, 0x20, 0x10, 0xff}, qRgba(0x10, 0x20, 0x30, 0xff)},
      {PixelFormat::rgba8888, {0x10, 0x20, 0x30, 0x80}, qRgba(0x10, 0x20, 0x30, 0x80)},
  };
  for (const Row& row : rows) {
    const auto id = registry_.registerTexture();
    registry_.publish(id, solid(3, 2, row.format, row.bytes, 5));
    const QImage frame = registry_.newestFrame(id);
    ASSERT_EQ(frame.size(), QSize(3, 2));
    // ARGB32 is not premultiplied, so the conversion brings translucent pixels back to the plain
    // channel values the table lists.
    const QRgb got = frame.convertToFormat(QImage::Format_ARGB32).pixel(2, 1);
    // Premultiplying by 0x80 and back may move a channel by one.
    EXPECT_NEAR(qRed(got), qRed(row.want), 1) << static_cast<int>(row.format);
    EXPECT_NEAR(qGreen(got), qGreen(row.want), 1);
    EXPECT_NEAR(qBlue(got), qBlue(row.want), 1);
    EXPECT_EQ(qAlpha(got), qAlpha(row.want));
  }
}

// Each bad frame breaks one rule about size, stride or buffer length, and must be refused by a
// message that names the texture while the earlier frame stays readable.
TEST_F(Textures, FrameNotMatchingItsBufferIsRefusedAndTheLastGoodOneStays) {
  const auto id = registry_.registerTexture();
  // In blue, green, red order these bytes are red. Most of the bad frames below are green, so one
  // that slipped in would change the pixel checked at the end of the loop.
  registry_.publish(id, solid(4, 4, PixelFormat::bgrx8888, {0, 0, 0xff, 0}));
  struct Bad {
    const char* name;
    TextureFrame frame;
  };
  std::vector<Bad> bad;
  {
    auto f = solid(4, 4, PixelFormat::bgrx8888, {0, 0xff, 0, 0});
    f.pixels.pop_back();
    bad.push_back({"one byte short", f});
  }
  {
    auto f = solid(4, 4, PixelFormat::bgrx8888, {0, 0xff, 0, 0});
    f.pixels.push_back(0);
    bad.push_back({"one byte over", f});
  }
  {
    auto f = solid(4, 4, PixelFormat::bgrx8888, {0, 0xff, 0, 0});
    // Five rows of 16 bytes need 80, but the buffer holds 64.
    f.height = 5;
    bad.push_back({"taller than the buffer", f});
  }
  {
    auto f = solid(4, 4, PixelFormat::bgrx8888, {0, 0xff, 0, 0});
    f.stride = 12;  // less than a row
    f.height = 5;   // 60 bytes is close to the 64 held
    bad.push_back({"stride below a row", f});
  }
  {
    auto f = solid(4, 4, PixelFormat::bgrx8888, {0, 0xff, 0, 0});
    f.width = 0;
    bad.push_back({"zero width", f});
  }
  {
    auto f = solid(4, 4, PixelFormat::bgrx8888, {0, 0xff, 0, 0});
    // The two negatives multiply to -16 * -4 = 64, exactly the buffer's length, so comparing only
    // the product with the buffer would let this frame through.
    f.width = -4;
    f.stride = -16;
    f.height = -4;
    bad.push_back({"negative", f});
  }
  {
    TextureFrame f;
    // Stride times height is 4 * 2^30 = 2^32, which is 0 when cut to 32 bits and would then agree
    // with the empty buffer. The sizes have to be checked without such wrapping.
    f.width = 1 << 30;
    f.height = 1 << 30;
    f.stride = 4;
    bad.push_back({"huge", f});
  }
  for (auto& b : bad) {
    SCOPED_TRACE(b.name);
    // Caught by hand instead of with EXPECT_THROW because the message is checked too. An exception
    // of another type leaves the loop and fails the test.
    try {
      registry_.publish(id, std::move(b.frame));
      ADD_FAILURE() << "accepted";
    } catch (const TypeError& e) {
      EXPECT_NE(std::string(e.what()).find("texture " + std::to_string(id)), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
    EXPECT_EQ(registry_.newestFrame(id).pixel(1, 1), qRgb(0xff, 0, 0));
  }
}

TEST_F(Textures, PublishingToAnUnknownIdFails) {
  EXPECT_THROW(registry_.publish(77, solid(1, 1, PixelFormat::bgrx8888, {})), StateError);
}

TEST_F(Textures, UnregisterFreesTheFrame) {
  const auto id = registry_.registerTexture();
  registry_.publish(id, solid(2, 2, PixelFormat::bgrx8888, {1, 2, 3, 0}));
  // This QImage has to keep its pixels alive by itself, since the registry drops its own frame on
  // the next line.
  QImage drawing = registry_.newestFrame(id);  // as the painter holds it during a frame
  registry_.unregisterTexture(id);
  EXPECT_TRUE(registry_.newestFrame(id).isNull());
  EXPECT_EQ(drawing.pixel(0, 0), qRgb(3, 2, 1));  // still whole until the frame is done
  EXPECT_THROW(registry_.publish(id, solid(2, 2, PixelFormat::bgrx8888, {})), StateError);
  registry_.unregisterTexture(id);  // twice is harmless
}

TEST_F(Textures, IdsAreDistinct) {
  const auto a = registry_.registerTexture();
  const auto b = registry_.registerTexture();
  EXPECT_NE(a, b);
}

// The join comes before the first check, so all five publishes are over and their request is
// pending, not still on its way. The blue byte carries the loop counter, which lets the last check
// tell which publish won.
TEST_F(Textures, PublishesFromAnotherThreadRequestOneFrameOnTheLoop) {
  const auto id = registry_.registerTexture();
  std::thread publisher([&] {
    for (int i = 0; i < 5; ++i) {
      registry_.publish(id, solid(2, 2, PixelFormat::bgrx8888, {std::uint8_t(i), 0, 0, 0}));
    }
  });
  publisher.join();
  EXPECT_EQ(requests_, 0);  // only through the loop
  loop_.runUntilIdle();
  EXPECT_EQ(requests_, 1);                                          // the five made one request
  EXPECT_EQ(registry_.newestFrame(id).pixel(0, 0), qRgb(0, 0, 4));  // the newest
  // The earlier request has already run, so this publish must not be merged into it.
  registry_.publish(id, solid(2, 2, PixelFormat::bgrx8888, {9, 0, 0, 0}));
  loop_.runUntilIdle();
  EXPECT_EQ(requests_, 2);  // a later publish asks again
}

// A default TimePoint stands for no frame, both before the first publish and after unregistering.
// In between, the arrival time changes only together with an accepted frame.
TEST_F(Textures, TheNewestFrameKeepsItsArrival) {
  const auto id = registry_.registerTexture();
  EXPECT_EQ(registry_.newestFrameArrival(id), runtime::TimePoint{});
  const runtime::TimePoint first = runtime::Clock::now();
  TextureFrame frame = solid(2, 2, PixelFormat::bgrx8888, {});
  frame.arrived = first;
  registry_.publish(id, std::move(frame));
  EXPECT_EQ(registry_.newestFrameArrival(id), first);

  TextureFrame bad = solid(2, 2, PixelFormat::bgrx8888, {});
  bad.arrived = first + std::chrono::milliseconds(5);
  // One byte short, so the frame is refused and its later arrival time must be dropped with it.
  bad.pixels.pop_back();
  EXPECT_THROW(registry_.publish(id, std::move(bad)), TypeError);
  EXPECT_EQ(registry_.newestFrameArrival(id), first);  // with the last good frame

  TextureFrame next = solid(2, 2, PixelFormat::bgrx8888, {});
  next.arrived = first + std::chrono::milliseconds(9);
  registry_.publish(id, std::move(next));
  EXPECT_EQ(registry_.newestFrameArrival(id), first + std::chrono::milliseconds(9));
  registry_.unregisterTexture(id);
  EXPECT_EQ(registry_.newestFrameArrival(id), runtime::TimePoint{});
}

// The inner scope destroys the registry while its request is still queued, and the loop is drained
// only afterwards. The queued task must notice that the registry is gone rather than call into it.
TEST(TexturesLifetime, ARequestQueuedForARegistryThatIsGoneDoesNothing) {
  runtime::TestLoop loop;
  int requests = 0;
  {
    TextureRegistry registry(loop, [&] { ++requests; });
    const auto id = registry.registerTexture();
    registry.publish(id, solid(1, 1, PixelFormat::bgrx8888, {}));
  }
  loop.runUntilIdle();
  EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace qv::desktop
