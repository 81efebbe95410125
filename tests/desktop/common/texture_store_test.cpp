/*
 * Checks the conversion of frames in several pixel layouts to BGRA, and the store that holds the
 * newest converted frame for each texture id. An id must be registered first; publish then refuses
 * a frame that does not fit its buffer, or keeps it and asks for a redraw through a task on the
 * loop. A painter takes the frame as a shared pointer, which stays valid when the frame is
 * replaced, its id unregistered or the store destroyed. Buffers of frames that nobody holds any
 * more are handed out again by buffer().
 */
#include "desktop/common/texture_store.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <thread>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::desktop {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Each row is w pixels followed by the padding in zero bytes, so the buffer holds exactly stride
// times h bytes. Three-byte formats take only the first three bytes of px: a row of 3 such pixels
// with padding 3 is 9 + 3 = 12 bytes.
host::Frame solid(int w, int h, host::PixelFormat format, Pixel px, int padding = 0) {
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

// Rows are found by the stride, so padding does no harm. There is no range check: x and y must lie
// inside the frame.
Pixel pixelAt(const BgraFrame& f, int x, int y) {
  const std::uint8_t* p = f.pixels.data() + static_cast<std::size_t>(y) * f.stride + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(BgraConversion, EveryFormatArrivesAsBgraWithPremultipliedAlpha) {
  struct Row {
    host::PixelFormat format;
    Pixel bytes;
    int padding;
    Pixel want;  // B, G, R, A
    Alpha alpha;
  };
  // Formats without alpha get 0xff whatever their fourth byte held, as the rows with 0x00 and 0x07
  // show. With alpha, each colour is scaled by it: for alpha 0x80, 0xff becomes 255 * 128 / 255 =
  // 128, which is 0x80, and 0x80 becomes about 64, which is 0x40. Alpha 0 clears the colours.
  const Row rows[] = {
      {host::PixelFormat::bgrx8888,
       {0x30, 0x20, 0x10, 0x00},
       0,
       {0x30, 0x20, 0x10, 0xff},
       Alpha::opaque},
      {host::PixelFormat::bgrx8888,
       {0x30, 0x20, 0x10, 0x07},
       5,
       {0x30, 0x20, 0x10, 0xff},
       Alpha::opaque},
      {host::PixelFormat::rgbx8888,
       {0x10, 0x20, 0x30, 0x00},
       4,
       {0x30, 0x20, 0x10, 0xff},
       Alpha::opaque},
      {host::PixelFormat::rgb888,
       {0x10, 0x20, 0x30, 0},
       0,
       {0x30, 0x20, 0x10, 0xff},
       Alpha::opaque},
      {host::PixelFormat::rgb888,
       {0x10, 0x20, 0x30, 0},
       3,
       {0x30, 0x20, 0x10, 0xff},
       Alpha::opaque},
      {host::PixelFormat::bgra8888,
       {0x30, 0x20, 0x10, 0xff},
       0,
       {0x30, 0x20, 0x10, 0xff},
       Alpha::premultiplied},
      {host::PixelFormat::bgra8888,
       {0xff, 0x80, 0x00, 0x80},
       0,
       {0x80, 0x40, 0x00, 0x80},
       Alpha::premultiplied},
      {host::PixelFormat::rgba8888,
       {0x00, 0x80, 0xff, 0x80},
       2,
       {0x80, 0x40, 0x00, 0x80},
       Alpha::premultiplied},
      {host::PixelFormat::rgba8888,
       {0xff, 0xff, 0xff, 0x00},
       0,
       {0, 0, 0, 0},
       Alpha::premultiplied},
      {host::PixelFormat::bgraOpaque8888,
       {0x30, 0x20, 0x10, 0xff},
       0,
       {0x30, 0x20, 0x10, 0xff},
       Alpha::opaque},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "format " << static_cast<int>(row.format) << " padding " << row.padding);
    const BgraFrame f = toBgra(solid(3, 2, row.format, row.bytes, row.padding));
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.alpha, row.alpha);
    // The exact stride is left open, but rows must start on a whole pixel and hold 3 pixels of 4
    // bytes. The bgrx row with 5 bytes of padding arrives with a stride of 17, which cannot be
    // kept.
    EXPECT_EQ(f.stride % 4, 0);
    EXPECT_GE(f.stride, 12);
    EXPECT_EQ(f.pixels.size(), static_cast<std::size_t>(f.stride) * 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelAt(f, x, y), row.want) << x << "," << y;
    }
  }
}

TEST(BgraConversion, FourBytePixelsKeepTheProducersBuffer) {
  for (host::PixelFormat format :
       {host::PixelFormat::bgraOpaque8888, host::PixelFormat::bgrx8888}) {
    host::Frame f = solid(3, 2, format, {1, 2, 3, 0xff});
    // Taken before the move. A moved vector keeps its storage, so finding the same address
    // afterwards shows that the pixels were converted in place and not copied.
    const std::uint8_t* storage = f.pixels.data();
    EXPECT_EQ(toBgra(std::move(f)).pixels.data(), storage) << static_cast<int>(format);
  }
}

TEST(BgraConversion, PixelsKeepTheirPlaces) {
  host::Frame f;
  f.width = 2;
  f.height = 2;
  f.stride = 6;
  f.format = host::PixelFormat::rgb888;
  // Twelve different bytes, since a picture of one colour cannot show pixels that changed places.
  // The rows are 6 bytes without padding, so the second starts at byte 7, and each group of three
  // comes out reversed.
  f.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const BgraFrame b = toBgra(std::move(f));
  EXPECT_EQ(pixelAt(b, 0, 0), (Pixel{3, 2, 1, 0xff}));
  EXPECT_EQ(pixelAt(b, 1, 0), (Pixel{6, 5, 4, 0xff}));
  EXPECT_EQ(pixelAt(b, 0, 1), (Pixel{9, 8, 7, 0xff}));
  EXPECT_EQ(pixelAt(b, 1, 1), (Pixel{12, 11, 10, 0xff}));
}

// Gives each test a fresh store on a test loop, where tasks run only when the test runs the loop,
// and counts the redraw requests.
class Textures : public ::testing::Test {
 protected:
  runtime::TestLoop loop_;
  int requests_ = 0;
  // Declared last because it uses the loop and its callback writes to the counter: it is built
  // after both and destroyed before them.
  TextureStore store_{loop_, [this] { ++requests_; }};

  // Reads the pixel at 1,1, so frames must be at least 2 by 2. With no frame the result is all
  // zeros, which a bgrx frame cannot give because its alpha becomes 0xff.
  Pixel newestPixel(std::int64_t id) {
    auto f = store_.newestFrame(id);
    return f ? pixelAt(*f, 1, 1) : Pixel{};
  }
};

TEST_F(Textures, FrameNotMatchingItsBufferIsRefusedAndTheLastGoodOneStays) {
  const auto id = store_.registerTexture();
  store_.publish(id, solid(4, 4, host::PixelFormat::bgrx8888, {0, 0, 0xff, 0}));
  struct Bad {
    const char* name;
    host::Frame frame;
  };
  std::vector<Bad> bad;
  // Green, while the published frame is red, so a bad frame that got through would show in
  // newestPixel. Its buffer is 4 rows of 16 bytes, 64 in all, and each block below spoils one
  // thing about it.
  const auto good = [] { return solid(4, 4, host::PixelFormat::bgrx8888, {0, 0xff, 0, 0}); };
  {
    auto f = good();
    f.pixels.pop_back();
    bad.push_back({"one byte short", f});
  }
  {
    auto f = good();
    f.pixels.push_back(0);
    bad.push_back({"one byte over", f});
  }
  {
    auto f = good();
    // Five rows of 16 bytes need 80 bytes, and the buffer has 64.
    f.height = 5;
    bad.push_back({"taller than the buffer", f});
  }
  {
    auto f = good();
    f.stride = 12;  // less than a row
    f.height = 5;   // 60 bytes is close to the 64 held
    bad.push_back({"stride below a row", f});
  }
  {
    auto f = good();
    f.width = 0;
    bad.push_back({"zero width", f});
  }
  {
    auto f = good();
    // The product of stride and height is -16 * -4 = 64, just what the buffer holds, so comparing
    // sizes alone would let this frame in.
    f.width = -4;
    f.stride = -16;
    f.height = -4;
    bad.push_back({"negative", f});
  }
  {
    host::Frame f;
    // The buffer is empty, and 4 * 2^30 is 2^32, which wraps to 0 in 32 bits. Sizes worked out
    // that narrowly would seem to match.
    f.width = 1 << 30;
    f.height = 1 << 30;
    f.stride = 4;
    bad.push_back({"huge", f});
  }
  for (auto& b : bad) {
    SCOPED_TRACE(b.name);
    try {
      store_.publish(id, std::move(b.frame));
      // Reached only when publish did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const TypeError& e) {
      EXPECT_NE(std::string(e.what()).find("texture " + std::to_string(id)), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
    // Checked after every bad frame, so a refusal must leave the earlier picture in place each
    // time.
    EXPECT_EQ(newestPixel(id), (Pixel{0, 0, 0xff, 0xff}));
  }
}

TEST_F(Textures, PublishingToAnUnknownIdFails) {
  EXPECT_THROW(store_.publish(77, solid(1, 1, host::PixelFormat::bgrx8888, {})), StateError);
}

TEST_F(Textures, UnregisterFreesTheFrameButNotWhileItIsDrawn) {
  const auto id = store_.registerTexture();
  EXPECT_EQ(store_.newestFrame(id), nullptr);
  store_.publish(id, solid(2, 2, host::PixelFormat::bgrx8888, {1, 2, 3, 0}));
  auto drawing = store_.newestFrame(id);  // as a painter holds it during a frame
  // Drops the store's own hold on the frame; the pointer in drawing keeps the pixels alive for the
  // checks below.
  store_.unregisterTexture(id);
  EXPECT_EQ(store_.newestFrame(id), nullptr);
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(pixelAt(*drawing, 0, 0), (Pixel{1, 2, 3, 0xff}));
  EXPECT_THROW(store_.publish(id, solid(2, 2, host::PixelFormat::bgrx8888, {})), StateError);
  store_.unregisterTexture(id);  // twice is harmless
}

TEST_F(Textures, IdsAndFrameSerialsAreDistinct) {
  const auto a = store_.registerTexture();
  const auto b = store_.registerTexture();
  EXPECT_NE(a, b);
  std::set<std::uint64_t> serials;
  // Texture a publishes twice, so serials must differ between frames of one texture as well as
  // between textures.
  for (auto id : {a, b, a}) {
    store_.publish(id, solid(1, 1, host::PixelFormat::bgrx8888, {}));
    serials.insert(store_.newestFrame(id)->serial);
  }
  EXPECT_EQ(serials.size(), 3u);
}

TEST_F(Textures, PublishesFromAnotherThreadRequestOneFrameOnTheLoop) {
  const auto id = store_.registerTexture();
  std::thread publisher([&] {
    for (int i = 0; i < 5; ++i) {
      store_.publish(id, solid(2, 2, host::PixelFormat::bgrx8888, {std::uint8_t(i), 0, 0, 0}));
    }
  });
  // All five publishes are over before the counter is read and the loop runs, so they are waiting
  // together when the loop gets its turn.
  publisher.join();
  EXPECT_EQ(requests_, 0);  // only through the loop
  loop_.runUntilIdle();
  EXPECT_EQ(requests_, 1);                             // the five made one request
  EXPECT_EQ(newestPixel(id), (Pixel{4, 0, 0, 0xff}));  // the newest
  store_.publish(id, solid(2, 2, host::PixelFormat::bgrx8888, {9, 0, 0, 0}));
  loop_.runUntilIdle();
  EXPECT_EQ(requests_, 2);  // a later publish asks again
}

TEST_F(Textures, TheNewestFrameKeepsItsArrival) {
  const auto id = store_.registerTexture();
  // A default time point is the answer for a texture without a frame, and again after it is
  // unregistered.
  EXPECT_EQ(store_.newestFrameArrival(id), runtime::TimePoint{});
  const runtime::TimePoint first = runtime::Clock::now();
  host::Frame frame = solid(2, 2, host::PixelFormat::bgrx8888, {});
  frame.times.arrived = first;
  store_.publish(id, std::move(frame));
  EXPECT_EQ(store_.newestFrameArrival(id), first);

  host::Frame bad = solid(2, 2, host::PixelFormat::bgrx8888, {});
  // Later than the good frame, so a refused frame that still changed the arrival time would be
  // noticed.
  bad.times.arrived = first + std::chrono::milliseconds(5);
  bad.pixels.pop_back();
  EXPECT_THROW(store_.publish(id, std::move(bad)), TypeError);
  EXPECT_EQ(store_.newestFrameArrival(id), first);  // with the last good frame

  host::Frame next = solid(2, 2, host::PixelFormat::bgrx8888, {});
  next.times.arrived = first + std::chrono::milliseconds(9);
  store_.publish(id, std::move(next));
  EXPECT_EQ(store_.newestFrameArrival(id), first + std::chrono::milliseconds(9));
  store_.unregisterTexture(id);
  EXPECT_EQ(store_.newestFrameArrival(id), runtime::TimePoint{});
}

TEST_F(Textures, BuffersComeFromFramesNoLongerDrawn) {
  const auto id = store_.registerTexture();
  // Wraps 32 bytes, 2 rows of 16, in a format whose buffer is kept by the conversion. That lets
  // the test follow one buffer by its address from buffer() through publish and back.
  auto frameIn = [&](std::vector<std::uint8_t> storage) {
    host::Frame f;
    f.width = 4;
    f.height = 2;
    f.stride = 16;
    f.format = host::PixelFormat::bgraOpaque8888;
    f.pixels = std::move(storage);
    return f;
  };
  std::vector<std::uint8_t> first = store_.buffer(32);
  ASSERT_EQ(first.size(), 32u);
  const std::uint8_t* firstStorage = first.data();
  store_.publish(id, frameIn(std::move(first)));
  auto drawing = store_.newestFrame(id);  // a painter holds the first frame
  // Replaces the first frame in the store, but drawing still holds it, so its storage must not be
  // handed out yet.
  store_.publish(id, frameIn(store_.buffer(32)));
  std::vector<std::uint8_t> third = store_.buffer(32);
  EXPECT_NE(third.data(), firstStorage);  // never the pixels of a frame being drawn
  drawing.reset();                        // drawn: its pixels are spare now
  std::vector<std::uint8_t> fourth = store_.buffer(32);
  EXPECT_EQ(fourth.data(), firstStorage);
  EXPECT_EQ(fourth.size(), 32u);
  EXPECT_EQ(store_.buffer(8).size(), 8u);  // any size is served
}

TEST(TexturesLifetime, AFrameDrawnAfterItsStoreIsGoneIsFreed) {
  runtime::TestLoop loop;
  // Declared outside the block so that the frame outlives the store that made it.
  std::shared_ptr<const BgraFrame> drawing;
  {
    TextureStore store(loop, [] {});
    const auto id = store.registerTexture();
    store.publish(id, solid(2, 2, host::PixelFormat::bgrx8888, {}));
    drawing = store.newestFrame(id);
  }
  EXPECT_EQ(drawing->width, 2);
  drawing.reset();  // its spares are gone: under the sanitizers, neither a leak nor a use
}

TEST(TexturesLifetime, ARequestQueuedForAStoreThatIsGoneDoesNothing) {
  runtime::TestLoop loop;
  int requests = 0;
  {
    TextureStore store(loop, [&] { ++requests; });
    const auto id = store.registerTexture();
    // Queues a request on the loop and leaves it there. The store is destroyed before the loop
    // runs, so the task has to find that out without touching the store.
    store.publish(id, solid(1, 1, host::PixelFormat::bgrx8888, {}));
  }
  loop.runUntilIdle();
  EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace qv::desktop
